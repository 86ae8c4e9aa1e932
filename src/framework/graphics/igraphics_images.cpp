// Bitmaps, SVG documents and drop shadows.
#include "framework/graphics/box_blur.h"
#include "framework/graphics/gradient_cache.h"
#include "framework/graphics/igraphics.h"
#include "framework/graphics/layer_surfaces.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

namespace ZADRIX
{

// ------------------------------------------------------------------------------ bitmaps

IBitmap IGraphics::LoadBitmap(const char* name, int nStates, bool framesAreHorizontal, int targetScale)
{
    // A null or empty name gives an invalid bitmap without touching the cache.
    if (!name || !*name) return IBitmap();
    // The cache is keyed by name only, so a later call with another nStates, orientation or
    // targetScale returns the bitmap first loaded under that name.
    auto cached = mBitmapCache.find(name);
    if (cached != mBitmapCache.end()) return cached->second;
    const std::string path = FindResource(name);
    if (path.empty()) return IBitmap();
    // On failure cairo returns an error surface rather than null, so the status decides, and that
    // surface must still be destroyed.
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        return IBitmap();
    }
    // The shared_ptr owns the surface and destroys it when the last IBitmap copy goes. A
    // targetScale of zero or less becomes 1.
    IBitmap bitmap(std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy), nStates, framesAreHorizontal,
                   targetScale > 0 ? static_cast<float>(targetScale) : 1.f, name);
    // Only successful loads are cached, so a missing or broken file is looked up again on every
    // call.
    mBitmapCache[name] = bitmap;
    return bitmap;
}

// Draws the part of the bitmap that starts at source pixel (srcX, srcY) into bounds, clipped to
// bounds so that neighbouring frames or states in the same image never show. With a scale of 2, a
// 200-pixel-wide frame covers 100 user units.
void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY,
                           const IBlend* blend)
{
    if (!bitmap.IsValid()) return;
    cairo_t* cr = mContext;
    InkUserRect(bounds.L, bounds.T, bounds.R, bounds.B);
    // The save and restore undo the clip, transform and operator, so later drawing on mContext is
    // unaffected.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_clip(cr);
    const double s = 1.0 / bitmap.GetScale();
    cairo_translate(cr, bounds.L, bounds.T);
    cairo_scale(cr, s, s);
    // The negative source offset puts pixel (srcX, srcY) at the translated origin, which is
    // bounds' top-left corner.
    cairo_set_source_surface(cr, bitmap.GetSurface(), -srcX, -srcY);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(cr, BlendWeight(blend));
    cairo_restore(cr);
}

