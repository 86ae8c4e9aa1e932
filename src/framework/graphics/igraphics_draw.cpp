// The Cairo side of IGraphics: back buffer, paths, fills, strokes, transforms,
// clipping, text and layers.
#include "framework/graphics/font_cache.h"
#include "framework/graphics/gradient_cache.h"
#include "framework/graphics/igraphics.h"
#include "framework/graphics/layer_surfaces.h"
#include "framework/graphics/shape_cache.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ZADRIX
{

namespace
{
// Used by PathArc, PathTransformRotate, DrawText and DrawRotatedLayer, which all take degrees and
// hand radians to Cairo.
constexpr double kDegToRad = std::numbers::pi / 180.0;

// Maps each EBlend method to the Cairo compositing operator of the same Porter-Duff meaning; a
// value matching no case falls through to OVER.
cairo_operator_t ToCairoOperator(EBlend method)
{
    switch (method)
    {
    case EBlend::SrcOver:
        return CAIRO_OPERATOR_OVER;
    case EBlend::SrcIn:
        return CAIRO_OPERATOR_IN;
    case EBlend::SrcOut:
        return CAIRO_OPERATOR_OUT;
    case EBlend::SrcAtop:
        return CAIRO_OPERATOR_ATOP;
    case EBlend::DstOver:
        return CAIRO_OPERATOR_DEST_OVER;
    case EBlend::DstIn:
        return CAIRO_OPERATOR_DEST_IN;
    case EBlend::DstOut:
        return CAIRO_OPERATOR_DEST_OUT;
    case EBlend::DstAtop:
        return CAIRO_OPERATOR_DEST_ATOP;
    case EBlend::Add:
        return CAIRO_OPERATOR_ADD;
    case EBlend::XOR:
        return CAIRO_OPERATOR_XOR;
    }
    return CAIRO_OPERATOR_OVER;
}

// Plain means null, or SrcOver at weight 1 or more. Only then do fills, strokes and text draw
// straight onto the target. SrcOver at weight 0.5, for example, is not plain and goes through a
// group composited with alpha 0.5.
bool IsPlainBlend(const IBlend* blend)
{
    return !blend || (blend->mMethod == EBlend::SrcOver && blend->mWeight >= 1.f);
}

// cairo_matrix_init takes its arguments in the order xx, yx, xy, yy, x0, y0, so the IMatrix fields
// are passed in that order and not row by row.
cairo_matrix_t ToCairo(const IMatrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.mXX, m.mYX, m.mXY, m.mYY, m.mTX, m.mTY);
    return c;
}

// Colour channels are clamped to 0..255 and then divided down to Cairo's 0..1 range; an alpha of
// 128, for example, becomes about 0.502.
void AddStops(cairo_pattern_t* p, const IPattern& pattern)
{
    for (int i = 0; i < pattern.NStops(); ++i)
    {
        const IColorStop& s = pattern.GetStop(i);
        IColor c = s.mColor;
        c.Clamp();
        cairo_pattern_add_color_stop_rgba(p, s.mOffset, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
    }
}

// An extend value matching no case falls back to PAD, the same extend a gradient gets from
// EPatternExtend::Pad.
cairo_extend_t ToCairoExtend(EPatternExtend e)
{
    switch (e)
    {
    case EPatternExtend::None:
        return CAIRO_EXTEND_NONE;
    case EPatternExtend::Pad:
        return CAIRO_EXTEND_PAD;
    case EPatternExtend::Reflect:
        return CAIRO_EXTEND_REFLECT;
    case EPatternExtend::Repeat:
        return CAIRO_EXTEND_REPEAT;
    }
    return CAIRO_EXTEND_PAD;
}

// Appends a sub-path in the current user space and leaves any existing path in place, so callers
// that want only the rectangle clear the path first.
void RectPath(cairo_t* cr, const IRECT& r)
{
    cairo_rectangle(cr, r.L, r.T, r.W(), r.H());
}

// The device pixels of `surface` under a rectangle of cr's user space, grown by `pad` pixels and
// held to the surface.
PixelBox PixelsUnder(cairo_t* cr, cairo_surface_t* surface, double x1, double y1, double x2, double y2,
                     double pad)
{
    // cairo_user_to_device applies only the context's matrix. The surface's device scale and
    // offset are then applied by hand to reach the surface's own pixel grid.
    double sx = 1.0, sy = 1.0, ox = 0.0, oy = 0.0;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    cairo_surface_get_device_offset(surface, &ox, &oy);
    // All four corners are transformed, so a rotated or skewed user rectangle still gives the
    // axis-aligned pixel box that encloses it.
    double xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (int i = 0; i < 4; ++i)
    {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        const double px = xs[i] * sx + ox, py = ys[i] * sy + oy;
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
    }
    // This also catches NaN corners, because any comparison with NaN is false.
    if (!(left <= right && top <= bottom)) return {};
    const double w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const auto edge = [](double v, double limit) { return static_cast<int>(std::clamp(v, 0.0, limit)); };
    // Outer edges are rounded outwards after padding. At device scale 2 with no offset, user x
    // 10.2..20.7 with pad 1 gives 19.4..42.4, which becomes pixel columns 19..43 before being
    // clamped to the surface width.
    const PixelBox box{edge(std::floor(left - pad), w), edge(std::floor(top - pad), h),
                       edge(std::ceil(right + pad), w), edge(std::ceil(bottom + pad), h)};
    // A box left with no area after clamping collapses to PixelBox{}, the same value PathPixels
    // returns for an empty path.
    return box.Empty() ? PixelBox{} : box;
}

// Narrows cr's clip to whole device pixels of its target, keeping the transform.
void ClipToPixels(cairo_t* cr, const PixelBox& box)
{
    // This is the reverse of PixelsUnder: the offset is subtracted and the result divided by the
    // device scale, so a box starting at pixel 19 at scale 2 begins at 9.5 in device space.
    cairo_surface_t* target = cairo_get_target(cr);
    double sx = 1.0, sy = 1.0, ox = 0.0, oy = 0.0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // Under the identity matrix the rectangle is laid out in the context's device space, whatever
    // transform the caller has set. The current path is discarded, so callers reach this with no
    // path they need to keep.
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, (box.X0 - ox) / sx, (box.Y0 - oy) / sy, (box.X1 - box.X0) / sx,
                    (box.Y1 - box.Y0) / sy);
    // cairo_clip intersects with the existing clip, so this can only narrow what is already
    // allowed.
    cairo_clip(cr);
    cairo_set_matrix(cr, &matrix);
}

// A transparent source pixel leaves the target as it was under these operators; the others clear
// or replace what lies under the whole source.
bool IsBoundedOperator(cairo_operator_t op)
{
    // DrawFittedLayer uses this test: only under these operators can a layer's transparent pixels
    // be skipped without changing the result.
    return op != CAIRO_OPERATOR_IN && op != CAIRO_OPERATOR_OUT && op != CAIRO_OPERATOR_DEST_IN &&
           op != CAIRO_OPERATOR_DEST_ATOP && op != CAIRO_OPERATOR_SOURCE && op != CAIRO_OPERATOR_CLEAR;
}
} // namespace

