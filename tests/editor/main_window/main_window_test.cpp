// The main window's controls on the instrument's own main object, driven by their callbacks: the
// view settings the state keeps reaching the views, undo, redo and the compare slots waiting for a
// load's render, the master-out values and the view buttons' clicks and drags.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "../../support/temp_folder.h"
#include "../../ui/headless_editor.h"
#include "browser/browser_settle.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/equalizer/eq_editor.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/sampler/sampler_editor.h"
#include "devices/sampler/sampler_model.h"
#include "editor/main_window/kick_export.h"
#include "editor/main_window/master_out_text.h"
#include "editor/main_window/view_buttons.h"
#include "editor/main_window/z_indexes.h"
#include "foundation/clipboard.h"
#include "foundation/files.h"
#include "framework/graphics/igraphics.h"
#include "host/host_commands.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "presets/factory_preset_table.h"
#include "presets/factory_presets.h"
#include "support/pelvonar_rig.h"
#include "ui/plane_graphics.h"
#include "ui/tool_tips.h"

namespace ZADRIX::Testing
{
namespace
{

struct MainWindowTest : ::testing::Test
{
    ZadrixPelvonar& M() { return rig.Main(); }
    // A press and release where the plane is, as its control would deliver them.
    void Click(Plane& p)
    {
        const IRECT r = p.Rect();
        p.MouseDown(dummy, p, r, r.MW(), r.MH(), IMouseMod(true));
        p.MouseUp(dummy, p, r, r.MW(), r.MH(), IMouseMod(true));
    }
    void Drag(Plane& p, float dy)
    {
        const IRECT r = p.Rect();
        p.MouseDown(dummy, p, r, r.MW(), r.MH(), IMouseMod(true));
        for (float y = 0.f; std::abs(y) < std::abs(dy);)
        {
            y += dy / 4.f;
            p.MouseDrag(dummy, p, r, r.MW(), r.MH() + y, 0.f, dy / 4.f, IMouseMod(true));
        }
        p.MouseUp(dummy, p, r, r.MW(), r.MH() + dy, IMouseMod(true));
    }
    void LoadInterface(const std::string& text)
    {
        M().State.LoadState(text, kInterfaceLoad, InstrumentState::LoadTiming::Now, false);
        M().MainWindowOnIdle();
    }

