// The instance's construction through the real plug-in class: what it builds once, what it
// publishes, the shared styles and the options table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "devices/sampler/sample_browser_options_editor.h"
#include "editor/main_window/z_indexes.h"
#include "foundation/program_globals.h"
#include "host/host_objects.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"
#include "theme/color_functions.h"
#include "theme/editor/theme_editor_panel.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plug_master.h"
#include "ui/tables/variable.h"
#include "ui/tool_tips.h"

namespace ZADRIX::Testing
{
namespace
{

// HOME in a folder of the test's own: no options file of the user's decides the first sound.
struct OwnHome : test::OwnHome
{
    OwnHome() : test::OwnHome("pelvonar_construct") {}
};

struct Construction : ::testing::Test
{
    ZadrixPelvonar& Main() { return rig.Main(); }
    OwnHome home;
    PelvonarRig rig{Hosting::kUnhosted};
};

TEST_F(Construction, ASecondCallChangesNothing)
{
    ZadrixPelvonar& main = Main();
    Hub* hub = main.HubPtr.get();
    LayoutManager* layouts = hub->LayoutMan.get();
    PlugMaster* master = hub->Master.get();
    const std::string published = main.State.PublishedText();
    // A publication would overwrite the buffer's write slot.
    main.State.StateCache.DAWBuffer.WriteSlot() = "unpublished";
    main.Construct(main.Plug, main.API, main.Processor, main.Delegate);
    EXPECT_EQ(main.HubPtr.get(), hub);
    EXPECT_EQ(hub->LayoutMan.get(), layouts);
    EXPECT_EQ(hub->Master.get(), master);
    EXPECT_EQ(main.State.StateCache.DAWBuffer.WriteSlot(), "unpublished");
    EXPECT_EQ(main.State.PublishedText(), published);
}

// A host may save an instance whose editor never opened and whose idle step never ran.
TEST_F(Construction, TheFirstStateTextIsPublished)
{
    ZadrixPelvonar& main = Main();
    Host::MemoryStream stream;
    ASSERT_EQ(static_cast<Steinberg::Vst::IComponent*>(rig.plug)->getState(&stream), Steinberg::kResultOk);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    ASSERT_GE(bytes.size(), 4u);
    int32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    ASSERT_GT(length, 0);
    const std::string text(bytes.begin() + 4, bytes.begin() + 4 + length);
    EXPECT_EQ(text, main.State.PublishedText());
    for (const char* element :
         {"<CompareSlot>0</CompareSlot>", "<UIScaling>1.25</UIScaling>",
          "<PlugWindowSize>1200x500</PlugWindowSize>", "<MenuIsPinned>1</MenuIsPinned>"})
        EXPECT_NE(text.find(element), std::string::npos) << element;
}

TEST_F(Construction, SetsLimitsHistoriesAndFirstViews)
{
    ZadrixPelvonar& main = Main();
    const ISizeConstraints& limits = main.Delegate->GetSizeConstraints();
    EXPECT_EQ(limits.mMinWidth, 340);
    EXPECT_EQ(limits.mMaxWidth, 8092);
    EXPECT_EQ(limits.mMinHeight, 170);
    EXPECT_EQ(limits.mMaxHeight, 8092);
    EXPECT_EQ(main.State.UndoRedoSlots.size(), 3u);
    EXPECT_EQ(main.State.UndoRedoSlots[0].History.size(), 1u) << "the first undo step";
    // It holds the work state as published, its length fields read: undoing to it restores the
    // first sound's length, not one never set.
    EXPECT_EQ(*main.State.UndoRedoSlots[0].History[0], main.State.StateCache.WorkPart);
    EXPECT_EQ(main.State.StateCache.WorkPart.find("nan"), std::string::npos);
    EXPECT_TRUE(main.Credits.MiniMode);
    EXPECT_FALSE(main.Settings.KeySnap);
    EXPECT_TRUE(main.ResetToInitPending.Asked());
    EXPECT_EQ(main.AttachDelayMs, 100);
    EXPECT_TRUE(main.WaitForBackGround);
    EXPECT_FALSE(main.IsAttached);
    // The chain renders the whole work area: the smallest whole number of samples not below it.
    EXPECT_EQ(main.MainChain.mRecordLength,
              static_cast<int>(std::ceil(main.Settings.ViewLoop.ActiveLength().Length)));
    EXPECT_EQ(main.ShowFreqLabelsSaved, main.Settings.ShowFreqLabels);
    EXPECT_EQ(main.MenuIsPinnedButton.GetActiveState(), 1) << "the menu starts pinned";
    EXPECT_EQ(main.KeySnapButton.GetActiveState(), 0) << "key snapping starts off";
    EXPECT_EQ(main.SampleAnalysis.Color.Resolve().FirstColor(), COLOR_YELLOW) << "the analysis's own colour";
    // The active length field keeps its change mark for the first idle step, which clears it.
    SampleLengthSelector* active = main.ViewLoopSelector.ActiveSelector();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->SelectorPlane.Name(), "ViewLoop:SLS1");
    EXPECT_TRUE(active->Changed);
    main.OnIdle();
    EXPECT_FALSE(active->Changed);
}

// Every control of the main window that takes several gestures says so in its tool tip.
TEST_F(Construction, ToolTipsAreWrittenOnce)
{
    ZadrixPelvonar& main = Main();
    const std::string length = "Sets the current kick's length, either in ms or in beat fraction";
    const std::pair<const Plane*, std::string> table[] = {
        {&main.GPhaseStartPlane,
         "Phase Adjuster:<br>- Drag: Adjusts the zero crossing<br>- Click: Inverts the phase"},
        {&main.GainAdjusterVariable, "Output Gain:<br>- Left-drag: Broad adjustment<br>- Right-drag: Fine "
                                     "adjustment<br>- Click: Enter a value"},
        {&main.LimiterPlane,
         "Auto Gain:<br>- AUTO: Keeps the maximum output at a specific level<br>- DIGITS: "
         "Shows the current peak output in dB"},
        {&main.MenuIsPinnedButton, "Pins or unpins the menu"},
        {&main.ShowScaleButton, "Shows or hides the scale"},
        {&main.ShowOptionsButton, "Opens the main menu"},
        {&main.SpeakerButton, "Plays the current kick"},
        {&main.VelocityVariable, "Velocity Sensitivity:<br>- OFF: Output is not sensitive to note input "
                                 "velocity<br>- 100%: Output is fully sensitive to note input velocity"},
        {&main.LabelAdjusterVariable,
         "Tags:<br>- Drag: Sets the tag size<br>- Click: Turns tags on or off<br>- "
         "Double-click: Resets the tag size"},
        {&main.KeySnapButton,
         "Key Snapping:<br>- Snaps points or the Pitch Shifter to the closest full note"},
        {&main.ExportButton, "WAV Export:<br>- Click: Copies the current kick as a .wav file to the "
                             "clipboard<br>- Drag: Drags and drops the current kick as a .wav file"},
        {&main.ShowGridButton,
         "Grid:<br>- Click: Turns the grid on or off<br>- Drag: Adjusts the grid spacing"},
        {&main.GridAutomaticScalingButton,
         "Grid, Adaptive/Static:<br>- 'A' On: Grid is adaptive to zoom<br>- "
         "'A' Off: Grid is static and does not change on zoom"},
        {&main.StrokeFillPlane,
         "Device Oscillogram Settings:<br>- Click the circle/lamp: Turns the device oscillogram on or "
         "off<br>- "
         "Click the wave/line: Switches between stroked and filled drawing<br>- Drag the wave/line: Adjusts "
         "the "
         "oscillogram transparency<br>- Double-click: Resets the oscillogram settings for this device"},
        {&main.DecibelScaleButton, "Turns the decibel scale on or off"},
        {&main.UndoButton, "Undo"},
        {&main.RedoButton, "Redo"},
        {&main.SaveGlobalButton,
         "Sets the current state of the plugin as the initial state for all future instances"},
        {&main.ViewLoopSelector.Selectors.at(0)->SelectorPlane, length},
        {&main.ViewLoopSelector.Selectors.at(1)->SelectorPlane, length},
        {&main.ViewLoopSelector.PairPlane, length},
        {&main.KeepLengthButton,
         "Length Mode:<br>- Stretch: Stretches the kick into the newly adjusted "
         "length<br>- Preserve: Keeps the kick as is and only extends the workspace length"},
    };
    for (const auto& [plane, text] : table)
        EXPECT_EQ(plane->ToolTip, text) << plane->Name();
    EXPECT_EQ(main.LimiterPlane2.Name(), "P:Limiter");
    EXPECT_TRUE(main.LimiterPlane2.ToolTip.empty()) << "the second \"P:Limiter\" shows none";
    // Opening and closing the editor keeps them: they belong to the planes, not to the controls.
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<IGraphics> g = OpenMainWindow(rig);
        rig.plug->CloseGraphics();
    }
    EXPECT_EQ(main.UndoButton.ToolTip, "Undo");
    EXPECT_EQ(main.GPhaseStartPlane.ToolTip, table[0].second);
}