// ------------------------------------------------------------------------------ back buffer

void IGraphics::CreateBackBuffer()
{
    // The old context is destroyed before its surface, and both are replaced, because the window
    // size or total scale may have changed since the last call.
    if (mBackContext) cairo_destroy(mBackContext);
    if (mBackBuffer) cairo_surface_destroy(mBackBuffer);
    const float s = GetTotalScale();
    // WindowWidth and WindowHeight are device pixels. Setting the device scale to the total scale
    // lets all drawing use editor units; at scale 2, a 300×200 editor draws into a 600×400 image
    // if the window reports that size.
    mBackBuffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, WindowWidth()),
                                             std::max(1, WindowHeight()));
    cairo_surface_set_device_scale(mBackBuffer, s, s);
    mBackContext = cairo_create(mBackBuffer);
    // Any later drawing outside DrawControl goes to the new back buffer.
    mContext = mBackContext;
    // A freshly created image surface is transparent; painting opaque black gives the first frame
    // a defined background before any control draws.
    cairo_set_source_rgba(mBackContext, 0, 0, 0, 1);
    cairo_paint(mBackContext);
}

bool IGraphics::SaveBackBufferPNG(const char* path) const
{
    // The flush pushes any pending drawing into the image data before libpng reads it. Any Cairo
    // error status, such as an unwritable path, gives false.
    cairo_surface_flush(mBackBuffer);
    return cairo_surface_write_to_png(mBackBuffer, path) == CAIRO_STATUS_SUCCESS;
}

// The clip rectangle is given in the context's untransformed space: editor units on the back
// buffer, or layer-bounds units on a layer. The current transform is therefore ignored, and it is
// restored afterwards. The current path is cleared.
void IGraphics::ApplyClip(cairo_t* cr, const IRECT& clip) const
{
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    RectPath(cr, clip);
    cairo_clip(cr);
    cairo_set_matrix(cr, &saved);
}

// Does nothing while the back buffer is the target. Inside a layer, the rectangle is padded by
// `pad` pixels for anti-aliasing and then intersected with the clip, taken without padding, so the
// ink never records pixels the clip would have blocked.
void IGraphics::InkUserRect(double x1, double y1, double x2, double y2, double pad)
{
    if (mLayerStack.empty()) return;
    ILayer& layer = *mLayerStack.back().mLayer;
    double cx1 = 0.0, cy1 = 0.0, cx2 = 0.0, cy2 = 0.0;
    cairo_clip_extents(mContext, &cx1, &cy1, &cx2, &cy2);
    const PixelBox clip = PixelsUnder(mContext, layer.mSurface, cx1, cy1, cx2, cy2, 0.0);
    layer.mInk.Add(PixelsUnder(mContext, layer.mSurface, x1, y1, x2, y2, pad).Intersect(clip));
}

// Records the whole current clip as ink. This is used before composites that may touch every pixel
// the clip lets through, such as painting a layer.
void IGraphics::InkClip()
{
    if (mLayerStack.empty()) return;
    ILayer& layer = *mLayerStack.back().mLayer;
    double cx1 = 0.0, cy1 = 0.0, cx2 = 0.0, cy2 = 0.0;
    cairo_clip_extents(mContext, &cx1, &cy1, &cx2, &cy2);
    layer.mInk.Add(PixelsUnder(mContext, layer.mSurface, cx1, cy1, cx2, cy2, 0.0));
}

// cairo_path_extents ignores the pen, so for a stroke the half width is added here. With width 4
// and a mitre join with limit 10 the pad is 20 units; with a round or bevel join it is 2·√2, about
// 2.83, which still covers square caps.
PixelBox IGraphics::PathPixels(bool stroke) const
{
    cairo_t* cr = mContext;
    if (!cairo_has_current_point(cr)) return {}; // an empty path draws nothing
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    // The pen reaches half its width past the path, more at a mitred or squared corner.
    double half = 0.0;
    if (stroke)
    {
        const double miter =
            cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER ? cairo_get_miter_limit(cr) : 1.0;
        half = 0.5 * cairo_get_line_width(cr) * std::max(std::sqrt(2.0), miter);
    }
    cairo_surface_t* target = cairo_get_target(cr);
    double cx1 = 0.0, cy1 = 0.0, cx2 = 0.0, cy2 = 0.0;
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    // The shape's box gets one pixel of padding for anti-aliased edges and is then intersected
    // with the unpadded clip box, so a shape mostly outside the clip contributes only its visible
    // part.
    return PixelsUnder(cr, target, x1 - half, y1 - half, x2 + half, y2 + half, 1.0)
        .Intersect(PixelsUnder(cr, target, cx1, cy1, cx2, cy2, 0.0));
}

void IGraphics::Ink(const PixelBox& box)
{
    // Only the innermost layer's ink grows. A composite of that layer into an outer layer is inked
    // separately by InkClip or InkUserRect when it is drawn.
    if (!mLayerStack.empty()) mLayerStack.back().mLayer->mInk.Add(box);
}

// Each control is drawn against the back buffer, clipped to its rectangle within the region being
// repainted. A control that does not touch the region is skipped without its Draw being called.
void IGraphics::DrawControl(IControl& control, const IRECT& region)
{
    const IRECT clip = control.GetRECT().Intersect(region);
    if (clip.Empty()) return;
    cairo_t* cr = mBackContext;
    // The clip goes inside a save/restore pair so that it, and any clip the control adds, ends at
    // cairo_restore below and never leaks into the next control.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    ApplyClip(cr, clip);
    mContext = cr;
    // PathClipRegion rebuilds the clip from mClipBase, so a control's own clip region can never
    // reach beyond the repaint area.
    mClipBase = clip;
    // The transform and its save stack start empty for every control, so an unbalanced
    // PathTransformSave in one control cannot affect the next.
    cairo_matrix_init_identity(&mTransform);
    mTransformStack.clear();
    control.Draw(*this);
    // A control that forgot EndLayer must not leave the next one drawing into its layer.
    while (!mLayerStack.empty())
        EndLayer();
    cairo_new_path(cr);
    cairo_restore(cr);
    // Even if a layer was left open, the restored state points drawing back at the back buffer
    // with the identity transform.
    mContext = mBackContext;
    cairo_matrix_init_identity(&mTransform);
    mTransformStack.clear();
}

// ------------------------------------------------------------------------------ patterns and blends