    test::OwnHome home{"pelvonar_main_window"};
    PelvonarRig rig{Hosting::kUnhosted};
    test::FuncControl dummy{IRECT(0.f, 0.f, 1.f, 1.f), [](IGraphics&, const IRECT&) {}};
};

TEST_F(MainWindowTest, EveryViewSettingTheStateKeepsReachesTheViews)
{
    const ChainWindow& chains = *M().Devices.Window; // what the chains' editors read
    for (const char* on : {"0", "1", "0"})
    {
        LoadInterface(std::string("<ShowFreqLabels>") + on +
                      "</ShowFreqLabels><LabelSize>1.5</LabelSize>"
                      "<UIScaling>1.0</UIScaling><KeySnap>1</KeySnap><ShowGrid>0</ShowGrid>");
        EXPECT_EQ(chains.ShowFreqLabels, std::string(on) == "1");
        EXPECT_EQ(M().MainWindowView.ShowFreqLabels, std::string(on) == "1");
    }
    EXPECT_FLOAT_EQ(chains.TagScale(), 1.5f);
    EXPECT_EQ(chains.KeySnapState, 1);
    EXPECT_EQ(M().KeySnapButton.GetActiveState(), 1);
    EXPECT_EQ(M().ShowGridButton.GetActiveState(), 0);

    // A click on the tag control turns the tags on and publishes; a drag changes their size only.
    Click(M().LabelAdjusterVariable);
    EXPECT_TRUE(chains.ShowFreqLabels);
    EXPECT_NE(M().State.PublishedText().find("<ShowFreqLabels>1</ShowFreqLabels>"), std::string::npos);
    const double before = M().Settings.LabelSize;
    Drag(M().LabelAdjusterVariable, 60.f);
    EXPECT_TRUE(chains.ShowFreqLabels);
    EXPECT_NE(M().Settings.LabelSize, before);
    EXPECT_FLOAT_EQ(chains.LabelSize, static_cast<float>(M().Settings.LabelSize));
}

TEST_F(MainWindowTest, UndoRedoAndSlotsWaitForTheLoadsRender)
{
    InstrumentState& state = M().State;
    M().ApplyPendingState();            // the first load, which records a step of its own
    M().Settings.GPhaseStartPerc = 0.5; // a change of the work state
    state.AddUndoState(nullptr);
    state.RenderFinished();
    ASSERT_TRUE(state.CanUndo());
    const int position = state.UndoRedoSlots[0].Position;

    state.LoadRenderPending = true; // a load whose render has not come yet
    M().MainWindowOnIdle();
    EXPECT_TRUE(M().UndoButton.Disabled);
    EXPECT_TRUE(M().ComparePanel.Slots[1]->SelectButton.Disabled);
    Click(M().UndoButton);
    EXPECT_EQ(state.UndoRedoSlots[0].Position, position) << "ignored";
    Click(M().ComparePanel.Slots[1]->SelectButton);
    EXPECT_EQ(state.ComparePanel.CurrentIndex, 0) << "ignored";

    state.RenderFinished();
    M().MainWindowOnIdle();
    EXPECT_FALSE(M().UndoButton.Disabled);
    Click(M().UndoButton);
    EXPECT_EQ(state.UndoRedoSlots[0].Position, position - 1);
    EXPECT_TRUE(M().UndoButton.Disabled) << "the undo's own load waits for its render";
    EXPECT_TRUE(M().RedoButton.Disabled);
    state.RenderFinished();
    M().MainWindowOnIdle();
    EXPECT_FALSE(M().RedoButton.Disabled);
    Click(M().ComparePanel.Slots[1]->SelectButton);
    EXPECT_EQ(state.ComparePanel.CurrentIndex, 1);
}

TEST_F(MainWindowTest, MasterOutValues)
{
    struct GainCase
    {
        double db;
        const char* text;
        double host;
    } gains[] = {{0.0, "0.00 dB", 2.0 / 3.0},
                 {0.005, "0.01 dB", -1.0},
                 {-0.005, "-0.01 dB", -1.0},
                 {-20.0, "-20.00 dB", 0.0},
                 {10.0, "10.00 dB", 1.0}};
    for (const GainCase& c : gains)
    {
        EXPECT_EQ(GainReadOutText(c.db), c.text);
        if (c.host < 0.0) continue;
        M().GainAdjust = c.db;
        M().PushGain();
        EXPECT_NEAR(M().API->GetParam(kParamGain)->GetNormalized(), c.host, 1e-9) << c.db;
    }

    bool hot = true;
    EXPECT_EQ(LimiterText(true, 0.0, 4.0, &hot), "AUTO");
    EXPECT_FALSE(hot);
    EXPECT_EQ(LimiterText(false, 0.0, 1.0, &hot), "0.00");
    EXPECT_FALSE(hot) << "exactly 0 dB keeps the gain's colour";
    EXPECT_EQ(LimiterText(false, 0.0, 2.0, &hot), "6.02");
    EXPECT_TRUE(hot);
    EXPECT_EQ(LimiterText(false, 0.0, 0.0, &hot), "-320.00") << "a silent chain";

    EXPECT_EQ(VelocityText(0.0), "OFF");
    EXPECT_EQ(VelocityText(7.0), "7%");
    EXPECT_EQ(VelocityText(100.0), "100%");
    M().VelocitySensitivity = 42.7; // a drag step lands in whole percent
    M().VelocityChangedFunc();
    EXPECT_EQ(M().VelocitySensitivity, 42.0);
    EXPECT_NEAR(M().API->GetParam(kParamVelocitySensitivity)->GetNormalized(), 0.42, 1e-9);
}

TEST_F(MainWindowTest, ButtonsAfterConstruction)
{
    EXPECT_EQ(M().KeySnapButton.GetActiveState(), 0);
    EXPECT_FLOAT_EQ(M().KeySnapButton.StateStyles[0].IconBlend.mWeight, 0.3f);

    // The options button opens and closes the panel; the tabs switch its pages.
    Click(M().ShowOptionsButton);
    EXPECT_TRUE(M().ShowOptions);
    EXPECT_FALSE(M().OptionsPlane.Hidden);
    EXPECT_FALSE(M().OptionsPresetsPlane.Hidden);
    EXPECT_TRUE(M().OptionsConfigPlane.Hidden);
    Click(M().ConfigTabButton);
    EXPECT_TRUE(M().OptionsPresetsPlane.Hidden);
    EXPECT_FALSE(M().OptionsConfigPlane.Hidden);
    Click(M().ConfigTabButton);
    EXPECT_FALSE(M().OptionsConfigPlane.Hidden) << "the tab already shown keeps its page";
    Click(M().ShowOptionsButton);
    EXPECT_FALSE(M().ShowOptions);
    EXPECT_TRUE(M().OptionsPlane.Hidden);
    EXPECT_EQ(M().ShowOptionsButton.GetActiveState(), 0);
}

// The options' wheel rows reach both view ports when they change, not at the next idle step.
TEST_F(MainWindowTest, TheWheelOptionsReachTheViewsAtOnce)
{
    InstrumentSettings& s = M().Settings;
    for (const bool on : {!s.MouseWheelZoom, s.MouseWheelZoom})
    {
        s.MouseWheelZoom = on;
        s.MouseWheelZoomSpeed = on ? 80 : 20;
        M().Action_MouseWheelZoom();
        for (const ViewPort* port : {&M().ChainViewPort, &M().WaveDesignerViewPort})
        {
            EXPECT_EQ(port->DataBridge.MouseWheelZoom, on);
            EXPECT_EQ(port->DataBridge.MouseWheelZoomSpeed, s.MouseWheelZoomSpeed);
        }
    }
}

// Whichever page of the options is chosen, the credits show folded.
TEST_F(MainWindowTest, EitherOptionsPageFoldsTheCredits)
{
    for (const bool presets : {false, true})
    {
        M().Credits.SetMiniMode(false);
        M().SetOptionsSubMenu(presets);
        EXPECT_TRUE(M().Credits.MiniMode) << (presets ? "presets" : "configuration");
    }
}

TEST_F(MainWindowTest, ViewButtonsTellClicksFromDrags)
{
    InstrumentSettings& s = M().Settings;
    // Grid: a click toggles, a drag shows the grid and changes its spacing.
    Click(M().ShowGridButton);
    EXPECT_FALSE(s.ShowGrid);
    const double spacing = M().ChainViewPort.Grid.GridSpacing;
    Drag(M().ShowGridButton, -60.f);
    EXPECT_TRUE(s.ShowGrid);
    EXPECT_NE(M().ChainViewPort.Grid.GridSpacing, spacing);
    // Decibel lines: a click toggles, a drag and a double click turn them on.
    Click(M().DecibelScaleButton);
    EXPECT_FALSE(s.ShowScale);
    Drag(M().DecibelScaleButton, 30.f);
    EXPECT_TRUE(s.ShowScale);
    Click(M().DecibelScaleButton);
    Plane& db = M().DecibelScaleButton;
    db.MouseDouble(dummy, db, db.Rect(), db.Rect().MW(), db.Rect().MH(), IMouseMod(true));
    EXPECT_TRUE(s.ShowScale);

    // "A": its opacities follow the grid.
    EXPECT_EQ(GridAOpacities(true), (std::array<float, 2>{0.3f, 1.f}));
    EXPECT_EQ(GridAOpacities(false), (std::array<float, 2>{0.1f, 0.2f}));
    Click(M().ShowGridButton); // hides the grid
    EXPECT_FLOAT_EQ(M().GridAutomaticScalingButton.StateStyles[0].Blend.mWeight, 0.1f);
    Click(M().GridAutomaticScalingButton);
    EXPECT_TRUE(s.AutomaticScaling);
    EXPECT_TRUE(M().ChainViewPort.Grid.GridSettings.Automatic);

    EXPECT_DOUBLE_EQ(GridIconSpacing(0.0, 80.0), 10.0);
    EXPECT_NEAR(GridIconSpacing(1.0, 80.0), 80.0 / 3.0, 1e-12);
    const std::vector<float> lines = DecibelIconLines(0.f, 100.f);
    EXPECT_EQ(lines.size() % 2, 1u) << "the centre line and pairs about it";
}

} // namespace
} // namespace ZADRIX::Testing