// The editor shows the background at once and the whole window at the first idle step 100 ms later;
// every opening does so again.
TEST_F(Construction, TheWindowAttachesAMomentAfterTheBackground)
{
    ZadrixPelvonar& main = Main();
    int64_t nowMs = 1'000'000;
    main.HubPtr->Clock = [&nowMs] { return nowMs * 1'000'000; };
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(opening);
        std::unique_ptr<IGraphics> g = rig.plug->OpenGraphics();
        ASSERT_TRUE(g);
        const int background = g->NControls();
        EXPECT_NE(main.BackGroundPlane.Control, nullptr);
        for (int ms : {0, 50, 99})
        {
            nowMs += ms == 0 ? 0 : (ms == 50 ? 50 : 49);
            main.OnIdle();
            EXPECT_FALSE(main.IsAttached) << ms << " ms after the background";
            EXPECT_EQ(g->NControls(), background);
        }
        nowMs += 1;
        main.OnIdle();
        EXPECT_TRUE(main.IsAttached);
        const int whole = g->NControls();
        EXPECT_GT(whole, background + 40);
        // The layers stand bottom up, each plane between its layer's marker and the one below.
        const auto layers = main.Layers.BottomUp();
        int below = -1;
        for (zIndexes::ZIndex* layer : layers)
        {
            const int at = layer->Position(*g);
            EXPECT_GT(at, below) << layer->Name;
            below = at;
        }
        auto between = [&](const Plane& plane, const zIndexes::ZIndex& layer, const zIndexes::ZIndex* lower)
        {
            const int at = ControlPosition(*g, plane);
            EXPECT_LT(at, layer.Position(*g)) << plane.Name();
            if (lower)
            {
                EXPECT_GT(at, lower->Position(*g)) << plane.Name();
            }
        };
        between(main.SirPaintAlotPlane, main.Layers.ZI_WORKAREA, &main.Layers.ZI_UNDERWORKAREA);
        between(main.LimiterPlane, main.Layers.ZI_MASTEROUT, &main.Layers.ZI_SIDEPANEL);
        between(main.WaveSwitch.SwitchButton, main.Layers.ZI_MASTEROUT, &main.Layers.ZI_SIDEPANEL);
        between(main.UndoButton, main.Layers.ZI_MENU, &main.Layers.ZI_MASTEROUT);
        // A second call in the same opening changes nothing.
        nowMs += 500;
        main.OnIdle();
        EXPECT_EQ(g->NControls(), whole);
        rig.plug->CloseGraphics();
        EXPECT_FALSE(main.IsAttached);
        g.reset(); // the editor's controls go with its context
        EXPECT_EQ(main.BackGroundPlane.Control, nullptr);
    }
}

