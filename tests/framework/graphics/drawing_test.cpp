/*
 * Renders through IGraphics into its Cairo back buffer and reads pixels back with PixelAt to check
 * clipping, blend modes, layers and their reuse, layer validity after rescaling and resizing,
 * screen scale, strokes, transforms, gradients, arcs, drop shadows and dirty-region painting. The
 * DrawingTest fixture repaints a single full-window LambdaControl for each check. The box blur
 * tests compare BoxBlurA8 and BoxBlurA8Update pixel for pixel against ReferenceBlur, a direct
 * version built on the same BoxBlurWidths, and the LayerSurfaces test checks that surfaces given
 * back are handed out again, cleared.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/graphics/box_blur.h"
#include "framework/graphics/layer_surfaces.h"

namespace ZADRIX::test
{
namespace
{

class DrawingTest : public ::testing::Test
{
  protected:
    // Paints one control covering the window with `draw`, then returns to pixel checks.
    void Paint(std::function<void(IGraphics&, IControl&)> draw)
    {
        // Removing first stops controls from earlier Paint calls from drawing over the new one.
        g.RemoveAllControls();
        g.AttachControl(new LambdaControl(g.GetBounds(), std::move(draw)));
        // A newly attached control is dirty, so this frame draws it.
        g.OnFrame();
    }
    // Reads the back buffer in device pixels, which differ from editor units when the screen scale
    // is not 1.
    Pixel At(int x, int y) { return PixelAt(g.GetBackBuffer(), x, y); }

    RecordingDelegate dlg;
    // Declared after dlg so it is built after it and destroyed before it.
    IGraphics g{dlg, 40, 20};
};

TEST_F(DrawingTest, ControlsAreClippedToTheirRectAndBackgroundIsBlack)
{
    g.AttachControl(new LambdaControl({0, 0, 10, 10}, [](IGraphics& gr, IControl&)
                                      { gr.FillRect(COLOR_WHITE, IRECT(0, 0, 40, 20)); }));
    g.OnFrame();
    EXPECT_EQ(At(5, 5).r, 255);
    EXPECT_EQ(At(15, 5).r, 0);
    EXPECT_EQ(At(15, 5).a, 255);
}

// Destination: opaque red in a layer; source: a blue fill over the left half only.
TEST_F(DrawingTest, BlendTable)
{
    // Pixels are listed as alpha, red, green, blue, as the "over" row shows with blue replacing
    // opaque red; colours read back multiplied by alpha, so "over half" leaves red at 255 * 0.5 ≈
    // 128 beside blue at 128.
    struct Case
    {
        const char* name;
        IBlend blend;
        int srcAlpha;
        Pixel inside;  // at x = 5 (under the source)
        Pixel outside; // at x = 30 (beside it)
    } cases[] = {
        {"over", {EBlend::SrcOver, 1.f}, 255, {255, 0, 0, 255}, {255, 255, 0, 0}},
        {"over half", {EBlend::SrcOver, 0.5f}, 255, {255, 128, 0, 128}, {255, 255, 0, 0}},
        {"add", {EBlend::Add, 1.f}, 255, {255, 255, 0, 255}, {255, 255, 0, 0}},
        {"dst-in alpha", {EBlend::DstIn, 1.f}, 128, {128, 128, 0, 0}, {255, 255, 0, 0}},
        {"dst-in weight", {EBlend::DstIn, 0.5f}, 255, {128, 128, 0, 0}, {255, 255, 0, 0}},
        {"dst-out", {EBlend::DstOut, 1.f}, 255, {0, 0, 0, 0}, {255, 255, 0, 0}},
        {"dst-out half", {EBlend::DstOut, 0.5f}, 255, {128, 128, 0, 0}, {255, 255, 0, 0}},
        {"src-in", {EBlend::SrcIn, 1.f}, 255, {255, 0, 0, 255}, {255, 255, 0, 0}},
    };
    // DstIn with source alpha 128 keeps 128/255 of the red, giving alpha and red near 128, while
    // DstOut removes the red wherever the source lies; every outside pixel stays opaque red, so
    // each blend acts only inside the filled rect.
    for (const Case& c : cases)
    {
        // Captured by reference so the layer outlives Paint for the checks below.
        ILayerPtr layer;
        Paint(
            [&](IGraphics& gr, IControl&)
            {
                gr.StartLayer(nullptr, gr.GetBounds());
                gr.FillRect(COLOR_RED, gr.GetBounds());
                gr.FillRect(IColor(c.srcAlpha, 0, 0, 255), IRECT(0, 0, 20, 20), &c.blend);
                layer = gr.EndLayer();
            });
        ASSERT_TRUE(layer);
        for (auto [x, expected] : {std::pair{5, c.inside}, std::pair{30, c.outside}})
        {
            const Pixel p = PixelAt(layer->GetSurface(), x, 10);
            // A tolerance of one allows for halves such as 127.5 being rounded either way.
            EXPECT_NEAR(p.a, expected.a, 1) << c.name << " x=" << x;
            EXPECT_NEAR(p.r, expected.r, 1) << c.name << " x=" << x;
            EXPECT_NEAR(p.b, expected.b, 1) << c.name << " x=" << x;
        }
    }
}

TEST_F(DrawingTest, LayerMaskCompositing)
{
    // Content layer, then a mask layer drawn into it with DstIn: what the mask leaves
    // transparent disappears; DstOut cuts the mask's shape out instead.
    for (EBlend method : {EBlend::DstIn, EBlend::DstOut})
    {
        Paint(
            [&](IGraphics& gr, IControl&)
            {
                gr.StartLayer(nullptr, gr.GetBounds());
                gr.FillRect(COLOR_GREEN, gr.GetBounds());
                gr.StartLayer(nullptr, gr.GetBounds());
                gr.FillRect(COLOR_WHITE, IRECT(0, 0, 20, 20));
                ILayerPtr mask = gr.EndLayer();
                const IBlend blend(method);
                // The content layer is still open, so the mask is blended into it alone; the
                // result is then drawn over the back buffer normally.
                gr.DrawLayer(mask, &blend);
                ILayerPtr content = gr.EndLayer();
                gr.DrawLayer(content);
            });
        const bool keepLeft = method == EBlend::DstIn;
        EXPECT_EQ(At(5, 10).g, keepLeft ? 255 : 0) << static_cast<int>(method);
        EXPECT_EQ(At(30, 10).g, keepLeft ? 0 : 255) << static_cast<int>(method);
    }
}

TEST_F(DrawingTest, LayerRectMayLieOffOriginAndIsDrawnInPlace)
{
    Paint(
        [](IGraphics& gr, IControl&)
        {
            // The layer's surface is only as wide as its rect, 10 pixels, while drawing into it
            // still uses window coordinates 20..30.
            gr.StartLayer(nullptr, IRECT(20, 5, 30, 15));
            gr.FillRect(COLOR_WHITE, IRECT(20, 5, 25, 15));
            ILayerPtr l = gr.EndLayer();
            EXPECT_EQ(cairo_image_surface_get_width(l->GetSurface()), 10);
            gr.DrawLayer(l);
            // Fitted into a rect twice as wide: the white half covers 20 units.
            gr.DrawFittedLayer(l, IRECT(0, 0, 20, 4));
        });
    // In place, white 20..25 lights x=22 and clear 25..30 leaves x=27 black; fitted to 0..20, the
    // layer is stretched twice, its white half lands on 0..10, so x=8 is white and x=12 black.
    EXPECT_EQ(At(22, 10).r, 255);
    EXPECT_EQ(At(27, 10).r, 0);
    EXPECT_EQ(At(8, 2).r, 255);
    EXPECT_EQ(At(12, 2).r, 0);
}

TEST_F(DrawingTest, ALayerMadeAfterAnotherOfItsSizeStartsClearAtItsOwnPlace)
{
    // The second layer gets the first one's memory back: nothing of the first may show, and its
    // own rect decides where it draws.
    Paint(
        [](IGraphics& gr, IControl&)
        {
            gr.StartLayer(nullptr, IRECT(0, 0, 10, 10));
            gr.FillRect(COLOR_RED, IRECT(0, 0, 10, 10));
            ILayerPtr first = gr.EndLayer();
            // Kept only to compare addresses; after the reset the surface is free for the next
            // layer of the same size.
            cairo_surface_t* memory = first->GetSurface();
            first.reset();
            gr.StartLayer(nullptr, IRECT(30, 0, 40, 10));
            gr.FillRect(COLOR_WHITE, IRECT(30, 0, 35, 10));
            ILayerPtr second = gr.EndLayer();
            EXPECT_EQ(second->GetSurface(), memory) << "the kept surface was not reused";
            gr.DrawLayer(second);
        });
    // The white half 30..35 shows, the rest is clear, and nothing of the red at 0..10 appears
    // anywhere.
    EXPECT_EQ(At(32, 5).r, 255);
    EXPECT_EQ(At(32, 5).g, 255);
    EXPECT_EQ(At(37, 5).r, 0) << "the first layer's red shows through the second";
    EXPECT_EQ(At(5, 5).r, 0) << "the second layer drew at the first one's place";
}

TEST_F(DrawingTest, CheckLayerRefusesInvalidatedAndRescaledLayers)
{
    ILayerPtr layer;
    Paint(
        [&](IGraphics& gr, IControl& c)
        {
            // The third argument makes the layer cacheable, which IsCacheable below confirms.
            gr.StartLayer(&c, IRECT(0, 0, 10, 10), true);
            layer = gr.EndLayer();
        });
    // CheckLayer refuses null and accepts a fresh layer until Invalidate is called on it.
    EXPECT_FALSE(g.CheckLayer(nullptr));
    EXPECT_TRUE(g.CheckLayer(layer));
    EXPECT_TRUE(layer->IsCacheable());
    layer->Invalidate();
    EXPECT_FALSE(g.CheckLayer(layer));

    Paint(
        [&](IGraphics& gr, IControl& c)
        {
            gr.StartLayer(&c, IRECT(0, 0, 10, 10), true);
            layer = gr.EndLayer();
        });
    // A layer made at screen scale 1 is refused once the scale becomes 2.
    g.SetScreenScale(2.f);
    EXPECT_FALSE(g.CheckLayer(layer));
}

TEST_F(DrawingTest, CheckLayerRefusesLayersFromAnotherEditorSizeExceptDuringADragResize)
{
    auto make = [&]
    {
        ILayerPtr layer;
        Paint(
            [&](IGraphics& gr, IControl& c)
            {
                gr.StartLayer(&c, IRECT(0, 0, 10, 10), true);
                layer = gr.EndLayer();
            });
        return layer;
    };
    ILayerPtr layer = make();
    g.StartDragResize();
    g.RequestDragResize(60, 30);
    // The requested size takes effect on the timer tick, not at the request.
    g.OnTimerTick();
    ASSERT_EQ(g.Width(), 60);
    EXPECT_TRUE(g.CheckLayer(layer)); // stretched while the drag lasts
    g.EndDragResize();
    // After the drag the layer, made at 40 x 20, is refused for the 60 x 30 editor.
    EXPECT_FALSE(g.CheckLayer(layer));

    layer = make(); // at 60 x 30
    EXPECT_TRUE(g.CheckLayer(layer));
    g.Resize(60, 20, g.GetDrawScale());
    EXPECT_FALSE(g.CheckLayer(layer));
    g.Resize(60, 30, g.GetDrawScale());
    EXPECT_TRUE(g.CheckLayer(layer)); // back at the size it was made for
}

TEST_F(DrawingTest, ScreenScaleDoublesDevicePixels)
{
    g.SetScreenScale(2.f);
    // WindowWidth counts device pixels: 40 editor units at scale 2 make 80.
    EXPECT_EQ(g.WindowWidth(), 80);
    Paint([](IGraphics& gr, IControl&) { gr.FillRect(COLOR_WHITE, IRECT(10, 5, 20, 10)); });
    // The rect 10..20 by 5..10 covers device pixels 20..40 by 10..20, so (21,11) and (39,19) are
    // white and (41,11), just past it, black.
    EXPECT_EQ(At(21, 11).r, 255);
    EXPECT_EQ(At(39, 19).r, 255);
    EXPECT_EQ(At(41, 11).r, 0);
    EXPECT_EQ(g.Width(), 40) << "editor units do not change";
}

TEST_F(DrawingTest, ZeroThicknessStrokeIsAHairlineAndDashesLeaveGaps)
{
    Paint(
        [](IGraphics& gr, IControl&)
        {
            // Thickness 0 still draws, a one pixel hairline centred on y=5.5 that lights row 5
            // only.
            gr.DrawLine(COLOR_WHITE, 0, 5.5f, 40, 5.5f, nullptr, 0.f);
            // Dashes and gaps of 2 along y=15.5: x=0 and x=4 are lit, x=2 is dark.
            gr.DrawDottedLine(COLOR_WHITE, 0, 15.5f, 40, 15.5f, nullptr, 1.f, 2.f);
        });
    EXPECT_GT(At(10, 5).r, 200);
    EXPECT_EQ(At(10, 4).r, 0);
    EXPECT_GT(At(0, 15).r, 200);
    EXPECT_EQ(At(2, 15).r, 0);
    EXPECT_GT(At(4, 15).r, 200);
}

TEST_F(DrawingTest, TransformRestoreKeepsTheClip)
{
    Paint(
        [](IGraphics& gr, IControl&)
        {
            gr.PathClipRegion(IRECT(0, 0, 10, 20));
            gr.PathTransformSave();
            gr.PathTransformTranslate(20, 0);
            gr.FillRect(COLOR_WHITE, IRECT(-20, 0, 0, 20)); // lands on 0..20, clipped to 0..10
            // The restore brings back the transform only; the clip to 0..10 set before the save
            // still bounds the red fill.
            gr.PathTransformRestore();
            gr.FillRect(COLOR_RED, IRECT(0, 0, 40, 4));
            // With no rect the clip returns to the control's, the whole window here.
            gr.PathClipRegion();
            gr.FillRect(COLOR_BLUE, IRECT(30, 15, 40, 20));
        });
    EXPECT_EQ(At(5, 10).g, 255);
    EXPECT_EQ(At(15, 10).g, 0);
    EXPECT_EQ(At(15, 2).r, 0) << "still clipped after the restore";
    EXPECT_EQ(At(35, 17).b, 255) << "an empty rect resets to the control's clip";
}

TEST_F(DrawingTest, RotationIsClockwise)
{
    Paint(
        [](IGraphics& gr, IControl&)
        {
            gr.PathTransformTranslate(20, 10);
            gr.PathTransformRotate(90);
            // Turning 90 degrees maps (x,y) to (-y,x), so after the translate this bar spans about
            // 19..21 by 10..18, white at (20,15) and dark at (25,10).
            gr.FillRect(COLOR_WHITE, IRECT(0, -1, 8, 1)); // pointing right turns to point down
        });
    EXPECT_EQ(At(20, 15).r, 255);
    EXPECT_EQ(At(25, 10).r, 0);
}

TEST_F(DrawingTest, GradientsFollowTheirGeometry)
{
    Paint(
        [](IGraphics& gr, IControl&)
        {
            // From red at x=0 to blue at x=40, so x=1 is almost pure red and x=38 almost pure
            // blue.
            gr.FillRect(IPattern::CreateLinearGradient(0, 0, 40, 0, {{COLOR_RED, 0.f}, {COLOR_BLUE, 1.f}}),
                        IRECT(0, 0, 40, 10));
            // Centred at (20,15) with radius 10: white at the centre and black from x=30 on.
            gr.FillRect(IPattern::CreateRadialGradient(20, 15, 10, {{COLOR_WHITE, 0.f}, {COLOR_BLACK, 1.f}}),
                        IRECT(0, 10, 40, 20));
        });
    EXPECT_GT(At(1, 5).r, 240);
    EXPECT_LT(At(1, 5).b, 15);
    EXPECT_GT(At(38, 5).b, 230);
    EXPECT_GT(At(20, 15).r, 230);
    EXPECT_LT(At(35, 15).r, 5) << "past the radius the last stop is padded";
}

TEST_F(DrawingTest, ArcAnglesStartAtTwelveOClock)
{
    Paint(
        [](IGraphics& gr, IControl&)
        {
            gr.PathClear();
            gr.PathMoveTo(20, 10);
            // Angles count clockwise from 12 o'clock, so 0..90 sweeps the quarter above and right
            // of (20,10); closing back to the start point fills it as a pie slice.
            gr.PathArc(20, 10, 8, 0, 90);
            gr.PathClose();
            gr.PathFill(COLOR_WHITE);
        });
    EXPECT_EQ(At(23, 6).r, 255) << "the quarter from 12 to 3 o'clock";
    EXPECT_EQ(At(16, 6).r, 0);
    EXPECT_EQ(At(23, 13).r, 0);
}

// The blur as three plain box passes over the whole image, each axis walked sample by sample.
void ReferenceBlur(std::vector<unsigned char>& image, int w, int h, float blurSize)
{
    int widths[3];
    // BoxBlurWidths turns half the blur size into three box widths; a width w gives radius
    // (w-1)/2, and a radius of 0 skips that pass.
    BoxBlurWidths(0.5f * blurSize, widths);
    // Takes the samples by copy; those past either end count as 0, and adding box/2 rounds the
    // average: r=1 over 1, 2, 2 gives (5+1)/3 = 2 in the middle.
    auto pass = [](std::vector<int> in, int r)
    {
        std::vector<int> out(in.size());
        const int n = static_cast<int>(in.size()), box = 2 * r + 1;
        for (int i = 0; i < n; ++i)
        {
            int sum = 0;
            for (int j = i - r; j <= i + r; ++j)
                sum += j >= 0 && j < n ? in[static_cast<size_t>(j)] : 0;
            out[static_cast<size_t>(i)] = (sum + box / 2) / box;
        }
        return out;
    };
    for (const int width : widths)
    {
        const int r = (width - 1) / 2;
        if (r <= 0) continue;
        // All rows are blurred, then all columns, before the next width starts.
        for (int y = 0; y < h; ++y)
        {
            std::vector<int> row(image.begin() + y * w, image.begin() + (y + 1) * w);
            row = pass(row, r);
            for (int x = 0; x < w; ++x)
                image[static_cast<size_t>(y * w + x)] =
                    static_cast<unsigned char>(row[static_cast<size_t>(x)]);
        }
        for (int x = 0; x < w; ++x)
        {
            std::vector<int> column(static_cast<size_t>(h));
            for (int y = 0; y < h; ++y)
                column[static_cast<size_t>(y)] = image[static_cast<size_t>(y * w + x)];
            column = pass(column, r);
            for (int y = 0; y < h; ++y)
                image[static_cast<size_t>(y * w + x)] =
                    static_cast<unsigned char>(column[static_cast<size_t>(y)]);
        }
    }
}

// The blur works on the covered part of the image only and walks memory in rows; every pixel
// comes out as three plain box passes over the whole image give it.
TEST(BoxBlur, EveryPixelIsThatOfThePlainPasses)
{
    struct Case
    {
        const char* name;
        int w, h;
        float blurSize;
        int left, top, right, bottom; // the covered box (right, bottom exclusive)
    };
    const Case cases[] = {
        {"a spot in the middle", 120, 80, 8.f, 50, 30, 60, 36},
        {"a spot at a corner", 60, 50, 12.f, 0, 0, 5, 4},
        {"a spot at the far corner", 60, 50, 6.f, 55, 46, 60, 50},
        {"covered everywhere", 33, 17, 5.f, 0, 0, 33, 17},
        {"a blur wider than the image", 9, 7, 40.f, 3, 2, 5, 4},
        {"nothing covered", 20, 10, 8.f, 0, 0, 0, 0},
        {"a blur too small to do anything", 20, 10, 0.4f, 2, 2, 8, 8},
    };
    // A fixed seed keeps the random content, and so any failing pixel, the same on every run.
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The five extra bytes per row check that BoxBlurA8 follows the stride rather than
        // assuming packed rows.
        const int stride = c.w + 5; // rows padded, as a surface's may be
        std::vector<unsigned char> image(static_cast<size_t>(c.w * c.h));
        // Only the covered box gets random values; the rest stays 0.
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x)
                image[static_cast<size_t>(y * c.w + x)] = static_cast<unsigned char>(random() % 256);
        std::vector<unsigned char> strided(static_cast<size_t>(stride * c.h), 0);
        for (int y = 0; y < c.h; ++y)
            std::copy(image.begin() + y * c.w, image.begin() + (y + 1) * c.w, strided.begin() + y * stride);

        BoxBlurA8(strided.data(), c.w, c.h, stride, c.blurSize);
        // Half of 0.4 is 0.2, not above 0.25, so the blur is expected to change nothing and the
        // unblurred image is the reference.
        if (0.5f * c.blurSize > 0.25f) ReferenceBlur(image, c.w, c.h, c.blurSize);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(strided[static_cast<size_t>(y * stride + x)],
                          image[static_cast<size_t>(y * c.w + x)])
                    << x << ", " << y;
    }
}

// A blur brought up to date around a change is, pixel for pixel, the blur of the changed image.
TEST(BoxBlur, AnUpdateAroundAChangeIsTheBlurOfTheChangedImage)
{
    struct Case
    {
        const char* name;
        int left, top, right, bottom; // the changed box (right, bottom exclusive)
        bool updated;                 // small enough to update
    };
    const int w = 160, h = 60;
    const float blurSize = 8.f;
    const Case cases[] = {
        {"nothing changed", 0, 0, 0, 0, true},
        {"a spot in the middle", 70, 25, 76, 30, true},
        {"a spot at the edge", 0, 50, 4, 60, true},
        {"most of the image", 0, 0, 150, 60, false},
    };
    // The generator runs on across cases, so each case writes new values into its box.
    std::mt19937 random(11);
    std::vector<unsigned char> before(static_cast<size_t>(w * h));
    // Random content fills 20..140 by 10..50, leaving zero margins around it.
    for (int y = 10; y < 50; ++y)
        for (int x = 20; x < 140; ++x)
            before[static_cast<size_t>(y * w + x)] = static_cast<unsigned char>(random() % 256);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> after = before;
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x)
                after[static_cast<size_t>(y * w + x)] = static_cast<unsigned char>(random() % 256);
        const int stride = w + 3;
        std::vector<unsigned char> blurred(static_cast<size_t>(stride * h));
        for (int y = 0; y < h; ++y)
            std::copy_n(before.begin() + y * w, w, blurred.begin() + y * stride);
        BoxBlurA8(blurred.data(), w, h, stride, blurSize);
        // Kept to check that a refused update leaves the blur untouched.
        const std::vector<unsigned char> old = blurred;

        // Given the old and new unblurred images and the old image's blur, the update either
        // refuses a large change or must leave exactly the blur of the new image.
        const bool updated =
            BoxBlurA8Update(before.data(), after.data(), w, h, blurred.data(), stride, blurSize);
        ASSERT_EQ(updated, c.updated);
        if (!updated)
        {
            EXPECT_EQ(blurred, old);
            continue;
        }
        std::vector<unsigned char> fresh = after;
        ReferenceBlur(fresh, w, h, blurSize);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(blurred[static_cast<size_t>(y * stride + x)], fresh[static_cast<size_t>(y * w + x)])
                    << x << ", " << y;
    }
}

TEST_F(DrawingTest, DropShadowBlursAlphaUnderTheForeground)
{
    ILayerPtr layer;
    Paint(
        [&](IGraphics& gr, IControl&)
        {
            gr.StartLayer(nullptr, gr.GetBounds());
            gr.FillRect(COLOR_WHITE, IRECT(5, 5, 15, 15));
            layer = gr.EndLayer();
            // By the checks below: a red shadow offset 10 to the right, fully opaque, with the
            // foreground drawn over it.
            gr.ApplyLayerDropShadow(layer, IShadow(COLOR_RED, 2.f, 10.f, 0.f, 1.f, true));
        });
    cairo_surface_t* s = layer->GetSurface();
    // The square 5..15 casts its shadow on 15..25: x=20 is its core, x=25 its soft edge and x=30
    // lies past the blur.
    EXPECT_EQ(PixelAt(s, 10, 10).b, 255) << "foreground on top";
    EXPECT_EQ(PixelAt(s, 20, 10).r, 255) << "shadow core, offset by 10";
    EXPECT_EQ(PixelAt(s, 20, 10).b, 0);
    const Pixel edge = PixelAt(s, 25, 10);
    EXPECT_GT(edge.a, 40);
    EXPECT_LT(edge.a, 215) << "soft edge";
    EXPECT_EQ(PixelAt(s, 30, 10).a, 0);

    Paint(
        [&](IGraphics& gr, IControl&)
        {
            gr.StartLayer(nullptr, gr.GetBounds());
            gr.FillRect(COLOR_WHITE, IRECT(5, 5, 15, 15));
            layer = gr.EndLayer();
            gr.ApplyLayerDropShadow(layer, IShadow(COLOR_RED, 2.f, 0.f, 0.f, 0.f, false));
        });
    EXPECT_EQ(PixelAt(layer->GetSurface(), 10, 10).a, 0) << "opacity 0 without foreground leaves it empty";

    // At half opacity, in a colour and in a gradient: the shadow's core is half covered.
    for (const IPattern& paint :
         {IPattern(COLOR_RED),
          IPattern::CreateLinearGradient(0, 0, 40, 0, {{COLOR_RED, 0.f}, {COLOR_RED, 1.f}})})
    {
        Paint(
            [&](IGraphics& gr, IControl&)
            {
                gr.StartLayer(nullptr, gr.GetBounds());
                gr.FillRect(COLOR_WHITE, IRECT(5, 5, 15, 15));
                layer = gr.EndLayer();
                IShadow shadow(COLOR_RED, 2.f, 10.f, 0.f, 0.5f, false);
                // The pattern replaces the colour as the shadow's paint; a red-to-red gradient
                // must give the same pixels as plain red.
                shadow.mPattern = paint;
                gr.ApplyLayerDropShadow(layer, shadow);
            });
        const Pixel core = PixelAt(layer->GetSurface(), 20, 10);
        EXPECT_NEAR(core.a, 128, 1);
        // At half opacity both alpha and red come out near 128, since channels read back
        // multiplied by alpha.
        EXPECT_NEAR(core.r, 128, 1);
        EXPECT_EQ(core.b, 0);
        EXPECT_EQ(PixelAt(layer->GetSurface(), 10, 10).a, 0) << "no foreground";
    }
}

// A shadow drawn again, unchanged or a little changed, looks as one drawn for the first time.
TEST(DropShadow, AShadowDrawnAgainLooksAsAFreshOne)
{
    // Draws a bar and a small spot, adds the shadow, and returns all 80 x 40 pixels row by row.
    auto shadowOf = [](IGraphics& g, float spotX)
    {
        g.StartLayer(nullptr, g.GetBounds());
        g.FillRect(COLOR_WHITE, IRECT(5, 5, 25, 15));
        g.FillCircle(COLOR_WHITE, spotX, 30.f, 2.f);
        ILayerPtr layer = g.EndLayer();
        g.ApplyLayerDropShadow(layer, IShadow(COLOR_RED, 6.f, 3.f, 2.f, 1.f, true));
        std::vector<Pixel> pixels;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
                pixels.push_back(PixelAt(layer->GetSurface(), x, y));
        return pixels;
    };
    RecordingDelegate dlg;
    IGraphics g{dlg, 80, 40};
    // 40 twice redraws an unchanged shadow on g; 48 moves the spot a little and 20 moves it far;
    // fresh is a new IGraphics each time, giving the first-time result.
    for (const float spotX : {40.f, 40.f, 48.f, 20.f})
    {
        SCOPED_TRACE(spotX);
        RecordingDelegate freshDlg;
        IGraphics fresh{freshDlg, 80, 40};
        const std::vector<Pixel> again = shadowOf(g, spotX);
        const std::vector<Pixel> first = shadowOf(fresh, spotX);
        ASSERT_EQ(again.size(), first.size());
        for (size_t i = 0; i < again.size(); ++i)
            ASSERT_TRUE(again[i].a == first[i].a && again[i].r == first[i].r && again[i].g == first[i].g &&
                        again[i].b == first[i].b)
                << "pixel " << i % 80 << ", " << i / 80;
    }
}

// A repaint of a whole window takes a layer for each of its planes (about 180 with an oscillator's
// side panel open): each of them comes back from the surfaces the last repaint gave, cleared, rather
// than as fresh memory.
TEST(LayerSurfaces, ARepaintOfManyLayersGetsBackTheSurfacesItGave)
{
    RecordingDelegate dlg;
    IGraphics g{dlg, 80, 40}; // an open editor keeps surfaces
    constexpr int kLayers = 200;
    std::vector<cairo_surface_t*> given;
    for (int i = 0; i < kLayers; ++i)
    {
        // Widths run 20..69 and heights 10..13, so the surfaces come in many sizes.
        cairo_surface_t* s = LayerSurfaces::Take(20 + i % 50, 10 + i / 50);
        cairo_t* cr = cairo_create(s);
        // Opaque white shows below whether Take clears a surface it hands out again.
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        given.push_back(s);
    }
    for (cairo_surface_t* s : given)
        LayerSurfaces::Give(s);
    int again = 0;
    std::vector<cairo_surface_t*> taken;
    for (int i = 0; i < kLayers; ++i)
    {
        cairo_surface_t* s = LayerSurfaces::Take(20 + i % 50, 10 + i / 50);
        // Counts takes that return the very surface given out for the same index and size.
        again += s == given[static_cast<size_t>(i)];
        EXPECT_EQ(PixelAt(s, 3, 3).a, 0) << "cleared";
        taken.push_back(s);
    }
    EXPECT_EQ(again, kLayers);
    // Gives the surfaces back to the pool instead of destroying them here.
    for (cairo_surface_t* s : taken)
        LayerSurfaces::Give(s);
}

TEST_F(DrawingTest, FramePaintsOnlyDirtyRegions)
{
    int drawsA = 0, drawsB = 0;
    auto* a = g.AttachControl(new LambdaControl({0, 0, 10, 10}, [&](IGraphics&, IControl&) { ++drawsA; }));
    g.AttachControl(new LambdaControl({30, 0, 40, 10}, [&](IGraphics&, IControl&) { ++drawsB; }));
    // The first frame paints both new controls.
    g.OnFrame();
    a->SetDirty(false);
    IRECTList painted;
    EXPECT_TRUE(g.OnFrame(&painted));
    EXPECT_EQ(drawsA, 2);
    // Marking only a dirty repaints a alone, and one rect is reported.
    EXPECT_EQ(drawsB, 1);
    ASSERT_EQ(painted.Size(), 1);
    // With nothing dirty the frame paints nothing, returns false and leaves the list empty.
    EXPECT_FALSE(g.OnFrame(&painted));
    EXPECT_EQ(painted.Size(), 0);
}

} // namespace
} // namespace ZADRIX::test