namespace ZADRIX::Testing
{
namespace
{

TEST(ViewPortRelease, AReleasedViewSlidesBackKeepingItsZoom)
{
    struct Case
    {
        double psp, pep, wantPsp, wantPep;
    } cases[] = {
        {0.3, 1.3, 0.125, 1.125}, // empty space before the data
        {-0.5, 0.5, -0.05, 0.95}, // empty space after them
        {0.1, 0.96, 0.1, 0.96},   // within both margins
        {-1.0, 2.0, -1.0, 2.0},   // zoomed in: nothing to correct
        {0.4, 0.6, 0.75, 0.95},   // zoomed out far: the data end at the end margin
    };
    for (const Case& c : cases)
    {
        DataPixelBridge::View v{1.0, c.psp, c.pep, -c.psp / (c.pep - c.psp), (1.0 - c.psp) / (c.pep - c.psp)};
        ViewPort::CorrectViewOnRelease(v, 0.125, 0.05);
        EXPECT_NEAR(v.PSP, c.wantPsp, 1e-12) << c.psp;
        EXPECT_NEAR(v.PEP, c.wantPep, 1e-12) << c.psp;
        EXPECT_NEAR(v.PEP - v.PSP, c.pep - c.psp, 1e-12) << "the zoom stays";
        EXPECT_NEAR(v.DS, -v.PSP / (v.PEP - v.PSP), 1e-12);
    }
}

TEST_F(MainWindowTest, ViewPortsKeepTheirViewsAndRecordAGrab)
{
    ViewPort& port = M().ChainViewPort;
    // The stored text, read back to 16 decimals, notifies nobody.
    port.DataBridge.CurrentView = {1.7182818284590452, 0.1234567890123456, 0.9876543210987654, -0.1, 0.9};
    port.ScaleBridge.CurrentView = {0.5, 0.25, 0.75, 0.0, 1.0};
    const std::string text = "<CDC>" + port.ViewPortToString() + "</CDC>";
    const DataPixelBridge::View data = port.DataBridge.CurrentView, scale = port.ScaleBridge.CurrentView;
    port.DataBridge.CurrentView = port.ScaleBridge.CurrentView = DataPixelBridge::View{};
    int notified = 0;
    const auto update = port.DataBridge.Update;
    port.DataBridge.Update = [&notified] { ++notified; };
    const StorageProcessor::StorageItem root(text, "");
    port.StringToViewPort(*root.GetSIByTag("CDC", false), text);
    EXPECT_EQ(notified, 0);
    EXPECT_DOUBLE_EQ(port.DataBridge.CurrentView.Z, data.Z);
    EXPECT_DOUBLE_EQ(port.DataBridge.CurrentView.PSP, data.PSP);
    EXPECT_DOUBLE_EQ(port.DataBridge.CurrentView.DE, data.DE);
    EXPECT_DOUBLE_EQ(port.ScaleBridge.CurrentView.PEP, scale.PEP);
    port.DataBridge.Update = update;

    // A grab that zooms the view is one undo step; one that changes nothing is none (a pan of the whole
    // view slides back when released).
    M().ApplyPendingState();
    port.DataBridge.InitView(false, false);
    const auto& history = M().State.UndoRedoSlots[0].History;
    const size_t steps = history.size();
    DataPixelBridge& b = port.DataBridge;
    b.OnMouseDown(600.f, 300.f, false, true);
    b.OnMouseDrag(600.f, 350.f, 0.f, 50.f, false, true);
    b.OnMouseUp(600.f, 350.f, false, true, true, 0.0, 0.0);
    EXPECT_EQ(history.size(), steps + 1);
    b.OnMouseDown(600.f, 300.f, false, true);
    b.OnMouseUp(600.f, 300.f, false, true, false, 0.0, 0.0);
    EXPECT_EQ(history.size(), steps + 1) << "a click";
    b.InitView(false, false);
    b.OnMouseDown(600.f, 300.f, false, true);
    b.OnMouseDrag(700.f, 300.f, 100.f, 0.f, false, true);
    EXPECT_GT(b.CurrentView.PSP, b.StartMargin) << "no correction during the drag";
    b.OnMouseUp(700.f, 300.f, false, true, true, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(b.CurrentView.PSP, b.StartMargin) << "slid back";
    EXPECT_EQ(history.size(), steps + 1) << "a pan that slid back";

    // Hiding the wave designer's view port hides its planes and its drawer; shown again, its grid
    // stays hidden.
    ViewPort& designer = M().WaveDesignerViewPort;
    designer.Hide_OnIdle(true);
    for (const Plane* p :
         {designer.DataPlane.BridgePlane.get(), &designer.Grid.GridPlane, &designer.Grid.FlyLabelPlane,
          &designer.DecibelLinesPlane, designer.ScalePlane.BridgePlane.get()})
        EXPECT_TRUE(p->Hidden) << p->Name();
    EXPECT_FALSE(*designer.Drawer.WatchedOn.value);
    designer.Hide_OnIdle(false);
    EXPECT_FALSE(designer.DataPlane.BridgePlane->Hidden);
    EXPECT_TRUE(designer.Grid.GridPlane.Hidden);
    EXPECT_TRUE(*designer.Drawer.WatchedOn.value);
}

} // namespace
} // namespace ZADRIX::Testing

namespace ZADRIX::Testing
{
namespace
{

// The file's 32-bit float frames, both channels interleaved; empty unless it is such a WAV file.
std::vector<float> ReadFloatWav(const std::string& path, int& rate)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::vector<unsigned char> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    auto u32 = [&](size_t at)
    { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
    auto u16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    if (bytes.size() < 58 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" || u16(20) != 3 ||
        u16(22) != 2 || u16(34) != 32 || std::string(bytes.begin() + 50, bytes.begin() + 54) != "data")
        return {};
    rate = static_cast<int>(u32(24));
    std::vector<float> frames(u32(54) / 4);
    std::memcpy(frames.data(), bytes.data() + 58, frames.size() * 4);
    return frames;
}

struct ExportTest : MainWindowTest
{
    void Settle() { ASSERT_TRUE(rig.SettleMainChain()) << "the chain kept rendering"; }
};

TEST_F(ExportTest, AClickWritesThePlayingKickAndADragOffersIt)
{
    Settle();
    Button& exportButton = M().ExportButton;
    const IRECT r = exportButton.Rect();
    exportButton.MouseDown(dummy, exportButton, r, r.MW(), r.MH(), IMouseMod(true));
    EXPECT_EQ(exportButton.GetActiveState(), 1) << "the message shows while the button is held";
    const std::string path = M().ExportedKick;
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(GetClipBoardPath(), path);
    EXPECT_TRUE(FileIsInFolder(path, GetPrivateTemporaryFolder(), true));
    int rate = 0;
    const std::vector<float> frames = ReadFloatWav(path, rate);
    EXPECT_EQ(frames.size(), 2u * static_cast<size_t>(M().MainChain.mRecordLength));
    double peak = 0.0;
    for (float v : frames)
        peak = std::max(peak, std::abs(static_cast<double>(v)));
    EXPECT_NEAR(peak, 1.0, 1e-6) << "the limiter's normalisation at 0 dB of gain";
    EXPECT_GT(rate, 0);

    // A drag starts once, and only from 0.7 of the button's height on.
    const float start = r.MH();
    exportButton.MouseDrag(dummy, exportButton, r, r.MW(), start + 0.6f * r.H(), 0.f, 0.6f * r.H(),
                           IMouseMod(true));
    EXPECT_FALSE(M().ExportDragging);
    exportButton.MouseDrag(dummy, exportButton, r, r.MW(), start + 0.75f * r.H(), 0.f, 0.15f * r.H(),
                           IMouseMod(true));
    EXPECT_TRUE(M().ExportDragging);
    EXPECT_EQ(exportButton.GetActiveState(), 0);
    exportButton.MouseUp(dummy, exportButton, r, r.MW(), start + 0.75f * r.H(), IMouseMod(true));
    EXPECT_EQ(exportButton.GetActiveState(), 0);
}

TEST_F(ExportTest, NothingToRenderShowsNoMessage)
{
    // A work area of no length renders nothing: no file, no message, the clipboard as it was.
    const std::string before = GetClipBoardPath();
    Button& exportButton = M().ExportButton;
    const IRECT r = exportButton.Rect();
    M().MainChain.mRecordLength = 0;
    exportButton.MouseDown(dummy, exportButton, r, r.MW(), r.MH(), IMouseMod(true));
    EXPECT_TRUE(M().ExportedKick.empty());
    EXPECT_EQ(exportButton.GetActiveState(), 0);
    EXPECT_EQ(GetClipBoardPath(), before);
    exportButton.MouseUp(dummy, exportButton, r, r.MW(), r.MH(), IMouseMod(true));
}

TEST_F(ExportTest, ALengthEditReachesTheChainAtTheNextIdleStep)
{
    Settle();
    const int record = M().MainChain.mRecordLength;
    const size_t steps = M().State.UndoRedoSlots[0].History.size();
    SampleLengthSelector& note = *M().ViewLoopSelector.Selectors[1];
    ASSERT_FALSE(M().Loads.Outstanding());
    Drag(note.SelectorPlane, -20.f); // one step up: "1 / 16" becomes "1 / 8"
    EXPECT_EQ(note.Length->Text, "1 / 8");
    EXPECT_EQ(M().MainChain.mRecordLength, record) << "not before the idle step";
    // An offline block that comes before the idle step waits for the render at the new length.
    EXPECT_TRUE(M().Loads.Outstanding());
    Settle();
    M().OnIdle(); // marks what the settling pass asked for itself (its undo step)
    EXPECT_FALSE(M().Loads.Outstanding());
    EXPECT_EQ(M().MainChain.mRecordLength, static_cast<int>(std::ceil(note.Length->Length)));
    EXPECT_GT(M().MainChain.mRecordLength, record);
    EXPECT_EQ(M().State.UndoRedoSlots[0].History.size(), steps + 1);
    EXPECT_NE(M().ViewLoopSelector.Selectors[0]->Length->Text.find("ms"), std::string::npos);
    EXPECT_DOUBLE_EQ(M().ViewLoopSelector.Selectors[0]->Length->Length, note.Length->Length);
}

TEST(KickWav, RefusesWhatCannotPlay)
{
    const std::vector<double> one(8, 0.5);
    test::TempFolder folder{"pelvonar_kick_wav"};
    const std::string path = (folder.Path() / "k.wav").string();
    EXPECT_FALSE(WriteKickWav(path, one, one, 0, 48000.0, 1.0));
    EXPECT_FALSE(WriteKickWav(path, one, one, 8, 0.0, 1.0));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(WriteKickWav(path, one, one, 8, 48000.0, 4.0));
    EXPECT_FALSE(WriteKickWav(path, one, one, 8, 48000.0, 1.0)) << "an existing file is never replaced";
    int rate = 0;
    const std::vector<float> frames = ReadFloatWav(path, rate);
    ASSERT_EQ(frames.size(), 16u);
    EXPECT_EQ(rate, 48000);
    EXPECT_FLOAT_EQ(frames[0], 1.2f) << "clamped like the output";
}

} // namespace
} // namespace ZADRIX::Testing

namespace ZADRIX::Testing
{
namespace
{

// The window in an open editor: the first idle pass after the background's delay attaches it.
struct OpenWindowTest : ::testing::Test
{
    OpenWindowTest()
    {
        rig.Main().HubPtr->Clock = [this] { return nowMs * 1'000'000; };
        EXPECT_TRUE(rig.SettleMainChain());
        graphics = rig.plug->OpenGraphics();
        nowMs += 200;
        rig.Main().OnIdle();
    }
    ~OpenWindowTest() override
    {
        if (graphics) rig.plug->CloseGraphics();
    }
    // Idle passes and frames until nothing is left to do.
    void Settle()
    {
        for (int i = 0; i < 10; ++i)
        {
            nowMs += 20;
            rig.Main().OnIdle();
            graphics->OnFrame();
        }
    }

