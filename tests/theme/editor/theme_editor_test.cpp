/*
 * Drives a node-graph theme editor through a headless editor and checks both the panel's layout
 * and the colour model it edits. Pointer input is simulated as move, press, drag and release
 * events. Each step is then settled by running the idle functions and a frame, because some
 * effects, such as closing the selector or flipping the redraw parity, happen only at the idle
 * step. The fixture tests share a two-base theme and an open panel. The remaining tests check the
 * bounds and splitter arithmetic and the checkerboard pixels on their own, and render the panel
 * over the built-in palette to a PNG.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "../../ui/headless_editor.h"
#include "foundation/files.h"
#include "support/temp_folder.h"
#include "theme/color_functions.h"
#include "theme/color_theme.h"
#include "theme/editor/theme_editor_panel.h"
#include "theme/palette/palette.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX::test
{
namespace
{

// Builds a gradient colour from the given stops and angle. The pattern's endpoints are fixed along
// x, and the slant is carried by the colour's angle argument rather than by the pattern.
ZadrixColor Stops(std::initializer_list<IColorStop> stops, float angle)
{
    IPattern p = IPattern::CreateLinearGradient(0.f, 0.f, 100.f, 0.f);
    for (const IColorStop& s : stops)
        p.AddStop(s.mColor, s.mOffset);
    return ZadrixColor("", p, IBlend(), angle);
}

// An open theme editor in a headless 1200 x 500 editor over a small theme:
// bases A (red to blue) and B (green) feeding outputs K and L.
struct ThemeEditor : ::testing::Test
{
    ThemeEditor()
    {
        // A text entry helper is installed so that selector value rows can open typing; the
        // double-click test checks that no entry is left open.
        editor.hub.TextEntry = std::make_unique<TextEntryHelper>(&editor.hub);
        // Both lists are emptied first, so that only the two bases loaded below exist in the
        // model.
        engine.api.ClearBaseColors();
        engine.api.ClearOutputColors();
        ColorManager::Theme theme;
        // Base A is a two-stop gradient from red at 0 to blue at 1, feeding output K with zero
        // saturation and brightness offsets.
        theme.SetBaseColor("A", Stops({{IColor(255, 255, 0, 0), 0.f}, {IColor(255, 0, 0, 255), 1.f}}, 30.f),
                           {{"K", 0.f, 0.f}});
        theme.SetBaseColor("B", Stops({{IColor(255, 0, 255, 0), 0.f}}, 45.f), {{"L", 0.f, 0.f}});
        engine.api.LoadTheme(theme);
        panel = std::make_unique<ThemeEditorPanel>(&editor.hub, engine);
        editor.Open();
        // ToggleUIFunc opens the panel, and the Settle that follows lets the idle step build its
        // rows before any geometry is read.
        panel->ToggleUIFunc();
        Settle();
    }
    // The panel is released explicitly before the editor and engine that it was built over.
    ~ThemeEditor() override { panel.reset(); }

    void Idle() { editor.idle.RunOnIdleFuncs(); }
    // Runs the idle functions before drawing a frame, so a frame always shows what the idle step
    // changed.
    void Settle()
    {
        Idle();
        editor.Frame();
    }
    // Moves the pointer before pressing, so hover state is on the target when the press arrives,
    // as it would be with a real mouse.
    void Click(float x, float y)
    {
        editor.Move(x, y);
        editor.Press(x, y);
        editor.Release(x, y);
        Settle();
    }
    // Splits a base node's rectangle into the parts the tests aim at: the port, the preview, the
    // debug box and the stop positions.
    ColorNodePlane::Geometry BaseNode(const std::string& name) const
    {
        return ColorNodePlane::Geometry(panel->GetBaseNodeRect(name));
    }
    IRECT OutputNode(const std::string& name) const { return panel->GetOutputNodeRect(name); }
    std::vector<IColorStop> StopsOf(const std::string& base)
    {
        return ColorManager::StopsOf(*engine.GetBase(base)->Color);
    }

    HeadlessEditor editor;
    ColorManager engine;
    std::unique_ptr<ThemeEditorPanel> panel;
};

TEST_F(ThemeEditor, OpeningCentresThePanelAndListsTheModel)
{
    // A 500 x 250 panel centred in the 1200 x 500 editor: (1200 - 500) / 2 = 350 and (500 - 250) /
    // 2 = 125. The graph starts 25 lower, below the header.
    EXPECT_EQ(panel->Panel.Rect(), IRECT(350, 125, 850, 375));
    EXPECT_EQ(panel->Graph.Rect(), IRECT(350, 150, 850, 375));
    EXPECT_GT(panel->GetBaseNodeRect("A").W(), 0.f);
    EXPECT_GT(panel->GetOutputNodeRect("L").W(), 0.f);
    // K is an output name, not a base name, so a base lookup for it finds no node and returns an
    // empty rectangle.
    EXPECT_EQ(panel->GetBaseNodeRect("K"), IRECT(0, 0, 0, 0));

    // The lists follow the model; a search hides rows without removing them.
    panel->BaseSearch = "  b ";
    // The search "  b " hides A and shows B, so the match must ignore both the surrounding spaces
    // and letter case.
    panel->UpdateListVars();
    EXPECT_TRUE(panel->BaseRowHidden("A"));
    EXPECT_FALSE(panel->BaseRowHidden("B"));
    panel->BaseSearch.clear();
    // The model is changed directly, with no call through the panel; UpdateListVars alone brings
    // the list back in line with it.
    engine.BaseColors().erase(engine.BaseColors().begin());
    panel->UpdateListVars();
    EXPECT_EQ(panel->GetBaseNodeRect("A"), IRECT(0, 0, 0, 0));
    EXPECT_EQ(panel->BaseList.TopLevel().size(), 1u);
}

TEST_F(ThemeEditor, ClosingKeepsTheModelAndReopeningRebuildsTheRows)
{
    const int controls = editor.G().NControls();
    // Closes the panel through its close button, as a user would.
    Click(panel->CloseButton.Rect().MW(), panel->CloseButton.Rect().MH());
    EXPECT_FALSE(panel->IsOpen());
    // Closing detaches the panel's controls and empties its rows, but the two bases in the model
    // stay.
    EXPECT_LT(editor.G().NControls(), controls);
    EXPECT_TRUE(panel->BaseList.TopLevel().empty());
    EXPECT_EQ(engine.BaseColors().size(), 2u);
    panel->ToggleUIFunc();
    Settle();
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_EQ(panel->BaseList.TopLevel().size(), 2u);
    EXPECT_EQ(panel->Panel.Rect(), IRECT(350, 125, 850, 375)); // not centred again, where it was
}

TEST(ThemeEditorBounds, ButtonsShrinkWithANarrowPanel)
{
    // A 500-wide panel gives a 25-pixel header. The first button sits 3 pixels in from the panel's
    // corner, and its 19-pixel height leaves 3 pixels of the header above and below it.
    const ThemeEditorPanel::Bounds wide(IRECT(350, 125, 850, 375), 500.f, 0.38f, 0.4f);
    EXPECT_EQ(wide.Header, 25.f);
    EXPECT_EQ(wide.Buttons[0], IRECT(353, 128, 403, 147)); // 50 wide slots
    EXPECT_GT(wide.GlobalControls.W(), 100.f);

    const ThemeEditorPanel::Bounds narrow(IRECT(0, 0, 200, 100), 500.f, 0.38f, 0.4f);
    // The slot width is measured as the distance between the left edges of the first two buttons.
    const float slot = narrow.Buttons[1].L - narrow.Buttons[0].L;
    // Here this is about 29.9 pixels, against 50 on the wide panel.
    EXPECT_NEAR(slot, 260.f * (196.f / 341.f) / 5.f, 1e-3f); // O scaled by (Q - S) / (O + P), over five
    EXPECT_LE(narrow.GlobalControls.W(), 100.f);
}

TEST(ThemeEditorBounds, SplittersKeepATenthAndLeaveAFifth)
{
    struct Case
    {
        float f, other, expected;
    } cases[] = {
        {0.9f, 0.4f, 0.4f},  {0.f, 0.4f, 0.1f},  {0.3f, 0.75f, 0.1f},
        {0.f, 0.75f, 0.05f}, {0.7f, 0.1f, 0.7f}, {0.7f, 0.38f, 0.42f},
    };
    // The fraction is capped so that it plus the other list leaves a fifth of the panel: with
    // other = 0.38, the cap is 1 - 0.2 - 0.38 = 0.42. With room to spare, a request of 0 is raised
    // to a tenth.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ResizeHandle::ClampListFraction(c.f, c.other), c.expected) << c.f << " " << c.other;
}

TEST_F(ThemeEditor, DraggingTheSplitterSetsTheListWidth)
{
    const IRECT s = panel->BaseSplitter.Rect();
    editor.Move(s.MW(), s.MH());
    editor.Press(s.MW(), s.MH());
    // Drags the splitter to 90% of the panel's width. With the other list at 0.4, the clamp stops
    // it at 0.4.
    editor.Drag(350 + 0.9f * 500, s.MH(), 300, 0);
    editor.Release(350 + 0.9f * 500, s.MH());
    EXPECT_FLOAT_EQ(panel->BaseListWidth, 0.4f);
    // The table's right edge lands at 350 + 0.4 x 500 - 2.5 = 547.5.
    EXPECT_NEAR(panel->BaseList.TablePlane.Rect().R, 350 + 0.4f * 500 - 2.5f, 1e-3f);
}

TEST_F(ThemeEditor, PortThenOutputConnectsAndTheGraphCancels)
{
    ColorNodePlane::Geometry a = BaseNode("A");
    // A click on A's port starts a connection drag, which is held in the engine rather than in the
    // panel.
    Click(a.PortPress.MW(), a.PortPress.MH());
    EXPECT_TRUE(engine.ConnectionDragActive);
    // A click on the empty graph between the lists cancels.
    Click(600, 300);
    EXPECT_FALSE(engine.ConnectionDragActive);
    // The cancelled drag added nothing: only the fixture's A to K and B to L remain.
    EXPECT_EQ(engine.Connections().size(), 2u);

    a = BaseNode("A");
    Click(a.PortPress.MW(), a.PortPress.MH());
    const IRECT l = OutputNode("L");
    // Clicks near the right edge of L's node, inside it.
    Click(l.R - 5, l.MH());
    // The count stays at 2 because A replaces B as the feed of L, and the new connection is
    // appended last.
    ASSERT_EQ(engine.Connections().size(), 2u);
    EXPECT_EQ(engine.Connections().back().BaseName, "A");
    EXPECT_EQ(engine.Connections().back().OutputName, "L");
    // L takes A's first stop, red, unchanged by the zero offsets.
    EXPECT_EQ(engine.GetOutput("L")->Color.GetStop(0).mColor, IColor(255, 255, 0, 0));
    EXPECT_FALSE(engine.ConnectionDragActive);
}

TEST_F(ThemeEditor, StopsDragWithTheSeparationRuleAndClicksOpenTheSelector)
{
    ColorNodePlane::Geometry a = BaseNode("A");
    const float y = a.Preview.MH();
    editor.Move(a.StopX(0.f), y);
    editor.Press(a.StopX(0.f), y);
    // Drags stop 0 in 5-pixel steps to 40 pixels past the preview's right edge, so it ends clamped
    // at offset 1.
    for (float x = a.StopX(0.f) + 5; x < a.Preview.R + 40; x += 5)
        editor.Drag(x, y, 5, 0);
    editor.Release(a.Preview.R + 40, y);
    Settle();
    std::vector<IColorStop> stops = StopsOf("A");
    ASSERT_EQ(stops.size(), 2u);
    // The stop that was already at 1 (blue) is pushed back to 0.999, and the moved red stop sorts
    // after it at 1.
    EXPECT_FLOAT_EQ(stops[0].mOffset, 0.999f);
    EXPECT_EQ(stops[1], IColorStop(IColor(255, 255, 0, 0), 1.f)); // the dragged stop
    // The selection follows the dragged stop to its new index.
    EXPECT_EQ(engine.SelectedStop, 1);
    EXPECT_FALSE(panel->SelectorShown); // a drag only moves

    a = BaseNode("A");
    Click(a.StopX(1.f), y);
    ASSERT_TRUE(panel->SelectorShown);
    EXPECT_EQ(panel->Selector.StopIndex, 1);
    // Opaque pure red: hex alpha ff, with the map at its far right and top and a hue of 0.
    EXPECT_EQ(panel->Selector.HexText, "#ffff0000");
    EXPECT_FLOAT_EQ(panel->Selector.MapX, 1.f);
    EXPECT_FLOAT_EQ(panel->Selector.MapY, 0.f);
    EXPECT_FLOAT_EQ(panel->Selector.Hue, 0.f);

    // Typed hex text is the stop's colour.
    panel->Selector.HexField.Changer.OnTextEntryCompletion("#80ff0000");
    // An 8-digit entry sets the alpha as well: 0x80 = 128.
    EXPECT_EQ(StopsOf("A")[1].mColor, IColor(128, 255, 0, 0));
    panel->Selector.HexField.Changer.OnTextEntryCompletion("00ff00");
    // Six digits with no "#" are accepted, and the alpha returns to 255.
    EXPECT_EQ(StopsOf("A")[1].mColor, IColor(255, 0, 255, 0));
    // Output K is recoloured at once, without waiting for an idle step.
    EXPECT_EQ(engine.GetOutput("K")->Color.GetStop(1).mColor, IColor(255, 0, 255, 0));

    // A press in the panel outside the selector closes it at the next idle step.
    Click(820, 137);
    // The press at (820, 137) fell inside the header strip, which runs from 125 to 150.
    EXPECT_FALSE(panel->SelectorShown);
}

TEST_F(ThemeEditor, DoubleClicksAddAndRemoveStops)
{
    ColorNodePlane::Geometry a = BaseNode("A");
    const float y = a.Preview.MH();
    // As in a window: the first click of a double click is a press and a release.
    editor.Press(a.StopX(0.5f), y);
    editor.Release(a.StopX(0.5f), y);
    // A double click on empty preview at the middle adds a white stop there, giving red, white and
    // blue.
    editor.G().OnMouseDblClick(a.StopX(0.5f), y, IMouseMod(true));
    editor.Release(a.StopX(0.5f), y);
    Settle();
    ASSERT_EQ(StopsOf("A").size(), 3u);
    EXPECT_EQ(StopsOf("A")[1].mColor, IColor(255, 255, 255, 255));

    a = BaseNode("A");
    // A double click on stop 0 removes the red stop, which leaves white first.
    editor.Press(a.StopX(0.f), y);
    editor.Release(a.StopX(0.f), y);
    editor.G().OnMouseDblClick(a.StopX(0.f), y, IMouseMod(true));
    editor.Release(a.StopX(0.f), y);
    Settle();
    ASSERT_EQ(StopsOf("A").size(), 2u);
    EXPECT_EQ(StopsOf("A")[0].mColor, IColor(255, 255, 255, 255));

    // The only stop of B stays.
    const ColorNodePlane::Geometry b = BaseNode("B");
    editor.Press(b.StopX(0.f), b.Preview.MH());
    editor.Release(b.StopX(0.f), b.Preview.MH());
    editor.G().OnMouseDblClick(b.StopX(0.f), b.Preview.MH(), IMouseMod(true));
    editor.Release(b.StopX(0.f), b.Preview.MH());
    // The removal is refused when it would leave a colour with no stops.
    EXPECT_EQ(StopsOf("B").size(), 1u);
}

// The first click of a double click on a value row opens typing at its release;
// the double click that follows still resets the row, whether or not a frame
// drew the entry in between, and leaves no entry open.
TEST_F(ThemeEditor, DoubleClickingTheSelectorRowsResetsThem)
{
    const ColorNodePlane::Geometry a = BaseNode("A");
    // Selects stop 1, which is blue in the fixture's theme.
    Click(a.StopX(1.f), a.Preview.MH()); // opaque blue
    ASSERT_TRUE(panel->SelectorShown);
    ColorSelectorPlane& selector = panel->Selector;

    struct Case
    {
        const char* row;
        bool frameBetween;
    };
    // Each row is tried both with and without a frame drawn between the first click and the double
    // click; Sat is tried both ways.
    for (const Case& c : {Case{"Sat", false}, Case{"Bri", true}, Case{"A", false}, Case{"Sat", true}})
    {
        SCOPED_TRACE(std::string(c.row) + (c.frameBetween ? " with a frame" : ""));
        // Values away from every default, so that a reset shows up and an untouched value can be
        // seen to stay.
        selector.MapX = 0.9f;
        selector.MapY = 0.2f;
        selector.Alpha = 40;
        selector.UpdateColor();
        const ColorSelectorPlane::Parts parts(selector.Rect());
        const std::string row = c.row;
        const IRECT r = row == "Sat" ? parts.Sat : row == "Bri" ? parts.Bri : parts.Alpha;
        const float x = r.MW(), y = r.MH();
        editor.Move(x, y);
        editor.Press(x, y);
        editor.Release(x, y);
        // The frame lets the entry opened by the first release be drawn before the double click
        // arrives.
        if (c.frameBetween) editor.Frame();
        editor.G().OnMouseDblClick(x, y, IMouseMod(true));
        editor.Release(x, y);
        Settle();
        EXPECT_FALSE(editor.hub.TextEntry->IsOpen());
        // Sat resets MapX to 0.5, Bri resets MapY to 0.5, and the A row resets alpha to 255. Each
        // row leaves the other two values alone.
        EXPECT_FLOAT_EQ(selector.MapX, row == "Sat" ? 0.5f : 0.9f);
        EXPECT_FLOAT_EQ(selector.MapY, row == "Bri" ? 0.5f : 0.2f);
        EXPECT_EQ(selector.Alpha, row == "A" ? 255 : 40);
        // Every reset is written through to the selected stop of the base.
        EXPECT_EQ(StopsOf("A")[1].mColor, selector.CurrentColor());
    }
}

TEST_F(ThemeEditor, DebugViewsRestoreExactlyAndSavesWriteTheRealColours)
{
    const test::TempFolder temp("theme_editor_test");
    const std::filesystem::path skins = temp.Path();
    // Points the skin folder at the temporary folder, so the save button writes there.
    engine.GetSkinFolder = [&] { return skins.string(); };
    // Captured before any debug view is switched on, as the reference text for the checks below.
    const std::string original = engine.api.SaveTheme();

    const ColorNodePlane::Geometry a = BaseNode("A");
    // The node's debug box marks A as debug red and swaps in a colour named Red.
    Click(a.DebugBox.MW(), a.DebugBox.MH());
    EXPECT_TRUE(engine.GetBase("A")->DebugRed);
    EXPECT_EQ(engine.GetBase("A")->Color->Name, "Red");
    Click(panel->DebugRedButton.Rect().MW(), panel->DebugRedButton.Rect().MH());
    EXPECT_TRUE(engine.DebugRedOn);
    Click(panel->SaveButton.Rect().MW(), panel->SaveButton.Rect().MH());
    EXPECT_FALSE(engine.LastFileStatus.Failed) << engine.LastFileStatus.Text;
    // Even with both debug views on, the saved file holds the real colours exactly as they were
    // before.
    EXPECT_EQ(ReadFile((skins / "ZadrixColorTheme.zskin").string()), original);

    Click(panel->DebugRedButton.Rect().MW(), panel->DebugRedButton.Rect().MH());
    Click(a.DebugBox.MW(), a.DebugBox.MH());
    EXPECT_FALSE(engine.DebugRedOn);
    EXPECT_FALSE(engine.GetBase("A")->DebugRed);
    // Turning both views off restores the model text exactly; the reset text also still matches
    // it.
    EXPECT_EQ(engine.api.SaveTheme(), original);
    EXPECT_EQ(engine.ResetThemeCode(), original);
}

TEST_F(ThemeEditor, GlobalOffsetsRecolourEveryOutputAndRedrawAtTheNextIdleStep)
{
    // A brightness offset of -100 turns K's red stop black while keeping its alpha.
    engine.GlobalBrightness = -100.f;
    engine.UpdateAllOutputs();
    EXPECT_EQ(engine.GetOutput("K")->Color.GetStop(0).mColor, IColor(255, 0, 0, 0));
    EXPECT_TRUE(engine.OutputsChanged);
    // Recolouring only raises a flag; the idle step clears it and flips the parity so the panel
    // redraws.
    const bool parity = panel->RedrawParity;
    Idle();
    EXPECT_FALSE(engine.OutputsChanged);
    EXPECT_NE(panel->RedrawParity, parity);

    // Dragging G.Bri back up: the value follows the pointer, the outputs follow the value.
    const IRECT bri = GlobalControlsPlane::BriRect(panel->GlobalControls.Rect());
    editor.Move(bri.MW(), bri.MH());
    editor.Press(bri.MW(), bri.MH());
    // Forty 10-pixel upward steps. Moving up raises the value, and the outputs follow during the
    // drag with no idle step.
    for (int i = 1; i <= 40; ++i)
        editor.Drag(bri.MW(), bri.MH() - i * 10.f, 0, -10);
    editor.Release(bri.MW(), bri.MH() - 400.f);
    EXPECT_GT(engine.GlobalBrightness, -100.f);
    EXPECT_GT(engine.GetOutput("K")->Color.GetStop(0).mColor.R, 0);
}

TEST(ThemeEditorDrawing, CheckerboardCellsAreCutAtTheRect)
{
    HeadlessEditor editor(20, 12);
    editor.Open();
    editor.G().AttachControl(new FuncControl(IRECT(0, 0, 20, 12),
                                             [](IGraphics& g, const IRECT&)
                                             {
                                                 g.FillRect(IPattern(COLOR_BLACK), IRECT(0, 0, 20, 12));
                                                 // With 4-pixel cells from 0.5, the columns run
                                                 // 0.5–4.5 white, 4.5–8.5 grey and 8.5–10.5 white,
                                                 // cut at the rectangle. The rows run 0.5–4.5 and
                                                 // 4.5–6.5, and the second row swaps the colours.
                                                 ThemeEditorPanel::DrawCheckerboard(
                                                     g, IRECT(0.5f, 0.5f, 10.5f, 6.5f), 4.f);
                                             }));
    editor.Frame();
    const IColor grey(255, 204, 204, 204), white(255, 255, 255, 255);
    struct Case
    {
        int x, y;
        IColor color;
    } cases[] = {{1, 1, white}, {5, 1, grey}, {9, 1, white}, {1, 5, grey}, {5, 5, white}, {9, 5, grey}};
    for (const Case& c : cases)
        EXPECT_EQ(editor.Pixel(c.x, c.y), c.color) << c.x << "," << c.y;
}

} // namespace
} // namespace ZADRIX::test

namespace ZADRIX::test
{
namespace
{

// The panel over the built-in palette, with the selector open on a stop; the
// picture is kept beside the test for a look.
TEST(ThemeEditorPicture, PaletteInThePanel)
{
    HeadlessEditor editor;
    editor.hub.TextEntry = std::make_unique<TextEntryHelper>(&editor.hub);
    ColorManager engine;
    PaletteColors colors;
    // The documents path does not exist; this test saves nothing.
    SetupPalette(engine, colors, [] { return std::string("/nonexistent/Documents"); });
    auto panel = std::make_unique<ThemeEditorPanel>(&editor.hub, engine);
    editor.Open();
    editor.G().AttachControl(
        new FuncControl(IRECT(0, 0, 1200, 500),
                        [&colors](IGraphics& g, const IRECT& r)
                        {
                            // The background is painted with the palette's Plug.BG gradient,
                            // stretched over the whole editor.
                            ZadrixColor& bg = colors["Plug.BG"];
                            g.FillRect(SetGradientRect(bg.Resolve().Pattern(), r, bg.Resolve().Angle, false),
                                       r);
                        }),
        kNoTag, "", 1);
    panel->ToggleUIFunc();
    editor.idle.RunOnIdleFuncs();
    editor.Frame();
    const ColorNodePlane::Geometry first(panel->GetBaseNodeRect("Presets.Panel.BG"));
    // A press and release on the first stop of the first palette base; the selector opens after
    // the idle step.
    editor.Press(first.StopX(0.f), first.Preview.MH());
    editor.Release(first.StopX(0.f), first.Preview.MH());
    editor.idle.RunOnIdleFuncs();
    editor.Frame();
    ASSERT_TRUE(panel->SelectorShown);

    const std::filesystem::path out = std::filesystem::current_path() / "theme_editor_panel.png";
    // The image goes to the working directory beside the test run, for a person to look at.
    EXPECT_TRUE(editor.G().SaveBackBufferPNG(out.string().c_str()));
    // The colour of the panel header at a point inside it.
    EXPECT_EQ(editor.Pixel(790, 126), IColor(255, 18, 18, 18)); // the header
    const IRECT node = panel->GetOutputNodeRect("Presets.Panel.BG");
    EXPECT_EQ(editor.Pixel(static_cast<int>(node.R) - 1, static_cast<int>(node.MH())),
              IColor(255, 35, 35, 35));
    panel.reset();
}

} // namespace
} // namespace ZADRIX::test
