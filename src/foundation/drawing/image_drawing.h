#pragma once

#include <functional>
#include <string>

#include "framework/graphics/igraphics_resources.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

class IGraphics;

// Where an image of size (imageW, imageH) goes in rect: fitted with its aspect
// kept, placed by the fractions ax, ay (0 left/top, 1 right/bottom) and then
// scaled about its own centre.
IRECT GetPlacedImageRect(const IRECT& rect, float imageW, float imageH, float scale, float ax, float ay);

void DrawBitmapScaledAndPositioned(IGraphics& g, const IRECT& rect, const IBitmap& bitmap,
                                   const IBlend* blend, float scale, float ax, float ay, bool stretch);
// Rendered at four times the size into a layer, then shrunk into rect.
void DrawSVGScaledAndPositioned(IGraphics& g, const IRECT& rect, const ISVG& svg, const IBlend* blend,
                                float scale, float ax, float ay);
// An isosceles triangle, apex at the middle of rect's top, turned by angle
// degrees about rect's centre; outlined when outlineWidth > 0, else filled.
void DrawTriangleInRectV2(IGraphics& g, const IRECT& rect, const IPattern& pattern, const IBlend* blend,
                          float angle, float outlineWidth);
void DrawFuncRotated(IGraphics& g, const IRECT& rect,
                     const std::function<void(IGraphics&, const IRECT&)>& draw, float angle, float px,
                     float py);
// Draws content only where mask is opaque (nothing when either is missing).
void ClipLayerMask(IGraphics& g, const ILayerPtr& content, const ILayerPtr& mask, const IRECT* rect,
                   const IBlend* blend);
// Draws content with the mask's shape cut away.
void CutLayerMask(IGraphics& g, const ILayerPtr& content, const ILayerPtr& mask);

// Copies svg into target with every "#fff" replaced by color as "#rrggbb";
// returns target's characters.
const char* _SVGWithColor(std::string& target, const std::string& svg, const IColor& color);
// Built-in icons recoloured; each result stays valid until the same function
// is called again.
const char* SVGStr_Speaker(IColor color);
const char* SVGStr_KeySnap(IColor color);
const char* SVGStr_Export(IColor color);

} // namespace ZADRIX