    test::OwnHome home{"pelvonar_open_window"};
    PelvonarRig rig{Hosting::kUnhosted};
    // The instance's clock, from the system's time on: what it stamped while it was built stays in
    // the past.
    int64_t nowMs = SystemNowNs() / 1'000'000;
    std::unique_ptr<IGraphics> graphics;
};

TEST_F(OpenWindowTest, AnIdleFramePaintsNothingOfTheWindow)
{
    ASSERT_TRUE(graphics);
    ASSERT_TRUE(rig.Main().IsAttached);
    Settle();
    for (int frame = 0; frame < 3; ++frame)
    {
        nowMs += 20;
        rig.Main().OnIdle();
        IRECTList painted;
        graphics->OnFrame(&painted);
        float area = 0.f;
        for (int i = 0; i < painted.Size(); ++i)
            area += painted.Get(i).W() * painted.Get(i).H();
        // The tooltips' corner dot asks for a frame (its show delay); nothing of the window does.
        EXPECT_LT(area, 20.f) << "frame " << frame;
    }
    // A change of the overlay's picture repaints the data area, not the window.
    rig.Main().Settings.DrawAdjusterMaster.OnWeight = 0.7f;
    IRECTList painted;
    graphics->OnFrame(&painted);
    ASSERT_GT(painted.Size(), 0);
    const IRECT data = rig.Main().ChainViewPort.DataPlane.BridgePlane->Rect();
    for (int i = 0; i < painted.Size(); ++i)
    {
        if (painted.Get(i).W() > 10.f)
        {
            EXPECT_GE(painted.Get(i).T + 1.f, data.T);
        }
    }
}

TEST_F(OpenWindowTest, TheSidePanelKeepsTheDataAtBothAnchors)
{
    ASSERT_TRUE(rig.Main().IsAttached);
    Settle();
    ZadrixPelvonar& m = rig.Main();
    DataPixelBridge& bridge = m.ActiveViewPort->DataBridge;
    const float strip = m.ActiveViewPort->ScalePlane.BridgePlane->Rect().L;
    auto dataAt = [&](double px) { return bridge.PixelToData(px); };
    const double px = m.MenuSidePanelRect.R + 0.309017 * m.MenuRect.W();
    const double d0 = dataAt(px), d1 = dataAt(strip);
    m.SetMenuSidePanel(true);
    EXPECT_GT(m.MenuSidePanelRect.W(), 0.f);
    const double opened = m.MenuSidePanelRect.R + 0.309017 * m.MenuRect.W();
    EXPECT_GT(opened, px);
    EXPECT_NEAR(dataAt(opened), d0, 0.5);
    EXPECT_NEAR(dataAt(strip), d1, 0.5);
    // A second call changes nothing but the flag.
    const DataPixelBridge::View view = bridge.CurrentView;
    m.SetMenuSidePanel(true);
    EXPECT_EQ(bridge.CurrentView.PSP, view.PSP);
    m.SetMenuSidePanel(false);
    EXPECT_EQ(m.MenuSidePanelRect.W(), 0.f);
    EXPECT_NEAR(dataAt(px), d0, 0.5);
}

// The grid's lines and its floating label run under the scale strip to the window's right edge.
TEST_F(OpenWindowTest, TheGridRunsToTheWindowsRightEdge)
{
    ASSERT_TRUE(rig.Main().IsAttached);
    Settle();
    ZadrixPelvonar& m = rig.Main();
    const IRECT strip = m.ChainViewPort.ScalePlane.BridgePlane->Rect();
    ASSERT_LT(strip.L, 1200.f);
    for (const Plane* plane : {&m.ChainViewPort.Grid.GridPlane, &m.ChainViewPort.Grid.FlyLabelPlane})
        EXPECT_FLOAT_EQ(plane->Rect().R, 1200.f) << plane->Name();
}

// The credits' rows wait for the options page: an open window without it has none, the first
// showing builds every shipped library's row once, and they stay through later showings.
TEST_F(OpenWindowTest, TheCreditsRowsAreBuiltWhenTheOptionsFirstShow)
{
    ASSERT_TRUE(rig.Main().IsAttached);
    Settle();
    ZadrixPelvonar& m = rig.Main();
    EXPECT_TRUE(m.Credits.Credits().empty());
    EXPECT_TRUE(m.Credits.MiniMode);
    const std::size_t shipped = LibCredits::ShippedLibraries().size();
    for (int showing = 0; showing < 2; ++showing)
    {
        m.SetShowOptions(true);
        Settle();
        const auto credits = m.Credits.Credits();
        ASSERT_EQ(credits.size(), shipped) << "showing " << showing;
        EXPECT_EQ(credits.front()->Name, LibCredits::ShippedLibraries().front().Name);
        EXPECT_NE(m.Credits.Table.TablePlane.Control, nullptr) << "the table on the page";
        EXPECT_TRUE(m.Credits.MiniMode);
        m.SetShowOptions(false);
        Settle();
    }
}

// Opened, the options stand above their layer: the preset manager, then the options table's two
// planes and the two global buttons right above them.
TEST_F(OpenWindowTest, TheGlobalButtonsStandRightAboveTheOptionsTable)
{
    ASSERT_TRUE(rig.Main().IsAttached);
    Settle();
    ZadrixPelvonar& m = rig.Main();
    m.SetShowOptions(true);
    const IGraphics& g = *graphics;
    const int table = ControlPosition(g, *m.OptionsTable.ScrollBridgePlane.BridgePlane);
    ASSERT_GT(table, ControlPosition(g, m.Presets.MainPlane));
    ASSERT_GT(table, m.Layers.ZI_OPTIONS.Position(g));
    EXPECT_EQ(ControlPosition(g, m.OptionsTable.TablePlane), table + 1);
    EXPECT_EQ(ControlPosition(g, m.SaveGlobalButton), table + 2);
    EXPECT_EQ(ControlPosition(g, m.LoadGlobalButton), table + 3);
    EXPECT_GT(ControlPosition(g, m.Credits.Table.TablePlane), table + 3) << "the credits on top";
    m.SetShowOptions(false);
    EXPECT_EQ(ControlPosition(g, m.SaveGlobalButton), -1);
    EXPECT_EQ(ControlPosition(g, m.OptionsTable.TablePlane), -1);
}

// Every control that acts says what it does when the pointer rests on it: the oscillator's phase
// marker, the chain's "+" places, the scale strip, the options page's tabs, rows and buttons, the
// credits and the preset browser's buttons among them.
TEST_F(OpenWindowTest, EveryControlThatActsShowsAToolTip)
{
    ASSERT_TRUE(rig.Main().IsAttached);
    Settle();
    ZadrixPelvonar& m = rig.Main();
    ToolTips& tips = *m.HubPtr->Tips;
    // The tool tip the window takes on for a pointer resting at the centre of r.
    const auto tipAt = [&](const IRECT& r)
    {
        tips.Tip = ToolTips::ToolTip{};
        graphics->SetMouseLocation(r.MW(), r.MH());
        graphics->OnMouseOver(r.MW(), r.MH(), IMouseMod());
        return tips.Tip.Rect.Contains(r.MW(), r.MH()) ? tips.Tip.Text : std::string();
    };
    // The rectangle of the shown control whose plane has that name.
    const auto control = [&](const std::string& name)
    {
        for (int i = 0; i < graphics->NControls(); ++i)
            if (const auto* c = dynamic_cast<const Plane::Graphics*>(graphics->GetControl(i)))
                if (c->OwnerPlane && c->OwnerPlane->Name() == name && !c->OwnerPlane->Hidden)
                    return c->OwnerPlane->Rect();
        ADD_FAILURE() << name << " is not on the window";
        return IRECT();
    };
    const auto rows = [](VarTable& table, bool plus)
    {
        table.UpdateVarRects();
        std::vector<std::pair<std::string, IRECT>> found;
        for (const VarTable::VariableAndRect& entry : table.VarRects)
            if (VarTable::VarPtr row = entry.Var.lock(); row && row->IsPlus == plus && !row->Hidden)
                found.emplace_back(plus ? "+" : row->Name, row->Rect);
        return found;
    };
    const auto expectTips = [&](const char* page, const std::vector<std::pair<std::string, IRECT>>& places)
    {
        for (const auto& [name, rect] : places)
            EXPECT_FALSE(tipAt(rect).empty()) << page << ": " << name;
    };

    expectTips("main window", {{"the oscillator's phase marker", control("Plane:PhaseStart")},
                               {"the scale strip", control("ScalePixelBridge")}});
    const auto plusRows = rows(m.MainChain.mDeviceTable, true);
    ASSERT_GE(plusRows.size(), 2u);
    expectTips("device chain", plusRows);

    m.SetShowOptions(true);
    Settle();
    expectTips("presets", {{"presets tab", control("B:S:Presets")},
                           {"settings tab", control("B:S:Config")},
                           {"new preset", control("PresetManager:B_AddPreset")},
                           {"new folder", control("PresetManager:B_NewFolder")},
                           {"listen", control("PresetManager:FileBrowserB:Speaker")},
                           {"up", control("PresetManager:FileBrowserB:NextButton")},
                           {"down", control("PresetManager:FileBrowserB:PrevButton")},
                           {"sort", control("PresetManager:FileBrowserP:SortBar")},
                           {"search", control("PresetManager:FileBrowserV:Search")},
                           {"beside the panel", control("Plane:OptionsClose")}});
    m.SetOptionsSubMenu(false);
    Settle();
    expectTips("settings",
               {{"load default config", control("B:LoadGlobal")}, {"about", control("Plane:About")}});
    const auto optionRows = rows(m.OptionsTable, false);
    ASSERT_GE(optionRows.size(), 9u);
    expectTips("settings", optionRows);
    expectTips("credits", rows(m.Credits.Table, false));
}

// A loaded preset brings its length: the length fields in the menu show it, not the length they
// cached before the load.
TEST_F(OpenWindowTest, ALoadedPresetsLengthIsShownInTheLengthFields)
{
    ASSERT_TRUE(rig.Main().IsAttached);
    Settle();
    ZadrixPelvonar& m = rig.Main();
    // The fields' pixels as the window's back buffer holds them.
    const auto fields = [&]
    {
        cairo_surface_t* surface = graphics->GetBackBuffer();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const double scale = graphics->GetTotalScale();
        std::vector<uint32_t> pixels;
        for (const auto& selector : m.ViewLoopSelector.Selectors)
        {
            const IRECT r = selector->SelectorPlane.Rect();
            for (int y = static_cast<int>(r.T * scale); y < static_cast<int>(r.B * scale); ++y)
                for (int x = static_cast<int>(r.L * scale); x < static_cast<int>(r.R * scale); ++x)
                    pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
        }
        return pixels;
    };
    const std::vector<uint32_t> before = fields();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(std::string(kFactoryPresetTable[0].Name), "808");
    m.State.LoadState(std::string(FactoryPresetDocument(0)), kPresetLoad, InstrumentState::LoadTiming::Now,
                      false);
    Settle();
    EXPECT_EQ(m.Settings.ViewLoop.Selectors[static_cast<size_t>(m.Settings.ViewLoop.Active)].Text,
              "1400.00 ms");
    EXPECT_TRUE(fields() != before) << "the fields still show the length before the load";
}

// What the window of a new instance shows after a host restores a state into it and the editor
// opens: the time view and the ruler over it.
struct RestoredView
{
    DataPixelBridge::View View;
    double RulerSpan = 0.0; // the samples the grid lays its lines over
    size_t RulerLines = 0;
};

RestoredView ViewAfterHostRestore(const std::string& hostText)
{
    int64_t nowMs = SystemNowNs() / 1'000'000;
    PelvonarRig restored{Hosting::kUnhosted};
    ZadrixPelvonar& m = restored.Main();
    m.HubPtr->Clock = [&nowMs] { return nowMs * 1'000'000; };
    EXPECT_TRUE(restored.SettleMainChain());
    m.QueueHostStateText(hostText);
    EXPECT_TRUE(restored.SettleMainChain());
    std::unique_ptr<IGraphics> g = restored.plug->OpenGraphics();
    nowMs += 200;
    for (int i = 0; i < 10; ++i)
    {
        nowMs += 20;
        m.OnIdle();
        g->OnFrame();
    }
    EXPECT_TRUE(m.IsAttached);
    const GridLines& grid = m.ChainViewPort.Grid;
    RestoredView shown{m.ChainViewPort.DataBridge.CurrentView, grid.DataSpan, grid.Lines.size()};
    restored.plug->CloseGraphics();
    return shown;
}

// An undo, a redo, a preset picked in the browser and a switch of the compare slot show the view a
// host restore of the same state shows: fitted to the window, with the ruler over the loaded
// length. The first steps were recorded before the window first fitted its views, and every factory
// preset holds a view that was never fitted; a view the user zoomed stays where a step or a slot
// kept it.
TEST_F(OpenWindowTest, LoadsInTheWindowShowTheViewAHostRestoreShows)
{
    ASSERT_TRUE(rig.Main().IsAttached);
    ZadrixPelvonar& m = rig.Main();
    InstrumentState& state = m.State;
    DataPixelBridge& view = m.ChainViewPort.DataBridge;
    const auto settle = [&]
    {
        ASSERT_TRUE(rig.SettleMainChain());
        Settle();
    };
    const auto expectView = [](const DataPixelBridge::View& shown, const DataPixelBridge::View& want)
    {
        EXPECT_NEAR(shown.Z, want.Z, 1e-9);
        EXPECT_NEAR(shown.PSP, want.PSP, 1e-9);
        EXPECT_NEAR(shown.PEP, want.PEP, 1e-9);
        EXPECT_NEAR(shown.DS, want.DS, 1e-9);
        EXPECT_NEAR(shown.DE, want.DE, 1e-9);
    };
    const auto slotText = [](int slot, const std::string& work)
    {
        const std::string tag = std::string("State") + static_cast<char>('A' + slot);
        return "<CompareSlot>" + std::to_string(slot) + "</CompareSlot>" + MakeStorageString(tag, work);
    };
    const auto key = [&](int vk)
    { return m.HubPtr->OnKeyPressFunc(nullptr, 0.f, 0.f, IKeyPress("", vk, false, false)); };
    test::FuncControl control{IRECT(0.f, 0.f, 1.f, 1.f), [](IGraphics&, const IRECT&) {}};
    const auto click = [&](Plane& p)
    {
        const IRECT r = p.Rect();
        p.MouseDown(control, p, r, r.MW(), r.MH(), IMouseMod(true));
        p.MouseUp(control, p, r, r.MW(), r.MH(), IMouseMod(true));
    };
    settle();
    const UndoRedo& history = state.UndoRedoSlots[0];
    ASSERT_GE(history.History.size(), 2u) << "the construction's step and the first load's";
    const std::string firstStep = *history.History.front();

    // An edit while the window shows its fitted view.
    m.Settings.GPhaseStartPerc = 0.5;
    state.AddUndoState(nullptr);
    settle();

    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::function<std::string()> hostText; // the state a host restores, as loaded
    } cases[] = {
        {"undo", [&] { click(m.UndoButton); },
         [&] { return slotText(0, *history.History[history.Position]); }},
        {"undo to the construction's step", [&] { click(m.UndoButton); },
         [&] { return slotText(0, *history.History[history.Position]); }},
        {"redo", [&] { click(m.RedoButton); },
         [&] { return slotText(0, *history.History[history.Position]); }},
        {"808 from the browser",
         [&]
         {
             m.SetShowOptions(true);
             test::Settle(m.Presets.Browser, [&] { m.OnIdle(); });
             m.Presets.Browser.FileTable.ResetSelection();
             ASSERT_TRUE(key(40));
             settle();
             m.SetShowOptions(false);
         },
         [] { return Host::PresetDocumentToHostText(std::string(FactoryPresetDocument(0))); }},
        {"acoustic 01 after 808",
         [&]
         {
             m.SetShowOptions(true);
             settle();
             ASSERT_TRUE(key(40));
             settle();
             m.SetShowOptions(false);
         },
         [] { return Host::PresetDocumentToHostText(std::string(FactoryPresetDocument(1))); }},
        {"slot B, whose state was kept before any window fitted it",
         [&]
         {
             state.ComparePanel.Slot(1).SlotText = firstStep;
             click(m.ComparePanel.Slots[1]->SelectButton);
         },
         [&] { return slotText(1, firstStep); }},
    };
    ASSERT_EQ(std::string(kFactoryPresetTable[0].Name), "808");
    ASSERT_EQ(std::string(kFactoryPresetTable[1].Name), "acoustic 01");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.act();
        settle();
        const RestoredView want = ViewAfterHostRestore(c.hostText());
        expectView(view.CurrentView, want.View);
        EXPECT_NEAR(m.ChainViewPort.Grid.DataSpan, want.RulerSpan, 1e-6 * want.RulerSpan) << "the ruler";
        EXPECT_EQ(m.ChainViewPort.Grid.Lines.size(), want.RulerLines) << "the ruler";
        // The state the host saves holds the view shown.
        EXPECT_NE(
            state.PublishedText().find(MakeStorageString("CDC-ViewPort", m.ChainViewPort.ViewPortToString())),
            std::string::npos);
    }

