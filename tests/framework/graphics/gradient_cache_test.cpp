// A gradient's kept picture, copied into a fill, must give the pixels that filling with the
// gradient itself gives, wherever and however the fill is drawn: each pixel is the gradient's colour
// at that pixel either way, and only the fixed-point rounding of where the pixel lies in the
// gradient may differ, by one level in a channel.
#include "framework/graphics/gradient_cache.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

namespace ZADRIX
{
namespace
{

constexpr int kW = 160, kH = 100;

struct Target
{
    Target(double scale, double offsetX, double offsetY)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
        cairo_t* bg = cairo_create(surface);
        cairo_set_source_rgba(bg, 0.1, 0.3, 0.2, 1.0);
        cairo_paint(bg);
        cairo_destroy(bg);
        cairo_surface_set_device_scale(surface, scale, scale);
        cairo_surface_set_device_offset(surface, offsetX, offsetY);
        cr = cairo_create(surface);
    }
    ~Target()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::vector<uint32_t> Pixels()
    {
        cairo_surface_flush(surface);
        const unsigned char* d = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        std::vector<uint32_t> out;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(d + y * stride)[x]);
        return out;
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 255) -
                                                 static_cast<int>((b[i] >> shift) & 255)));
    return largest;
}

// The Cairo pattern of a gradient, as the graphics context makes it.
cairo_pattern_t* MakeGradient(const IPattern& pattern)
{
    cairo_pattern_t* p = pattern.mType == EPatternType::Radial ? cairo_pattern_create_radial(0, 0, 0, 0, 0, 1)
                                                               : cairo_pattern_create_linear(0, 0, 1, 0);
    for (int i = 0; i < pattern.NStops(); ++i)
    {
        const IColorStop& s = pattern.GetStop(i);
        cairo_pattern_add_color_stop_rgba(p, s.mOffset, s.mColor.R / 255.0, s.mColor.G / 255.0,
                                          s.mColor.B / 255.0, s.mColor.A / 255.0);
    }
    cairo_pattern_set_extend(p, pattern.mExtend == EPatternExtend::Reflect  ? CAIRO_EXTEND_REFLECT
                                : pattern.mExtend == EPatternExtend::Repeat ? CAIRO_EXTEND_REPEAT
                                                                            : CAIRO_EXTEND_PAD);
    const IMatrix& t = pattern.mTransform;
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.mXX, t.mYX, t.mXY, t.mYY, t.mTX, t.mTY);
    cairo_pattern_set_matrix(p, &m);
    return p;
}

// The pixels of the target a path covers, with a pixel more on each side.
PixelBox PathBox(cairo_t* cr)
{
    double x1, y1, x2, y2;
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    cairo_surface_t* s = cairo_get_target(cr);
    double sx, sy, ox, oy;
    cairo_surface_get_device_scale(s, &sx, &sy);
    cairo_surface_get_device_offset(s, &ox, &oy);
    double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
    for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}})
    {
        cairo_user_to_device(cr, &x, &y);
        l = std::min(l, x * sx + ox), r = std::max(r, x * sx + ox);
        t = std::min(t, y * sy + oy), b = std::max(b, y * sy + oy);
    }
    return PixelBox{static_cast<int>(std::floor(l)) - 1, static_cast<int>(std::floor(t)) - 1,
                    static_cast<int>(std::ceil(r)) + 1, static_cast<int>(std::ceil(b)) + 1}
        .Intersect(PixelBox::Whole(kW, kH));
}

struct Case
{
    const char* name;
    double scale = 1.0, offsetX = 0.0, offsetY = 0.0; // the target's device transform
    double rotate = 0.0;                              // degrees, of the user space
    IPattern pattern;
    bool kept = true; // false: drawn directly every time
};

IPattern Diagonal()
{
    IPattern p = IPattern::CreateLinearGradient(5, 5, 150, 90,
                                                {{IColor(255, 240, 40, 20), 0.f},
                                                 {IColor(120, 20, 200, 240), 0.45f},
                                                 {IColor(255, 250, 250, 10), 1.f}});
    return p;
}

IPattern Reflected()
{
    IPattern p = IPattern::CreateLinearGradient(40, 0, 70, 0, {{COLOR_BLACK, 0.f}, {COLOR_WHITE, 1.f}});
    p.mExtend = EPatternExtend::Reflect;
    return p;
}