// An object whose construction never ran attaches nothing, whatever time has passed.
TEST(ConstructionAlone, NothingAttachesBeforeConstruction)
{
    OwnHome home;
    PelvonarRig rig(Hosting::kUnhosted);
    std::unique_ptr<IGraphics> g = rig.plug->OpenGraphics();
    auto bare = std::make_unique<ZadrixPelvonar>();
    bare->WaitForBackGround = false;
    bare->AttachDelayMs = 100;
    bare->BackGroundAttachedAt = 1;
    const int before = g->NControls();
    bare->Attach(*g);
    EXPECT_FALSE(bare->IsAttached);
    EXPECT_EQ(g->NControls(), before);
    rig.plug->CloseGraphics();
}

// The deferred resize waits for the window's background, then resizes the editor once to the size
// the state keeps; every resize lays the window out and publishes the new size at once.
TEST_F(Construction, TheEditorFollowsStoredAndNewSizes)
{
    ZadrixPelvonar& main = Main();
    std::unique_ptr<IGraphics> g = OpenMainWindow(rig);
    main.Delegate->SetEditorSize(800, 400); // as a loaded state stores it
    main.BackGroundPlane.Detach();
    EXPECT_FALSE(main.FuncStack_EditorResize()) << "no background yet";
    EXPECT_EQ(g->Width(), 1200);
    main.BackGroundPlane.Attach(g.get(), 0);
    EXPECT_TRUE(main.FuncStack_EditorResize());
    EXPECT_EQ(g->Width(), 800);
    EXPECT_EQ(g->Height(), 400);
    EXPECT_EQ(main.HubPtr->Master->PlugBoundsRect->Rect, IRECT(0, 0, 800, 400));
    EXPECT_NE(main.State.PublishedText().find("<PlugWindowSize>800x400</PlugWindowSize>"), std::string::npos);

    // A resize from the corner or the host: laid out and published without waiting for an idle pass.
    g->Resize(900, 450, 1.f, false);
    EXPECT_EQ(main.Delegate->GetEditorWidth(), 900);
    EXPECT_EQ(main.HubPtr->Master->PlugBoundsRect->Rect, IRECT(0, 0, 900, 450));
    EXPECT_NE(main.State.PublishedText().find("<PlugWindowSize>900x450</PlugWindowSize>"), std::string::npos);
    EXPECT_NEAR(main.MenuBorderPlane.Rect().R, 125.f * 450.f / 500.f, 2.f) << "the menu follows the height";

    // The wave designer's switch keeps a real place in the window at every size.
    for (auto [w, h] : {std::pair{600, 250}, {1200, 500}, {2400, 1000}})
    {
        g->Resize(w, h, 1.f, false);
        const IRECT s = main.WaveSwitch.SwitchButton.Rect();
        EXPECT_GT(s.W(), 0.f) << w << " x " << h;
        EXPECT_GT(s.H(), 0.f) << w << " x " << h;
        EXPECT_TRUE(IRECT(0, 0, static_cast<float>(w), static_cast<float>(h)).Contains(s)) << w << " x " << h;
    }
    rig.plug->CloseGraphics();
}

