/*
 * Implements the drawing resources declared in the matching header. An ILayer owns a Cairo
 * surface, and its destructor hands that surface, with the layer's ink box, to LayerSurfaces.
 * IBitmap and ISVG share their Cairo surface or librsvg handle through shared_ptr, so copies stay
 * cheap. ISVG works out the document's own pixel size, first from its width and height and
 * otherwise from its viewBox.
 */
#include "framework/graphics/igraphics_resources.h"
#include "framework/graphics/layer_surfaces.h"

#include <librsvg/rsvg.h>

namespace ZADRIX
{

ILayer::ILayer(cairo_surface_t* surface, const IRECT& bounds, const IControl* control, float scale,
               bool cacheable)
    : mSurface(surface), mRECT(bounds), mControl(control), mScale(scale), mCacheable(cacheable)
{
}

ILayer::~ILayer()
{
    // A layer built with a null surface skips the hand-off. The ink box goes with the surface, so
    // LayerSurfaces also gets the region that was drawn on.
    if (mSurface) LayerSurfaces::Give(mSurface, mInk);
}

IBitmap::IBitmap(std::shared_ptr<cairo_surface_t> surface, int nFrames, bool framesAreHorizontal, float scale,
                 std::string name)
    : mSurface(std::move(surface)), mNFrames(nFrames), mFramesAreHorizontal(framesAreHorizontal),
      mScale(scale), mName(std::move(name))
{
}

int IBitmap::W() const
{
    // A default-constructed bitmap has no surface and reports 0 x 0.
    return mSurface ? cairo_image_surface_get_width(mSurface.get()) : 0;
}
int IBitmap::H() const
{
    return mSurface ? cairo_image_surface_get_height(mSurface.get()) : 0;
}

ISVG::ISVG(std::shared_ptr<RsvgHandle> handle) : mHandle(std::move(handle)) {}

bool ISVG::GetIntrinsicSize(float& w, float& h) const
{
    w = h = 0.f;
    if (!mHandle) return false;
    gdouble pw = 0, ph = 0;
    // librsvg reports success here only when the width and height resolve to pixels. Zero or
    // negative sizes also fall through to the viewBox.
    if (rsvg_handle_get_intrinsic_size_in_pixels(mHandle.get(), &pw, &ph) && pw > 0 && ph > 0)
    {
        w = static_cast<float>(pw);
        h = static_cast<float>(ph);
        return true;
    }
    gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
    RsvgLength lw, lh;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(mHandle.get(), &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
    // For example, a document with no width or height but viewBox "0 0 24 24" gives 24 x 24.
    if (hasViewBox && viewBox.width > 0 && viewBox.height > 0)
    {
        w = static_cast<float>(viewBox.width);
        h = static_cast<float>(viewBox.height);
        return true;
    }
    return false;
}

} // namespace ZADRIX
