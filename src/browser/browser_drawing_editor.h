// Small drawing helpers shared by the browser's editor files.
#pragma once

#include <algorithm>
#include <cstring>

#include "framework/graphics/igraphics.h"
#include "theme/zadrix_color.h"

namespace ZADRIX::BrowserDrawing
{

// A colour read through its alias links at the moment of drawing.
inline IColor FirstColor(ZadrixColor& color)
{
    return color.Resolve().FirstColor();
}

inline const IPattern& PatternOf(ZadrixColor& color)
{
    return color.Resolve().Pattern();
}

// Red, green and blue times f, truncated and kept within 0..255; alpha stays.
inline IColor Scaled(const IColor& c, float f)
{
    auto channel = [f](int v) { return std::clamp(static_cast<int>(v * f), 0, 255); };
    return IColor(c.A, channel(c.R), channel(c.G), channel(c.B));
}

// A built-in SVG text under its image name, with its own size as container.
inline ISVG LoadIcon(IGraphics& g, const char* name, const char* text)
{
    if (!text) return {};
    ISVG svg = g.LoadSVG(name, text, static_cast<int>(std::strlen(text)), "px", 72.f);
    float w = 0.f, h = 0.f;
    if (svg.IsValid() && svg.W() == 0.f && svg.GetIntrinsicSize(w, h)) svg.SetContainerSize(w, h);
    return svg;
}

} // namespace ZADRIX::BrowserDrawing