void IGraphics::DrawFittedBitmap(const IBitmap& bitmap, const IRECT& bounds, const IBlend* blend)
{
    // The zero-size check keeps the scale factors below from dividing by zero.
    if (!bitmap.IsValid() || bitmap.W() <= 0 || bitmap.H() <= 0) return;
    cairo_t* cr = mContext;
    InkUserRect(bounds.L, bounds.T, bounds.R, bounds.B);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_clip(cr);
    cairo_translate(cr, bounds.L, bounds.T);
    // Stretches each axis on its own, so a 50x20 bitmap in a 100x100 box is scaled 2 across and 5
    // down, without keeping its aspect ratio.
    cairo_scale(cr, bounds.W() / bitmap.W(), bounds.H() / bitmap.H());
    cairo_set_source_surface(cr, bitmap.GetSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Padding repeats the edge pixels, so filtered samples past the border do not fade the edges
    // to transparent.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, BlendWeight(blend));
    cairo_restore(cr);
}

// ------------------------------------------------------------------------------ SVG

namespace
{
// Parses SVG bytes into a handle owned by a shared_ptr that unrefs it. A dpi of zero or less
// becomes 72. When the document reports an intrinsic size, that size becomes its container size,
// and the draw code fits W() and H() to the bounds.
ISVG MakeSVG(const unsigned char* data, size_t length, float dpi)
{
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(data, length, &err);
    if (!h)
    {
        // The GError must be freed here, because no handle will carry it.
        if (err) g_error_free(err);
        return ISVG();
    }
    rsvg_handle_set_dpi(h, dpi > 0.f ? dpi : 72.0);
    ISVG svg(std::shared_ptr<RsvgHandle>(h, [](RsvgHandle* p) { g_object_unref(p); }));
    float w = 0.f, hgt = 0.f;
    if (svg.GetIntrinsicSize(w, hgt)) svg.SetContainerSize(w, hgt);
    return svg;
}
} // namespace

ISVG IGraphics::LoadSVG(const char* fileName, const char* units, float dpi)
{
    if (!fileName || !*fileName) return ISVG();
    // The "file:" prefix keeps file keys apart from the "text:" keys of the overload below.
    const std::string key = std::string("file:") + fileName;
    auto cached = mSVGCache.find(key);
    if (cached != mSVGCache.end()) return cached->second;
    const std::string path = FindResource(fileName);
    if (path.empty()) return ISVG();
    gchar* contents = nullptr;
    gsize length = 0;
    // The file is read whole, and the buffer is freed once parsing returns, whether or not parsing
    // succeeded.
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return ISVG();
    ISVG svg = MakeSVG(reinterpret_cast<const unsigned char*>(contents), length, dpi);
    g_free(contents);
    if (svg.IsValid()) mSVGCache[key] = svg;
    return svg;
}

ISVG IGraphics::LoadSVG(const char* name, const char* svgText, int length, const char* units, float dpi)
{
    if (!svgText || length <= 0) return ISVG();
    // Keyed by name and content: one name may be reloaded with other colours.
    const std::string_view text(svgText, static_cast<size_t>(length));
    // A null name counts as empty. The same name with different text gets a different hash and so
    // its own entry.
    const std::string key =
        std::string("text:") + (name ? name : "") + ":" + std::to_string(std::hash<std::string_view>{}(text));
    auto cached = mSVGCache.find(key);
    if (cached != mSVGCache.end()) return cached->second;
    ISVG svg = MakeSVG(reinterpret_cast<const unsigned char*>(svgText), static_cast<size_t>(length), dpi);
    if (svg.IsValid()) mSVGCache[key] = svg;
    return svg;
}

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend, const IColor* strokeColor,
                        const IColor* fillColor)
{
    // Zero sizes on either side return early, which also keeps the divisions below finite.
    if (!svg.IsValid() || svg.W() <= 0.f || svg.H() <= 0.f || bounds.W() <= 0.f || bounds.H() <= 0.f) return;
    // Uniform fit: a 100x50 document in 200x200 bounds gets min(2, 4) = 2 and becomes 200x100,
    // centred, so its top sits 50 units above the bounds' vertical middle.
    const float scale = std::min(bounds.W() / svg.W(), bounds.H() / svg.H());
    const float w = svg.W() * scale, h = svg.H() * scale;
    RsvgRectangle viewport{bounds.MW() - 0.5 * w, bounds.MH() - 0.5 * h, w, h};
    cairo_t* cr = mContext;
    // With no blend, or full-weight SrcOver, the document renders straight onto the context. Any
    // other blend first renders it into a group.
    const bool plain = !blend || (blend->mMethod == EBlend::SrcOver && blend->mWeight >= 1.f);
    if (plain)
    {
        // A document may draw outside its viewport.
        InkClip();
        cairo_save(cr);
        rsvg_handle_render_document(svg.GetHandle(), cr, &viewport, nullptr);
        cairo_restore(cr);
        return;
    }
    // The group is composited onto the context with the blend's operator and weight, clipped to
    // bounds.
    cairo_push_group(cr);
    rsvg_handle_render_document(svg.GetHandle(), cr, &viewport, nullptr);
    cairo_pop_group_to_source(cr);
    InkUserRect(bounds.L, bounds.T, bounds.R, bounds.B);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_clip(cr);
    // OVER is the fallback for every method without a case below, including SrcOver at partial
    // weight.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    switch (blend->mMethod)
    {
    case EBlend::Add:
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        break;
    case EBlend::DstIn:
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
        break;
    case EBlend::DstOut:
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
        break;
    default:
        break;
    }
    cairo_paint_with_alpha(cr, BlendWeight(blend));
    cairo_restore(cr);
    // Replacing the source drops the context's reference to the popped group pattern.
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
}

void IGraphics::ReleaseImageCaches()
{
    // Only the caches' references are dropped. Bitmaps and SVGs still held elsewhere keep their
    // shared surfaces and handles.
    mBitmapCache.clear();
    mSVGCache.clear();
    mShadowCache.clear();
    mGradients->Clear();
}