// A host's processor running at 48 kHz (at 120 beats per minute, 24000 samples per beat).
struct At48k : IPlugProcessor
{
    At48k() { mSampleRate = 48000.0; }
};

// The chain view's grid starts at a sixty-fourth note of a four-beat bar.
TEST(ConstructionAlone, TheGridStartsAtASixtyFourth)
{
    OwnHome home;
    At48k processor;
    auto main = std::make_unique<ZadrixPelvonar>();
    main->Construct(nullptr, nullptr, &processor, nullptr);
    const GridLines& grid = main->ChainViewPort.Grid;
    EXPECT_DOUBLE_EQ(grid.GridLength, 1500.0);
    EXPECT_EQ(grid.GridNumerator, 1.0);
    EXPECT_EQ(grid.GridDenominator, 64.0);
}

// Whatever the histories held before, construction leaves one per compare slot, and an object
// without a host's interfaces still builds.
TEST(ConstructionAlone, KeepsThreeHistories)
{
    OwnHome home;
    auto main = std::make_unique<ZadrixPelvonar>();
    main->State.UndoRedoSlots.resize(5);
    main->Construct(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(main->IsConstructed);
    EXPECT_EQ(main->State.UndoRedoSlots.size(), 3u);
    main = std::make_unique<ZadrixPelvonar>();
    main->State.UndoRedoSlots.clear();
    main->Construct(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(main->State.UndoRedoSlots.size(), 3u);
}

TEST_F(Construction, StylesStartFromTheBaseStyle)
{
    ZadrixPelvonar& main = Main();
    auto samePattern = [](const IPattern& a, const IPattern& b)
    {
        if (a.mType != b.mType || a.NStops() != b.NStops()) return false;
        for (int i = 0; i < a.NStops(); ++i)
            if (!(a.GetStop(i).mColor == b.GetStop(i).mColor) || a.GetStop(i).mOffset != b.GetStop(i).mOffset)
                return false;
        return true;
    };
    const PlaneStyle& base = main.BaseStyle;
    const PlaneStyle& button = main.ButtonStyle;
    EXPECT_TRUE(samePattern(button.BGColor, base.BGColor));
    EXPECT_TRUE(samePattern(button.BorderColor, base.BorderColor));
    EXPECT_EQ(button.BorderOn, base.BorderOn);
    EXPECT_EQ(button.BorderWidth, base.BorderWidth);
    EXPECT_EQ(button.Radius, base.Radius);
    EXPECT_EQ(button.BGBlend.mWeight, base.BGBlend.mWeight);
    EXPECT_TRUE(samePattern(main.DeviceBGColor, base.BGColor));
    // "#211d67" times 0.9, then every stop times 1.2, each step truncated: (34, 31, 110) and
    // (39, 34, 123).
    EXPECT_EQ(base.BGColor.GetStop(0).mColor, IColor(255, 34, 31, 110));
    EXPECT_EQ(base.BGColor.GetStop(1).mColor, IColor(255, 39, 34, 123));

    // MenuBGStyle's own gradient ends on "#181065" times 1.1; it draws the theme's colour.
    EXPECT_EQ(main.MenuBGStyle.BGColor.GetStop(1).mColor, IColor(255, 26, 17, 111));
    EXPECT_EQ(main.MenuBGStyle.BGColor.Alias, &main.Colors["Menu.Options.BG"]);
    EXPECT_EQ(main.DeviceIColor, IColor(255, 0xd4, 0xcf, 0xe8));
    EXPECT_EQ(main.OptionsStyle.Shades[2].FirstColor(), IColor(255, 0x0e, 0xb4, 0xa0));
    EXPECT_FLOAT_EQ(main.CurveStyle.Radius, 0.309017f);
    EXPECT_FLOAT_EQ(main.ButtonStyle2.BorderWidth, 0.5f);

    // The tool tips follow the theme's three keys.
    ToolTips& tips = *main.HubPtr->Tips;
    main.Colors["Plug.ToolTips.BG"] = ZadrixColor(IColor(255, 1, 2, 3));
    EXPECT_EQ(tips.Style.BGColor.Resolve().FirstColor(), IColor(255, 1, 2, 3));
    EXPECT_EQ(tips.Style.TextColor.Alias, &main.Colors["Plug.ToolTips.Text"]);
    EXPECT_EQ(tips.Style.BorderColor.Alias, &main.Colors["Plug.ToolTips.Border"]);
}

// The options button and the options page's two tabs carry the button gradient as their active
// background: (255, 35, 28, 138) into (255, 70, 56, 255) at 45 degrees over the design size.
TEST_F(Construction, ActiveOptionsButtonsCarryTheButtonGradient)
{
    ZadrixPelvonar& main = Main();
    const IPattern expected =
        GetGradient(IColor(255, 35, 28, 138), IColor(255, 70, 56, 255), 45.f, IRECT(0.f, 0.f, 1200.f, 500.f));
    EXPECT_EQ(main.ButtonGradient, expected);
    for (Button* button : {&main.ShowOptionsButton, &main.PresetsTabButton, &main.ConfigTabButton})
    {
        const ZadrixColor& active = button->StateStyles[1].BGColor;
        EXPECT_EQ(active.Pattern(), expected) << button->Name();
        EXPECT_EQ(active.Angle, 45.f) << button->Name();
        // The theme's key draws over it, as it does for the inactive state.
        EXPECT_EQ(active.Alias, &main.Colors["Menu.MainButton.Active.BG"]) << button->Name();
    }
}

// The theme editor's planes are built when it first opens, not with every instance; it opens and
// closes as the developer table's "E" asks.
TEST_F(Construction, TheThemeEditorIsBuiltWhenItFirstOpens)
{
    ZadrixPelvonar& main = Main();
    EXPECT_EQ(main.ThemeEditor, nullptr);
    std::unique_ptr<IGraphics> g = OpenMainWindow(rig);
    main.DebugToggleThemeEditor();
    ASSERT_NE(main.ThemeEditor, nullptr);
    ThemeEditorPanel* panel = main.ThemeEditor.get();
    EXPECT_TRUE(panel->IsOpen());
    main.DebugToggleThemeEditor();
    main.OnIdle();
    EXPECT_FALSE(panel->IsOpen());
    main.DebugToggleThemeEditor();
    EXPECT_EQ(main.ThemeEditor.get(), panel);
    EXPECT_TRUE(panel->IsOpen());
    rig.plug->CloseGraphics();
}

Variable& Row(ZadrixPelvonar& main, const char* label)
{
    VarTable::Var* row = main.OptionsTable.GetVariableByName(label);
    EXPECT_NE(row, nullptr) << label;
    return static_cast<Variable&>(*row->RowPlane);
}

TEST_F(Construction, OptionsRowsShowAndTakeTheirValues)
{
    ZadrixPelvonar& main = Main();
    std::vector<std::string> labels;
    for (const VarTable::VarPtr& row : main.OptionsTable.TopLevel())
        if (row && row->RowPlane) labels.push_back(row->Name);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"UI Scaling", "Tooltips", "save window size in plugin state",
                                        "Invert Zoom", "MouseWheel Zoom", "MouseWheel Zoom Speed",
                                        "Concert Pitch", "Advanced Device Oscillogram handling",
                                        "Default Sample Browser Folder", "Default Sample Length Adaption"}));

    VarChanger& scaling = Row(main, "UI Scaling").Changer;
    EXPECT_EQ(scaling.GetString(), "125 %");
    scaling.OnTextEntryCompletion("150");
    EXPECT_FLOAT_EQ(main.Settings.UIScaling, 1.5f);
    EXPECT_FLOAT_EQ(main.HubPtr->Tips->TextScale, 1.5f) << "the change hook ran";

    VarChanger& pitch = Row(main, "Concert Pitch").Changer;
    pitch.OnTextEntryCompletion("441.57");
    EXPECT_DOUBLE_EQ(main.HubPtr->Globals->ConcertPitch, 441.57);
    const IMouseMod left(true);
    for (float dx : {7.f, 13.f, 31.f})
    {
        pitch.OnMouseDown(nullptr, 500.f, 100.f, left);
        pitch.OnMouseDrag(500.f + dx, 100.f, dx, 0.f, left);
        const double hz = main.HubPtr->Globals->ConcertPitch;
        EXPECT_EQ(hz, std::round(hz)) << "a drag lands on whole hertz";
    }

    // A command-click restores the row's default, which is on.
    main.Settings.InvertZoom = false;
    IMouseMod command(true);
    command.C = true;
    Row(main, "Invert Zoom").Changer.OnMouseDown(nullptr, 0.f, 0.f, command);
    EXPECT_TRUE(main.Settings.InvertZoom);
    // So does the developer table's "D", which turns the debug flag on.
    VarTable::Var* debug = main.DebugMenuTable.GetVariableByName("D");
    ASSERT_NE(debug, nullptr);
    const bool wasDebug = ZADRIX_Debug;
    ZADRIX_Debug = false;
    static_cast<Variable&>(*debug->RowPlane).Changer.OnMouseDown(nullptr, 0.f, 0.f, command);
    EXPECT_TRUE(ZADRIX_Debug);
    ZADRIX_Debug = wasDebug;
}

