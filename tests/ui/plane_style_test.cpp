/*
 * Checks PlaneStyle's derived numbers: a border width that can scale with the editor size, a
 * radius that can be relative to the rect, the padded inner rect, and four shades derived from the
 * background color. It also checks that drawing follows a color alias, the Enabled switch, and a
 * StyleScale that insets only the style.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "headless_editor.h"
#include "ui/plane.h"
#include "ui/plane_style.h"

namespace ZADRIX::test
{
namespace
{

TEST(PlaneStyle, BorderStrokeWidthFollowsTheEditorSize)
{
    PlaneStyle style = DefaultPlaneStyle();
    // With relative width, halving both sides from 1200 by 500 to 600 by 250 halves the stroke
    // from 0.5 to 0.25. Turned off, it is 1 whatever the size.
    EXPECT_FLOAT_EQ(PlaneStyle::StrokeWidth(style, 1200, 500), 0.5f);
    EXPECT_FLOAT_EQ(PlaneStyle::StrokeWidth(style, 600, 250), 0.25f);
    EXPECT_FLOAT_EQ(PlaneStyle::StrokeWidth(style, 1618.034f, 5000), 1.f);
    style.BorderWidthRelative = false;
    EXPECT_FLOAT_EQ(PlaneStyle::StrokeWidth(style, 1200, 500), 1.f);
}

TEST(PlaneStyle, RadiusAndPaddedRect)
{
    PlaneStyle style = DefaultPlaneStyle();
    // Relative radius: a 200 by 50 rect gives 5. As an absolute value, Radius reads as 0.1.
    EXPECT_FLOAT_EQ(style.RadiusFor(IRECT(0, 0, 200, 50)), 5.f);
    const IRECT padded = style.GetRadiusAndBorderPaddedRect(IRECT(0, 0, 100, 100), nullptr, false);
    // The padded rect of a 100 by 100 rect loses 20 / pi in width and stays centered at 50.
    EXPECT_NEAR(100.f - padded.W(), 20.0 / std::numbers::pi, 1e-4);
    EXPECT_NEAR(padded.MW(), 50.f, 1e-4);
    style.RadiusRelative = false;
    EXPECT_FLOAT_EQ(style.RadiusFor(IRECT(0, 0, 200, 50)), 0.1f);
}

TEST(PlaneStyle, ShadesScaleTheBackgroundChannels)
{
    PlaneStyle style(0.1f, IColor(255, 200, 100, 40), IBlend());
    // The shades scale each channel by 0.5, 0.75, 1.5 and 2 and clamp at 255. For example, 200 *
    // 1.5 = 300 becomes 255, and 40 * 2 = 80.
    EXPECT_EQ(style.Shades[0].FirstColor(), IColor(255, 100, 50, 20));
    EXPECT_EQ(style.Shades[1].FirstColor(), IColor(255, 150, 75, 30));
    EXPECT_EQ(style.Shades[2].FirstColor(), IColor(255, 255, 150, 60));
    EXPECT_EQ(style.Shades[3].FirstColor(), IColor(255, 255, 200, 80));
}

TEST(PlaneStyle, DrawingFollowsAliasLinksAndEnabled)
{
    HeadlessEditor editor;
    editor.Open();
    ZadrixColor palette(IColor(255, 0, 200, 0));
    PlaneStyle style = DefaultPlaneStyle();
    style.Radius = 0.f;
    // BGColor refers to palette, so changing palette and repainting changes the fill with no
    // change to the style.
    style.BGColor.Alias = &palette;
    Plane plane;
    const IRECT rect(100, 100, 300, 200);
    plane.ConstructAndRegister(&editor.hub, "P", -1, &rect, &style, nullptr, false);
    plane.Attach(&editor.G(), -1);
    editor.Frame();
    EXPECT_EQ(editor.Pixel(200, 150), IColor(255, 0, 200, 0));
    palette = ZadrixColor(IColor(255, 0, 0, 200)); // a theme change
    plane.RePaint(nullptr);
    editor.Frame();
    EXPECT_EQ(editor.Pixel(200, 150), IColor(255, 0, 0, 200));
    plane.Style.Enabled = false;
    plane.RePaint(nullptr);
    editor.Frame();
    // With the style disabled, the black background shows.
    EXPECT_EQ(editor.Pixel(200, 150), IColor(255, 0, 0, 0));
}

TEST(PlaneStyle, StyleScaleInsetsTheStyleButNotTheContent)
{
    HeadlessEditor editor;
    editor.Open();
    Plane plane;
    const IRECT rect(100, 100, 300, 200);
    PlaneStyle style = DefaultPlaneStyle();
    style.Radius = 0.f;
    plane.ConstructAndRegister(&editor.hub, "P", -1, &rect, &style, nullptr, false);
    // 0.9 leaves a 5 % margin on each side: 10 px across the 200 px width, so x 103 is in the
    // margin and x 115 is inside the style.
    plane.StyleScale = 0.9f;
    IRECT seen;
    plane.OwnFuncs.Draw.push_back(
        std::make_shared<DrawFunc>([&](IGraphics&, IControl&, Plane&, const IRECT& r) { seen = r; }));
    plane.Attach(&editor.G(), -1);
    editor.Frame();
    // The draw callback still receives the full, unscaled rect.
    EXPECT_EQ(seen, rect);
    EXPECT_EQ(editor.Pixel(103, 150).R, 0);  // inside the 5 % margin
    EXPECT_EQ(editor.Pixel(115, 150).R, 50); // inside the style
}

} // namespace
} // namespace ZADRIX::test
