#include "framework/graphics/gradient_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/graphics/cache_key.h"

namespace ZADRIX
{

namespace
{

long Area(const PixelBox& b)
{
    return b.Empty() ? 0L : static_cast<long>(b.X1 - b.X0) * static_cast<long>(b.Y1 - b.Y0);
}

bool Holds(const PixelBox& outer, const PixelBox& inner)
{
    return outer.X0 <= inner.X0 && outer.Y0 <= inner.Y0 && outer.X1 >= inner.X1 && outer.Y1 >= inner.Y1;
}

// A device offset within this of a whole pixel counts as whole: below the precision of the
// fixed-point transforms the pixels are worked out with.
constexpr double kWholePixel = 1e-6;
} // namespace

GradientCache::~GradientCache()
{
    Clear();
}

void GradientCache::Clear()
{
    for (Picture& p : mPictures)
        cairo_surface_destroy(p.mSurface);
    mPictures.clear();
    mSeenOnce.clear();
    mBytes = 0;
}

void GradientCache::Evict()
{
    while (!mPictures.empty() && (mPictures.size() > kMaxPictures || mBytes > kMaxBytes))
    {
        mBytes -= mPictures.back().mBytes;
        cairo_surface_destroy(mPictures.back().mSurface);
        mPictures.pop_back();
    }
}

bool GradientCache::SetSource(cairo_t* cr, const IPattern& pattern, const PixelBox& box,
                              const std::function<cairo_pattern_t*()>& make)
{
    if (pattern.mType == EPatternType::Solid || pattern.NStops() < 2 || Area(box) < kMinArea) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    double sx = 1.0, sy = 1.0, ox = 0.0, oy = 0.0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    // A picture lies on the pixels of targets offset from the window's by the same fraction of a
    // pixel: whole pixels apart, each of its pixels is one of theirs.
    auto whole = [](double offset)
    {
        const double nearest = std::round(offset);
        return std::fabs(offset - nearest) <= kWholePixel ? nearest : std::floor(offset);
    };
    const double wholeX = whole(ox), wholeY = whole(oy);
    const double fractionX = ox - wholeX <= kWholePixel ? 0.0 : ox - wholeX;
    const double fractionY = oy - wholeY <= kWholePixel ? 0.0 : oy - wholeY;
    const int shiftX = static_cast<int>(wholeX), shiftY = static_cast<int>(wholeY);
    const PixelBox placed{box.X0 - shiftX, box.Y0 - shiftY, box.X1 - shiftX, box.Y1 - shiftY};

    // The key: everything that decides a pixel's colour, given its place. A turned or slanted user
    // space puts pixels into the gradient through rounder arithmetic: those fills are drawn directly.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if (ctm.xy != 0.0 || ctm.yx != 0.0) return false;
    mKey.clear();
    mKey.push_back(static_cast<int64_t>(pattern.mType));
    mKey.push_back(static_cast<int64_t>(pattern.mExtend));
    mKey.push_back(pattern.NStops());
    for (int i = 0; i < pattern.NStops(); ++i)
    {
        const IColorStop& s = pattern.GetStop(i);
        IColor c = s.mColor;
        c.Clamp();
        mKey.push_back(KeyBits(s.mOffset));
        mKey.push_back((static_cast<int64_t>(c.A) << 24) | (c.R << 16) | (c.G << 8) | c.B);
    }
    const IMatrix& m = pattern.mTransform;
    for (const double v : {m.mXX, m.mYX, m.mXY, m.mYY, m.mTX, m.mTY, ctm.xx, ctm.yx, ctm.xy, ctm.yy, ctm.x0,
                           ctm.y0, sx, sy, fractionX, fractionY})
        mKey.push_back(KeyBits(v));
    const uint64_t hash = KeyHash(mKey);

    auto found =
        std::find_if(mPictures.begin(), mPictures.end(), [this](const Picture& p) { return p.mKey == mKey; });
    if (found == mPictures.end() || !Holds(found->mBox, placed))
    {
        // A gradient drawn once is drawn directly: one that never comes back costs no picture.
        if (found == mPictures.end() && mSeenOnce.insert(hash).second)
        {
            if (mSeenOnce.size() > 4 * kMaxPictures) mSeenOnce.clear();
            return false;
        }
        PixelBox cover = placed;
        if (found != mPictures.end())
        {
            // Another part of the same gradient: one picture of both while it stays small.
            cover.Add(found->mBox);
            if (Area(cover) > 2 * (Area(placed) + Area(found->mBox))) cover = placed;
            mBytes -= found->mBytes;
            cairo_surface_destroy(found->mSurface);
            mPictures.erase(found);
        }
        if (static_cast<std::size_t>(Area(cover)) * 4 > kMaxBytes) return false;
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cover.X1 - cover.X0, cover.Y1 - cover.Y0);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(surface);
            return false;
        }
        // The picture's device space is the target's, its pixels the target's from its corner on.
        cairo_surface_set_device_scale(surface, sx, sy);
        cairo_surface_set_device_offset(surface, fractionX - cover.X0, fractionY - cover.Y0);
        cairo_t* pc = cairo_create(surface);
        cairo_set_matrix(pc, &ctm);
        cairo_pattern_t* gradient = make();
        cairo_set_source(pc, gradient);
        cairo_pattern_destroy(gradient);
        cairo_set_operator(pc, CAIRO_OPERATOR_SOURCE);
        cairo_paint(pc);
        cairo_destroy(pc);
        cairo_surface_flush(surface);
        Picture picture;
        picture.mKey = mKey;
        picture.mBox = cover;
        picture.mSurface = surface;
        picture.mBytes = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                         static_cast<std::size_t>(cover.Y1 - cover.Y0);
        mBytes += picture.mBytes;
        mPictures.push_front(std::move(picture));
        found = mPictures.begin();
    }
    else
        mPictures.splice(mPictures.begin(), mPictures, found);

    // Set in device space, where the picture's pixels meet the target's whole pixels apart.
    cairo_surface_t* surface = found->mSurface;
    cairo_surface_reference(surface);
    Evict();
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, surface, 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_matrix(cr, &ctm);
    cairo_surface_destroy(surface);
    return true;
}

} // namespace ZADRIX
