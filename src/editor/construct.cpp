// The instance's object graph, built once right after the main object's constructor: the Hub and
// its services, the host parameters, the layers, the layout table and the styles, the state's
// hand-over, the view ports and both device chains, the main window's planes, the options, the
// credits, the presets, the note envelope, the handlers, the tool tips and the first state text.
// It makes no framework control: the window attaches when an editor opens.
#include <algorithm>
#include <cmath>

#include "devices/chain/device_manager_editor.h"
#include "devices/chain/kept_device.h"
#include "devices/clipper/clipper_model.h"
#include "devices/disperser/disperser_model.h"
#include "devices/distortion/distortion_model.h"
#include "devices/envelope/envelope_model.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/filter/filter_model.h"
#include "devices/multiband/multiband_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/pitch/pitch_model.h"
#include "devices/room/room_model.h"
#include "devices/sampler/sampler_model.h"
#include "devices/saturator/saturator_model.h"
#include "devices/tool/tool_model.h"
#include "devices/wave_design/wave_design_model.h"
#include "devices/wave_select/wave_select_model.h"
#include "editor/layout_table.h"
#include "framework/graphics/igraphics.h"
#include "framework/shell/iplug_vst3.h"
#include "plugin/engine/record_length.h"
#include "plugin/zadrix_pelvonar.h"
#include "theme/color_functions.h"
#include "theme/color_manager.h"
#include "ui/context_menu.h"
#include "ui/cursor_animation.h"
#include "ui/hub.h"
#include "ui/image_manager.h"
#include "ui/layout_manager.h"
#include "ui/notice.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"
#include "ui/text_entry_helper.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{
// A type that has a class keeps it; the others keep what they stored.
template <int... N> void RegisterKept(DeviceManager& chain, std::integer_sequence<int, N...>)
{
    ((chain.HasDeviceClass(N + 1) ? void() : chain.RegisterDeviceType<KeptDevice<N + 1>>()), ...);
}

void RegisterKeptTypes(DeviceManager& chain)
{
    RegisterKept(chain, std::make_integer_sequence<int, kDeviceTypeCount>{});
}
} // namespace

