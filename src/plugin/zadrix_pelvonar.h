// The main object of one instrument instance: it owns every subsystem as a typed
// member and drives them, from the audio entry, the host's parameter and state
// calls, the editor's opening and closing, and the idle pass, which calls each
// subsystem at its place in a fixed order.
#pragma once

#include "curves/editor/draw_adjuster.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/samples/sample_library.h"
#include "editor/main_window/compare_panel.h"
#include "editor/main_window/length_selector.h"
#include "editor/main_window/view_port.h"
#include "editor/main_window/z_indexes.h"
#include "framework/shell/iplug_structs.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/host_state_hand_over.h"
#include "plugin/engine/idle_queue.h"
#include "plugin/engine/note_envelope_sync.h"
#include "plugin/engine/playback_engine.h"
#include "plugin/note_envelope_editor.h"
#include "plugin/wave_table_switch.h"
#include "state/instrument_settings.h"
#include "state/instrument_state.h"
#include "state/main_chain_link.h"
#include "theme/palette/palette.h"
#include "ui/data_pixel_bridge_plane.h"
#include "ui/tables/var_changer.h"
#include "ui/tables/variable.h"
#include "ui/widgets/button.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace ZADRIX
{

class IPlugVST3;
class IPlugAPIBase;
class IPlugProcessor;
class IEditorDelegate;
class IGraphics;
class StandInWindow;
class ThemeEditorPanel;
struct Hub;

class ZadrixPelvonar
{
  public:
    ZadrixPelvonar();
    ~ZadrixPelvonar();
    ZadrixPelvonar(const ZadrixPelvonar&) = delete;
    ZadrixPelvonar& operator=(const ZadrixPelvonar&) = delete;

    // Second construction phase: keeps the framework interfaces, makes the Hub's
    // services and declares the host parameters. Ready afterwards.
    void Construct(IPlugVST3* plug, IPlugAPIBase* api, IPlugProcessor* processor, IEditorDelegate* delegate,
                   bool isStandalone);
    // Declares the six host parameters on the plug-in's list.
    void InitParams();
    // The built-in palette: registers the colour keys with the Hub's colour
    // engine, bound to Colors, and loads the default theme into them.
    void SetupColors();

    // ---- audio thread: no lock, no allocation
    // Per sample, before AudioThread_Proxy: follow the host transport.
    void UpdateSyncEngine(const ITimeInfo& timeInfo, int sampleIndex, int nFrames) noexcept;
    // One output sample: (sample index, inputs, outputs, connected output channels).
    std::function<void(int, sample**, sample**, int)> AudioThread_Proxy;
    void ProcessAudio(int sampleIndex, sample** inputs, sample** outputs, int nChannels) noexcept;
    // An incoming MIDI message for the note scheduler.
    void ProcessMidiMsg(const IMidiMsg& msg) noexcept;
    // A host parameter changed (parameter indices: EPelvonarParam). Applied once,
    // on the thread it arrives on, to what the audio path reads: atomic stores
    // only, so a change inside the audio callback never waits for the idle step.
    void OnParamChange(int paramIdx) noexcept;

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
    // Stops every background job and waits for it (the destructor, before any member goes).
    void TerminateAllASyncs();
    // The host activated processing: the render for the rate it set up is ready
    // before the first block, so a note that comes at once is heard.
    void OnActivate();
    // A new work-area length: the main chain renders at it, and with the length mode's second
    // state its curves and phase starts keep their time in samples.
    // sampleRateChanged: the length follows a new sample rate, which never stretches.
    void RecordLengthChanged(bool sampleRateChanged);
    bool ConstrainEditorResize(int& width, int& height) const;

    // ---- editor thread: the scene of a newly opened editor, and its release on close
    void AttachEditor(IGraphics& g);
    void ReleaseEditor();

    // ---- host state text
    // The text a host save stores; the host's save only.
    std::string StateTextForHost();
    // A text handed in by a host restore (applied by the idle step).
    void QueueHostStateText(const std::string& text);

    // The instance's shared context; first, so that it outlives everything that reaches it.
    std::unique_ptr<Hub> HubPtr;
    // The colours every view draws with; the colour engine writes them.
    PaletteColors Colors;
    std::recursive_mutex Mutex;
    std::atomic<bool> Ready{false}; // read without the mutex first
    bool WindowAttached = false;    // the main window sits in the current editor
    // The first pass loads the default sound unless the host's state came first.
    bool ResetPending = true;

    PlaybackEngine Engine;
    HostParameters Parameters{Engine};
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
    MainChainLink StoredMainChain{MainChain};
    InstrumentState State{
        {Settings, *HubPtr, Parameters, Engine, EnvelopeModel, SampleStore, StoredMainChain}};

    // ---- main window: layers, planes, buttons, view ports, length selectors, master out
    // Defined in src/editor/main_window/.
    zIndexes Layers;
    // The views of the two chains, and the one on show.
    ViewPort ChainViewPort{Settings.ChainViewPort};
    ViewPort WaveDesignerViewPort{Settings.WaveDesignerViewPort};
    ViewPort* ActiveViewPort = &ChainViewPort;
    double GridOrigin = 0.0; // the time line's position of the data's start; stays 0
    IColor ScaleHandleColor{25, 255, 255, 255};

    // Construction's shared looks and proportions (declared here until they come with it).
    PlaneStyle BaseStyle = DefaultPlaneStyle();
    PlaneStyle ButtonStyle = DefaultPlaneStyle();
    PlaneStyle ButtonStyle2 = DefaultPlaneStyle();
    PlaneStyle AltButtonStyle = DefaultPlaneStyle();
    PlaneStyle OptionsStyle = DefaultPlaneStyle();
    PlaneStyle MenuBGStyle = DefaultPlaneStyle();
    IPattern ButtonGradient{COLOR_BLACK};
    IColor PanelIColor{255, 27, 15, 56}; // "#1b0f38"
    float OverlayOpacity = 0.95f;
    std::array<float, 4> LayoutFactors{0.8f, 0.12f, 1.5f, 2.2f};
    DataPixelBridge KeyboardPixelBridge;
    DataPixelBridgePlane KeyboardBridgePlane{KeyboardPixelBridge};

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
    bool ShowOptions = false;
    bool ShowFreqLabelsSaved = true;
    bool ScaleUpdatePending = false;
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

    // The view ports, the keyboard strip's bridge, the fixed planes and the buttons, in their order
    // of construction, once the palette exists.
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
    void SetKeySnap(bool on);
    void SetWorkAreaLength(double length, int type);
    void SendScaleSliderValue();
    // Both chains lay their devices out again.
    void UpdateChainBounds();
    // ---- end of the main window

    IPlugVST3* Plug = nullptr;
    IPlugAPIBase* API = nullptr;
    IPlugProcessor* Processor = nullptr;
    IEditorDelegate* Delegate = nullptr;
    // The theme editor over the Hub's colour engine; the editor's window opens it.
    std::unique_ptr<ThemeEditorPanel> ThemeEditor;
    // Shown in the editor until the main window exists.
    std::unique_ptr<StandInWindow> StandIn;

  private:
    // Idle pass steps that are more than one call.
    void ResetOrLoadHostState();
    // The length selectors: a tempo or sample-rate change (or timingChanged, the host's set-up)
    // re-reads their texts; a new length of the work area reaches the main chain.
    void UpdateLengthSelectors(bool timingChanged);
    // The editor's controls of parameter paramIdx take its current value.
    void ShowParameterInEditor(int paramIdx);
};

} // namespace ZADRIX
