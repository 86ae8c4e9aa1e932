// What a layer holds: each drawing call marks the pixels it may change, the next layer of the size
// clears only those, and a layer is composited only where it holds something.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/layer_surfaces.h"
#include "support/surface_pixels.h"

namespace ZADRIX::test
{
namespace
{

// Pixels not transparent outside `box`, as "x,y" of the first one (empty when none).
std::string PixelOutside(cairo_surface_t* s, const PixelBox& box)
{
    const int w = cairo_image_surface_get_width(s);
    const std::vector<uint32_t> pixels = PixelsOf(s);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
        const bool inside = x >= box.X0 && x < box.X1 && y >= box.Y0 && y < box.Y1;
        if (!inside && pixels[i] != 0) return std::to_string(x) + "," + std::to_string(y);
    }
    return {};
}

std::shared_ptr<cairo_surface_t> Checkers()
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 6);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 0.2, 0.9, 0.4, 0.8);
    cairo_rectangle(cr, 0, 0, 3, 3);
    cairo_rectangle(cr, 3, 3, 3, 3);
    cairo_fill(cr);
    cairo_destroy(cr);
    return std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy);
}

constexpr const char* kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><circle cx="10" cy="5" r="9" fill="#f80"/></svg>)";

// Layers at a fractional place, at twice the pixels, drawn into with each kind of call. Each case
// draws in a corner of the layer (or partly beyond it), so that what it holds is far less than the
// layer.
class LayerInkTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        AddFontPaths(g);
        ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
        g.SetScreenScale(2.f);
    }

    struct Case
    {
        const char* name;
        std::function<void(IGraphics&)> draw;
        bool corner = true; // false: the call counts all it may reach (a document may draw anywhere)
    };
    std::vector<Case> Cases()
    {
        const IBitmap bitmap(Checkers(), 1, false, 1.f, "checkers");
        const ISVG svg = g.LoadSVG("ink", kSvg, static_cast<int>(std::string(kSvg).size()));
        return {
            {"fill", [](IGraphics& gr) { gr.FillRect(COLOR_RED, IRECT(10, 10, 14, 13)); }},
            {"rotated round rect",
             [](IGraphics& gr)
             {
                 gr.PathTransformTranslate(20, 15);
                 gr.PathTransformRotate(35);
                 gr.FillRoundRect(COLOR_BLUE, IRECT(-6, -2, 6, 2), 1.f);
             }},
            {"mitred spike",
             [](IGraphics& gr)
             {
                 IStrokeOptions sharp;
                 sharp.mJoinOption = ELineJoin::Miter;
                 sharp.mMiterLimit = 10.f;
                 gr.PathMoveTo(10, 30);
                 gr.PathLineTo(14, 14);
                 gr.PathLineTo(18, 30);
                 gr.PathStroke(COLOR_WHITE, 3.f, sharp);
             }},
            {"square caps",
             [](IGraphics& gr)
             {
                 IStrokeOptions caps;
                 caps.mCapOption = ELineCap::Square;
                 gr.PathMoveTo(12, 12);
                 gr.PathLineTo(16, 16);
                 gr.PathStroke(COLOR_WHITE, 4.f, caps);
             }},
            {"hairline", [](IGraphics& gr) { gr.DrawLine(COLOR_GREEN, 8, 9, 30, 11, nullptr, 0.f); }},
            {"dots", [](IGraphics& gr) { gr.DrawDottedLine(COLOR_GREEN, 8, 20, 30, 20, nullptr, 2.f, 3.f); }},
            {"added circle",
             [](IGraphics& gr)
             {
                 const IBlend add(EBlend::Add, 0.5f);
                 gr.DrawCircle(COLOR_RED, 15, 15, 4, &add, 2.f);
             }},
            {"cut inside a fill",
             [](IGraphics& gr)
             {
                 gr.FillRect(COLOR_WHITE, IRECT(8, 8, 20, 20));
                 const IBlend in(EBlend::DstIn, 1.f);
                 gr.FillCircle(IColor(128, 0, 0, 0), 14, 14, 4, &in);
             }},
            {"rotated text",
             [](IGraphics& gr)
             {
                 IText text(9.f, COLOR_WHITE);
                 text.mAngle = 30.f;
                 gr.DrawText(text, "Ink", IRECT(6, 6, 26, 18));
             }},
            {"blended text",
             [](IGraphics& gr)
             {
                 const IBlend add(EBlend::Add, 0.7f);
                 gr.DrawText(IText(9.f, COLOR_WHITE), "Ink", IRECT(6, 6, 26, 18), &add);
             }},
            {"bitmap", [bitmap](IGraphics& gr) { gr.DrawBitmap(bitmap, IRECT(9, 9, 15, 15)); }},
            {"fitted bitmap", [bitmap](IGraphics& gr) { gr.DrawFittedBitmap(bitmap, IRECT(9, 9, 25, 14)); }},
            {"svg", [svg](IGraphics& gr) { gr.DrawSVG(svg, IRECT(8, 8, 28, 18)); }, false},
            {"faded svg",
             [svg](IGraphics& gr)
             {
                 const IBlend half(EBlend::SrcOver, 0.5f);
                 gr.DrawSVG(svg, IRECT(8, 8, 28, 18), &half);
             }},
            {"clipped fill",
             [](IGraphics& gr)
             {
                 gr.PathClipRegion(IRECT(10, 10, 16, 16));
                 gr.FillRect(COLOR_RED, IRECT(0, 0, 200, 200));
             }},
            {"shrunk layer",
             [](IGraphics& gr)
             {
                 gr.StartLayer(nullptr, IRECT(0, 0, 80, 40));
                 gr.FillCircle(COLOR_WHITE, 60, 20, 8);
                 ILayerPtr inner = gr.EndLayer();
                 gr.DrawFittedLayer(inner, IRECT(10.3f, 10.6f, 30.3f, 20.6f));
             }},
            {"cut layer",
             [](IGraphics& gr)
             {
                 gr.FillRect(COLOR_WHITE, IRECT(8, 8, 20, 20));
                 gr.StartLayer(nullptr, IRECT(5, 5, 25, 25));
                 gr.FillCircle(COLOR_WHITE, 14, 14, 4);
                 ILayerPtr mask = gr.EndLayer();
                 const IBlend in(EBlend::DstIn, 1.f);
                 gr.DrawLayer(mask, &in);
             }},
            {"rotated layer",
             [](IGraphics& gr)
             {
                 gr.StartLayer(nullptr, IRECT(10, 10, 20, 14));
                 gr.FillRect(COLOR_RED, IRECT(10, 10, 20, 14));
                 ILayerPtr inner = gr.EndLayer();
                 gr.DrawRotatedLayer(inner, 60.0);
             }},
            {"shadow",
             [](IGraphics& gr)
             {
                 gr.StartLayer(nullptr, IRECT(3.3f, 2.7f, 83.3f, 52.7f));
                 gr.FillCircle(COLOR_WHITE, 14, 14, 3);
                 ILayerPtr inner = gr.EndLayer();
                 gr.ApplyLayerDropShadow(inner, IShadow(COLOR_BLACK, 5.f, 3.f, 4.f, 0.8f, true));
                 gr.DrawLayer(inner);
             }},
        };
    }

    RecordingDelegate dlg;
    IGraphics g{dlg, 100, 60};
    const IRECT kLayer{3.3f, 2.7f, 83.3f, 52.7f};
};

