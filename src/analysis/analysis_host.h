// What the sample analysis and the range selector read of the main object and its window, and ask
// of them. The main object implements it and hands it to both at construction; a test hands a fake.
#pragma once

#include <cstdint>

#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/plane_style.h"

namespace ZADRIX
{

class DeviceManager;
class SampleLibrary;
struct PaletteColors;

class AnalysisHost
{
  public:
    virtual ~AnalysisHost() = default;

    // --- the instrument
    virtual DeviceManager* MainChain() = 0;
    virtual SampleLibrary* Samples() = 0;
    // The palette the panels link their colours to; null draws in plain defaults.
    virtual PaletteColors* Colors() = 0;
    // The work area's length in samples.
    virtual double WorkAreaLength() const = 0;
    // The global phase start of every oscillator, its position (0..1) and inversion.
    virtual void SetGlobalPhaseStart(double position, bool inverted) = 0;
    // The oscillator's wavetable choice changed: the wave designer forgets what it edits, and the
    // views that show wavetables follow.
    virtual void WaveTableChanged() = 0;

    // --- the window
    // The left menu side panel: its rectangle and right edge, its width factor and pinning.
    virtual IRECT MenuSidePanelRect() const = 0;
    virtual void SetMenuSidePanelWidthFactor(float factor) = 0;
    virtual void SetMenuSidePanel(bool pinned) = 0;
    // Where device side panels attach: the list position of the side-panel anchor's control, -1 when
    // it has none.
    virtual int SidePanelAnchorIndex() const = 0;
    // The panel of the device chain on show (its bottom is the top of the range selector's area).
    virtual IRECT DeviceChainPanelRect() const = 0;
    virtual bool KeySnap() const = 0;
    virtual void SetKeySnap(bool on) = 0;
    // The view mappings after a change of the chain, and the global phase start's marker.
    virtual void PixelBridgeUpdate() = 0;
    virtual void RepaintGlobalPhaseStart() = 0;
    virtual bool OptionsShown() const = 0;
    // The byte the window's paint step publishes for the waveform drawer.
    virtual uint8_t PaintState() const = 0;
    // The waveform colour of the view port that shows a chain.
    virtual ZadrixColor ViewPortWaveformColor(const DeviceManager* chain) const = 0;
    // The window's shared styles: its standard button, the sampler's panels and the options.
    virtual PlaneStyle ButtonStyle() const = 0;
    virtual PlaneStyle SamplerStyle() const = 0;
    virtual PlaneStyle OptionsStyle() const = 0;
};

} // namespace ZADRIX