namespace
{
// The gradient is built in unit space: a line from (0,0) to (1,0), or a circle at the origin of
// radius 1. The pattern's mTransform, installed as the Cairo pattern matrix, maps user coordinates
// into that space.
cairo_pattern_t* MakeGradient(const IPattern& pattern)
{
    cairo_pattern_t* p = pattern.mType == EPatternType::Radial ? cairo_pattern_create_radial(0, 0, 0, 0, 0, 1)
                                                               : cairo_pattern_create_linear(0, 0, 1, 0);
    AddStops(p, pattern);
    cairo_pattern_set_extend(p, ToCairoExtend(pattern.mExtend));
    cairo_matrix_t m = ToCairo(pattern.mTransform);
    // The inversion is only a test. Cairo rejects a non-invertible pattern matrix, so for a
    // singular mTransform the gradient keeps the identity matrix. The inverted copy is thrown
    // away, and the matrix is rebuilt from mTransform.
    if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS)
    {
        // The pattern matrix maps user to pattern space: that is mTransform itself.
        m = ToCairo(pattern.mTransform);
        cairo_pattern_set_matrix(p, &m);
    }
    return p;
}

// A gradient type with fewer than two stops counts as solid. It is drawn in its single stop's
// colour, or transparent when it has no stops.
bool IsGradient(const IPattern& pattern)
{
    return pattern.mType != EPatternType::Solid && pattern.NStops() >= 2;
}
} // namespace

// The blend is not read here. Callers apply its operator and weight themselves, and the source is
// always drawn at full strength.
void IGraphics::SetSourcePattern(cairo_t* cr, const IPattern& pattern, const IBlend* blend) const
{
    if (!IsGradient(pattern))
    {
        IColor c = pattern.NStops() > 0 ? pattern.GetStop(0).mColor : COLOR_TRANSPARENT;
        c.Clamp();
        cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
        return;
    }
    cairo_pattern_t* p = MakeGradient(pattern);
    // cairo_set_source keeps its own reference to the pattern, so releasing ours at once leaves
    // the gradient alive for as long as it is the source.
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

namespace
{
// Narrows the clip to the whole device pixels that cover a user-space rectangle, keeping the path.
void ClipToDevicePixelsAround(cairo_t* cr, double x1, double y1, double x2, double y2)
{
    // The corners are mapped into Cairo device space, without the surface's device scale. Device x
    // 10.3..20.6, for example, gives a clip from 10 to 21, 11 units wide.
    double xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (int i = 0; i < 4; ++i)
    {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        left = std::min(left, xs[i]);
        right = std::max(right, xs[i]);
        top = std::min(top, ys[i]);
        bottom = std::max(bottom, ys[i]);
    }
    // An inverted or NaN box leaves the clip and path untouched.
    if (!(left <= right && top <= bottom)) return;
    // The path is copied before the clip rectangle replaces it and appended again afterwards, so
    // the caller's `op` still has the shape to fill or stroke.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, std::floor(left), std::floor(top), std::ceil(right) - std::floor(left),
                    std::ceil(bottom) - std::floor(top));
    cairo_clip(cr);
    cairo_set_matrix(cr, &matrix);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
}
} // namespace

void IGraphics::FillOrStrokeWithBlend(const IPattern& pattern, const IBlend* blend,
                                      const std::function<void()>& op)
{
    // A plain blend fills or strokes straight onto the target. The path is left for the caller to
    // clear, and inking is also the caller's job.
    cairo_t* cr = mContext;
    if (IsPlainBlend(blend))
    {
        SetSourcePattern(cr, pattern, blend);
        op();
        return;
    }
    // Render the shape into a group, then composite it with the blend's operator and
    // the weight applied to its alpha. Unbounded operators would also clear what lies
    // outside the shape, so the composite is clipped to the shape's extents.
    double x1, y1, x2, y2;
    // Stroke extents use the current line width, which PathStroke sets before this call. They
    // therefore enclose everything the stroke can touch.
    cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    // The group is as large as the clip: held to the device pixels around the shape, a thin line
    // does not allocate and clear a surface the size of the window.
    cairo_save(cr);
    ClipToDevicePixelsAround(cr, x1, y1, x2, y2);
    cairo_push_group(cr);
    SetSourcePattern(cr, pattern, nullptr);
    op();
    cairo_pattern_t* shape = cairo_pop_group(cr);
    // Restoring here drops the pixel clip used for the group, so the composite below is limited
    // only by the extents rectangle and the clip the caller had.
    cairo_restore(cr);
    // The composite can change pixels anywhere inside the extents box, even where the shape itself
    // is transparent, so the whole box is inked and not just the shape.
    InkUserRect(x1, y1, x2, y2);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
    cairo_clip(cr);
    cairo_set_source(cr, shape);
    cairo_set_operator(cr, ToCairoOperator(blend->mMethod));
    // BlendWeight(blend) scales the group's alpha as it is composited; at 0.5, every pixel of the
    // shape counts half.
    cairo_paint_with_alpha(cr, BlendWeight(blend));
    cairo_restore(cr);
    cairo_pattern_destroy(shape);
}

// ------------------------------------------------------------------------------ paths

void IGraphics::PathClear()
{
    cairo_new_path(mContext);
}
void IGraphics::PathClose()
{
    cairo_close_path(mContext);
}
void IGraphics::PathMoveTo(float x, float y)
{
    cairo_move_to(mContext, x, y);
}
void IGraphics::PathLineTo(float x, float y)
{
    cairo_line_to(mContext, x, y);
}

void IGraphics::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2)
{
    cairo_curve_to(mContext, c1x, c1y, c2x, c2y, x2, y2);
}

// A quadratic curve is raised to a cubic: each cubic control point lies two-thirds of the way from
// an end point towards the quadratic control. From (0,0) through control (3,0) to (3,3), this
// gives (2,0) and (3,1). With no current point, the curve starts at its own end point.
void IGraphics::PathQuadraticBezierTo(float cx, float cy, float x2, float y2)
{
    double x0 = x2, y0 = y2;
    if (cairo_has_current_point(mContext)) cairo_get_current_point(mContext, &x0, &y0);
    cairo_curve_to(mContext, x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0),
                   x2 + 2.0 / 3.0 * (cx - x2), y2 + 2.0 / 3.0 * (cy - y2), x2, y2);
}

void IGraphics::PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding)
{
    // Degrees clockwise from 12 o'clock; Cairo measures from 3 o'clock.
    const double s = (a1 - 90.0) * kDegToRad, e = (a2 - 90.0) * kDegToRad;
    if (r <= 0.f)
    {
        // A zero or negative radius adds only the centre as a corner point. FillArc's move to the
        // centre followed by this call then encloses nothing.
        cairo_line_to(mContext, cx, cy);
        return;
    }
    if (winding == EWinding::CW)
        cairo_arc(mContext, cx, cy, r, s, e);
    else
        cairo_arc_negative(mContext, cx, cy, r, s, e);
}

void IGraphics::PathCircle(float cx, float cy, float r)
{
    // Starting a new sub-path keeps Cairo from joining the circle to the previous current point
    // with a line. A negative radius is drawn as a point.
    cairo_new_sub_path(mContext);
    cairo_arc(mContext, cx, cy, std::max(0.f, r), 0, 2 * std::numbers::pi);
    cairo_close_path(mContext);
}

