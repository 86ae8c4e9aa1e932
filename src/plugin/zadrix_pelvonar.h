// The main object of one instrument instance: it owns every subsystem as a typed
// member and drives them, from the audio entry, the host's parameter and state
// calls, the editor's opening and closing, and the idle pass, which calls each
// subsystem at its place in a fixed order.
#pragma once

#include "analysis/range_selector.h"
#include "analysis/sample_to_devices.h"
#include "curves/editor/draw_adjuster.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/samples/sample_library.h"
#include "editor/main_window/compare_panel.h"
#include "editor/main_window/length_selector.h"
#include "editor/main_window/view_port.h"
#include "editor/main_window/z_indexes.h"
#include "framework/shell/iplug_structs.h"
#include "plugin/analysis_link.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/host_state_hand_over.h"
#include "plugin/engine/idle_queue.h"
#include "plugin/engine/load_wait.h"
#include "plugin/engine/note_envelope_sync.h"
#include "plugin/engine/playback_engine.h"
#include "plugin/engine/render_request.h"
#include "plugin/note_envelope_editor.h"
#include "plugin/preset_link.h"
#include "plugin/sampler_link.h"
#include "plugin/wave_table_switch.h"
#include "presets/preset_manager.h"
#include "state/instrument_settings.h"
#include "state/instrument_state.h"
#include "state/main_chain_link.h"
#include "theme/palette/palette.h"
#include "ui/data_pixel_bridge_plane.h"
#include "ui/plane_style.h"
#include "ui/tables/var_changer.h"
#include "ui/tables/var_table.h"
#include "ui/tables/variable.h"
#include "ui/widgets/button.h"
#include "ui/widgets/lib_credits.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ZADRIX
{

class IPlugVST3;
class IPlugAPIBase;
class IPlugProcessor;
class IEditorDelegate;
class IGEditorDelegate;
class IGraphics;
class SampleBrowserOptions;
class ThemeEditorPanel;
struct Hub;

class ZadrixPelvonar
{
  public:
    ZadrixPelvonar();
    ~ZadrixPelvonar();
    ZadrixPelvonar(const ZadrixPelvonar&) = delete;
    ZadrixPelvonar& operator=(const ZadrixPelvonar&) = delete;

    // Second construction phase: builds the instance's object graph once (the Hub and its services,
    // the host parameters, the layers, layout table and styles, the view ports and chains, the main
    // window's planes, the options, the credits, the handlers) and publishes the first state text.
    // A second call does nothing.
    void Construct(IPlugVST3* plug, IPlugAPIBase* api, IPlugProcessor* processor, IGEditorDelegate* delegate);
    // Declares the six host parameters on the plug-in's list.
    void InitParams();
    // The built-in palette: registers the colour keys with the Hub's colour
    // engine, bound to Colors, and loads the default theme into them.
    void SetupColors();
    // The shared styles and colours that the main window's planes and the devices copy.
    void SetupDefaultStyles();
    void SetupCurveStyle();
    // The look both device chains are built with.
    PlaneStyle DeviceChainsStyle() const;
    // The active background of the options button and of the options page's tabs.
    static IPattern MakeButtonGradient();
    // The developer tables (never shown) and the options page's table.
    void SetupDebugTables();
    void SetupOptionsTable();
    void SetupCredits();
    // The folder new samplers browse first, as the options row's chooser answered (empty: cancelled).
    void SetDefaultSampleBrowserPath(const std::string& folder);
    // The preset browser, its strip and its factory presets.
    void SetupPresetManager();
    // The sample analysis with its two panels, and the range selector.
    void ConstructSampleAnalysis();
    void ConstructRangeSelector();
    void SetToolTipTexts();
    // Brings the pin button, the keyboard strip, key snapping and the record length into line with
    // the current values.
    void InitialGUILoad();

    // ---- keys and dropped files of the main window (the Hub's handlers)
    // True when the key was used (the host does not see it).
    bool OnKeyPress(Plane* plane, float x, float y, const IKeyPress& key);
    // Audio files dropped on the main window: each goes to the sampler under the pointer (or a new
    // one at the end of the chain on show), through the range selector.
    void OnFileDrop(Plane* plane, const std::vector<std::filesystem::path>& paths);
    // The arrows' preset step while the options page is open.
    void SelectAdjacentPreset(bool next);
    // A sampler about to be deleted takes the range selector that is open on it along.
    void CloseRangeSelectorBeforeDeleting(PelvonarDevice* device);

    // ---- audio thread: no lock, no allocation
    // Per sample, before AudioThread_Proxy: follow the host transport.
    void UpdateSyncEngine(const ITimeInfo& timeInfo, int sampleIndex, int nFrames) noexcept;
    // One output sample: (sample index, inputs, outputs, connected output channels).
    std::function<void(int, sample**, sample**, int)> AudioThread_Proxy;
    void ProcessAudio(int sampleIndex, sample** inputs, sample** outputs, int nChannels) noexcept;
    // A whole block: UpdateSyncEngine and ProcessAudio for each sample, to the bit.
    void ProcessBlock(const ITimeInfo& timeInfo, sample** outputs, int nChannels, int nFrames) noexcept;
    // An incoming MIDI message for the note scheduler.
    void ProcessMidiMsg(const IMidiMsg& msg) noexcept;
    // A host parameter changed (parameter indices: EPelvonarParam). Applied once,
    // on the thread it arrives on, to what the audio path reads: atomic stores
    // only, so a change inside the audio callback never waits for the idle step.
    // hostRestore: the value is the host's restore of a saved state, which stands as it is.
    void OnParamChange(int paramIdx, bool hostRestore = false) noexcept;

    // ---- idle / host threads, under Mutex
    // The editor side's notice of a parameter change (the framework's, in the idle
    // tick): the controls that show the parameter follow its value. Nothing is
    // applied to the audio path again and nothing goes back to the host.
    void OnParamChangeUI(int paramIdx, EParamSource source);
    // One idle pass: every subsystem's idle work in the fixed order.
    void OnIdle();
    // Loads the built-in initial sound.
    void ResetToInit();
    // A pending reset or a host state that waits, applied at once: the first block after an
    // activation plays the sound the host restored.
    void ApplyPendingState();
    // Blocks until the chains' renders that run have ended (their results wait for the next pass),
    // or for atMost each.
    void WaitForRenders();
    void WaitForRenders(std::chrono::nanoseconds atMost);
    // Whether every load asked for so far sounds: no ask is held (RenderRequest), so nothing waits to
    // be applied and the chains have rendered and handed over all they were asked for. Idle side,
    // under Mutex.
    bool LoadsSettled() const;
    // Where the loads are settled, every load asked for so far sounds: an offline block that waits
    // for them goes on.
    void MarkSettledLoadsSounding();
    // The notice of a wait for the sound that an offline block gave up since the last pass.
    void ReportGivenUpWait();
    // Stops every background job and waits for it (the destructor, before any member goes).
    void TerminateAllASyncs();
    // The host activated processing: the render for the rate it set up is ready
    // before the first block, so a note that comes at once is heard.
    void OnActivate();
    // A new work-area length: the main chain renders at it, and with the length mode's second
    // state its curves and phase starts keep their time in samples.
    // sampleRateChanged: the length follows a new sample rate, which never stretches.
    void RecordLengthChanged(bool sampleRateChanged);

    // ---- editor size
    // Limits a requested editor size in place; true when it met every limit already.
    bool ConstrainEditorResize(int& width, int& height) const;
    // Lays the main window out for a new editor size (the flag is not used).
    void OnEditorResize(int width, int height, bool unused);
    // Lays the data view and the options panel out inside bounds.
    void SetPlugBounds(const IRECT& bounds);
    // Keeps the overlays (context menu, cursor animation, tool tips) on top.
    void PlugMasterReAttach();

    // ---- editor thread: the main window in a newly opened editor, and its release on close
    // The layout function of every new graphics context: resizer, fonts, panel background, then
    // the background plane.
    void LayoutEditor(IGraphics& g);
    void AttachBackGround(IGraphics& g);
    // The rest of the main window, from the idle step, a moment after the background.
    void Attach(IGraphics& g);
    void AttachPresetRemoteControl(IGraphics& g);
    // Shown: the credits on top (SetShowOptions places the options table); hidden: both leave.
    void AttachOptionsPage(bool show);
    void ReleaseEditor();

    // ---- the samples in use
    // A new library of copies of the samples the current sound uses, in the order they are found.
    SampleLibrary GetInUseSampleLibrary() const;
    // Those samples' identifiers and the ones a compare slot's stored state names.
    std::set<std::string> GetReferencedSampleIDs() const;
    // Removes from the library the samples that nothing refers to any more: not the current state,
    // no undo or redo step, no compare slot, no device of either chain and no queued load. Runs at
    // the idle step's end after the library or the histories changed.
    void DropUnusedSamples();

    // ---- host state text
    // The text a host save stores; the host's save only.
    std::string StateTextForHost();
    // A text handed in by a host restore (applied by the idle step), kept where it lies: owner keeps
    // the bytes text views alive.
    void QueueHostStateText(std::shared_ptr<const void> owner, std::string_view text);
    void QueueHostStateText(std::string text);

    // The instance's shared context; first, so that it outlives everything that reaches it.
    std::unique_ptr<Hub> HubPtr;
    // The colours every view draws with; the colour engine writes them.
    PaletteColors Colors;
    std::recursive_mutex Mutex;

    // ---- tables, credits, layers and life flags
    VarTable DebugMenuTable; // "VT:DebugMenu", never attached
    LibCredits Credits;
    // The note axis of the keyboard strip and the devices that draw a keyboard.
    DataPixelBridge KeyboardPixelBridge;
    DataPixelBridgePlane KeyboardBridgePlane{KeyboardPixelBridge};
    std::atomic<bool> IsConstructed{false}; // read without the mutex first
    bool IsAttached = false;                // the main window sits in the current editor

    PlaybackEngine Engine;
    HostParameters Parameters{Engine};
    // The loads asked for (host restores, presets picked, a tempo the blocks took, a new work
    // length) and whether they sound yet: an offline block waits for them.
    LoadWait Loads;
    // Where every change asks for its render, counted in Loads; before everything that holds an ask
    // (the restores queued, the chains, the presets), which lets go of it as it goes.
    RenderRequest Request{Loads};
    HostStateHandOver HostState;
    IdleQueue Idle; // deferred work of the user interface; the Hub refers to it
    // The note envelope: its model (curve, knobs, switch, stored text), panel and switch.
    NoteEnvelopeSync EnvelopeModel{Engine.Envelope, Engine.ShapeValues};
    NoteEnvelope NoteEnv{EnvelopeModel, Colors};
    NoteEnvelope::AttachSwitch NoteEnvelopeSwitch;
    // The two device chains: the one the instrument plays (its hand-over feeds the engine's
    // players) and the wave designer's; Devices is what their devices read of this object.
    DeviceContext Devices;
    DeviceManager MainChain;
    DeviceManager WaveDesignerChain;
    // The settings the state text reads and writes for parts of the main window still to come;
    // its global phase start is the one the oscillators read.
    InstrumentSettings Settings;
    SampleLibrary SampleStore;
    // Which wave the wave designer edits, and the switch between the two chains.
    WaveTableSwitch WaveSwitch;
    // What the samplers ask of this object.
    SamplerLink Samplers{*this};
    MainChainLink StoredMainChain{MainChain};
    InstrumentState State{
        {Settings, *HubPtr, Parameters, Engine, EnvelopeModel, SampleStore, StoredMainChain}};
    // The preset browser, its strip and the factory presets, and what ties them to the state.
    PresetManager Presets;
    PresetLink PresetPage{*this};

    // ---- main window: layers, planes, buttons, view ports, length selectors, master out
    // Defined in src/editor/main_window/.
    zIndexes Layers;
    // The views of the two chains, and the one on show.
    ViewPort ChainViewPort{Settings.ChainViewPort};
    ViewPort WaveDesignerViewPort{Settings.WaveDesignerViewPort};
    ViewPort* ActiveViewPort = &ChainViewPort;
    double GridOrigin = 0.0; // the time line's position of the data's start; stays 0
    IColor ScaleHandleColor{25, 255, 255, 255};

    // Shared looks the window's own planes and buttons read.
    IPattern ButtonGradient = MakeButtonGradient();
    IColor PanelIColor{255, 27, 15, 56}; // "#1b0f38"
    float OverlayOpacity = 0.95f;

    // The fixed planes.
    Plane BackGroundPlane;
    Plane BackGround2Plane;
    Plane SirPaintAlotPlane;
    Plane BlueScreenPlane;
    Plane ShowMainMenuPlane;
    Plane MenuAndOptionsBGPlane;
    Plane MenuBorderPlane;
    Plane OptionsPlane;
    Plane OptionsClosePlane;
    Plane OptionsPresetsPlane;
    Plane OptionsConfigPlane;
    Plane AboutPlane;
    Plane GPhaseStartPlane;
    Variable GainAdjusterVariable{-20.0, 10.0, 0.0, 2, 300};
    Plane LimiterPlane;  // the limiter toggle
    Plane LimiterPlane2; // the master-out panel around it
    ImageManager::Image* VSTLogo = nullptr;
    ImageManager::Image* IPlugLogo = nullptr;
    // The buttons.
    Button MenuIsPinnedButton;
    Button ShowScaleButton;
    Button ShowOptionsButton;
    Button PresetsTabButton;
    Button ConfigTabButton;
    CompareSlotsPanel ComparePanel;
    Button SpeakerButton;
    Plane DevicePanel;
    Variable VelocityVariable{0.0, 100.0, 0.0, 0, 200};
    Plane LabelAdjusterPlane;
    Variable LabelAdjusterVariable{0.5, 1.5, 1.0, 3, 200};
    Button KeySnapButton;
    Button ExportButton;
    Button ShowGridButton;
    Button GridAutomaticScalingButton;
    Plane StrokeFillPlane;
    Plane ViewControlPlane;
    Button DecibelScaleButton;
    Button UndoButton;
    Button RedoButton;
    Button SaveGlobalButton;
    Button LoadGlobalButton;
    // The work area's length fields, over the lengths the state keeps.
    MultiSampleLengthSelector ViewLoopSelector;
    Button KeepLengthButton;
    VarChanger GridScaleChanger;
    ImageManager::Image* LineGraphImage = nullptr;
    ImageManager::Image* FilledGraphImage = nullptr;
    std::array<DrawAdjuster::PictureFunc, 3> GraphStyleDrawFuncs; // filled graph, line graph, bar
    DrawAdjuster DrawAdjusterMasterLook; // the colours and pictures Settings.DrawAdjusterMaster is drawn with
    // What the chains' editors read of the window.
    ChainWindow MainWindowView;
    // Layout and view state.
    IRECT MenuRect;
    IRECT MenuSidePanelRect;
    bool ShowOptions = false; // the options page is open
    // The frequency labels' state while something hides them; starts as the labels are.
    bool ShowFreqLabelsSaved = true;
    // The next paint refreshes the gain slider and the decibel scale.
    bool ScaleUpdatePending = false;
    // An editor resize drag is in progress (the graphics context's flag, refreshed while painting),
    // and its value when last seen.
    bool PaintAreaFlag = false;
    bool PaintAreaFlagSeen = false;
    uint64_t OverlayGeneration = 0; // counts the renders the overlay has shown
    bool ExportDragging = false;
    // The gain read-out's and the velocity control's values: host parameters 0 (dB) and 1 (percent),
    // which the idle step shows here unless a drag is editing them.
    double GainAdjust = 0.0;
    double VelocitySensitivity = 0.0;
    std::function<void()> GainChangedFunc;
    std::function<void()> VelocityChangedFunc;
    std::string ExportedKick; // the export button's file of the current press; empty: none
    std::function<void(IGraphics&, const IRECT&)> DrawVeloSign;

    // The two view ports, before the chains that draw into them; then the keyboard strip's bridge,
    // the fixed planes and the buttons, once the palette and the chains exist.
    void ConstructViewPorts();
    void ConstructMainWindow();
    // The window's layers and planes into a new graphics context, in drawing order (the devices,
    // the note envelope's panel and the wave designer's switch attach into the layers themselves).
    void AttachMainWindow(IGraphics& g);
    // Fixed planes (fixed_planes.cpp).
    void SetupPlanes();
    void ConstructBackGround();
    void DrawPlugBackGround(IGraphics& g, IRECT rect, float opacity, float saturation);
    void Paint(IGraphics& g, IControl& control, Plane& plane);
    void MouseDragPassThrough(IControl& control, Plane& plane, const IRECT& rect, float x, float y, float dX,
                              float dY, const IMouseMod& mod);
    // The per-frame overlay's control, which asks for a frame only where its picture changed.
    void AttachSirPaintAlot(IGraphics& g);
    // The overlay's work of every frame that draws nothing: scale updates and the resize drag.
    void PaintTick(IGraphics& g);
    void DrawMenuBackground(IGraphics& g, Plane& plane, IRECT r);
    void ConstructMasterOut();
    void PushGain();
    void DrawGainReadOut(IGraphics& g, Plane& plane, const IRECT& r);
    void DrawLimiterToggle(IGraphics& g, Plane& plane, const IRECT& r);
    void DrawVelocitySign(IGraphics& g, const IRECT& r);
    // A changed interface setting is published, unless a state is loading.
    void PublishInterfaceChange();
    // Buttons (buttons.cpp, master_out.cpp, view_buttons.cpp).
    void SetupButtons();
    void SetupExportButton();
    void SetupVelocityControl();
    void DrawVelocityLabel(IGraphics& g, IControl& control, Plane& plane, const IRECT& r);
    void SetupGraphStyles();
    void SetupStrokeFill();
    void SetupViewControl();
    void SetupLabelAdjuster();
    void DrawTagIcon(IGraphics& g, Plane& plane, const IRECT& r);
    void SetupGridButtons();
    void UpdateGridAButton();
    void DrawGridIcon(IGraphics& g, const IRECT& r);
    void SetupDecibelButton();
    void DrawDecibelIcon(IGraphics& g, const IRECT& r);
    IColor IconColor();
    void RepaintOscillators();
    // Undo, redo and the compare slots take clicks only while no load waits for its render.
    void UpdateUndoButtons();
    // The view settings the state keeps reach every view that shows them.
    void ApplyViewSettings();
    // The window's part of the idle step (window_idle.cpp).
    void MainWindowOnIdle();
    // The wave designer's chain on show in place of the main chain, or back: the active view port
    // changes at once, the view ports show and hide at the next idle step.
    void ShowDesignerView(bool designer);
    struct ViewSettings
    {
        bool ShowFreqLabels = true;
        double LabelSize = 1.0;
        float UIScaling = 1.25f;
        bool AdvancedOscViews = false, KeySnap = false, ShowGrid = true, AutomaticScaling = false;
        bool ShowScale = true, MenuIsPinned = true, KeepLength = false, InvertZoom = false;
        bool MouseWheelZoom = false;
        int MouseWheelZoomSpeed = 50;
        double GridNumerator = 0.0, GridDenominator = 0.0;
        bool operator==(const ViewSettings& other) const;
    };
    ViewSettings CurrentViewSettings() const;
    ViewSettings AppliedViewSettings; // as the views show them now
    // Layout updates (layout_updates.cpp).
    void UpdateMenuRect();
    void UpdateMenuSidePanelRect();
    void UpdateInterfaceRects();
    void UpdateSubMenuButtons();
    void UpdateOptionsConfigLayout();
    IRECT GetKeyBoardRect();
    IRECT GetGPhaseStartAdjusterRect();
    void UpdateGainAdjusterAndLimiterRect();
    void SetMenuSidePanel(bool show);
    void SetShowOptions(bool show);
    void SetOptionsSubMenu(bool presets);
    void PixelBridgeUpdate();
    void UpdateDataDrawerRect();
    void UpdateGridLines(bool recalculate);
    void ResetView();
    void UpdateDPBVirginity(bool notify);
    // The views a load brought, shown as the window's opening shows a restored state's: fitted to
    // the window, unless the user had zoomed or moved them and fitAlways is false. With the window
    // closed it does nothing (its opening fits them). True when a view changed.
    bool FitLoadedViews(bool fitAlways);
    // A view whose data span stays within this share of the fitted one counts as untouched:
    // a resize or a load fits it to the window.
    static constexpr float kUntouchedViewTolerance = 0.1f;
    void SetKeySnap(bool on);
    // The work area's new length in samples (type 5 keeps the shown type): both chains stop
    // rendering and the main chain takes the length at once.
    void SetWorkAreaLength(double length, int type);
    void SendScaleSliderValue();
    // Both chains lay their devices out again.
    void UpdateChainBounds();
    // ---- end of the main window

    // ---- main-window planes of the construction
    VarTable OptionsTable; // "VT:Options"
    ImageManager::Image* PasteImage = nullptr;
    ImageManager::Image* CopyImage = nullptr;

    // ---- shared colours and styles (copied by planes and devices when they are built)
    ZadrixColor DeviceBGColor;
    ZadrixColor WhiteColor{IColor(255, 255, 255, 255)};
    ZadrixColor TransparentColor{IColor(0, 0, 0, 0)};
    ZadrixColor WhiteColor2{IColor(255, 255, 255, 255)};
    PlaneStyle BaseStyle = DefaultPlaneStyle();
    PlaneStyle SampleBrowserOptionsStyle = DefaultPlaneStyle();
    PlaneStyle SamplerStyle = DefaultPlaneStyle();
    PlaneStyle DeviceControlsStyle = DefaultPlaneStyle();
    PlaneStyle AltButtonStyle = DefaultPlaneStyle();
    PlaneStyle MenuBGStyle = DefaultPlaneStyle();
    PlaneStyle OptionsStyle = DefaultPlaneStyle();
    PlaneStyle WaveOptionsStyle = DefaultPlaneStyle();
    PlaneStyle CurveStyle = DefaultPlaneStyle();
    PlaneStyle ButtonStyle2 = DefaultPlaneStyle();
    PlaneStyle NoteEnvelopeStyle = DefaultPlaneStyle();
    IColor DeviceIColor{255, 0, 0, 0};
    IColor DeviceAccentIColor{255, 0, 117, 236};
    PlaneStyle ButtonStyle = DefaultPlaneStyle();

    // ---- settings, layout values and view state
    VarTable DebugTable; // "VT:DebugTable", never attached
    // Hands "UI Scaling" to the tool tips and lays the editor out again.
    std::function<void()> UpdateScalingFunc;
    std::array<float, 4> LayoutFactors{0.8f, 0.12f, 1.5f, 2.2f};
    std::weak_ptr<VarTable::Var> MouseWheelZoomSpeedRow;
    // The developer table's "E": opens and closes the theme editor.
    std::function<void()> DebugToggleThemeEditor;
    // The options row that chooses the length adaption new samplers start with; the table owns it.
    SampleBrowserOptions* DefaultSampleLengthAdaption = nullptr;

    // ---- pending work, window size and hooks
    // The first pass loads the default sound unless the host's state came first (so does the pass
    // after "load default config"). A host save reads it without the mutex.
    RenderRequest::Pending ResetToInitPending;
    // The deferred resize to the size a loaded state keeps; on the Hub's idle stack until it ran.
    std::function<bool()> FuncStack_EditorResize;
    // The main window is attached AttachDelayMs after the background (system clock, nanoseconds).
    int64_t AttachDelayMs = 0;
    int64_t BackGroundAttachedAt = 0;
    bool WaitForBackGround = false;
    std::function<void()> TransportStopped;
    std::function<void()> Action_InvertZoom;
    std::function<void()> Action_MouseWheelZoom;
    std::function<void()> Action_ConcertPitch;
    std::function<void()> UpdateKick;
    // Asked at by TransportStopped on the audio thread; the idle step asks for the render.
    RenderRequest::Pending TransportStoppedPending;

    // The range selector of long files and the sample analysis, and what both read of this object.
    // After the library, the chains and the window they serve, so that they go first.
    AnalysisLink AnalysisWindow{*this};
    RangeSelector RangeSelect;
    SampleToDevices SampleAnalysis;

    IPlugVST3* Plug = nullptr;
    IPlugAPIBase* API = nullptr;
    IPlugProcessor* Processor = nullptr;
    IGEditorDelegate* Delegate = nullptr;
    // The theme editor over the Hub's colour engine, built when it is first opened.
    std::unique_ptr<ThemeEditorPanel> ThemeEditor;

  private:
    // What DropUnusedSamples last looked at: the library's size and each history's newest step.
    std::vector<const void*> SampleUseSignature;
    std::vector<const void*> CurrentSampleUseSignature() const;
    // FuncStack_EditorResize's work: false until the main window's background is attached.
    bool DeferredEditorResize();
    // "Invert Zoom" and "MouseWheel Zoom" reach the views and the equalisers.
    void ApplyZoomOptions();
    // The options rows share the table's height.
    void FitOptionsRows();
    // The folder chooser of "Default Sample Browser Folder"; its answer arrives later.
    void ChooseSampleBrowserFolder();
    void ConstructSampleLengthAdaptionControl(SampleBrowserOptions& control);
    // The parent nodes of the options page's table and of the credits.
    LayoutRect* OptionsConfigNode();
    LayoutRect* AboutNode();
    // What the chains' editors read of the window: the looks and icons the device frames borrow,
    // and the window's edges, which every layout of the chains reads first.
    void SetupChainWindow();
    void UpdateChainWindowEdges();
    // Idle pass steps that are more than one call.
    void ResetOrLoadHostState();
    // The host state that waits, taken in (idle pass or activation, under Mutex).
    void ApplyHostState();
    // The length selectors: a tempo or sample-rate change (or timingChanged, the host's set-up)
    // re-reads their texts; a new length of the work area reaches the main chain.
    void UpdateLengthSelectors(bool timingChanged);
    // The editor's controls of parameter paramIdx take its current value.
    void ShowParameterInEditor(int paramIdx);
};

} // namespace ZADRIX
