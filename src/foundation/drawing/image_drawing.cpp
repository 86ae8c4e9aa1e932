/*
 * Places and draws images, SVGs, triangles and masked layers on an IGraphics, and recolours the
 * built-in SVG icons. GetPlacedImageRect is the shared geometry: the bitmap and SVG drawers use it
 * to fit an image into a rectangle before drawing. Rotated drawing wraps its work in
 * PathTransformSave and PathTransformRestore so the turn does not reach later drawing. The mask
 * helpers compose content and mask in a temporary layer between StartLayer and EndLayer, then draw
 * the result.
 */
#include "foundation/drawing/image_drawing.h"

#include <cstdio>

#include "framework/graphics/igraphics.h"

namespace ZADRIX
{

IRECT GetPlacedImageRect(const IRECT& rect, float imageW, float imageH, float scale, float ax, float ay)
{
    // Fits by width first and falls back to height if that overflows. A 50 by 50 image in a 200 by
    // 100 rect gets ratio 4, but 200 > 100, so the ratio becomes 2 and the image is 100 by 100;
    // with ax = 0.5 it starts 50 in from the left. A zero width or height keeps ratio 1.
    double ratio = 1.0;
    if (imageW != 0.f && imageH != 0.f)
    {
        ratio = static_cast<double>(rect.W()) / imageW;
        if (imageH * ratio > rect.H()) ratio = static_cast<double>(rect.H()) / imageH;
    }
    const float w = static_cast<float>(imageW * ratio);
    const float h = static_cast<float>(imageH * ratio);
    const float left = rect.L + (rect.W() - w) * ax;
    const float top = rect.T + (rect.H() - h) * ay;
    return IRECT(left, top, left + w, top + h).GetScaledAboutCentre(scale);
}

void DrawBitmapScaledAndPositioned(IGraphics& g, const IRECT& rect, const IBitmap& bitmap,
                                   const IBlend* blend, float scale, float ax, float ay, bool stretch)
{
    // stretch ignores aspect, scale and placement and fills rect.
    if (stretch)
    {
        g.DrawFittedBitmap(bitmap, rect, blend);
        return;
    }
    const IRECT placed = GetPlacedImageRect(rect, static_cast<float>(bitmap.W()),
                                            static_cast<float>(bitmap.H()), scale, ax, ay);
    g.DrawFittedBitmap(bitmap, placed, blend);
}

void DrawSVGScaledAndPositioned(IGraphics& g, const IRECT& rect, const ISVG& svg, const IBlend* blend,
                                float scale, float ax, float ay)
{
    if (!svg.IsValid()) return;
    // The layer is four times rect's size from its top-left corner, so the SVG is rasterised at
    // four times the resolution before DrawFittedLayer shrinks it back into rect.
    const IRECT big(rect.L, rect.T, rect.L + 4.f * rect.W(), rect.T + 4.f * rect.H());
    g.StartLayer(nullptr, big);
    g.DrawSVG(svg, GetPlacedImageRect(big, svg.W(), svg.H(), scale, ax, ay));
    ILayerPtr layer = g.EndLayer();
    g.DrawFittedLayer(layer, rect, blend);
}

void DrawTriangleInRectV2(IGraphics& g, const IRECT& rect, const IPattern& pattern, const IBlend* blend,
                          float angle, float outlineWidth)
{
    // Two additions bring any angle from -720 up into 0 or above. The rotation itself turns about
    // rect's centre.
    if (angle < 0.f) angle += 360.f;
    if (angle < 0.f) angle += 360.f;
    g.PathTransformSave();
    g.PathTransformTranslate(rect.MW(), rect.MH());
    g.PathTransformRotate(angle);
    g.PathTransformTranslate(-rect.MW(), -rect.MH());
    g.PathClear();
    g.PathMoveTo(rect.L, rect.B);
    g.PathLineTo(rect.MW(), rect.T);
    g.PathLineTo(rect.R, rect.B);
    g.PathClose();
    if (outlineWidth > 0.f)
    {
        IStrokeOptions options;
        options.mMiterLimit = 10.f;
        g.PathStroke(pattern, outlineWidth, options, blend);
    }
    else
        g.PathFill(pattern, IFillOptions(false, EFillRule::Winding), blend);
    g.PathTransformRestore();
}

void DrawFuncRotated(IGraphics& g, const IRECT& rect,
                     const std::function<void(IGraphics&, const IRECT&)>& draw, float angle, float px,
                     float py)
{
    // Only one 360 is added here, so angles below -360 stay negative. px and py place the pivot as
    // fractions of rect, with 0.5 and 0.5 being its centre.
    if (angle < 0.f) angle += 360.f;
    const float cx = rect.L + rect.W() * px;
    const float cy = rect.T + rect.H() * py;
    g.PathTransformSave();
    g.PathTransformTranslate(cx, cy);
    g.PathTransformRotate(angle);
    g.PathTransformTranslate(-cx, -cy);
    draw(g, rect);
    g.PathTransformRestore();
}

void ClipLayerMask(IGraphics& g, const ILayerPtr& content, const ILayerPtr& mask, const IRECT* rect,
                   const IBlend* blend)
{
    if (!content || !mask) return;
    // At full weight the content is drawn through the mask directly, without a cut copy of it.
    if ((!rect || *rect == content->Bounds()) && BlendWeight(blend) >= 1.f &&
        g.DrawLayerThroughMask(content, mask))
        return;
    // DstIn keeps the content only where the mask has coverage; the caller's weight, if any, is
    // carried onto the mask's draw.
    IBlend maskBlend(EBlend::DstIn, 1.f);
    if (blend) maskBlend.mWeight = blend->mWeight;
    // A rect that differs from the content's bounds composes both layers fitted into rect instead
    // of at their own bounds.
    if (rect && *rect != content->Bounds())
    {
        g.StartLayer(nullptr, *rect);
        g.DrawFittedLayer(content, *rect, nullptr);
        g.DrawFittedLayer(mask, *rect, &maskBlend);
        ILayerPtr combined = g.EndLayer();
        g.DrawFittedLayer(combined, *rect, nullptr);
        return;
    }
    // The fallback layer spans the mask's bounds, so content outside them cannot show.
    g.StartLayer(nullptr, mask->Bounds());
    g.DrawLayer(content, nullptr);
    g.DrawLayer(mask, &maskBlend);
    ILayerPtr combined = g.EndLayer();
    g.DrawLayer(combined, nullptr);
}

void CutLayerMask(IGraphics& g, const ILayerPtr& content, const ILayerPtr& mask)
{
    if (!content || !mask) return;
    // DstOut is the complement of ClipLayerMask's DstIn: content survives only where the mask has
    // no coverage.
    const IBlend cut(EBlend::DstOut, 1.f);
    g.StartLayer(nullptr, mask->Bounds());
    g.DrawLayer(content, nullptr);
    g.DrawLayer(mask, &cut);
    ILayerPtr combined = g.EndLayer();
    g.DrawLayer(combined, nullptr);
}

const char* _SVGWithColor(std::string& target, const std::string& svg, const IColor& color)
{
    char hex[8];
    // Each channel is masked to one byte so it prints as exactly two hex digits. With "#" and the
    // terminator, that fills the eight-byte buffer: R 255, G 128, B 0 gives "#ff8000".
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", color.R & 0xFF, color.G & 0xFF, color.B & 0xFF);
    target.clear();
    target.reserve(svg.size() + 16);
    size_t from = 0;
    // Matches are searched in svg from the end of the previous one, so replacements never overlap
    // and the inserted colour is never searched.
    for (size_t at = svg.find("#fff"); at != std::string::npos; at = svg.find("#fff", from))
    {
        target.append(svg, from, at - from);
        target += hex;
        from = at + 4;
    }
    target.append(svg, from, std::string::npos);
    return target.c_str();
}

namespace
{
// Line icons; the shapes drawn in "#fff" take the caller's colour.
const char* const kSpeakerIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="660" height="420" viewBox="0 0 660 420">)"
    R"(<rect x="40" y="140" width="110" height="140" fill="#fff"/>)"
    R"(<path d="M150 140 L300 30 L300 390 L150 280 Z" fill="#fff"/>)"
    R"(<path d="M370 150 Q410 210 370 270 L395 285 Q445 210 395 135 Z" fill="#fff"/>)"
    R"(<path d="M440 100 Q520 210 440 320 L465 338 Q555 210 465 82 Z" fill="#fff"/>)"
    R"(<path d="M510 50 Q630 210 510 370 L535 390 Q665 210 535 30 Z" fill="#fff"/>)"
    R"(<circle cx="95" cy="210" r="20" fill="#fff"/>)"
    R"(</svg>)";
const char* const kKeySnapIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="275" height="300" viewBox="0 0 275 300">)"
    R"(<rect x="10" y="10" width="55" height="280" fill="#fff"/>)"
    R"(<rect x="75" y="10" width="55" height="280" fill="#fff"/>)"
    R"(<rect x="140" y="10" width="55" height="280" fill="#fff"/>)"
    R"(<rect x="205" y="10" width="55" height="280" fill="#fff"/>)"
    R"(<rect x="50" y="10" width="40" height="170"/>)"
    R"(<rect x="180" y="10" width="40" height="170"/>)"
    R"(<rect x="10" y="240" width="250" height="12" fill="#fff"/>)"
    R"(<path d="M137 200 L157 230 L117 230 Z" fill="#fff"/>)"
    R"(</svg>)";
const char* const kExportIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="1134" height="584" viewBox="0 0 1134 584">)"
    R"(<rect x="40" y="60" width="60" height="464" fill="#fff"/>)"
    R"(<rect x="40" y="464" width="600" height="60" fill="#fff"/>)"
    R"(<rect x="40" y="60" width="600" height="60" fill="#fff"/>)"
    R"(<rect x="580" y="60" width="60" height="140" fill="#fff"/>)"
    R"(<rect x="300" y="262" width="600" height="60" fill="#fff"/>)"
    R"(<path d="M880 162 L1100 292 L880 422 Z" fill="#fff"/>)"
    R"(</svg>)";
} // namespace

const char* SVGStr_Speaker(IColor color)
{
    static std::string kept;
    return _SVGWithColor(kept, kSpeakerIcon, color);
}

const char* SVGStr_KeySnap(IColor color)
{
    static std::string kept;
    return _SVGWithColor(kept, kKeySnapIcon, color);
}

const char* SVGStr_Export(IColor color)
{
    static std::string kept;
    return _SVGWithColor(kept, kExportIcon, color);
}

} // namespace ZADRIX