void IGraphics::PathEllipse(const IRECT& b)
{
    // The path points are stored already transformed, so restoring the matrix afterwards keeps the
    // ellipse in the path while giving later calls the caller's transform back.
    cairo_save(mContext);
    cairo_translate(mContext, b.MW(), b.MH());
    // The 1e-6 floor keeps the scale matrix invertible for a zero-width or zero-height rectangle;
    // a zero scale would leave Cairo in an error state.
    cairo_scale(mContext, std::max(1e-6f, b.W() / 2.f), std::max(1e-6f, b.H() / 2.f));
    cairo_new_sub_path(mContext);
    cairo_arc(mContext, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(mContext);
    cairo_restore(mContext);
}

void IGraphics::PathRect(const IRECT& b)
{
    RectPath(mContext, b);
}

void IGraphics::PathRoundRect(const IRECT& b, float cr)
{
    PathRoundRect(b, cr, cr, cr, cr);
}

void IGraphics::PathRoundRect(const IRECT& b, float ctl, float ctr, float cbr, float cbl)
{
    // Each radius is clamped to 0..half the shorter side, taking the absolute value of both sides.
    // A 40×10 rectangle with radius 8 gets corners of 5, which is a full half-circle at each end.
    const float maxR = 0.5f * std::min(std::fabs(b.W()), std::fabs(b.H()));
    auto lim = [maxR](float r) { return std::clamp(r, 0.f, maxR); };
    ctl = lim(ctl);
    ctr = lim(ctr);
    cbr = lim(cbr);
    cbl = lim(cbl);
    cairo_t* c = mContext;
    const double pi = std::numbers::pi;
    // Corners are drawn clockwise from the top-left. Cairo angles are measured from 3 o'clock, so
    // −π/2 is the top. A corner with radius 0 skips its arc and stays square.
    cairo_new_sub_path(c);
    cairo_move_to(c, b.L + ctl, b.T);
    cairo_line_to(c, b.R - ctr, b.T);
    if (ctr > 0) cairo_arc(c, b.R - ctr, b.T + ctr, ctr, -pi / 2, 0);
    cairo_line_to(c, b.R, b.B - cbr);
    if (cbr > 0) cairo_arc(c, b.R - cbr, b.B - cbr, cbr, 0, pi / 2);
    cairo_line_to(c, b.L + cbl, b.B);
    if (cbl > 0) cairo_arc(c, b.L + cbl, b.B - cbl, cbl, pi / 2, pi);
    cairo_line_to(c, b.L, b.T + ctl);
    if (ctl > 0) cairo_arc(c, b.L + ctl, b.T + ctl, ctl, pi, 3 * pi / 2);
    cairo_close_path(c);
}

void IGraphics::PathTriangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    cairo_move_to(mContext, x1, y1);
    cairo_line_to(mContext, x2, y2);
    cairo_line_to(mContext, x3, y3);
    cairo_close_path(mContext);
}

void IGraphics::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                           const IBlend* blend)
{
    cairo_t* cr = mContext;
    // A SrcOver (or absent) blend with no weight cannot show anything, so the stroke is skipped
    // and the path is still cleared as the options ask. Other operators go on, because under them
    // even a zero-weight source can change the target.
    if (BlendWeight(blend) <= 0.f && (!blend || blend->mMethod == EBlend::SrcOver))
    {
        if (!options.mPreserve) cairo_new_path(cr);
        return;
    }
    if (thickness > 0.f)
        cairo_set_line_width(cr, thickness);
    else
    {
        // The thinnest line: one device pixel whatever the transform and scale.
        double dx = 1.0, dy = 0.0;
        // A zero or negative thickness asks for the thinnest line. One unit is measured back
        // through the current transform, so after PathTransformScale(4) the width becomes 0.25
        // user units and is drawn 1 unit wide after scaling.
        cairo_device_to_user_distance(cr, &dx, &dy);
        cairo_set_line_width(cr, std::hypot(dx, dy));
    }
    // The cap, join and miter limit stay on the context. They must be set before
    // Ink(PathPixels(true)), which reads the line width and join to size the stroke's reach.
    cairo_set_miter_limit(cr, options.mMiterLimit);
    switch (options.mCapOption)
    {
    case ELineCap::Butt:
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        break;
    case ELineCap::Round:
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        break;
    case ELineCap::Square:
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        break;
    }
    switch (options.mJoinOption)
    {
    case ELineJoin::Miter:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        break;
    case ELineJoin::Round:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        break;
    case ELineJoin::Bevel:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        break;
    }
    const int nDash = options.mDash.GetCount();
    if (nDash > 0)
    {
        // The dash lengths are copied from float to the doubles Cairo takes; the buffer holds at
        // most kMaxDashes entries.
        double dashes[IStrokeOptions::DashOptions::kMaxDashes];
        for (int i = 0; i < nDash; ++i)
            dashes[i] = options.mDash.GetArray()[i];
        cairo_set_dash(cr, dashes, nDash, options.mDash.GetOffset());
    }
    else
        cairo_set_dash(cr, nullptr, 0, 0);

    if (IsPlainBlend(blend))
    {
        if (!mLayerStack.empty()) Ink(PathPixels(true));
        SetSourcePattern(cr, pattern, blend);
        // The shape cache is asked first; when it does not draw the stroke, Cairo strokes the path
        // directly. Either way the path survives for the mPreserve check below.
        if (!mShapes->Stroke(cr)) cairo_stroke_preserve(cr);
    }
    else
        FillOrStrokeWithBlend(pattern, blend, [cr] { cairo_stroke_preserve(cr); });
    // The dash is cleared so that the next DrawLine or DrawRect, which set no dash, draws solid.
    cairo_set_dash(cr, nullptr, 0, 0);
    if (!options.mPreserve) cairo_new_path(cr);
}

void IGraphics::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend)
{
    cairo_t* cr = mContext;
    cairo_set_fill_rule(cr, options.mFillRule == EFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                    : CAIRO_FILL_RULE_WINDING);
    // Either way nothing is drawn outside the path: a blend is clipped to it.
    const bool gradient = IsGradient(pattern);
    // The pixel box is worked out only when something needs it: the gradient cache, which keys on
    // the pixels to fill, or a layer's ink.
    const PixelBox pixels = gradient || !mLayerStack.empty() ? PathPixels(false) : PixelBox{};
    Ink(pixels);
    auto source = [&]
    {
        // The gradient cache may install a cached picture of the gradient. When it does not,
        // MakeGradient through SetSourcePattern builds a fresh pattern.
        if (!gradient ||
            !mGradients->SetSource(cr, pattern, pixels, [&pattern] { return MakeGradient(pattern); }))
            SetSourcePattern(cr, pattern, nullptr);
    };
    if (IsPlainBlend(blend))
    {
        source();
        if (!mShapes->Fill(cr)) cairo_fill_preserve(cr);
    }
    else
    {
        // Clipping to the shape keeps unbounded operators (DstIn, SrcIn, ...) from
        // touching pixels outside it; the clip's coverage gives anti-aliased edges.
        cairo_save(cr);
        // The clip takes the path's anti-aliased coverage; painting within it gives soft edges,
        // and the preserved path stays available for mPreserve.
        cairo_clip_preserve(cr);
        source();
        cairo_set_operator(cr, ToCairoOperator(blend->mMethod));
        cairo_paint_with_alpha(cr, BlendWeight(blend));
        cairo_restore(cr);
    }
    if (!options.mPreserve) cairo_new_path(cr);
}