// The default length adaption is the sampler browser's own options plane: its three choices side by
// side, a click on one choosing it and publishing the interface.
TEST_F(Construction, TheDefaultLengthAdaptionIsTheBrowsersOptionsPlane)
{
    ZadrixPelvonar& main = Main();
    SampleBrowserOptions* options = main.DefaultSampleLengthAdaption;
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->Name(), "Options:DefaultSampleLengthAdaption:PL_BG");
    EXPECT_EQ(options->Sampler, nullptr);
    VarTable::Var* row = main.OptionsTable.GetVariableByName("Default Sample Length Adaption");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->RowPlane.get(), options);

    std::unique_ptr<IGraphics> g = OpenMainWindow(rig);
    main.SetShowOptions(true);
    main.SetOptionsSubMenu(false);
    g->OnFrame();
    const IRECT plane = options->Rect();
    ASSERT_GT(plane.W(), 0.f);
    options->UpdateModeRects(plane);
    ASSERT_EQ(options->Modes.size(), 3u);
    const char* const names[] = {"Keep", "Extend", "Fit"};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const IRECT& mode = options->Modes[i].Rect;
        EXPECT_EQ(options->Modes[i].Name, names[i]);
        EXPECT_FLOAT_EQ(mode.MH(), plane.MH()) << names[i];
        if (i > 0)
        {
            EXPECT_GT(mode.L, options->Modes[i - 1].Rect.R) << "side by side, in order";
        }
    }
    struct Case
    {
        int mode;
        const char* stored;
    };
    for (const Case c :
         {Case{2, "<DefaultSampleLengthAdaption>2<"}, Case{1, "<DefaultSampleLengthAdaption>1<"}})
    {
        const IRECT target = options->Modes[static_cast<std::size_t>(c.mode)].Rect;
        g->SetMouseLocation(target.MW(), target.MH());
        g->OnMouseDown({IMouseInfo{target.MW(), target.MH(), 0.f, 0.f, IMouseMod(true)}});
        g->OnMouseUp({IMouseInfo{target.MW(), target.MH(), 0.f, 0.f, IMouseMod(true)}});
        EXPECT_EQ(main.Settings.DefaultSampleLengthAdaption, c.mode);
        EXPECT_NE(main.State.PublishedText().find(c.stored), std::string::npos) << "published at once";
    }
    rig.plug->CloseGraphics();
}

