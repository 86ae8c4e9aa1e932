/*
 * Draws a plane's look from a PlaneStyle and computes the sizes behind it. DrawStyle is the entry
 * point: it opens one layer over the scaled, pixel-snapped rectangle, has DrawBG and DrawBorder
 * paint into it, adds an icon and text, and then composites the layer with the style's overall
 * blend. Geometry (radius, border placement) comes from the style the method is called on, while
 * colours, blends, scale and switches come from the optional `other` style. Every style starts as
 * a copy of a lazily built default whose shade colours are derived from its background.
 */
#include "ui/plane_style.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"

namespace ZADRIX
{
namespace
{

float ShorterSide(const IRECT& r)
{
    return std::min(r.W(), r.H());
}

} // namespace

namespace
{
constexpr float kDefaultRadius = 0.1f;
constexpr IColor kDefaultBackground(255, 50, 50, 50);
} // namespace

PlaneStyle::PlaneStyle(DefaultTag) : BGColor(kDefaultBackground), Radius(kDefaultRadius)
{
    TextStyle = DefaultTextStyle();
    TextStyle.mFGColor = COLOR_WHITE;
    ShadeAdditionalColors();
}

const PlaneStyle& PlaneStyle::Default()
{
    static const PlaneStyle style{DefaultTag{}};
    return style;
}

PlaneStyle::PlaneStyle(float radius, const IColor& bgColor, const IBlend& bgBlend) : PlaneStyle(Default())
{
    Radius = radius;
    BGBlend = bgBlend;
    // Comparing against the default background skips rebuilding colours and shades when they would
    // equal the copied ones.
    if (bgColor != kDefaultBackground)
    {
        BGColor = ZadrixColor(bgColor);
        ShadeAdditionalColors();
    }
}

void PlaneStyle::ShadeAdditionalColors()
{
    static constexpr float kFactors[4] = {0.5f, 0.75f, 1.5f, 2.f};
    const IColor base = BGColor.GetStop(0).mColor;
    for (int i = 0; i < 4; ++i)
    {
        // Each channel is scaled and clamped to 0..255 with alpha kept: a background red of 50
        // gives 25, 37, 75 and 100 for the four factors.
        auto shade = [&](int c) { return std::clamp(static_cast<int>(c * kFactors[i]), 0, 255); };
        Shades[static_cast<size_t>(i)] =
            ZadrixColor(IColor(base.A, shade(base.R), shade(base.G), shade(base.B)));
    }
}

float PlaneStyle::RadiusFor(const IRECT& rect) const
{
    // A relative radius is a fraction of the shorter side: 0.1 on a 200 x 100 rectangle gives 10
    // pixels.
    return RadiusRelative ? Radius * ShorterSide(rect) : Radius;
}

float PlaneStyle::BoundedBorderWidth(const IRECT& rect, const PlaneStyle& paint) const
{
    const float m = ShorterSide(rect) * BorderWidthLimit;
    // The bounds are 1 and the limit's share of the shorter side, in whichever order: with limit
    // 0.1 a 200 x 100 rectangle allows 1..10 and a 5 x 5 one allows 0.5..1.
    return std::clamp(paint.BorderWidth, std::min(m, 1.f), std::max(m, 1.f));
}

float PlaneStyle::StrokeWidth(const PlaneStyle& paint, float editorWidth, float editorHeight)
{
    if (!paint.BorderWidthRelative) return paint.BorderWidth;
    double unit = editorWidth / 16.18034;
    // unit is a tenth of the shorter side of the largest 16.18034 : 10 box in the editor, and the
    // result is BorderWidth thousandths of ten units; at 1618.034 x 1000 the unit is 100, so a
    // width of 1 strokes 1 pixel.
    if (editorHeight < 10.0 * unit) unit = editorHeight / 10.0;
    return static_cast<float>(paint.BorderWidth * 10.0 * unit * 0.001);
}

void PlaneStyle::DrawBG(IGraphics& g, const IRECT& rect, PlaneStyle* other)
{
    PlaneStyle& P = other ? *other : *this;
    const IRECT D = rect.GetScaledAboutCentre(P.Scale);
    g.PathClear();
    g.PathRoundRect(D, RadiusFor(D));
    ZadrixColor& color = P.BGColor.Resolve();
    const IPattern pattern =
        BGGradientFitsRect ? SetGradientRect(color, D, color.Angle, false) : color.Pattern();
    g.PathFill(pattern, IFillOptions(), &P.BGBlend);
}

void PlaneStyle::DrawBorder(IGraphics& g, const IRECT& rect, PlaneStyle* other)
{
    PlaneStyle& P = other ? *other : *this;
    const IRECT D = rect.GetScaledAboutCentre(P.Scale);
    const float w = BoundedBorderWidth(D, P);
    // Each side moves by a quarter of the bounded width times BorderInset: with the default inset
    // of -1 and a width of 4, each side comes in by 1 pixel.
    const float change = w * 0.5f * BorderInset;
    const IRECT B(D.L - change / 2.f, D.T - change / 2.f, D.R + change / 2.f, D.B + change / 2.f);
    g.PathClear();
    g.PathRoundRect(B, RadiusFor(D));
    ZadrixColor& color = P.BorderColor.Resolve();
    const IPattern pattern =
        BorderGradientFitsRect ? SetGradientRect(color, B, color.Angle, false) : color.Pattern();
    float t = P.BorderWidth;
    // The bounded width only places the path. The stroke uses the raw width, or for relative
    // widths the editor size from the delegate (else the graphics size), and is never thinner than
    // 0.5.
    if (IGEditorDelegate* delegate = g.GetDelegate(); P.BorderWidthRelative)
    {
        const float W =
            delegate ? static_cast<float>(delegate->GetEditorWidth()) : static_cast<float>(g.Width());
        const float H =
            delegate ? static_cast<float>(delegate->GetEditorHeight()) : static_cast<float>(g.Height());
        t = StrokeWidth(P, W, H);
    }
    g.PathStroke(pattern, std::max(t, 0.5f), P.BorderStroke, &P.BorderBlend);
}

void PlaneStyle::DrawStyle(IGraphics& g, const IRECT& rect, PlaneStyle* other)
{
    PlaneStyle& P = other ? *other : *this;
    if (!P.Enabled) return;
    const IRECT scaled = rect.GetScaledAboutCentre(P.Scale);
    // Rounding outward covers every pixel the scaled rectangle touches; an empty result returns
    // before StartLayer, so no layer is left open.
    const IRECT D(std::floor(scaled.L), std::floor(scaled.T), std::ceil(scaled.R), std::ceil(scaled.B));
    if (D.W() <= 0.f || D.H() <= 0.f) return;
    g.StartLayer(nullptr, D);
    if (P.BGOn) DrawBG(g, rect, other);
    if (P.BorderOn) DrawBorder(g, rect, other);
    if (P.Icon)
        P.Icon->Draw(g, D, &P.IconBlend, P.ContentScale * P.IconScale, P.IconAlignX, P.IconAlignY,
                     P.IconStretch);
    else if (P.IconSVGFunc)
    {
        const char* text = P.IconSVGFunc(P.IconColor.Resolve().GetStop(0).mColor);
        if (text)
        {
            ISVG svg =
                g.LoadSVG("", text, static_cast<int>(std::char_traits<char>::length(text)), "px", 72.f);
            if (svg.IsValid())
            {
                float w = 0.f, h = 0.f;
                if (svg.W() == 0.f && svg.GetIntrinsicSize(w, h)) svg.SetContainerSize(w, h);
                DrawSVGScaledAndPositioned(g, D, svg, &P.IconBlend, P.ContentScale * P.IconSVGScale, 0.5f,
                                           0.5f);
            }
        }
    }
    if (!P.Text.empty())
    {
        const IColor textColor = P.TextColor.Resolve().GetStop(0).mColor;
        if (textColor != COLOR_TRANSPARENT) P.TextStyle.mFGColor = textColor;
        DrawTextInsideRect(g, D.GetScaledAboutCentre(P.ContentScale), P.Text, P.TextStyle, &P.TextBlend,
                           P.TextFitScale, P.TextStackRows, P.TextSeparator, -DBL_MAX, DBL_MAX, nullptr,
                           false, nullptr);
    }
    ILayerPtr layer = g.EndLayer();
    // Painting everything into one layer and then drawing that layer with P.Blend applies the
    // overall opacity to the composite, not to each part.
    g.DrawLayer(layer, &P.Blend);
}

IRECT PlaneStyle::GetRadiusAndBorderPaddedRect(const IRECT& rect, PlaneStyle* other, bool withBorder) const
{
    const PlaneStyle& P = other ? *other : *this;
    // The corners take 2r/π off each dimension (r/π per side), and a border takes two bounded
    // widths more, with the centre kept. A 100 x 60 rectangle with relative radius 0.1 has r = 6
    // and, without border, becomes about 96.18 x 56.18.
    double d = -2.0 * RadiusFor(rect) / std::numbers::pi;
    if (withBorder) d -= 2.0 * BoundedBorderWidth(rect, P);
    const double w = rect.W() + d, h = rect.H() + d;
    const double cx = rect.MW(), cy = rect.MH();
    return IRECT(cx - w / 2.0, cy - h / 2.0, cx + w / 2.0, cy + h / 2.0);
}

} // namespace ZADRIX
