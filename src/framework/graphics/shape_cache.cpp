#include "framework/graphics/shape_cache.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/cache_key.h"

namespace ZADRIX
{

namespace
{
// Cairo keeps paths in device space as fixed-point numbers with 8 fractional bits;
// keys use the same grid, so two shapes with equal keys are rasterised alike.
constexpr double kFixedOne = 256.0;

int64_t Fixed(double v)
{
    return static_cast<int64_t>(std::llround(v * kFixedOne));
}
} // namespace

ShapeCache::ShapeCache() = default;

ShapeCache::~ShapeCache()
{
    Clear();
}

void ShapeCache::Clear()
{
    for (Mask& m : mMasks)
        cairo_surface_destroy(m.mSurface);
    mMasks.clear();
    mIndex.clear();
    mSeenOnce.clear();
    mBytes = 0;
}

void ShapeCache::Evict()
{
    while (!mMasks.empty() && (mMasks.size() > kMaxMasks || mBytes > kMaxBytes))
    {
        Mask& last = mMasks.back();
        const uint64_t h = KeyHash(last.mKey);
        for (auto [it, end] = mIndex.equal_range(h); it != end; ++it)
            if (it->second == std::prev(mMasks.end()))
            {
                mIndex.erase(it);
                break;
            }
        mBytes -= last.mBytes;
        cairo_surface_destroy(last.mSurface);
        mMasks.pop_back();
    }
}

bool ShapeCache::Draw(cairo_t* cr, bool stroke)
{
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0.0 || m.yx != 0.0 || m.xx == 0.0 || m.yy == 0.0) return false;
    // User space to the target's pixels: the transform, then the surface's device scale
    // and offset.
    double sx = 1.0, sy = 1.0, ox = 0.0, oy = 0.0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    const double xx = sx * m.xx, yy = sy * m.yy, x0 = sx * m.x0 + ox, y0 = sy * m.y0 + oy;