// ------------------------------------------------------------------------------ transforms and clip

cairo_matrix_t IGraphics::CurrentTransform() const
{
    // mTransform mirrors the matrix set on mContext. It is kept apart from cairo_save, so saving
    // and restoring a transform never restores a clip as well.
    return mTransform;
}

void IGraphics::PathTransformSave()
{
    mTransformStack.push_back(mTransform);
}

void IGraphics::PathTransformRestore()
{
    // Restoring with an empty stack keeps the current transform but still pushes it to the context
    // again.
    if (!mTransformStack.empty())
    {
        mTransform = mTransformStack.back();
        mTransformStack.pop_back();
    }
    cairo_set_matrix(mContext, &mTransform);
}

void IGraphics::PathTransformReset(bool clearStates)
{
    if (clearStates) mTransformStack.clear();
    cairo_matrix_init_identity(&mTransform);
    cairo_set_matrix(mContext, &mTransform);
}

void IGraphics::PathTransformTranslate(float x, float y)
{
    // cairo_matrix_translate, scale and rotate apply the new step before the existing transform.
    // So translate(10,0) followed by scale(2) sends point (1,0) to (2,0) and then to (12,0).
    cairo_matrix_translate(&mTransform, x, y);
    cairo_set_matrix(mContext, &mTransform);
}

void IGraphics::PathTransformScale(float x, float y)
{
    cairo_matrix_scale(&mTransform, x, y);
    cairo_set_matrix(mContext, &mTransform);
}

void IGraphics::PathTransformRotate(float degrees)
{
    cairo_matrix_rotate(&mTransform, degrees * kDegToRad);
    cairo_set_matrix(mContext, &mTransform);
}

void IGraphics::PathTransformMatrix(const IMatrix& m)
{
    cairo_matrix_t c = ToCairo(m);
    // Multiplying c first and mTransform second applies the new matrix before the existing
    // transform, the same order the translate, scale and rotate calls use.
    cairo_matrix_multiply(&mTransform, &c, &mTransform);
    cairo_set_matrix(mContext, &mTransform);
}

void IGraphics::PathClipRegion(const IRECT& r)
{
    cairo_t* cr = mContext;
    // The path is copied first because resetting and rebuilding the clip clears it. A path in
    // progress survives a clip change.
    cairo_path_t* path = cairo_copy_path(cr);
    // The clip is rebuilt from mClipBase and not narrowed from the current clip, so each call
    // replaces the previous region. An empty rect leaves only the base clip.
    cairo_reset_clip(cr);
    if (!mClipBase.Empty()) ApplyClip(cr, mClipBase);
    if (!r.Empty()) ApplyClip(cr, r);
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
}

// ------------------------------------------------------------------------------ shapes

void IGraphics::DrawLine(const IPattern& pattern, float x1, float y1, float x2, float y2, const IBlend* blend,
                         float thickness)
{
    PathClear();
    PathMoveTo(x1, y1);
    PathLineTo(x2, y2);
    PathStroke(pattern, thickness, IStrokeOptions(), blend);
}

void IGraphics::DrawDottedLine(const IPattern& pattern, float x1, float y1, float x2, float y2,
                               const IBlend* blend, float thickness, float dashLen)
{
    IStrokeOptions options;
    // Equal dash and gap lengths: a dashLen of 2 gives 2 units drawn, then 2 left blank.
    options.mDash = IStrokeOptions::DashOptions({dashLen, dashLen});
    PathClear();
    PathMoveTo(x1, y1);
    PathLineTo(x2, y2);
    PathStroke(pattern, thickness, options, blend);
}

void IGraphics::DrawRect(const IPattern& pattern, const IRECT& bounds, const IBlend* blend, float thickness)
{
    // Each shape helper starts by clearing the path, so a leftover path from earlier calls is not
    // filled or stroked along with the shape.
    PathClear();
    PathRect(bounds);
    PathStroke(pattern, thickness, IStrokeOptions(), blend);
}

void IGraphics::FillRect(const IPattern& pattern, const IRECT& bounds, const IBlend* blend)
{
    PathClear();
    PathRect(bounds);
    PathFill(pattern, IFillOptions(), blend);
}

void IGraphics::DrawRoundRect(const IPattern& pattern, const IRECT& bounds, float cornerRadius,
                              const IBlend* blend, float thickness)
{
    PathClear();
    PathRoundRect(bounds, cornerRadius);
    PathStroke(pattern, thickness, IStrokeOptions(), blend);
}

void IGraphics::FillRoundRect(const IPattern& pattern, const IRECT& bounds, float cornerRadius,
                              const IBlend* blend)
{
    PathClear();
    PathRoundRect(bounds, cornerRadius);
    PathFill(pattern, IFillOptions(), blend);
}

void IGraphics::FillRoundRect(const IPattern& pattern, const IRECT& bounds, float ctl, float ctr, float cbr,
                              float cbl, const IBlend* blend)
{
    PathClear();
    PathRoundRect(bounds, ctl, ctr, cbr, cbl);
    PathFill(pattern, IFillOptions(), blend);
}

void IGraphics::DrawRoundRect(const IPattern& pattern, const IRECT& bounds, float ctl, float ctr, float cbr,
                              float cbl, const IBlend* blend, float thickness)
{
    PathClear();
    PathRoundRect(bounds, ctl, ctr, cbr, cbl);
    PathStroke(pattern, thickness, IStrokeOptions(), blend);
}

void IGraphics::FillCircle(const IPattern& pattern, float cx, float cy, float r, const IBlend* blend)
{
    PathClear();
    PathCircle(cx, cy, r);
    PathFill(pattern, IFillOptions(), blend);
}

void IGraphics::DrawCircle(const IPattern& pattern, float cx, float cy, float r, const IBlend* blend,
                           float thickness)
{
    PathClear();
    PathCircle(cx, cy, r);
    PathStroke(pattern, thickness, IStrokeOptions(), blend);
}

void IGraphics::FillEllipse(const IPattern& pattern, const IRECT& bounds, const IBlend* blend)
{
    PathClear();
    PathEllipse(bounds);
    PathFill(pattern, IFillOptions(), blend);
}

void IGraphics::FillTriangle(const IPattern& pattern, float x1, float y1, float x2, float y2, float x3,
                             float y3, const IBlend* blend)
{
    PathClear();
    PathTriangle(x1, y1, x2, y2, x3, y3);
    PathFill(pattern, IFillOptions(), blend);
}