    // A view the user zoomed is a step of its own and stays when an edit after it is undone; a slot
    // keeps it while another slot is shown.
    view.OnMouseDown(600.f, 300.f, false, true);
    view.OnMouseDrag(600.f, 350.f, 0.f, 50.f, false, true);
    view.OnMouseUp(600.f, 350.f, false, true, true, 0.0, 0.0);
    settle();
    ASSERT_FALSE(view.IsVirgin(ZadrixPelvonar::kUntouchedViewTolerance));
    const DataPixelBridge::View zoomed = view.CurrentView;
    m.Settings.GPhaseStartPerc = 0.25;
    state.AddUndoState(nullptr);
    settle();
    click(m.UndoButton);
    settle();
    {
        SCOPED_TRACE("a zoomed view, an edit after it undone");
        expectView(view.CurrentView, zoomed);
    }
    click(m.ComparePanel.Slots[0]->SelectButton);
    settle();
    click(m.ComparePanel.Slots[1]->SelectButton);
    settle();
    {
        SCOPED_TRACE("a zoomed view, its slot shown again");
        expectView(view.CurrentView, zoomed);
    }

    // A device's side panel beside the menu narrows the view while it is open. A state is kept as
    // with the panel closed, and an undo closes the panel: the step's view shows as it was kept.
    PelvonarDevice* distortion = m.MainChain.AddDeviceOfType(PelvonarDevice::kDistortion, -1, nullptr, true);
    ASSERT_NE(distortion, nullptr);
    m.MainChain.SelectDevice(distortion, true, true);
    settle();
    state.AddUndoState(nullptr);
    const DataPixelBridge::View kept = view.CurrentView;
    ASSERT_NE(distortion->mFrame, nullptr);
    distortion->mFrame->mShowSidePanel(true, -1.f);
    settle();
    ASSERT_GT(m.MenuSidePanelRect.W(), 0.f);
    m.Settings.GPhaseStartPerc = 0.75;
    state.AddUndoState(nullptr);
    settle();
    click(m.UndoButton);
    settle();
    EXPECT_EQ(m.MenuSidePanelRect.W(), 0.f);
    {
        SCOPED_TRACE("undone with a side panel open");
        expectView(view.CurrentView, kept);
    }

