// What the sample analysis and the range selector ask of the main object, answered from its
// settings and its main window.
#pragma once

#include "analysis/analysis_host.h"

namespace ZADRIX
{

class ZadrixPelvonar;

// Each override forwards to the main object given at construction, reading or changing its
// settings and main window; the link keeps no state of its own.
class AnalysisLink : public AnalysisHost
{
  public:
    explicit AnalysisLink(ZadrixPelvonar& main) : Main(main) {}

    // These return pointers into the main object's members, usable as long as that object lives.
    DeviceManager* MainChain() override;
    SampleLibrary* Samples() override;
    PaletteColors* Colors() override;
    double WorkAreaLength() const override;
    void SetGlobalPhaseStart(double position, bool inverted) override;
    void WaveTableChanged() override;
    IRECT MenuSidePanelRect() const override;
    void SetMenuSidePanelWidthFactor(float factor) override;
    void SetMenuSidePanel(bool pinned) override;
    int SidePanelAnchorIndex() const override;
    IRECT DeviceChainPanelRect() const override;
    bool KeySnap() const override;
    void SetKeySnap(bool on) override;
    void PixelBridgeUpdate() override;
    void RepaintGlobalPhaseStart() override;
    bool OptionsShown() const override;
    uint8_t PaintState() const override;
    ZadrixColor ViewPortWaveformColor(const DeviceManager* chain) const override;
    PlaneStyle ButtonStyle() const override;
    PlaneStyle SamplerStyle() const override;
    PlaneStyle OptionsStyle() const override;

  private:
    // Held by reference: the main object must outlive this link.
    ZadrixPelvonar& Main;
};

} // namespace ZADRIX