void IGraphics::DrawTriangle(const IPattern& pattern, float x1, float y1, float x2, float y2, float x3,
                             float y3, const IBlend* blend, float thickness)
{
    PathClear();
    PathTriangle(x1, y1, x2, y2, x3, y3);
    PathStroke(pattern, thickness, IStrokeOptions(), blend);
}

void IGraphics::DrawArc(const IPattern& pattern, float cx, float cy, float r, float a1, float a2,
                        const IBlend* blend, float thickness)
{
    PathClear();
    PathArc(cx, cy, r, a1, a2);
    PathStroke(pattern, thickness, IStrokeOptions(), blend);
}

void IGraphics::FillArc(const IPattern& pattern, float cx, float cy, float r, float a1, float a2,
                        const IBlend* blend)
{
    PathClear();
    // Starting at the centre and closing back to it turns the arc into a pie wedge.
    PathMoveTo(cx, cy);
    PathArc(cx, cy, r, a1, a2);
    PathClose();
    PathFill(pattern, IFillOptions(), blend);
}

// ------------------------------------------------------------------------------ text

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID)
{
    if (!fontID || !fileNameOrResID) return false;
    // FindResource gives an empty path when the file is not found, and that case returns false
    // without asking the font cache.
    const std::string path = FindResource(fileNameOrResID);
    return !path.empty() && mFonts->LoadFromFile(fontID, path);
}

bool IGraphics::LoadFont(const char* fontID, const void* data, int dataSize)
{
    // A size of zero or less is refused before reaching the font cache, which takes the length as
    // a size_t.
    if (!fontID || dataSize <= 0) return false;
    return mFonts->LoadFromMemory(fontID, data, static_cast<size_t>(dataSize));
}

namespace
{
// The unrotated box of a shaped text aligned inside `bounds`.
IRECT AlignedTextBox(const IText& text, const ShapedText& shaped, const IRECT& bounds)
{
    // The box is one line high: ascent plus descent, and the advance wide. Centred in bounds
    // 0..100, a 40-wide text starts at 30; in the middle of bounds 0..20, a 14-high line starts at
    // 3.
    const float w = static_cast<float>(shaped.mAdvance);
    const float h = static_cast<float>(shaped.mAscent + shaped.mDescent);
    float l = bounds.L, t = bounds.T;
    switch (text.mAlign)
    {
    case EAlign::Near:
        l = bounds.L;
        break;
    case EAlign::Center:
        l = bounds.MW() - 0.5f * w;
        break;
    case EAlign::Far:
        l = bounds.R - w;
        break;
    }
    switch (text.mVAlign)
    {
    case EVAlign::Top:
        t = bounds.T;
        break;
    case EVAlign::Middle:
        t = bounds.MH() - 0.5f * h;
        break;
    case EVAlign::Bottom:
        t = bounds.B - h;
        break;
    }
    return {l, t, l + w, t + h};
}

IRECT RotatedBounds(const IRECT& box, float degrees)
{
    // The box is rotated about its centre and the four corners are enclosed again. A 40×10 box at
    // 0..40 × 0..10 rotated 90° gives 15..25 × −15..25.
    if (degrees == 0.f) return box;
    IMatrix m;
    m.Translate(box.MW(), box.MH()).Rotate(degrees).Translate(-box.MW(), -box.MH());
    double xs[4] = {box.L, box.R, box.R, box.L}, ys[4] = {box.T, box.T, box.B, box.B};
    float l = FLT_MAX, t = FLT_MAX, r = -FLT_MAX, b = -FLT_MAX;
    for (int i = 0; i < 4; ++i)
    {
        m.TransformPoint(xs[i], ys[i]);
        l = std::min(l, static_cast<float>(xs[i]));
        r = std::max(r, static_cast<float>(xs[i]));
        t = std::min(t, static_cast<float>(ys[i]));
        b = std::max(b, static_cast<float>(ys[i]));
    }
    return {l, t, r, b};
}
} // namespace

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const
{
    ShapedText shaped;
    if (!mFonts->Shape(text.mFont, str, text.mSize, shaped))
    {
        // When shaping fails, the bounds collapse to a zero-size box at their top-left corner and
        // the measured width is 0.
        bounds = IRECT(bounds.L, bounds.T, bounds.L, bounds.T);
        return 0.f;
    }
    // The returned width is the unrotated advance, while `bounds` receives the rotated box, so the
    // two differ for angled text.
    bounds = RotatedBounds(AlignedTextBox(text, shaped, bounds), text.mAngle);
    return static_cast<float>(shaped.mAdvance);
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend)
{
    // A null or empty string, or a size of zero or less, draws nothing and inks nothing.
    if (!str || !*str || text.mSize <= 0.f) return;
    ShapedText shaped;
    cairo_font_face_t* face = mFonts->GetFace(text.mFont);
    if (!face || !mFonts->Shape(text.mFont, str, text.mSize, shaped) || shaped.mGlyphs.empty()) return;
    const IRECT box = AlignedTextBox(text, shaped, bounds);
    {
        // Glyphs may reach past their advances and the line's height; by less than the size.
        const IRECT reach = RotatedBounds(box, text.mAngle).GetPadded(text.mSize);
        // Ink is recorded before drawing: the rotated box padded by the font size on every side,
        // within the clip.
        InkUserRect(reach.L, reach.T, reach.R, reach.B);
    }
    cairo_t* cr = mContext;
    cairo_save(cr);
    // The rotation turns about the box centre, the same pivot RotatedBounds uses, so the inked
    // area matches what is drawn.
    if (text.mAngle != 0.f)
    {
        cairo_translate(cr, box.MW(), box.MH());
        cairo_rotate(cr, text.mAngle * kDegToRad);
        cairo_translate(cr, -box.MW(), -box.MH());
    }
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, text.mSize);
    // Hinting is off for both outlines and metrics, so Cairo does not move glyphs away from the
    // positions the shaper computed.
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    // Shaped glyph positions are relative to the pen origin; the baseline sits one ascent below
    // the top of the aligned box.
    const double baseX = box.L, baseY = box.T + shaped.mAscent;
    for (cairo_glyph_t& g : shaped.mGlyphs)
    {
        g.x += baseX;
        g.y += baseY;
    }
    const int n = static_cast<int>(shaped.mGlyphs.size());
    cairo_new_path(cr);
    if (IsPlainBlend(blend))
    {
        // Straight through Cairo's glyph cache: the common, fast case.
        SetSourcePattern(cr, text.mFGColor, nullptr);
        cairo_show_glyphs(cr, shaped.mGlyphs.data(), n);
    }
    else
    {
        // The text is rendered into a group first, so the blend operator applies to the finished
        // text as a whole and not glyph by glyph.
        cairo_push_group(cr);
        SetSourcePattern(cr, text.mFGColor, nullptr);
        cairo_show_glyphs(cr, shaped.mGlyphs.data(), n);
        cairo_pop_group_to_source(cr);
        // Unbounded operators would touch everything: keep them to the text's box.
        cairo_rectangle(cr, box.L, box.T, box.W(), box.H());
        cairo_clip(cr);
        cairo_set_operator(cr, ToCairoOperator(blend->mMethod));
        cairo_paint_with_alpha(cr, BlendWeight(blend));
    }
    cairo_restore(cr);
}