    // A host restores a preset into the open window (its preset menu): the same view as a restore
    // before the window opened. The text the host reads back is the one it gave.
    {
        SCOPED_TRACE("808 restored by the host into the open window");
        const std::string hostText = Host::PresetDocumentToHostText(std::string(FactoryPresetDocument(0)));
        m.QueueHostStateText(hostText);
        settle();
        const RestoredView want = ViewAfterHostRestore(hostText);
        expectView(view.CurrentView, want.View);
        EXPECT_NEAR(m.ChainViewPort.Grid.DataSpan, want.RulerSpan, 1e-6 * want.RulerSpan) << "the ruler";
    }
}

// A new sampler, selected, shows its oscillogram; its sample browser opens in the side panel
// beside the menu, so the menu covers none of its columns.
TEST_F(OpenWindowTest, ASamplerShowsItsOscillogramAndOpensItsBrowserBesideTheMenu)
{
    ASSERT_TRUE(rig.Main().IsAttached);
    Settle();
    ZadrixPelvonar& m = rig.Main();
    auto* sampler = static_cast<PelvonarSampler*>(
        m.MainChain.AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, true));
    ASSERT_NE(sampler, nullptr);
    m.MainChain.SelectDevice(sampler, true, true);
    Settle();
    ASSERT_NE(sampler->EditorFrame(), nullptr);
    EXPECT_TRUE(sampler->mOscillogramAdjuster.IsOn);
    EXPECT_FALSE(sampler->EditorFrame()->mDeviceDraw.Hidden);