// Whatever a call draws lies inside the layer's ink, which is a small part of the layer; the next
// layer of the size, which reuses the surface, starts transparent although only the ink was cleared.
TEST_F(LayerInkTest, EveryDrawnPixelIsInTheInkAndTheNextLayerStartsClear)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        g.StartLayer(nullptr, kLayer);
        c.draw(g);
        ILayerPtr layer = g.EndLayer();
        ASSERT_TRUE(layer);
        cairo_surface_t* surface = layer->GetSurface();
        const PixelBox ink = layer->Ink();
        const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        EXPECT_FALSE(ink.Empty());
        if (c.corner)
            EXPECT_LT((ink.X1 - ink.X0) * (ink.Y1 - ink.Y0), w * h / 2) << "the ink is a corner of the layer";
        EXPECT_EQ(PixelOutside(surface, ink), "");
        layer.reset();

        g.StartLayer(nullptr, kLayer);
        ILayerPtr next = g.EndLayer();
        EXPECT_EQ(next->GetSurface(), surface) << "the surface comes back";
        EXPECT_TRUE(next->Ink().Empty());
        EXPECT_EQ(PixelOutside(next->GetSurface(), PixelBox{}), "");
    }
}

// Drawn with only its ink composited, a layer gives the picture it gives when all of it is: for a
// copy one to one, at a fractional place, shrunk four times with filtering, stretched, added at half
// weight and cut in (which clears what lies under the layer's transparent rest).
TEST_F(LayerInkTest, CompositingTheInkGivesTheWholeLayersPicture)
{
    struct Target
    {
        const char* name;
        IRECT rect;
        IBlend blend;
    } targets[] = {
        {"copy", {3.5f, 2.5f, 83.5f, 52.5f}, {}},
        {"fractional", {7.3f, 4.1f, 87.3f, 54.1f}, {}},
        {"shrunk", {10.f, 10.f, 30.f, 22.5f}, {}},
        {"stretched", {0.f, 0.f, 100.f, 60.f}, {}},
        {"added", {3.5f, 2.5f, 83.5f, 52.5f}, {EBlend::Add, 0.5f}},
        {"cut in", {3.5f, 2.5f, 83.5f, 52.5f}, {EBlend::DstIn, 1.f}},
    };
    const IRECT source(3.5f, 2.5f, 83.5f, 52.5f);
    auto picture = [&](const Target& t, bool whole)
    {
        std::vector<uint32_t> pixels;
        g.RemoveAllControls();
        g.AttachControl(new LambdaControl(g.GetBounds(),
                                          [&](IGraphics& gr, IControl&)
                                          {
                                              gr.FillRect(
                                                  IPattern::CreateLinearGradient(
                                                      0, 0, 100, 60, {{COLOR_BLUE, 0.f}, {COLOR_RED, 1.f}}),
                                                  gr.GetBounds());
                                              gr.StartLayer(nullptr, source);
                                              gr.FillCircle(COLOR_WHITE, 20, 15, 5);
                                              gr.DrawLine(COLOR_GREEN, 70, 40, 80, 48, nullptr, 1.f);
                                              // A transparent fill over all of it changes no pixel but makes
                                              // all of it ink.
                                              if (whole) gr.FillRect(COLOR_TRANSPARENT, source);
                                              ILayerPtr layer = gr.EndLayer();
                                              gr.DrawFittedLayer(layer, t.rect, &t.blend);
                                          }));
        g.SetAllControlsDirty();
        g.OnFrame();
        return PixelsOf(g.GetBackBuffer());
    };
    struct Scale
    {
        float scale;
        // Between pixels the filter reads the layer with another of its paths when only its
        // inside is read: a channel's last bit may differ.
        int tolerance;
    };
    for (const auto [scale, tolerance] : {Scale{1.f, 0}, Scale{2.f, 0}, Scale{1.85f, 1}})
        for (const Target& t : targets)
        {
            SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(scale));
            g.SetScreenScale(scale);
            EXPECT_LE(LargestDifference(picture(t, false), picture(t, true)), tolerance);
        }
}