    cairo_path_t* path = cairo_copy_path(cr);
    if (path->status != CAIRO_STATUS_SUCCESS || path->num_data == 0)
    {
        cairo_path_destroy(path);
        return false;
    }
    // The path's points on the target's fixed-point grid, and their bounds.
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length)
        for (int p = 1; p < path->data[i].header.length; ++p)
        {
            const double x = xx * path->data[i + p].point.x + x0, y = yy * path->data[i + p].point.y + y0;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
    {
        cairo_path_destroy(path);
        return false;
    }
    // Room for the pen: half its width, times the miter limit at sharp joins.
    double margin = 2.0;
    if (stroke)
    {
        const double half = 0.5 * cairo_get_line_width(cr) * std::max(std::fabs(xx), std::fabs(yy));
        const double miter =
            cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER ? cairo_get_miter_limit(cr) : 1.0;
        margin += half * std::max(std::sqrt(2.0), miter);
    }
    const double X0 = std::floor(left - margin), Y0 = std::floor(top - margin);
    const double width = std::ceil(right + margin) - X0, height = std::ceil(bottom + margin) - Y0;
    if (!(width * height <= static_cast<double>(kMaxMaskArea)) || width < 1.0 || height < 1.0)
    {
        cairo_path_destroy(path);
        return false;
    }

    // The key: everything that shapes the coverage, with the path relative to the mask's
    // whole-pixel corner (so copies one pixel step apart share a mask).
    mKey.clear();
    mKey.push_back(stroke);
    mKey.push_back(cairo_get_antialias(cr));
    mKey.push_back(KeyBits(cairo_get_tolerance(cr)));
    mKey.push_back(KeyBits(xx));
    mKey.push_back(KeyBits(yy));
    mKey.push_back(static_cast<int64_t>(width));
    mKey.push_back(static_cast<int64_t>(height));
    if (stroke)
    {
        mKey.push_back(KeyBits(cairo_get_line_width(cr)));
        mKey.push_back(cairo_get_line_cap(cr));
        mKey.push_back(cairo_get_line_join(cr));
        mKey.push_back(KeyBits(cairo_get_miter_limit(cr)));
        const int dashes = cairo_get_dash_count(cr);
        mKey.push_back(dashes);
        if (dashes > 0)
        {
            std::vector<double> dash(static_cast<std::size_t>(dashes));
            double offset = 0.0;
            cairo_get_dash(cr, dash.data(), &offset);
            for (double d : dash)
                mKey.push_back(KeyBits(d));
            mKey.push_back(KeyBits(offset));
        }
    }
    else
        mKey.push_back(cairo_get_fill_rule(cr));
    for (int i = 0; i < path->num_data; i += path->data[i].header.length)
    {
        mKey.push_back(path->data[i].header.type);
        for (int p = 1; p < path->data[i].header.length; ++p)
        {
            mKey.push_back(Fixed(xx * path->data[i + p].point.x + x0 - X0));
            mKey.push_back(Fixed(yy * path->data[i + p].point.y + y0 - Y0));
        }
    }
    const uint64_t hash = KeyHash(mKey);

    MaskList::iterator found = mMasks.end();
    for (auto [it, end] = mIndex.equal_range(hash); it != end; ++it)
        if (it->second->mKey == mKey)
        {
            found = it->second;
            break;
        }
    if (found == mMasks.end())
    {
        // A shape seen once is drawn directly: one that never comes back costs no mask.
        if (mSeenOnce.insert(hash).second)
        {
            if (mSeenOnce.size() > 4 * kMaxMasks) mSeenOnce.clear();
            cairo_path_destroy(path);
            return false;
        }
        const int w = static_cast<int>(width), h = static_cast<int>(height);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* mc = cairo_create(surface);
        // The same transform to pixels, shifted by the mask's corner: the path lands on
        // the mask's grid exactly as on the target's.
        cairo_matrix_t toMask;
        cairo_matrix_init(&toMask, xx, 0.0, 0.0, yy, x0 - X0, y0 - Y0);
        cairo_set_matrix(mc, &toMask);
        cairo_append_path(mc, path);
        cairo_set_antialias(mc, cairo_get_antialias(cr));
        cairo_set_tolerance(mc, cairo_get_tolerance(cr));
        cairo_set_source_rgba(mc, 1.0, 1.0, 1.0, 1.0);
        if (stroke)
        {
            cairo_set_line_width(mc, cairo_get_line_width(cr));
            cairo_set_line_cap(mc, cairo_get_line_cap(cr));
            cairo_set_line_join(mc, cairo_get_line_join(cr));
            cairo_set_miter_limit(mc, cairo_get_miter_limit(cr));
            const int dashes = cairo_get_dash_count(cr);
            if (dashes > 0)
            {
                std::vector<double> dash(static_cast<std::size_t>(dashes));
                double offset = 0.0;
                cairo_get_dash(cr, dash.data(), &offset);
                cairo_set_dash(mc, dash.data(), dashes, offset);
            }
            cairo_stroke(mc);
        }
        else
        {
            cairo_set_fill_rule(mc, cairo_get_fill_rule(cr));
            cairo_fill(mc);
        }
        cairo_destroy(mc);
        cairo_surface_flush(surface);
        // Its pixels are the target's: the target's device scale puts them there.
        cairo_surface_set_device_scale(surface, sx, sy);
        Mask mask;
        mask.mKey = mKey;
        mask.mSurface = surface;
        mask.mBytes =
            static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * static_cast<std::size_t>(h);
        mMasks.push_front(std::move(mask));
        mIndex.emplace(hash, mMasks.begin());
        mBytes += mMasks.front().mBytes;
        found = mMasks.begin();
    }
    else
        mMasks.splice(mMasks.begin(), mMasks, found);
    cairo_path_destroy(path);

    // The source stays locked to the user space it was set in; the mask is placed in the
    // surface's own space, where its corner is the pixel (X0, Y0).
    cairo_surface_t* surface = found->mSurface;
    cairo_surface_reference(surface);
    Evict();
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t place;
    cairo_matrix_init_translate(&place, -(X0 - ox) / sx, -(Y0 - oy) / sy);
    cairo_pattern_set_matrix(pattern, &place);
    // Whole pixels onto whole pixels; nearest keeps a rounding error in the placement
    // from blurring the mask.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_mask(cr, pattern);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(surface);
    return true;
}

} // namespace ZADRIX
