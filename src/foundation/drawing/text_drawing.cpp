/*
 * Measures, fits, shortens and draws text for the UI. GetTextStyleFitInRect measures text at the
 * rect's height and scales the size so the text fits both ways. DrawTextInsideRect builds on it in
 * one of two ways: it sizes one line within bounds taken from the height of "A", or it splits the
 * text into rows by a separator and uses the smallest fitted size. It then draws into a layer over
 * rect. Strings go through ToUTF8 before the graphics measure or draw them.
 */
#include "foundation/drawing/text_drawing.h"

#include <algorithm>
#include <cmath>

#include "foundation/text_utils.h"
#include "framework/graphics/igraphics.h"

namespace ZADRIX
{
namespace
{

float ClampDrawSize(float size)
{
    // NaN comes back unchanged; the single-line draw tests for it and then draws nothing.
    if (std::isnan(size)) return size;
    return std::clamp(size, kMinTextSize, kMaxTextSize);
}

// Index of the start of the UTF-8 character that holds byte i (or i itself).
size_t CharacterStart(const std::string& text, size_t i)
{
    // Backs up over continuation bytes (10xxxxxx): in "é", bytes C3 A9, i = 1 lands on A9 and
    // steps back to 0. An i at or past the end is returned as it is.
    while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

} // namespace

IText DefaultTextStyle()
{
    IText style;
    style.mSize = 14.f;
    style.mFont = "Roboto-Regular";
    style.mFGColor = DEFAULT_TEXT_FGCOLOR;
    style.mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
    style.mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;
    style.mAngle = 0.f;
    style.mAlign = EAlign::Center;
    style.mVAlign = EVAlign::Middle;
    return style;
}

float MeasureText(IGraphics& g, IText style, const std::string& text, IRECT& bounds)
{
    if (text.empty())
    {
        bounds = IRECT();
        return 0.f;
    }
    // Sizes below 1 or not finite are measured at 1 rather than passed to the graphics.
    if (!std::isfinite(style.mSize) || style.mSize < 1.f) style.mSize = 1.f;
    const std::string utf8 = ToUTF8(text);
    return g.MeasureText(style, utf8.c_str(), bounds);
}

IRECT GetTextBounds(IGraphics& g, const std::string& text, const IText& style)
{
    IRECT bounds;
    if (!std::isfinite(style.mSize)) return bounds;
    std::string utf8 = ToUTF8(text);
    // The C string handed to the measure would end at the first NUL anyway, so the rest is dropped
    // first.
    if (const size_t nul = utf8.find('\0'); nul != std::string::npos) utf8.resize(nul);
    if (!utf8.empty()) MeasureText(g, style, utf8, bounds);
    return bounds;
}

IText GetTextStyleFitInRect(IGraphics& g, const IRECT& rect, const std::string& text, const IText* style,
                            float factor)
{
    IText fitted = style ? *style : DefaultTextStyle();
    // Measures at the rect's height, then rescales. A 100 by 20 rect whose text measures 150 by 20
    // gives ratio 100/150; 20 times that is under 20, so the size is about 13.3 times factor.
    fitted.mSize = rect.H();
    const IRECT bounds = GetTextBounds(g, text, fitted);
    const float w = bounds.W(), h = bounds.H();
    float ratio = 1.f;
    if (w != 0.f && h != 0.f)
    {
        ratio = rect.W() / w;
        if (h * ratio > rect.H()) ratio = rect.H() / h;
    }
    fitted.mSize = rect.H() * ratio * factor;
    return fitted;
}

std::string ShortenTextToWidth(IGraphics& g, const std::string& text, const IText& style, float width)
{
    // Binary search over the prefix length; each candidate ends on a
    // character boundary so no broken character is ever shown.
    long first = 0, last = static_cast<long>(text.size()), best = 0;
    // When no prefix fits, best stays 0 and the result is just "...".
    while (first <= last)
    {
        const long n = (first + last) / 2;
        const size_t cut = CharacterStart(text, static_cast<size_t>(n));
        const std::string candidate = text.substr(0, cut) + "...";
        IRECT bounds;
        const float measured = g.MeasureText(style, candidate.c_str(), bounds);
        if (width > measured)
        {
            best = static_cast<long>(cut);
            first = n + 1;
        }
        else
            last = n - 1;
    }
    return text.substr(0, static_cast<size_t>(best)) + "...";
}

void DrawTextInsideRect(IGraphics& g, const IRECT& rect, const std::string& text, const IText& style,
                        const IBlend* blend, float scale, bool stackRows, const std::string& separator,
                        double minFactor, double maxFactor, IControl* clipControl, bool keepStyleSize,
                        bool* truncated)
{
    const float width = static_cast<float>(g.Width());
    const float height = static_cast<float>(g.Height());
    // A rect under a pixel either way, or one wholly outside the graphics, draws nothing and
    // leaves the transform untouched.
    if (rect.W() < 1.f || rect.H() < 1.f) return;
    const IRECT whole(0.f, 0.f, width, height);
    if (rect != whole && !(rect.B > 0 && rect.R > 0 && rect.L < width && rect.T < height)) return;

    g.PathTransformSave();
    IText working = style;
    std::string line = text;
    std::vector<std::string> pieces;
    std::vector<IRECT> rows;

    if (separator.empty())
    {
        // The bounds come from the size at which a single "A" fills rect. The text's fitted size,
        // or the style's own with keepStyleSize, is held between minFactor and maxFactor times
        // that size.
        const float sizeA = GetTextStyleFitInRect(g, rect, "A", &style, scale).mSize;
        const float sizeT =
            keepStyleSize ? style.mSize : GetTextStyleFitInRect(g, rect, text, &style, scale).mSize;
        const float lo = static_cast<float>(minFactor * sizeA);
        const float hi = static_cast<float>(maxFactor * sizeA);
        const float low = std::min(lo, hi), high = std::max(lo, hi);
        working.mSize = low > sizeT ? low : std::min(high, sizeT);
        if (truncated)
        {
            *truncated = lo > sizeT;
            if (*truncated)
            {
                IText measuring = working;
                measuring.mSize = ClampDrawSize(working.mSize);
                line = ShortenTextToWidth(g, ToUTF8(text), measuring, rect.W());
            }
        }
    }
    else
    {
        pieces = SeperateString(text, separator);
        if (pieces.empty()) pieces.push_back(text);
        const float n = static_cast<float>(pieces.size());
        // Each piece gets an equal share of the height, and every row is drawn at the smallest
        // size any piece needs, so the rows match.
        const float rowH = rect.H() / n;
        float size = FLT_MAX;
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const IRECT row(rect.L, rect.T + i * rowH, rect.R, rect.T + (i + 1) * rowH);
            rows.push_back(row);
            size = std::min(size, GetTextStyleFitInRect(g, row, pieces[i], &style, scale).mSize);
        }
        if (stackRows)
        {
            // stackRows spaces the rows by the size fitted for the last piece instead of by equal
            // shares of rect.
            const float stackH = GetTextStyleFitInRect(g, rows.back(), pieces.back(), &style, scale).mSize;
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i] = IRECT(rect.L, rect.T + i * stackH, rect.R, rect.T + (i + 1) * stackH);
        }
        working.mSize = size;
    }

    g.StartLayer(nullptr, rect);
    // clipControl is used only as a flag to clip drawing to rect.
    if (clipControl) g.PathClipRegion(rect);
    const float drawSize = ClampDrawSize(working.mSize);
    if (!pieces.empty())
    {
        working.mSize = drawSize;
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const std::string utf8 = ToUTF8(pieces[i]);
            g.DrawText(working, utf8.c_str(), rows[i], blend);
        }
    }
    else if (!std::isnan(drawSize))
    {
        working.mSize = drawSize;
        const std::string utf8 = ToUTF8(line);
        g.DrawText(working, utf8.c_str(), rect, blend);
    }
    ILayerPtr layer = g.EndLayer();
    g.DrawLayer(layer, nullptr);
    g.PathTransformRestore();
}

} // namespace ZADRIX