    sampler->mEditor->ToggleSidePanel();
    Settle();
    ASSERT_TRUE(sampler->mSidePanelIsOpen);
    const IRECT panel = m.MenuSidePanelRect, browser = sampler->mEditor->mBrowser.MainPlane.Rect();
    ASSERT_GT(panel.W(), 0.f);
    EXPECT_FALSE(sampler->mEditor->mBrowser.MainPlane.Hidden);
    EXPECT_GE(browser.L, m.MenuRect.R);
    EXPECT_FLOAT_EQ(browser.L, panel.L);
    EXPECT_FLOAT_EQ(browser.R, panel.R);
    EXPECT_FLOAT_EQ(browser.T, panel.T);
    EXPECT_NEAR(browser.B, panel.T + 0.95f * panel.H(), 1e-3);
    EXPECT_FLOAT_EQ(sampler->mEditor->mOptions.Rect().B, panel.B);

    sampler->mEditor->ToggleSidePanel();
    Settle();
    EXPECT_EQ(m.MenuSidePanelRect.W(), 0.f);
    EXPECT_EQ(sampler->mEditor->mBrowser.MainPlane.Control, nullptr);
}

} // namespace
} // namespace ZADRIX::Testing

namespace ZADRIX::Testing
{
namespace
{

// Each device whose panel opens beside the menu, opened on the real main window.
enum class SidePanelKind
{
    kOscillator,
    kDistortion,
    kEqualizer,
    kSampler,
};

struct SidePanelLayout : OpenWindowTest, ::testing::WithParamInterface<SidePanelKind>
{
    // The shown controls the editor holds, by their planes' names.
    std::map<const IControl*, std::string> ShownControls() const
    {
        std::map<const IControl*, std::string> shown;
        for (int i = 0; i < graphics->NControls(); ++i)
        {
            const IControl* c = graphics->GetControl(i);
            auto* plane = dynamic_cast<const Plane::Graphics*>(c);
            if (c && !c->IsHidden() && c->GetRECT().W() > 0.f && c->GetRECT().H() > 0.f)
                shown[c] = plane && plane->OwnerPlane ? plane->OwnerPlane->Name() : "?";
        }
        return shown;
    }
    PelvonarDevice* Device(PelvonarDevice::Type type)
    {
        for (PelvonarDevice* d : rig.Main().MainChain.GetAllDevices())
            if (d->mType == type) return d;
        return rig.Main().MainChain.AddDeviceOfType(type, -1, nullptr, true);
    }
};

// At every size a side panel's controls lie right of the menu's right edge and inside the window:
// the menu covers none of them. The equaliser's band panel floats over its curves, right of the menu
// too. (The device's own side-panel background reaches under the menu, which draws over it.)
TEST_P(SidePanelLayout, EveryPanelLiesBesideTheMenuAtEverySize)
{
    ASSERT_TRUE(rig.Main().IsAttached);
    Settle();
    ZadrixPelvonar& m = rig.Main();
    const SidePanelKind kind = GetParam();
    PelvonarDevice* device = Device(kind == SidePanelKind::kOscillator   ? PelvonarDevice::kOscillator
                                    : kind == SidePanelKind::kDistortion ? PelvonarDevice::kDistortion
                                    : kind == SidePanelKind::kEqualizer  ? PelvonarDevice::kEQ
                                                                         : PelvonarDevice::kSampler);
    ASSERT_NE(device, nullptr);
    m.MainChain.SelectDevice(device, true, true);
    Settle();
    const std::map<const IControl*, std::string> before = ShownControls();
    if (kind != SidePanelKind::kEqualizer)
    {
        ASSERT_NE(device->mFrame, nullptr);
        device->mFrame->mShowSidePanel(true, -1.f);
        Settle();
        ASSERT_GT(m.MenuSidePanelRect.W(), 0.f);
    }

    EQGUI::SplinePoint* band = nullptr;
    for (auto [w, h] : {std::pair{600, 250}, {1200, 500}, {2400, 1000}})
    {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        graphics->Resize(w, h, 1.f, false);
        Settle();
        const IRECT window(0.f, 0.f, static_cast<float>(w), static_cast<float>(h));
        const float menuRight = m.MenuRect.R;
        auto besideTheMenu = [&](const IRECT& r, const std::string& name)
        {
            EXPECT_GE(r.L, menuRight - 1e-3f) << name << " starts under the menu";
            EXPECT_LE(r.R, window.R + 1e-3f) << name;
            EXPECT_GE(r.T, window.T - 1e-3f) << name;
            EXPECT_LE(r.B, window.B + 1e-3f) << name;
        };
        if (kind == SidePanelKind::kEqualizer)
        {
            // The panel beside a band in the middle of the view.
            EQGUI& eq = static_cast<PelvonarEQ*>(device)->Editor();
            if (!band) band = eq.AddEQBand(1000.0, Filter::Bell, 1.0, 6.0, 1, false);
            Settle();
            eq.BandChain.ActivePoint = band;
            eq.SetFlyingPanelRect();
            ASSERT_GT(eq.PanelRect.W(), 0.f);
            besideTheMenu(eq.PanelRect, "the band panel");
            continue;
        }
        // What opening the panel showed: every control it added, the device's background aside.
        int added = 0;
        for (const auto& [control, name] : ShownControls())
        {
            if (before.count(control) || name.find("P_SidePanelBG") != std::string::npos) continue;
            ++added;
            besideTheMenu(control->GetRECT(), name);
        }
        EXPECT_GT(added, 0) << "the panel shows";
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, SidePanelLayout,
                         ::testing::Values(SidePanelKind::kOscillator, SidePanelKind::kDistortion,
                                           SidePanelKind::kEqualizer, SidePanelKind::kSampler),
                         [](const ::testing::TestParamInfo<SidePanelKind>& info)
                         {
                             switch (info.param)
                             {
                             case SidePanelKind::kOscillator:
                                 return "Oscillator";
                             case SidePanelKind::kDistortion:
                                 return "Distortion";
                             case SidePanelKind::kEqualizer:
                                 return "Equalizer";
                             default:
                                 return "Sampler";
                             }
                         });

} // namespace
} // namespace ZADRIX::Testing