void ZadrixPelvonar::Construct(IPlugVST3* plug, IPlugAPIBase* api, IPlugProcessor* processor,
                               IGEditorDelegate* delegate)
{
    if (IsConstructed) return;
    Plug = plug;
    API = api;
    Processor = processor;
    Delegate = delegate;

    // The Hub with the framework's four faces of the plug-in and the settings record.
    Hub& hub = *HubPtr;
    hub.PlugVST3 = plug;
    hub.PlugAPI = api;
    hub.PlugProcessor = processor;
    hub.EditorDelegate = delegate;
    hub.Idle = &Idle;
    hub.Globals->ConcertPitch = 440.0;
    hub.LayoutMan = std::make_unique<LayoutManager>(&hub);
    hub.ImageMan = std::make_unique<ImageManager>();

    hub.Master = std::make_unique<PlugMaster>(&hub, "PlugMaster", -1, nullptr, nullptr, nullptr, true, false);
    hub.Cursor = std::make_unique<CursorAnimation>(&hub, "CursorAnimation");
    hub.Tips = std::make_unique<ToolTips>(&hub, "ToolTips", -1, nullptr, nullptr, nullptr, true, false);
    hub.Notices = std::make_unique<Notice>(&hub, "Notice");
    hub.Menu = std::make_unique<ContextMenu>(&hub, "ContextMenu", -1, nullptr, nullptr, nullptr, true, false);

    // The transport follower (it publishes the host's samples per beat and sample rate to the
    // whole program) and the note scheduler belong to the playback engine. No host has set the
    // processor up yet: the rate the other instances play at stays published.
    Engine.Sync.SetProcessor(processor, false);
    hub.Sync = &Engine.Sync;
    // The work area's length starts at a sixteenth at this instance's own rate and tempo, the ones
    // its first pass works its lengths out at.
    Settings.ViewLoop = ViewLoopLengths(Engine.Sync.Timing(), hub.Globals->ConcertPitch);
    Engine.Midi.SinkContext = processor;
    Engine.Midi.Sink = [](void* context, const IMidiMsg& msg) noexcept
    {
        if (context) static_cast<IPlugProcessor*>(context)->SendMidiMsg(msg);
    };
    hub.Midi = &Engine.Midi;

    hub.SetToolTip = [tips = hub.Tips.get()](const IRECT& r, const std::string& text) { tips->Set(r, text); };

    hub.ColorMan = std::make_unique<ColorManager>();
    hub.TextEntry = std::make_unique<TextEntryHelper>(&hub);

    if (delegate) delegate->SetSizeConstraints(340, 8092, 170, 8092);
    hub.LayoutMan->StoredLayouts.reset();
    hub.Master->EditorResizeFunc = [this]
    {
        if (IGraphics* g = HubPtr->GetUI()) OnEditorResize(g->Width(), g->Height(), false);
    };

    InitParams();
    Layers.Construct(&hub);

    hub.LayoutMan->StoredLayouts = MainWindowLayoutTable();
    Engine.Sync.OnTransportStopped = &TransportStopped;
    PaintAreaFlagSeen = PaintAreaFlag;
    PasteImage = hub.ImageMan->Load("b_paste.svg", false);
    CopyImage = hub.ImageMan->Load("b_copy.svg", false);
    SetupColors();
    SetupDefaultStyles();

    // The host's hand-over (HostState) and the options file keep their own set-up; the compare
    // slots have one undo history each.
    State.EditorResize = &FuncStack_EditorResize;
    State.UndoRedoSlots.resize(InstrumentState::kCompareSlots);
    SetupCurveStyle();
    SetupDebugTables();
    const PlaneStyle chainsStyle = DeviceChainsStyle();

    ConstructViewPorts();

    Devices.MainChain = &MainChain;
    Devices.WaveDesignerChain = &WaveDesignerChain;
    Devices.GlobalPhase = &Settings;
    Devices.WaveSwitch = &WaveSwitch;
    Devices.Samples = &SampleStore;
    // The longest sample the instrument keeps: a longer file or range is cut there, so a long file
    // neither fills the memory nor the state the host stores.
    SampleStore.MaxSeconds = 20.0;
    Devices.Sampler = &Samplers;
    Devices.Window = &MainWindowView;
    MainWindowView.Colors = &Colors;
    SetupChainWindow();
    MainChain.Construct(&hub, &Devices, &ChainViewPort.DataBridge, chainsStyle, false);
    WaveDesignerChain.Construct(&hub, &Devices, &WaveDesignerViewPort.DataBridge, chainsStyle, true);
    // The devices of their own classes; each chain refuses the types it does not take. A type
    // without a class of its own in this program keeps its stored element as it was.
    MainChain.RegisterDeviceType<PelvonarOscillator>();
    for (DeviceManager* chain : {&MainChain, &WaveDesignerChain})
    {
        chain->RegisterDeviceType<PelvonarEQ>();
        chain->RegisterDeviceType<PelvonarFilter>();
        chain->RegisterDeviceType<PelvonarMultiband>();
        chain->RegisterDeviceType<PelvonarEnvelope>();
        chain->RegisterDeviceType<PelvonarPitch>();
        chain->RegisterDeviceType<PelvonarSaturator>();
        chain->RegisterDeviceType<PelvonarClipper>();
        chain->RegisterDeviceType<PelvonarDistortion>();
        chain->RegisterDeviceType<PelvonarTool>();
        chain->RegisterDeviceType<PelvonarSampler>();
        chain->RegisterDeviceType<PelvonarRoom>();
        chain->RegisterDeviceType<PelvonarDisperser>();
        chain->RegisterDeviceType<PelvonarWaveDesigner>();
        chain->RegisterDeviceType<PelvonarWaveSelector>();
    }
    DeviceManagerEditor::ConstructFor(MainChain, &ChainViewPort.ChainView);
    DeviceManagerEditor::ConstructFor(WaveDesignerChain, &WaveDesignerViewPort.ChainView);
    RegisterKeptTypes(MainChain);
    RegisterKeptTypes(WaveDesignerChain);
    Engine.Kick = &MainChain.mProcessor.mHandOver;
    WaveDesignerChain.SetRecordLength(kWaveDesignLength);

    WaveSwitch.Construct(&hub, this);
    ConstructSampleAnalysis();
    // The keyboard strip's bridge, the fixed planes and the buttons; what the chains' editors read
    // of the window.
    ConstructMainWindow();
    UpdateChainWindowEdges();
    SetupOptionsTable();
    MenuBGStyle.BGColor.Alias = &Colors["Menu.Options.BG"];
    SetupCredits();
    SetupPresetManager();
    ConstructRangeSelector();

    NoteEnv.Construct(&hub, "NoteEnvelope", NoteEnvelopeStyle);
    // The envelope's switch sits on the master-out block's outer panel.
    NoteEnvelopeSwitch.Construct(&hub, &NoteEnv, "NENVSwitch", &LimiterPlane2, false);
    NoteEnvelopeSwitch.MasterOutOpacity = &OverlayOpacity;

    hub.OnKeyPressFunc = [this](Plane* plane, float x, float y, const IKeyPress& key)
    { return OnKeyPress(plane, x, y, key); };
    hub.OnFileDrop = [this](Plane* plane, const std::vector<std::filesystem::path>& paths)
    { OnFileDrop(plane, paths); };
    SetToolTipTexts();

    // The engine's parameters take the host's values; the envelope's knobs and points start where
    // the sound is.
    Engine.Limiter.store(true);
    EnvelopeModel.SetOnOff(true);
    Parameters.Ready = true;
    for (int k = 0; k < kNumPelvonarParams; ++k)
    {
        Parameters.OnParamChange(k);
        ShowParameterInEditor(k);
    }

    // The chain view's grid starts at a sixty-fourth note of a four-beat bar, at this instance's
    // own tempo (what is published may be another instance's).
    GridLines& grid = ChainViewPort.Grid;
    grid.GridNumerator = 1.0;
    grid.GridDenominator = 64.0;
    grid.GridLength = Engine.Sync.SamplesPerBeat.load() * 4.0 / 64.0;
    const DataPixelBridge& time = ChainViewPort.DataBridge;
    grid.GridSpacing =
        time.GetDataSize() > 0 ? time.DataToPixel(grid.GridLength) - time.DataToPixel(0.0) : 0.0;

    InitialGUILoad();
    Request.Ask(ResetToInitPending);
    // The first sound fades in from the gain in force.
    Engine.StartAtGainInForce();
    WaitForBackGround = true;
    BackGroundAttachedAt = 0;
    AttachDelayMs = 100;
    IsConstructed = true;
    // The first undo step and the first publication, of one text: the work state as the host sees
    // it, its length fields read (InitialGUILoad).
    State.Construct();
}