// ------------------------------------------------------------------------------ layers

void IGraphics::StartLayer(IControl* control, const IRECT& r, bool cacheable, int nMSAASamples)
{
    const float s = GetTotalScale();
    const IRECT b = r.GetNormalized();
    // The pixel size is rounded up and held to 1..kMaxLayerSide. A width of 100.3 at scale 2 gives
    // 201 pixels and an effective scale of about 2.004. A width of 10000 at scale 2 is capped at
    // 16384 pixels, for a scale of 1.6384.
    const int w = std::clamp(static_cast<int>(std::ceil(b.W() * s)), 1, kMaxLayerSide);
    const int h = std::clamp(static_cast<int>(std::ceil(b.H() * s)), 1, kMaxLayerSide);
    cairo_surface_t* surface = LayerSurfaces::Take(w, h);
    // Capped sides shrink the effective scale, so the layer still covers its rect.
    const double sx = b.W() > 0 ? w / b.W() : s, sy = b.H() > 0 ? h / b.H() : s;
    cairo_surface_set_device_scale(surface, sx, sy);
    // The offset puts user point b.L, b.T on pixel (0,0), so a control draws into the layer with
    // the same coordinates it uses on the back buffer.
    cairo_surface_set_device_offset(surface, -b.L * sx, -b.T * sy);

    LayerFrame frame;
    frame.mLayer = std::make_unique<ILayer>(surface, b, control, s, cacheable);
    // The editor size is recorded so that CheckLayer can reject the layer after a resize.
    frame.mLayer->mContextW = mWidth;
    frame.mLayer->mContextH = mHeight;
    // The outer context, transform stack and clip base are saved in the frame and put back in that
    // state by EndLayer.
    frame.mContext = mContext;
    frame.mTransformStack = std::move(mTransformStack);
    frame.mTransform = mTransform;
    frame.mClipBase = mClipBase;
    mLayerStack.push_back(std::move(frame));

    mContext = cairo_create(surface);
    mTransformStack.clear();
    cairo_matrix_init_identity(&mTransform);
    // Inside the layer, PathClipRegion rebuilds clips from the layer's own rectangle.
    mClipBase = b;
}

