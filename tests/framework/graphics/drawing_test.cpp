#include "test_support.h"

#include <gtest/gtest.h>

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
        g.RemoveAllControls();
        g.AttachControl(new LambdaControl(g.GetBounds(), std::move(draw)));
        g.OnFrame();
    }
    Pixel At(int x, int y) { return PixelAt(g.GetBackBuffer(), x, y); }

    RecordingDelegate dlg;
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
    for (const Case& c : cases)
    {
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
            gr.StartLayer(nullptr, IRECT(20, 5, 30, 15));
            gr.FillRect(COLOR_WHITE, IRECT(20, 5, 25, 15));
            ILayerPtr l = gr.EndLayer();
            EXPECT_EQ(cairo_image_surface_get_width(l->GetSurface()), 10);
            gr.DrawLayer(l);
            // Fitted into a rect twice as wide: the white half covers 20 units.
            gr.DrawFittedLayer(l, IRECT(0, 0, 20, 4));
        });
    EXPECT_EQ(At(22, 10).r, 255);
    EXPECT_EQ(At(27, 10).r, 0);
    EXPECT_EQ(At(8, 2).r, 255);
    EXPECT_EQ(At(12, 2).r, 0);
}

TEST_F(DrawingTest, CheckLayerRefusesInvalidatedAndRescaledLayers)
{
    ILayerPtr layer;
    Paint(
        [&](IGraphics& gr, IControl& c)
        {
            gr.StartLayer(&c, IRECT(0, 0, 10, 10), true);
            layer = gr.EndLayer();
        });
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
    g.OnTimerTick();
    ASSERT_EQ(g.Width(), 60);
    EXPECT_TRUE(g.CheckLayer(layer)); // stretched while the drag lasts
    g.EndDragResize();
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
    EXPECT_EQ(g.WindowWidth(), 80);
    Paint([](IGraphics& gr, IControl&) { gr.FillRect(COLOR_WHITE, IRECT(10, 5, 20, 10)); });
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
            gr.DrawLine(COLOR_WHITE, 0, 5.5f, 40, 5.5f, nullptr, 0.f);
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
            gr.PathTransformRestore();
            gr.FillRect(COLOR_RED, IRECT(0, 0, 40, 4));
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
            gr.FillRect(IPattern::CreateLinearGradient(0, 0, 40, 0, {{COLOR_RED, 0.f}, {COLOR_BLUE, 1.f}}),
                        IRECT(0, 0, 40, 10));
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
            gr.PathArc(20, 10, 8, 0, 90);
            gr.PathClose();
            gr.PathFill(COLOR_WHITE);
        });
    EXPECT_EQ(At(23, 6).r, 255) << "the quarter from 12 to 3 o'clock";
    EXPECT_EQ(At(16, 6).r, 0);
    EXPECT_EQ(At(23, 13).r, 0);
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
            gr.ApplyLayerDropShadow(layer, IShadow(COLOR_RED, 2.f, 10.f, 0.f, 1.f, true));
        });
    cairo_surface_t* s = layer->GetSurface();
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
}

TEST_F(DrawingTest, FramePaintsOnlyDirtyRegions)
{
    int drawsA = 0, drawsB = 0;
    auto* a = g.AttachControl(new LambdaControl({0, 0, 10, 10}, [&](IGraphics&, IControl&) { ++drawsA; }));
    g.AttachControl(new LambdaControl({30, 0, 40, 10}, [&](IGraphics&, IControl&) { ++drawsB; }));
    g.OnFrame();
    a->SetDirty(false);
    IRECTList painted;
    EXPECT_TRUE(g.OnFrame(&painted));
    EXPECT_EQ(drawsA, 2);
    EXPECT_EQ(drawsB, 1);
    ASSERT_EQ(painted.Size(), 1);
    EXPECT_FALSE(g.OnFrame(&painted));
    EXPECT_EQ(painted.Size(), 0);
}

} // namespace
} // namespace ZADRIX::test