void ZadrixPelvonar::InitialGUILoad()
{
    MenuIsPinnedButton.SetActiveState(Settings.MenuIsPinned ? 1 : 0);
    KeyboardPixelBridge.InitView(false, false);
    SetKeySnap(KeySnapButton.GetActiveState() != 0);
    // The main chain takes the work area's length, at the host's rate the transport follower took
    // over, as its record length. The active field keeps its change mark: the first idle step runs
    // the fields' update from it.
    ViewLoopSelector.ReadTexts();
    RecordLengthChanged(true);
    Settings.ViewLoop.Changed = false;
}

void ZadrixPelvonar::SetupCredits()
{
    Hub& hub = *HubPtr;
    LayoutRect* about = AboutNode();
    Credits.Construct(&hub, "LibCredits", -1, nullptr, nullptr, about, true, false);
    const IRECT design(0.f, 0.f, 1200.f, 500.f);
    for (PlaneStyle* style : {&Credits.MiniStyle, &Credits.FullStyle})
    {
        *style = OptionsStyle;
        style->Radius = 0.05f;
        style->BGColor = ZadrixColor("", GetGradient(WebColor("#0a657a"), WebColor("#08a589"), 45.f, design),
                                     IBlend(), ZadrixColor::kDefaultAngle);
    }
    Credits.MiniStyle.BGOn = false;
    Credits.MiniStyle.BGBlend.mWeight = 0.f;
    Credits.Func_MiniModeSwitch = [this](bool mini)
    {
        LayoutRect* node = AboutNode();
        LayoutRect& panel = *Credits.Table.TablePlane.Layout;
        if (!node) return;
        const IRECT a = node->Rect;
        IRECT place;
        if (mini)
            // A strip along the bottom of the about page, under its text.
            place = IRECT(a.L + 0.1f * a.W(), a.B - 0.16f * a.H(), a.R - 0.1f * a.W(), a.B - 0.04f * a.H());
        else
            place = IRECT(a.MW() - 0.4f * a.W(), a.T, a.MW() + 0.4f * a.W(), a.B);
        panel.SetRect(place, true);
        if (!Credits.Table.TablePlane.Hidden) Credits.Table.TablePlane.RePaint(nullptr);
    };
    // The panel starts in its compact form; its rows (the libraries and fonts this build ships)
    // are built when the options page first shows it (AttachOptionsPage): an instance whose
    // editor never opens the menu needs none of their planes.
    Credits.SetMiniMode(true);
}

