// The settings the whole-instrument state reads and writes whose owning parts of the main
// window (preset browser, options, grid, view ports, length selectors, master draw adjuster) keep
// them here, in one plain record of the main object, with their defaults.
#pragma once

#include <array>
#include <string>

#include "curves/data_pixel_bridge.h"
#include "curves/draw_adjuster_model.h"
#include "devices/chain/device_context.h"
#include "foundation/note_text.h"
#include "foundation/storage.h"
#include "ui/tables/sample_length_mod.h"

namespace ZADRIX
{

// A view port's two stored views: the time axis of the data area and the amplitude zoom of the
// scale strip.
struct StoredViewPort
{
    DataPixelBridge DataBridge;
    DataPixelBridge ScaleBridge;

    // "DPB" then "SPB".
    std::string ViewPortToString() const;
    // A missing group leaves its view as it is.
    void StringToViewPort(const StorageProcessor::StorageItem& item, const std::string& text);
};

// The work-area length as the two length fields show it: selector 0 in milliseconds, selector 1 as
// a note value. The active one is the one stored; a change sets Changed for the record length.
struct ViewLoopLengths
{
    static constexpr int kCount = 2;

    // Both fields at "1 / 16" at the instance's timing, the note-value field active. Without one (a
    // new instance's record, made before its follower) the length is 0 until a load sets it.
    explicit ViewLoopLengths(const HostTiming& timing = {}, double concertPitch = 440.0);

    const SampleLengthMod& ActiveLength() const { return Selectors[static_cast<size_t>(Active)]; }

    // Every field takes the length (in samples) in its own unit at the instance's timing; the field
    // of the given type becomes the active one (type 5: the active field's type). With no field of
    // that type the active field stays.
    void SetWorkAreaLength(double samples, int type, const HostTiming& timing, double concertPitch);

    std::array<SampleLengthMod, kCount> Selectors;
    int Active = 1;
    bool Changed = true; // the length changed since its owner last applied it
};

// The global phase start (UseGlobalPhase, GPhaseStartPerc, GPhaseStartInverted) is the base part:
// the one store that the oscillators read through the device context.
struct InstrumentSettings : GlobalPhaseStart
{
    // Preset browser.
    std::string PresetsRootFolder;
    std::string PresetsCurrentFolder;
    bool PlayPresetOnClick = false;
    int FactoryPresetMode = 1;    // 0 off, 1 mixed, 2 only
    std::string WorkPresetRecord; // the current preset record's stored text ("Path", "IsAltered", ...)

    // Options and view settings of the main window.
    bool MenuIsPinned = true;
    bool SidePanelOpen = false;
    bool InvertZoom = false;
    bool MouseWheelZoom = false;
    int MouseWheelZoomSpeed = 50; // 1..100
    std::string DefaultSampleBrowserPath;
    int DefaultSampleLengthAdaption = 0; // 0 keep, 1 extend, 2 fit
    bool ShowScale = true;
    bool ShowGrid = true;
    bool AutomaticScaling = false;
    Break GridSize{1.0, 64.0, false}; // of a four-beat bar
    float UIScaling = 1.25f;          // 1.0..1.5
    bool KeySnap = false;
    bool LoadPlugWindowSizeFromPluginState = true;
    bool ShowFreqLabels = true;
    double LabelSize = 1.0;  // 0.5..1.5
    bool KeepLength = false; // the length-mode button's state
    bool AdvancedOscViews = false;

    // Work state outside the device chain.
    DrawAdjusterModel DrawAdjusterMaster;
    ViewLoopLengths ViewLoop;
    StoredViewPort ChainViewPort;
    StoredViewPort WaveDesignerViewPort;
};

// The first of the draw-weight defaults: the on-weight an old state without a draw adjuster gets.
inline constexpr float kMasterDrawWeightDefault = 0.5f;

} // namespace ZADRIX