// ------------------------------------------------------------------------------ shadows

void IGraphics::ApplyLayerDropShadow(ILayerPtr& layer, const IShadow& shadow)
{
    // Does nothing if there is no layer.
    if (!layer) return;
    cairo_surface_t* src = layer->GetSurface();
    // The surface is flushed so that pending drawing is in its pixel data before the data is read
    // directly.
    cairo_surface_flush(src);
    const int w = cairo_image_surface_get_width(src);
    const int h = cairo_image_surface_get_height(src);
    double sx = 1.0, sy = 1.0, ox = 0.0, oy = 0.0;
    // The device scale and offset are captured so that the shadow surfaces map user space exactly
    // as the layer does.
    cairo_surface_get_device_scale(src, &sx, &sy);
    cairo_surface_get_device_offset(src, &ox, &oy);

    // The shadow is the layer's alpha, blurred in device pixels. Its buffer is kept from call to
    // call: every pixel is written below, those outside the layer's ink as transparent.
    const PixelBox drawn = layer->Ink();
    std::vector<unsigned char>& cast = mShadowAlpha;
    // The alpha copy is packed at w bytes per row rather than cairo's stride, which lets whole
    // buffers be compared and handed to the blur functions.
    cast.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    {
        const unsigned char* s = cairo_image_surface_get_data(src);
        const int ss = cairo_image_surface_get_stride(src);
        for (int y = drawn.Y0; y < drawn.Y1; ++y)
        {
            // On ARGB32 surfaces, alpha is the top byte of each native-endian pixel word.
            const auto* row = reinterpret_cast<const uint32_t*>(s + y * ss);
            unsigned char* arow = cast.data() + static_cast<size_t>(y) * w;
            for (int x = drawn.X0; x < drawn.X1; ++x)
                arow[x] = static_cast<unsigned char>(row[x] >> 24);
        }
    }
    // An exact hit (same size, blur and alpha) reuses its blurred surface unchanged.
    auto cached = std::find_if(mShadowCache.begin(), mShadowCache.end(),
                               [&](const ShadowCacheEntry& e) {
                                   return e.Width == w && e.Height == h && e.BlurSize == shadow.mBlurSize &&
                                          e.Alpha == cast;
                               });
    if (cached == mShadowCache.end())
    {
        // The same layer drawn again with a little changed (a hover mark, a moved point): blur
        // again only around what changed.
        cached = std::find_if(mShadowCache.begin(), mShadowCache.end(),
                              [&](const ShadowCacheEntry& e)
                              { return e.Width == w && e.Height == h && e.BlurSize == shadow.mBlurSize; });
        if (cached != mShadowCache.end())
        {
            cairo_surface_t* blurred = cached->Blurred.get();
            cairo_surface_flush(blurred);
            // The update gets the entry's old alpha and the new alpha. On success the entry takes
            // the new alpha by swap, and the old buffer becomes mShadowAlpha for the next call. On
            // failure the code falls through to a full blur.
            if (BoxBlurA8Update(cached->Alpha.data(), cast.data(), w, h,
                                cairo_image_surface_get_data(blurred),
                                cairo_image_surface_get_stride(blurred), shadow.mBlurSize))
            {
                cairo_surface_mark_dirty(blurred);
                std::swap(cached->Alpha, cast);
            }
            else
                cached = mShadowCache.end();
        }
    }
    // Entries are kept most recently used first, and at most four are kept, so the back entry is
    // evicted.
    if (cached == mShadowCache.end())
    {
        constexpr size_t kShadowCacheEntries = 4;
        if (mShadowCache.size() >= kShadowCacheEntries) mShadowCache.pop_back();
        std::shared_ptr<cairo_surface_t> blurred(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h),
                                                 cairo_surface_destroy);
        unsigned char* a = cairo_image_surface_get_data(blurred.get());
        const int as = cairo_image_surface_get_stride(blurred.get());
        for (int y = 0; y < h; ++y)
            std::copy_n(cast.data() + static_cast<size_t>(y) * w, w, a + static_cast<size_t>(y) * as);
        BoxBlurA8(a, w, h, as, shadow.mBlurSize);
        cairo_surface_mark_dirty(blurred.get());
        // The alpha is moved into the entry. mShadowAlpha is then refilled by assign on the next
        // call.
        mShadowCache.insert(mShadowCache.begin(),
                            ShadowCacheEntry{w, h, shadow.mBlurSize, std::move(cast), blurred});
    }
    else if (cached != mShadowCache.begin())
        std::rotate(mShadowCache.begin(), cached, cached + 1);
    cairo_surface_t* alpha = mShadowCache.front().Blurred.get();
    // Scale and offset are set on every use, because one cached surface may serve layers whose
    // mappings differ.
    cairo_surface_set_device_scale(alpha, sx, sy);
    cairo_surface_set_device_offset(alpha, ox, oy);

    // A pixel's shadow reaches as far as the blur carries it, from where the offset puts it.
    const int reach = BoxBlurReach(shadow.mBlurSize) + 1;
    const double dx = shadow.mXOffset * sx, dy = shadow.mYOffset * sy;
    PixelBox shaded;
    if (!drawn.Empty())
        shaded = PixelBox{drawn.X0 + static_cast<int>(std::floor(dx)) - reach,
                          drawn.Y0 + static_cast<int>(std::floor(dy)) - reach,
                          drawn.X1 + static_cast<int>(std::ceil(dx)) + reach,
                          drawn.Y1 + static_cast<int>(std::ceil(dy)) + reach}
                     .Intersect(PixelBox::Whole(w, h));
    // The foreground is drawn over the shadow, so its own ink must be inside the region too.
    if (shadow.mDrawForeground) shaded.Add(drawn);

    cairo_surface_t* out = LayerSurfaces::Take(w, h);
    cairo_surface_set_device_scale(out, sx, sy);
    cairo_surface_set_device_offset(out, ox, oy);
    const double opacity = std::clamp(shadow.mOpacity, 0.f, 1.f);
    cairo_t* cr = cairo_create(out);
    // Everything beyond is transparent in the blurred alpha and in the layer.
    cairo_new_path(cr);
    // Device pixels are converted back to user units as (pixel - offset) / scale, because the clip
    // is set in user space.
    cairo_rectangle(cr, (shaded.X0 - ox) / sx, (shaded.Y0 - oy) / sy, (shaded.X1 - shaded.X0) / sx,
                    (shaded.Y1 - shaded.Y0) / sy);
    cairo_clip(cr);
    const IPattern& paint = shadow.mPattern;
    // A solid pattern, or one with fewer than two stops, uses a single colour: the first stop's
    // colour, or transparent when there are no stops.
    if (paint.mType == EPatternType::Solid || paint.NStops() < 2)
    {
        // A colour goes through the blurred alpha at the shadow's opacity in one pass.
        IColor c = paint.NStops() > 0 ? paint.GetStop(0).mColor : COLOR_TRANSPARENT;
        c.Clamp();
        cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0 * opacity);
        // The mask offset is in user units, and the surface's device scale turns it into pixels.
        cairo_mask_surface(cr, alpha, shadow.mXOffset, shadow.mYOffset);
    }
    else
    {
        // A gradient through the blurred alpha, in a kept surface rather than a group (a group is a
        // new surface on every repaint), then at the shadow's opacity.
        cairo_surface_t* tinted = LayerSurfaces::Take(w, h);
        cairo_surface_set_device_scale(tinted, sx, sy);
        cairo_surface_set_device_offset(tinted, ox, oy);
        cairo_t* tc = cairo_create(tinted);
        SetSourcePattern(tc, paint, nullptr);
        cairo_mask_surface(tc, alpha, shadow.mXOffset, shadow.mYOffset);
        cairo_destroy(tc);
        cairo_surface_flush(tinted);
        cairo_set_source_surface(cr, tinted, 0, 0);
        cairo_paint_with_alpha(cr, opacity);
        // This releases the context's reference before the tinted surface is handed back.
        cairo_set_source_rgba(cr, 0, 0, 0, 0); // lets go of the tinted surface
        LayerSurfaces::Give(tinted, shaded);
    }
    if (shadow.mDrawForeground)
    {
        // The layer's own pixels are drawn on top of the shadow with the default OVER operator.
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(out);

    // The old surface goes back with its ink box. The layer now owns out, and its ink widens to
    // cover the shadow.
    LayerSurfaces::Give(layer->mSurface, drawn);
    layer->mSurface = out;
    layer->mInk = shaded;
}

} // namespace ZADRIX