void IGraphics::ResumeLayer(ILayerPtr layer, const IRECT& area)
{
    if (!layer) return;
    cairo_surface_t* surface = layer->GetSurface();
    LayerFrame frame;
    frame.mContext = mContext;
    frame.mTransformStack = std::move(mTransformStack);
    frame.mTransform = mTransform;
    frame.mClipBase = mClipBase;
    // The layer is moved in, and ownership returns to the caller from EndLayer.
    frame.mLayer = std::move(layer);
    mLayerStack.push_back(std::move(frame));

    mContext = cairo_create(surface);
    mTransformStack.clear();
    cairo_matrix_init_identity(&mTransform);
    // Whole pixels of the layer: a part-covered pixel would keep some of what was there.
    const IRECT& b = mLayerStack.back().mLayer->Bounds();
    const IRECT wanted = area.Intersect(b);
    // Example: for a layer at scale 2 starting at 0, area x 10.2..20.1 covers pixels 20..41, which
    // reads back as user x 10..20.5. That becomes mClipBase, so later clip regions stay inside the
    // cleared pixels.
    const PixelBox pixels = wanted.Empty()
                                ? PixelBox{}
                                : PixelsUnder(mContext, surface, wanted.L, wanted.T, wanted.R, wanted.B, 0.0);
    ClipToPixels(mContext, pixels);
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    cairo_clip_extents(mContext, &x1, &y1, &x2, &y2);
    mClipBase =
        IRECT(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
    // CLEAR removes what the layer held only inside the pixel clip. The operator is then put back
    // to OVER for the redrawing that follows.
    cairo_set_operator(mContext, CAIRO_OPERATOR_CLEAR);
    cairo_paint(mContext);
    cairo_set_operator(mContext, CAIRO_OPERATOR_OVER);
}

IRECT IGraphics::GetDrawArea() const
{
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    // The extents are those of the clip currently in force, expressed in the current transform's
    // user space.
    cairo_clip_extents(mContext, &x1, &y1, &x2, &y2);
    return IRECT(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                 static_cast<float>(y2));
}

ILayerPtr IGraphics::EndLayer()
{
    // With no open layer there is nothing to end, and null is returned.
    if (mLayerStack.empty()) return nullptr;
    LayerFrame frame = std::move(mLayerStack.back());
    mLayerStack.pop_back();
    // The layer's context is destroyed, but its surface is kept alive by the layer.
    cairo_destroy(mContext);
    mContext = frame.mContext;
    mTransformStack = std::move(frame.mTransformStack);
    mTransform = frame.mTransform;
    mClipBase = frame.mClipBase;
    // The outer context gets the transform that was current when the layer started.
    cairo_set_matrix(mContext, &mTransform);
    // The flush makes the layer's pixels current before it is used as a source.
    cairo_surface_flush(frame.mLayer->GetSurface());
    return std::move(frame.mLayer);
}

bool IGraphics::CheckLayer(const ILayerPtr& layer) const
{
    if (!layer || layer->IsInvalid()) return false;
    // A layer made at another total scale has pixels sized for that scale, so it is reported as
    // invalid.
    if (layer->GetScale() != GetTotalScale()) return false;
    // A drag-resize deliberately keeps showing layers made at the old size,
    // stretched, until its own refreshes or its end redraw them.
    if (mResizingInProcess) return true;
    // Outside a drag-resize, a layer is valid only if the editor still has the width and height it
    // was made at.
    return layer->mContextW == mWidth && layer->mContextH == mHeight;
}

void IGraphics::DrawFittedLayer(const ILayerPtr& layer, const IRECT& bounds, const IBlend* blend)
{
    if (!layer) return;
    cairo_t* cr = mContext;
    const IRECT& lb = layer->Bounds();
    // A layer or target rectangle with no area would make the fitting scale zero or infinite, so
    // the call returns with nothing drawn.
    if (lb.W() <= 0 || lb.H() <= 0 || bounds.W() == 0 || bounds.H() == 0) return;
    const cairo_operator_t op = blend ? ToCairoOperator(blend->mMethod) : CAIRO_OPERATOR_OVER;
    // A layer's pixels outside its ink are transparent: under a bounded operator they change
    // nothing, so only the ink is composited (nothing at all for a layer nothing was drawn on).
    const bool bounded = IsBoundedOperator(op);
    const PixelBox& ink = layer->Ink();
    if (bounded && ink.Empty()) return;
    cairo_save(cr);
    cairo_new_path(cr);
    RectPath(cr, bounds);
    cairo_clip(cr);
    // The mapping sends the layer's rectangle onto `bounds`: a layer covering 0..100 drawn into
    // 50..100 is scaled by 0.5 after moving to 50.
    cairo_translate(cr, bounds.L, bounds.T);
    cairo_scale(cr, bounds.W() / lb.W(), bounds.H() / lb.H());
    cairo_translate(cr, -lb.L, -lb.T);
    cairo_surface_t* surface = layer->GetSurface();
    // When the ink already covers the whole surface, the bounds clip is enough. Otherwise, ink
    // pixels are mapped back to layer units, as ClipToPixels does, before being padded.
    if (bounded && !(ink == PixelBox::Whole(cairo_image_surface_get_width(surface),
                                            cairo_image_surface_get_height(surface))))
    {
        double sx = 1.0, sy = 1.0, ox = 0.0, oy = 0.0;
        cairo_surface_get_device_scale(surface, &sx, &sy);
        cairo_surface_get_device_offset(surface, &ox, &oy);
        // Two of the layer's pixels more for the filter's reach when it is scaled, and a target
        // pixel more: the clip's edge then passes only where the layer is transparent.
        constexpr double kFilterReach = 2.0;
        ClipToPixels(cr, PixelsUnder(cr, cairo_get_target(cr), (ink.X0 - kFilterReach - ox) / sx,
                                     (ink.Y0 - kFilterReach - oy) / sy, (ink.X1 + kFilterReach - ox) / sx,
                                     (ink.Y1 + kFilterReach - oy) / sy, 1.0));
    }
    // Everything the clip allows may change in an enclosing layer, so all of it is inked there.
    InkClip();
    cairo_set_source_surface(cr, surface, 0, 0);
    // GOOD filters box-average when shrinking, which the 4x supersampled layers need.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // PAD makes filtering at the layer's edge repeat the border pixels instead of fading into
    // transparent beyond the surface.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, op);
    cairo_paint_with_alpha(cr, BlendWeight(blend));
    cairo_restore(cr);
}

bool IGraphics::DrawLayerThroughMask(const ILayerPtr& layer, const ILayerPtr& mask)
{
    if (!layer || !mask) return false;
    cairo_surface_t* content = layer->GetSurface();
    cairo_surface_t* alpha = mask->GetSurface();
    const int w = cairo_image_surface_get_width(content), h = cairo_image_surface_get_height(content);
    // The layer and mask must cover the same rectangle with the same pixel size, scale and offset,
    // so that each layer pixel pairs with exactly one mask pixel.
    if (layer->Bounds() != mask->Bounds() || w != cairo_image_surface_get_width(alpha) ||
        h != cairo_image_surface_get_height(alpha))
        return false;
    double sx = 1.0, sy = 1.0, ox = 0.0, oy = 0.0, msx = 1.0, msy = 1.0, mox = 0.0, moy = 0.0;
    cairo_surface_get_device_scale(content, &sx, &sy);
    cairo_surface_get_device_offset(content, &ox, &oy);
    cairo_surface_get_device_scale(alpha, &msx, &msy);
    cairo_surface_get_device_offset(alpha, &mox, &moy);
    if (sx != msx || sy != msy || ox != mox || oy != moy) return false;

    // The layer's first pixel must land on a target pixel at the target's scale: each of its pixels
    // is then copied to one target pixel, and cutting and drawing are one step.
    cairo_t* cr = mContext;
    cairo_surface_t* target = cairo_get_target(cr);
    double tsx = 1.0, tsy = 1.0, tox = 0.0, toy = 0.0;
    cairo_surface_get_device_scale(target, &tsx, &tsy);
    cairo_surface_get_device_offset(target, &tox, &toy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    constexpr double kSameScale = 1e-4, kOnPixel = 1e-3;
    // Any scale, skew or rotation in the current transform, or a target scale differing from the
    // layer's by more than one part in 10⁴, refuses the draw.
    if (m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0 || std::fabs(tsx / sx - 1.0) > kSameScale ||
        std::fabs(tsy / sy - 1.0) > kSameScale)
        return false;
    double cornerX = (0.0 - ox) / sx, cornerY = (0.0 - oy) / sy; // the layer's first pixel, in user space
    cairo_user_to_device(cr, &cornerX, &cornerY);
    const double px = cornerX * tsx + tox, py = cornerY * tsy + toy;
    // The layer's first pixel must fall within 0.001 of a whole target pixel; otherwise resampling
    // would blend neighbours, and the result would differ from drawing a cut copy.
    if (std::fabs(px - std::round(px)) > kOnPixel || std::fabs(py - std::round(py)) > kOnPixel) return false;

    const PixelBox both = layer->Ink().Intersect(mask->Ink());
    // A pixel shows only where both the layer and the mask have ink, so with no overlap the call
    // succeeds without drawing anything.
    if (both.Empty()) return true; // nothing of the layer shows through
    const IRECT& b = layer->Bounds();
    cairo_save(cr);
    cairo_new_path(cr);
    RectPath(cr, b);
    cairo_clip(cr);
    ClipToPixels(cr, PixelsUnder(cr, target, (both.X0 - ox) / sx, (both.Y0 - oy) / sy, (both.X1 - ox) / sx,
                                 (both.Y1 - oy) / sy, 0.0));
    InkClip();
    // The surfaces are placed at 0,0 because their own device scale and offset already put them on
    // the layer's rectangle.
    cairo_set_source_surface(cr, content, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // The mask's alpha channel weights each layer pixel, within the bounds clip narrowed to the
    // shared ink.
    cairo_mask_surface(cr, alpha, 0, 0);
    cairo_restore(cr);
    return true;
}

void IGraphics::DrawLayer(const ILayerPtr& layer, const IBlend* blend)
{
    // The layer is drawn at its own bounds, so DrawFittedLayer scales it by 1.
    if (layer) DrawFittedLayer(layer, layer->Bounds(), blend);
}

void IGraphics::DrawRotatedLayer(const ILayerPtr& layer, double angle)
{
    if (!layer) return;
    const IRECT& b = layer->Bounds();
    cairo_t* cr = mContext;
    cairo_save(cr);
    // The layer turns about its centre, by degrees converted to radians.
    cairo_translate(cr, b.MW(), b.MH());
    cairo_rotate(cr, angle * kDegToRad);
    cairo_translate(cr, -b.MW(), -b.MH());
    // The ink is taken in the rotated space, so the pixel box encloses all four turned corners.
    InkUserRect(b.L, b.T, b.R, b.B);
    cairo_set_source_surface(cr, layer->GetSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_new_path(cr);
    RectPath(cr, b);
    // Filling the layer's rectangle paints the surface only inside it. No blend or weight is
    // applied: the layer is always composited with the context's current operator.
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace ZADRIX
