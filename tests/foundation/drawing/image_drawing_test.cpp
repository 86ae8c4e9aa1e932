/*
 * Tests image placement, recolouring of SVG text, and triangle and mask drawing; the drawing tests
 * paint through the fixture and check pixels of its 400 by 200 back buffer.
 */
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "foundation/drawing/image_drawing.h"

namespace ZADRIX::test
{
namespace
{

TEST(ImagePlacement, FitPlaceAndScale)
{
    struct Case
    {
        IRECT rect;
        float w, h, scale, ax, ay;
        IRECT expected;
    };
    // The image is fitted to the rect keeping its aspect ratio, multiplied by scale, then placed
    // by the anchors. A 100 by 50 image in a 100 square with anchors 0.5 spans y 25 to 75; at
    // scale 0.5 it is 50 by 25, centred at 25 to 75 by 37.5 to 62.5. A 10 square in a 200 by 100
    // rect grows to 100, and anchor x 1 puts it at 100 to 200.
    const Case cases[] = {
        {{0, 0, 100, 100}, 100, 50, 1.f, 0.5f, 0.5f, {0, 25, 100, 75}},
        {{0, 0, 100, 100}, 100, 50, 1.f, 0.5f, 0.f, {0, 0, 100, 50}},
        {{0, 0, 100, 100}, 100, 50, 0.5f, 0.5f, 0.5f, {25, 37.5f, 75, 62.5f}},
        {{0, 0, 100, 100}, 0, 50, 1.f, 1.f, 0.f, {100, 0, 100, 50}},
        {{0, 0, 200, 100}, 10, 10, 1.f, 1.f, 0.5f, {100, 0, 200, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPlacedImageRect(c.rect, c.w, c.h, c.scale, c.ax, c.ay), c.expected);
}

TEST(SVGRecolouring, ReplacesEveryShortWhite)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // The text "#fff" is replaced wherever it occurs, so inside "#ffffff" only the first four
    // characters change.
    const Case cases[] = {
        {"<a fill=\"#fff\"/><b fill=\"#fff\"/>", "<a fill=\"#ff0000\"/><b fill=\"#ff0000\"/>"},
        {"#ffffff", "#ff0000fff"},
        {"no white here", "no white here"},
    };
    std::string kept;
    for (const Case& c : cases)
        EXPECT_STREQ(_SVGWithColor(kept, c.in, IColor(255, 255, 0, 0)), c.out);
    EXPECT_NE(std::string(SVGStr_Speaker(IColor(255, 1, 2, 3))).find("#010203"), std::string::npos);
}

using ImageDrawing = DrawingFixture;

TEST_F(ImageDrawing, TriangleTurnedByAngle)
{
    Paint(
        [](IGraphics& g)
        {
            DrawTriangleInRectV2(g, IRECT(0, 0, 100, 100), IPattern(COLOR_WHITE), nullptr, 180.f, 0.f);
            DrawTriangleInRectV2(g, IRECT(200, 0, 300, 100), IPattern(COLOR_WHITE), nullptr, -90.f, 0.f);
            DrawTriangleInRectV2(g, IRECT(300, 100, 400, 200), IPattern(COLOR_WHITE), nullptr, 270.f, 0.f);
        });
    // At 180 degrees the apex points down: a point near the top middle is lit and the bottom-left
    // corner stays dark.
    EXPECT_GT(Pixel(50, 5).R, 200); // apex down: the top edge is the base
    EXPECT_LT(Pixel(5, 95).R, 30);
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 100; x += 7)
            ASSERT_EQ(Pixel(200 + x, y), Pixel(300 + x, 100 + y)) << x << "," << y; // -90 is 270
}

TEST_F(ImageDrawing, ClipAndCutMasks)
{
    Paint(
        [](IGraphics& g)
        {
            auto square = [&](const IRECT& r, const IColor& c)
            {
                g.StartLayer(nullptr, r);
                g.FillRect(c, r);
                return g.EndLayer();
            };
            auto circleMask = [&](const IRECT& r)
            {
                g.StartLayer(nullptr, r);
                g.FillCircle(COLOR_BLACK, r.MW(), r.MH(), r.W() / 2.f);
                return g.EndLayer();
            };
            ILayerPtr content = square(IRECT(0, 0, 100, 100), COLOR_RED);
            ILayerPtr mask = circleMask(IRECT(0, 0, 100, 100));
            ClipLayerMask(g, content, mask, nullptr, nullptr);
            ILayerPtr content2 = square(IRECT(200, 0, 300, 100), COLOR_GREEN);
            ILayerPtr mask2 = circleMask(IRECT(200, 0, 300, 100));
            CutLayerMask(g, content2, mask2);
            ILayerPtr none;
            // An empty mask must draw nothing; painting the red content unmasked would turn the
            // corner at (2,2) red.
            ClipLayerMask(g, content, none, nullptr, nullptr); // missing mask: nothing
        });
    EXPECT_EQ(Pixel(50, 50), IColor(255, 255, 0, 0));
    EXPECT_EQ(Pixel(2, 2), IColor(255, 0, 0, 0));
    EXPECT_EQ(Pixel(250, 50), IColor(255, 0, 0, 0));
    EXPECT_EQ(Pixel(202, 2), IColor(255, 0, 255, 0));
}

} // namespace
} // namespace ZADRIX::test