// A layer nothing was drawn on is not composited: the layer it is drawn into still holds nothing.
TEST_F(LayerInkTest, AnEmptyLayerIsNotComposited)
{
    g.StartLayer(nullptr, kLayer);
    g.StartLayer(nullptr, kLayer);
    ILayerPtr empty = g.EndLayer();
    g.DrawLayer(empty);
    ILayerPtr outer = g.EndLayer();
    EXPECT_TRUE(empty->Ink().Empty());
    EXPECT_TRUE(outer->Ink().Empty());
}

// Content drawn through a mask without a cut copy of it is the picture the copy gives (to the
// rounding of a channel's last bit), on the back buffer and in a layer on its pixels; where the
// pixels do not line up the call refuses.
TEST_F(LayerInkTest, DrawingThroughAMaskIsTheCutCopysPicture)
{
    struct Case
    {
        const char* name;
        float scale;
        IRECT outer; // empty: drawn on the back buffer
        bool exact;
    } cases[] = {
        {"window", 1.f, {}, true},
        {"window, twice the pixels", 2.f, {}, true},
        {"layer on the pixels", 1.f, {2.f, 1.f, 98.f, 59.f}, true},
        {"layer between pixels", 1.f, {2.5f, 1.f, 98.f, 59.f}, false},
    };
    const IRECT rect(4.f, 3.f, 84.f, 53.f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g.SetScreenScale(c.scale);
        auto picture = [&](bool direct)
        {
            bool drew = false;
            g.RemoveAllControls();
            g.AttachControl(new LambdaControl(g.GetBounds(),
                                              [&](IGraphics& gr, IControl&)
                                              {
                                                  gr.FillRect(IColor(255, 30, 60, 90), gr.GetBounds());
                                                  if (!c.outer.Empty()) gr.StartLayer(nullptr, c.outer);
                                                  gr.FillRect(IColor(200, 90, 10, 10), gr.GetBounds());
                                                  gr.StartLayer(nullptr, rect);
                                                  gr.FillCircle(IColor(180, 250, 200, 20), 30, 20, 15);
                                                  gr.FillRect(IColor(120, 20, 250, 250),
                                                              IRECT(40, 10, 80, 50));
                                                  ILayerPtr content = gr.EndLayer();
                                                  gr.StartLayer(nullptr, rect);
                                                  gr.FillRoundRect(COLOR_BLACK, rect, 12.f);
                                                  ILayerPtr mask = gr.EndLayer();
                                                  if (direct)
                                                      drew = gr.DrawLayerThroughMask(content, mask);
                                                  else
                                                  {
                                                      gr.StartLayer(nullptr, rect);
                                                      gr.DrawLayer(content);
                                                      const IBlend in(EBlend::DstIn, 1.f);
                                                      gr.DrawLayer(mask, &in);
                                                      ILayerPtr cut = gr.EndLayer();
                                                      gr.DrawLayer(cut);
                                                  }
                                                  if (!c.outer.Empty())
                                                  {
                                                      ILayerPtr outer = gr.EndLayer();
                                                      gr.DrawLayer(outer);
                                                  }
                                              }));
            g.OnFrame();
            return std::pair{drew, PixelsOf(g.GetBackBuffer())};
        };
        const auto [drew, direct] = picture(true);
        EXPECT_EQ(drew, c.exact);
        if (drew) EXPECT_LE(LargestDifference(direct, picture(false).second), 1);
    }
}

} // namespace
} // namespace ZADRIX::test