TEST_F(Construction, OptionsRowsShareTheTableHeight)
{
    ZadrixPelvonar& main = Main();
    VarTable& table = main.OptionsTable;
    const float height = table.TablePlane.Rect().H();
    EXPECT_NEAR(table.RowHeight, height / 11.f, 1e-3);
    for (const VarTable::VarPtr& row : table.TopLevel())
        if (row && row->RowPlane)
        {
            EXPECT_DOUBLE_EQ(row->HeightScale, 0.7) << row->Name;
        }
}

TEST_F(Construction, AChosenSampleFolderIsPublishedAtOnce)
{
    ZadrixPelvonar& main = Main();
    const std::string before = main.State.PublishedText();
    main.SetDefaultSampleBrowserPath("/tmp/kicks");
    EXPECT_EQ(main.Settings.DefaultSampleBrowserPath, "/tmp/kicks");
    const std::string after = main.State.PublishedText();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("<DefaultSampleBrowserPath>/tmp/kicks</DefaultSampleBrowserPath>"),
              std::string::npos);
    // A cancelled chooser changes nothing.
    main.SetDefaultSampleBrowserPath("");
    EXPECT_EQ(main.Settings.DefaultSampleBrowserPath, "/tmp/kicks");
}

// A loaded window size waits on the idle stack as one deferred resize however often states load
// before an editor shows; the size is what the next editor opens at.
TEST_F(Construction, ALoadedWindowSizeWaitsAsOneDeferredResize)
{
    ZadrixPelvonar& main = Main();
    std::string text = main.State.SaveState(kWholeStateText);
    const std::string size = "<PlugWindowSize>1200x500</PlugWindowSize>";
    ASSERT_NE(text.find(size), std::string::npos);
    text.replace(text.find(size), size.size(), "<PlugWindowSize>800x400</PlugWindowSize>");
    for (int load = 0; load < 3; ++load)
        main.State.LoadState(text, kWholeLoad, InstrumentState::LoadTiming::Now, false);
    const auto& stack = main.Idle.OnIdleFuncStack;
    EXPECT_EQ(std::count(stack.begin(), stack.end(), &main.FuncStack_EditorResize), 1);
    EXPECT_EQ(main.Delegate->GetEditorWidth(), 800);
    EXPECT_EQ(main.Delegate->GetEditorHeight(), 400);
    EXPECT_FALSE(main.FuncStack_EditorResize()) << "no editor: it waits";
}

} // namespace
} // namespace ZADRIX::Testing
