// The mask of a shape, made once and composited again, must give the pixels that filling
// or stroking the path directly gives, wherever and however the shape is drawn: the
// coverage is the same, and only the rounding of the final blend may differ, by one
// level in a channel, in a few pixels of the shape's edge.
#include "framework/graphics/shape_cache.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace ZADRIX
{
namespace
{

// Every target surface is kW by kH device pixels, whatever its device scale.
constexpr int kW = 96, kH = 64;

// Owns an ARGB32 surface and a context on it. The background is painted before the device scale
// and offset are set, so it covers every pixel in the same way for all cases.
struct Target
{
    explicit Target(double scale, double offsetX, double offsetY)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
        // Something under the shape, so that over-compositing is seen, not only coverage.
        cairo_t* bg = cairo_create(surface);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, kW, kH);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.1, 0.2, 0.3, 1.0);
        // The far stop has alpha 0.5, so the comparison also covers blending onto partly
        // transparent pixels.
        cairo_pattern_add_color_stop_rgba(p, 1, 0.6, 0.3, 0.1, 0.5);
        cairo_set_source(bg, p);
        cairo_paint(bg);
        cairo_pattern_destroy(p);
        cairo_destroy(bg);
        cairo_surface_set_device_scale(surface, scale, scale);
        cairo_surface_set_device_offset(surface, offsetX, offsetY);
        // cr is created after the device transform is set, so every case draws through that scale
        // and offset.
        cr = cairo_create(surface);
    }
    ~Target()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Flushes pending drawing, then copies stride times kH bytes, row padding included. Both
    // targets of a round share a size and format, so their bytes line up index by index.
    std::vector<unsigned char> Pixels()
    {
        cairo_surface_flush(surface);
        const unsigned char* d = cairo_image_surface_get_data(surface);
        return std::vector<unsigned char>(d, d + cairo_image_surface_get_stride(surface) * kH);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

// One shape to draw both directly and through ShapeCache; stroke picks Stroke over Fill for both.
struct Case
{
    const char* name;
    bool stroke;
    double scale = 1.0, offsetX = 0.0, offsetY = 0.0; // the target's device transform
    // Builds the path, settings and source on cr at a shift of (dx, dy) user units.
    std::function<void(cairo_t*, double dx, double dy)> build;
};

// Traces four quarter arcs clockwise from the top right corner. cairo_new_sub_path keeps the first
// arc from joining any earlier point on the path.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    const double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// Sets a vertical linear gradient from y0 to y1 as the source. The pattern is released right away
// because cairo_set_source keeps its own reference.
void Gradient(cairo_t* cr, double y0, double y1)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.9, 0.8, 0.2, 1.0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.2, 0.4, 0.9, 0.7);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

