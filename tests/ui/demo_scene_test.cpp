/*
 * Draws one editor scene that holds a tooltip service, a context menu, a text entry and four
 * styled planes, then checks a few pixels and where the tip is placed. The three services are
 * installed on the hub before Open, and SetToolTip writes straight into the tip service. Planes
 * are attached with rising z, and the menu and tips with -1. Time is advanced by hand, 16 ms per
 * frame, so the tip's delay passes without real waiting.
 */
#include <gtest/gtest.h>

#include "foundation/drawing/image_drawing.h"
#include "headless_editor.h"
#include "theme/color_functions.h"
#include "ui/context_menu.h"
#include "ui/plane_graphics.h"
#include "ui/text_entry_helper.h"
#include "ui/tool_tips.h"

namespace ZADRIX::test
{
namespace
{

// The overlays and a few styled planes together in one editor; the picture is
// written to demo_scene.png beside the test for a look.
TEST(DemoScene, StylesTooltipMenuAndTextEntryDrawTogether)
{
    HeadlessEditor editor;
    editor.hub.Tips = std::make_unique<ToolTips>(&editor.hub, "ToolTips");
    editor.hub.Menu = std::make_unique<ContextMenu>(&editor.hub, "ContextMenu");
    editor.hub.TextEntry = std::make_unique<TextEntryHelper>(&editor.hub);
    ToolTips& tips = *editor.hub.Tips;
    ContextMenu& menu = *editor.hub.Menu;
    TextEntryHelper& entry = *editor.hub.TextEntry;
    // Tips are routed into the tip service's own Tip fields.
    editor.hub.SetToolTip = [&](const IRECT& r, const std::string& text)
    {
        tips.Tip.Rect = r;
        tips.Tip.Text = text;
    };
    IGraphics& g = editor.Open();

    ZadrixColor palette = GetGradient({{IColor(255, 40, 70, 120), 0.f}, {IColor(255, 20, 20, 40), 1.f}}, 90.f,
                                      IRECT(0, 0, 1200, 500));
    PlaneStyle panel(0.05f, IColor(255, 30, 30, 36), IBlend());
    // The panel's background follows the shared palette through its alias.
    panel.BGColor.Alias = &palette;
    PlaneStyle button(0.3f, IColor(255, 230, 120, 30), IBlend());
    button.BorderOn = true;
    button.BorderWidth = 3.f;
    button.BorderColor = ZadrixColor(IColor(255, 255, 230, 200));
    button.Text = "Render";
    button.TextColor = ZadrixColor(IColor(255, 20, 20, 20));
    PlaneStyle icon(0.5f, IColor(255, 60, 160, 120), IBlend());
    icon.IconSVGFunc = &SVGStr_Speaker;
    icon.IconColor = ZadrixColor(COLOR_WHITE);
    icon.ContentScale = 0.7f;
    PlaneStyle label(0.f, IColor(0, 0, 0, 0), IBlend());
    label.Text = "Pitch|Drive|Mix";
    label.TextSeparator = "|";
    label.TextColor = ZadrixColor(IColor(255, 200, 220, 255));

    Plane background, renderButton, speaker, rows;
    const IRECT whole(0, 0, 1200, 500), b(60, 60, 260, 120), s(300, 60, 360, 120), r(60, 160, 260, 340);
    background.ConstructAndRegister(&editor.hub, "P:Background", -1, &whole, &panel, nullptr, false);
    renderButton.ConstructAndRegister(&editor.hub, "B:Render", -1, &b, &button, nullptr, false);
    renderButton.ToolTip = "Renders the chain<br>and plays it once";
    speaker.ConstructAndRegister(&editor.hub, "B:Speaker", -1, &s, &icon, nullptr, false);
    rows.ConstructAndRegister(&editor.hub, "P:Rows", -1, &r, &label, nullptr, false);
    // Z starts at 1, so the background is drawn first and the rows are drawn last.
    int z = 1;
    for (Plane* p : {&background, &renderButton, &speaker, &rows})
        p->Attach(&g, z++);
    menu.Attach(&g, -1);
    tips.Attach(&g, -1);

    ContextMenu::Menu m;
    m.Rect = IRECT(700, 80, 900, 200);
    m.Style.BorderOn = true;
    m.Style.BorderColor = ZadrixColor(IColor(255, 120, 120, 140));
    for (const char* text : {"Add oscillator", "Add sampler", "Paste device", "Delete all"})
        m.Points.emplace_back(text, [] {});
    menu.SetContextMenu(m);
    // The menu spans y from 80 to 200 with four entries of 30 px each, so y = 125 falls in the
    // second entry, from 110 to 140, which is the area given to the tip below.
    g.SetMouseLocation(800, 125); // hovering "Add sampler"

    int owner = 0;
    entry.Create(
        &owner, IRECT(420, 300, 620, 330), "440.00", IText(14.f), [](const char*) {}, 0.2f, 0.05f,
        IPattern(IColor(255, 230, 120, 30)));
    // A panel may hand the tooltip service an area of its own: the hovered entry.
    tips.Tip.Rect = IRECT(700, 110, 900, 140);
    tips.Tip.Text = "Adds a sampler device<br>after the selected one";
    // The pointer rests for the delay and a little more.
    for (int frame = 0; frame < 110; ++frame)
    {
        editor.nowMs += 16;
        editor.Frame();
    }
    ASSERT_TRUE(g.SaveBackBufferPNG("demo_scene.png"));

    // The point (80, 65) lies inside the button's rectangle, from 60 to 260 across and 60 to 120
    // down, so it shows the face colour.
    EXPECT_EQ(editor.Pixel(80, 65), IColor(255, 230, 120, 30)); // button face
    EXPECT_GT(editor.Pixel(800, 125).R, 0);                     // the menu is drawn
    EXPECT_TRUE(g.IsInTextEntry());
    // The entry's tip shows beside the open menu, never over its entries.
    EXPECT_EQ(tips.Overlay.Rect(), IRECT(0, 0, 1200, 500));
    EXPECT_FALSE(tips.Box.Intersects(m.Rect));
    IKeyPress escape("", kVK_ESCAPE);
    // Escape sent to the menu's control closes the menu.
    menu.Overlay.Control->OnKeyDown(800, 125, escape);
    ASSERT_FALSE(menu.IsOpen());
    for (int frame = 0; frame < 110; ++frame)
    {
        editor.nowMs += 16;
        editor.Frame();
    }
    EXPECT_EQ(tips.Overlay.Rect(), IRECT(0, 0, 1200, 500)); // the tip stays while the pointer rests
    editor.Close();
}

} // namespace
} // namespace ZADRIX::test