std::vector<Case> Cases()
{
    const IPattern radial = IPattern::CreateRadialGradient(
        80, 50, 45,
        {{IColor(255, 255, 128, 0), 0.f}, {IColor(60, 0, 64, 255), 0.7f}, {COLOR_TRANSPARENT, 1.f}});
    return {
        {"diagonal", 1.0, 0.0, 0.0, 0.0, Diagonal()},
        {"radial", 1.0, 0.0, 0.0, 0.0, radial},
        {"reflected", 1.0, 0.0, 0.0, 0.0, Reflected()},
        {"twice the pixels", 2.0, 0.0, 0.0, 0.0, Diagonal()},
        {"a fraction of a pixel off", 1.0, -7.3, -2.6, 0.0, radial},
        {"odd scale, a fraction off", 1.85, -11.45, -3.7, 0.0, Diagonal()},
        {"turned", 1.0, 0.0, 0.0, 20.0, Diagonal(), false},
    };
}

void Shape(cairo_t* cr, double rotate)
{
    cairo_identity_matrix(cr);
    cairo_translate(cr, 80, 50);
    cairo_rotate(cr, rotate * std::numbers::pi / 180.0);
    cairo_translate(cr, -80, -50);
    cairo_new_path(cr);
    cairo_arc(cr, 80, 50, 40, 0, 2 * std::numbers::pi);
    cairo_rectangle(cr, 10, 8, 140, 20);
}

// Filled again, a gradient is copied from its picture: the first fill is drawn directly, the second
// makes the picture, the third finds it; each gives the direct fill's pixels. In a turned user space
// it is always drawn directly.
TEST(GradientCache, AFillFromThePictureGivesTheGradientsPixels)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        GradientCache cache;
        auto make = [&c] { return MakeGradient(c.pattern); };
        Target direct(c.scale, c.offsetX, c.offsetY);
        Shape(direct.cr, c.rotate);
        cairo_pattern_t* gradient = make();
        cairo_set_source(direct.cr, gradient);
        cairo_pattern_destroy(gradient);
        cairo_fill(direct.cr);

        for (const bool expected : {false, true, true})
        {
            Target kept(c.scale, c.offsetX, c.offsetY);
            Shape(kept.cr, c.rotate);
            const bool copied = cache.SetSource(kept.cr, c.pattern, PathBox(kept.cr), make);
            EXPECT_EQ(copied, expected && c.kept);
            if (!copied) continue;
            cairo_fill(kept.cr);
            EXPECT_LE(LargestDifference(direct.Pixels(), kept.Pixels()), 1);
        }
        EXPECT_EQ(cache.PictureCount(), c.kept ? 1u : 0u);
    }
}

// A picture serves a target whole pixels away from the one it was made for; a part of the gradient
// it does not cover, or the same gradient a fraction of a pixel off, gets a picture of its own;
// a small fill is drawn directly.
TEST(GradientCache, APictureServesOnlyPixelsItHolds)
{
    GradientCache cache;
    const IPattern pattern = Diagonal();
    auto make = [&pattern] { return MakeGradient(pattern); };
    auto fill = [&](double offsetX, const PixelBox& box)
    {
        Target t(1.0, offsetX, 0.0);
        return cache.SetSource(t.cr, pattern, box, make);
    };
    const PixelBox left{0, 0, 80, 100};
    EXPECT_FALSE(fill(0.0, left));
    EXPECT_TRUE(fill(0.0, left));
    EXPECT_TRUE(fill(-3.0, PixelBox{3, 0, 83, 100})) << "the same pixels of the window";
    EXPECT_TRUE(fill(0.0, PixelBox{80, 0, 160, 100})) << "the rest, added to the picture";
    EXPECT_EQ(cache.PictureCount(), 1u);
    EXPECT_FALSE(fill(-0.5, left)) << "off the picture's pixels: seen for the first time";
    EXPECT_TRUE(fill(-0.5, left));
    EXPECT_EQ(cache.PictureCount(), 2u);
    const PixelBox small{0, 0, 10, 10};
    EXPECT_FALSE(fill(0.0, small));
    EXPECT_FALSE(fill(0.0, small));
}

} // namespace
} // namespace ZADRIX