TEST(ShapeCache, MaskedShapesMatchDirectDrawing)
{
    const Case cases[] = {
        {"gradient round rect", false, 1, 0, 0,
         [](cairo_t* cr, double dx, double dy)
         {
             // The gradient's ends move with dy, so the paint moves with the shape and each place
             // shows the same picture shifted.
             Gradient(cr, 5 + dy, 45 + dy);
             RoundRect(cr, 4 + dx, 5 + dy, 38, 40, 6);
         }},
        {"round rect frame, half-pixel place", true, 1, 0, 0,
         [](cairo_t* cr, double dx, double dy)
         {
             cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
             cairo_set_line_width(cr, 1.0);
             // Half-pixel coordinates with a line width of 1 put both edges of the stroke on pixel
             // boundaries.
             RoundRect(cr, 4.5 + dx, 5.5 + dy, 37, 39, 4);
         }},
        {"curve with round caps", true, 1, 0, 0,
         [](cairo_t* cr, double dx, double dy)
         {
             cairo_set_source_rgb(cr, 1, 0.7, 0);
             cairo_set_line_width(cr, 2.5);
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             cairo_move_to(cr, 6 + dx, 40 + dy);
             cairo_curve_to(cr, 15 + dx, 2 + dy, 25 + dx, 50 + dy, 40 + dx, 8 + dy);
         }},
        {"dashed miter polyline", true, 1, 0, 0,
         [](cairo_t* cr, double dx, double dy)
         {
             const double dash[] = {3.0, 2.0};
             // An offset of 1.0 starts the 3-on, 2-off dash pattern one unit in.
             cairo_set_dash(cr, dash, 2, 1.0);
             cairo_set_line_width(cr, 1.5);
             cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
             cairo_set_source_rgb(cr, 0.2, 1, 0.4);
             cairo_move_to(cr, 5 + dx, 5 + dy);
             cairo_line_to(cr, 40 + dx, 20 + dy);
             cairo_line_to(cr, 8 + dx, 40 + dy);
         }},
        {"even-odd rings at a quarter pixel", false, 1, 0, 0,
         [](cairo_t* cr, double dx, double dy)
         {
             // Under even-odd the inner circle cancels the outer one, leaving a ring.
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_set_source_rgb(cr, 0.8, 0.1, 0.5);
             cairo_arc(cr, 22.25 + dx, 24.25 + dy, 18, 0, 2 * std::numbers::pi);
             cairo_new_sub_path(cr);
             cairo_arc(cr, 22.25 + dx, 24.25 + dy, 9, 0, 2 * std::numbers::pi);
         }},
        {"scaled transform", true, 1, 0, 0,
         [](cairo_t* cr, double dx, double dy)
         {
             // The shift goes into the matrix before the scale, so the user-space path is the same
             // every round and only the transform moves.
             cairo_translate(cr, 3 + dx, 2 + dy);
             cairo_scale(cr, 1.5, 0.75);
             cairo_set_line_width(cr, 2.0);
             cairo_set_source_rgb(cr, 1, 1, 1);
             RoundRect(cr, 2, 4, 20, 40, 5);
         }},
        {"device scale 2", false, 2, 0, 0,
         [](cairo_t* cr, double dx, double dy)
         {
             Gradient(cr, 2 + dy, 24 + dy);
             RoundRect(cr, 2.25 + dx, 2 + dy, 18, 22, 5);
         }},
        {"layer with a fractional device offset", true, 1, -3.5, 2.25,
         [](cairo_t* cr, double dx, double dy)
         {
             cairo_set_line_width(cr, 1.25);
             cairo_set_source_rgb(cr, 0.3, 0.9, 0.9);
             RoundRect(cr, 8 + dx, 6 + dy, 30, 30, 8);
         }},
    };
    for (const Case& c : cases)
    {
        ShapeCache cache;
        // The shape at three places one whole device pixel step apart: the first two calls
        // see it first and second time, the third uses the kept mask at another place.
        const double step = 1.0 / c.scale;
        // At scale 2, step is 0.5, so the third place is 20 by 3.5 user units away, which is 40 by
        // 7 device pixels. The fourth round goes back to the first place after the mask was used
        // elsewhere.
        const double shifts[][2] = {{0, 0}, {0, 0}, {40 * step, 7 * step}, {0, 0}};
        for (int round = 0; round < 4; ++round)
        {
            // Fresh targets each round, so every comparison starts from the same background.
            Target direct(c.scale, c.offsetX, c.offsetY), cached(c.scale, c.offsetX, c.offsetY);
            c.build(direct.cr, shifts[round][0], shifts[round][1]);
            c.build(cached.cr, shifts[round][0], shifts[round][1]);
            if (c.stroke)
                cairo_stroke_preserve(direct.cr);
            else
                cairo_fill_preserve(direct.cr);
            // The cache returns false when it drew nothing; the caller then fills or strokes the
            // path itself.
            const bool done = c.stroke ? cache.Stroke(cached.cr) : cache.Fill(cached.cr);
            // The first sight of a shape returns false; every later round in this loop must be
            // drawn by the cache.
            EXPECT_EQ(done, round > 0) << c.name << " round " << round;
            if (!done)
            {
                if (c.stroke)
                    cairo_stroke_preserve(cached.cr);
                else
                    cairo_fill_preserve(cached.cr);
            }
            EXPECT_TRUE(cairo_has_current_point(cached.cr)) << c.name << ": the path is kept";
            const std::vector<unsigned char> a = direct.Pixels(), b = cached.Pixels();
            int differing = 0, worst = 0;
            // Bytes are compared one by one. Up to 8 may differ, and none by more than one level,
            // as the rule at the top of the file allows.
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i] != b[i]) ++differing, worst = std::max(worst, std::abs(a[i] - b[i]));
            EXPECT_LE(worst, 1) << c.name << " round " << round;
            EXPECT_LE(differing, 8) << c.name << " round " << round;
        }
        EXPECT_EQ(cache.MaskCount(), 1u) << c.name << ": one mask serves every place";
    }
}

TEST(ShapeCache, RotatedShapesAndBigShapesAreLeftToTheCaller)
{
    // A 0.3 radian rotation is set first; Fill must refuse the shape on every call, not only the
    // first.
    ShapeCache cache;
    Target t(1, 0, 0);
    cairo_rotate(t.cr, 0.3);
    cairo_rectangle(t.cr, 10, 10, 20, 20);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cache.Fill(t.cr));
    // The matrix and the path are reset, so the second refusal is due to size alone and not to the
    // leftover rotation.
    cairo_identity_matrix(t.cr);
    cairo_new_path(t.cr);
    cairo_rectangle(t.cr, -1000, -1000, 3000, 3000);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cache.Fill(t.cr));
    EXPECT_EQ(cache.MaskCount(), 0u);
}

TEST(ShapeCache, KeepsAtMostItsBoundOfMasks)
{
    ShapeCache cache;
    Target t(1, 0, 0);
    // Each radius differs by 0.01, so every i is a new shape. Each is offered twice, so it has a
    // chance to be kept, and 20 more than the bound are offered.
    for (size_t i = 0; i < ShapeCache::kMaxMasks + 20; ++i)
        for (int twice = 0; twice < 2; ++twice)
        {
            cairo_new_path(t.cr);
            cairo_arc(t.cr, 30, 30, 2.0 + 0.01 * static_cast<double>(i), 0, 6.0);
            // When the cache declines, the path is filled directly. The preserved path is then
            // cleared by cairo_new_path on the next pass.
            if (!cache.Fill(t.cr)) cairo_fill_preserve(t.cr);
        }
    EXPECT_EQ(cache.MaskCount(), ShapeCache::kMaxMasks);
}

} // namespace
} // namespace ZADRIX