// The options page's and the about page's nodes, where the options table and the credits hang.
LayoutRect* ZadrixPelvonar::OptionsConfigNode()
{
    return OptionsConfigPlane.Layout.get();
}

LayoutRect* ZadrixPelvonar::AboutNode()
{
    return AboutPlane.Layout.get();
}

void ZadrixPelvonar::SetupChainWindow()
{
    ChainWindow& window = MainWindowView;
    window.DeviceButtonStyle = ButtonStyle;
    window.ControlsBackgroundStyle = DeviceControlsStyle;
    window.CurveStyle = CurveStyle;
    window.CopyIcon = CopyImage;
    window.PasteIcon = PasteImage;
    UpdateChainWindowEdges();
}

void ZadrixPelvonar::UpdateChainWindowEdges()
{
    ChainWindow& window = MainWindowView;
    window.MenuRect = MenuRect;
    window.MenuSidePanelLeft = MenuSidePanelRect.L;
    window.MenuSidePanelRight = MenuSidePanelRect.R;
    window.SidePanelRight = MenuSidePanelRect.R;
    window.SidePanelRect = MenuSidePanelRect;
    if (ActiveViewPort && ActiveViewPort->DataPlane.BridgePlane)
    {
        window.WorkAreaTop = ActiveViewPort->DataPlane.BridgePlane->Rect().T;
        window.KeyBoardRect = GetKeyBoardRect();
    }
}

// The analysis's two panels link their colours to the palette; a state load closes its panel.
void ZadrixPelvonar::ConstructSampleAnalysis()
{
    SampleAnalysis.Construct(HubPtr.get(), &AnalysisWindow, &MainChain, &RangeSelect);
    SampleAnalysis.Color = ZadrixColor(COLOR_YELLOW);
    State.Analysis = &SampleAnalysis;
}

// The range selector's audition plays through the engine's audition player.
void ZadrixPelvonar::ConstructRangeSelector()
{
    RangeSelect.Construct(&AnalysisWindow, HubPtr.get(), "RangeSelector");
    RangeSelect.Analysis = &SampleAnalysis;
    Engine.Audition = RangeSelect.PreviewPlayer;
}

} // namespace ZADRIX
