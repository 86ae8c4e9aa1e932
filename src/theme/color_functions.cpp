/*
 * Builds linear gradient patterns fitted to a rectangle at a given angle, converts colours between
 * RGB and HSV, and scales colours through HSV or directly in RGB. It also maps frequencies to hues
 * for a pitch-coloured rainbow and writes colours as hex text. Each gradient builder goes the same
 * way: GetGradientSquare, then GetRectPointsByAngleNew for the two end points, then LinearBetween
 * for the line, then the stops. Every builder that takes a list of stops adds at most kMaxStops of
 * them.
 */
#include "theme/color_functions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace ZADRIX
{
namespace
{

// Upper bound on the stops the gradient builders add.
constexpr int kMaxStops = 16;

int ClampChannel(double v)
{
    // Truncates rather than rounds: 254.9 becomes 254, and negative values become 0.
    return std::clamp(static_cast<int>(v), 0, 255);
}

IPattern LinearBetween(const std::vector<Point>& line)
{
    return IPattern::CreateLinearGradient(static_cast<float>(line[0].x), static_cast<float>(line[0].y),
                                          static_cast<float>(line[1].x), static_cast<float>(line[1].y));
}

// Note number of a frequency; concert pitch / 32 is the frequency of note 9.
float PitchOf(double frequency, double concertPitch)
{
    // With concert pitch 440, 440 * 0.03125 is 13.75, and 440 / 13.75 = 32 gives 12 * 5 + 9 = 69.
    return static_cast<float>(12.0 * std::log(frequency / (concertPitch * 0.03125)) / std::log(2.0) + 9.0);
}

} // namespace

std::vector<Point> GetRectPointsByAngleNew(const IRECT& rect, float angle)
{
    // The gradient line passes through the rectangle's centre with a slope taken from the angle,
    // and its end points are where it meets the rectangle's edges.
    const double L = rect.L, T = rect.T, R = rect.R, B = rect.B;
    double a = std::fmod(static_cast<double>(angle), 360.0);
    if (a < 0) a += 360.0;
    const double g = std::fmod(a, 180.0);
    // The angle is negated so that positive angles turn counter-clockwise on a screen whose y axis
    // points down.
    const double rad = a * std::numbers::pi / -180.0; // screen y grows downward
    const double cx = (R - L) * 0.5 + L;
    const double cy = (B - T) * 0.5 + T;

    std::vector<Point> points;
    // Angles of 90 and 270 give a vertical line, whose slope tan cannot express, so the line runs
    // straight from the top edge to the bottom edge at the centre.
    if (std::fabs(g - 90.0) < 0.1)
    {
        points = {{cx, T}, {cx, B}};
    }
    else
    {
        // The line is y = k*x + o through (cx, cy). At angle 0, k is 0, the top and bottom
        // intersections divide by zero and fail their range checks, and only the left and right
        // points remain.
        const double k = std::tan(rad);
        const double o = cy - k * cx;
        auto add = [&points](double x, double y)
        {
            // A line through a corner meets two edges at the same point. In a 10 by 10 square at
            // 45 degrees, left and bottom both give (0, 10) and right and top both give (10, 0),
            // so each is kept once.
            for (const Point& p : points)
                if (std::fabs(p.x - x) < 0.1 && std::fabs(p.y - y) < 0.1) return;
            points.push_back({x, y});
        };
        if (const double y = k * L + o; T <= y && y <= B) add(L, y);
        if (const double x = (B - o) / k; L <= x && x <= R) add(x, B);
        if (const double y = k * R + o; T <= y && y <= B) add(R, y);
        if (const double x = (T - o) / k; L <= x && x <= R) add(x, T);
    }
    // An empty or degenerate rectangle can yield fewer than two points.
    if (points.size() < 2) return {{0, 0}, {0, 0}};
    points.resize(2);
    const double dx = points[1].x - points[0].x;
    const double dy = points[1].y - points[0].y;
    // The points are ordered so that the first is the start in the angle's direction, tested by
    // the dot product with (cos, sin). At 90 degrees the dot product is -(B - T), so the points
    // swap and the line runs bottom to top. At 270 they stay, top to bottom.
    if (static_cast<float>(dx * std::cos(rad) + dy * std::sin(rad)) < 0.f) std::swap(points[0], points[1]);
    return points;
}

IRECT GetGradientSquare(const IRECT& rect)
{
    const double w = static_cast<double>(rect.R) - rect.L;
    const double h = static_cast<double>(rect.B) - rect.T;
    // A 200 by 100 rectangle at (0, 0) gives the square (0, -50, 200, 150).
    const double s = std::max(w, h);
    const double cx = rect.L + w / 2.0;
    const double cy = rect.T + h / 2.0;
    return IRECT(static_cast<float>(cx - s / 2.0), static_cast<float>(cy - s / 2.0),
                 static_cast<float>(cx + s / 2.0), static_cast<float>(cy + s / 2.0));
}

IPattern GetGradient(const IColor& first, const IColor& second, float angle, const IRECT& rect)
{
    IPattern pattern = LinearBetween(GetRectPointsByAngleNew(GetGradientSquare(rect), angle));
    pattern.AddStop(first, 0.f);
    pattern.AddStop(second, 1.f);
    return pattern;
}

IPattern GetGradient(const std::vector<IColor>& colors, float angle, const IRECT& rect)
{
    IPattern pattern = LinearBetween(GetRectPointsByAngleNew(GetGradientSquare(rect), angle));
    const size_t n = std::min<size_t>(colors.size(), kMaxStops);
    // Offsets are spread evenly: three colours get 0, 0.5 and 1, and a single colour gets 0.
    const float step = colors.size() > 1 ? 1.f / static_cast<float>(colors.size() - 1) : 0.f;
    float offset = 0.f;
    for (size_t i = 0; i < n; ++i)
    {
        pattern.AddStop(colors[i], offset);
        offset += step;
    }
    return pattern;
}

ZadrixColor GetGradient(std::initializer_list<IColorStop> stops, float angle, const IRECT& rect)
{
    IPattern pattern = LinearBetween(GetRectPointsByAngleNew(GetGradientSquare(rect), angle));
    int added = 0;
    for (const IColorStop& stop : stops)
    {
        // Stops beyond kMaxStops are ignored.
        if (added++ >= kMaxStops) break;
        pattern.AddStop(stop.mColor, stop.mOffset);
    }
    // The result has an empty name and the default blend, and carries the angle.
    return ZadrixColor("", pattern, IBlend(), angle);
}

IPattern SetGradientRect(const IPattern& pattern, const IRECT& rect, float angle, bool exact)
{
    // A single stop draws as a solid of its colour, whatever the angle.
    if (pattern.NStops() == 1) return IPattern(pattern.GetStop(0).mColor);
    const IPattern line =
        LinearBetween(GetRectPointsByAngleNew(exact ? rect : GetGradientSquare(rect), angle));
    if (pattern.NStops() == 0)
    {
        // An empty colour draws as its first slot (black by default).
        IPattern result = line;
        result.AddStop(pattern.GetStop(0).mColor, pattern.GetStop(0).mOffset);
        return result;
    }
    // The stops as they are (a long list shared, not copied) on the new line.
    IPattern result = pattern;
    // Only the type, extend mode and transform come from the new line, so the geometry is replaced
    // and the stops stay as they were.
    result.mType = line.mType;
    result.mExtend = line.mExtend;
    result.mTransform = line.mTransform;
    return result;
}

HSV ColorToHSV(const IColor& color)
{
    // Value is the largest channel and saturation is the spread divided by it. The hue sector
    // depends on which channel is largest: pure blue (0, 0, 255) gives (r - g) / delta + 4 = 4,
    // which is 240 degrees.
    const double r = color.R / 255.0, g = color.G / 255.0, b = color.B / 255.0;
    const double v = std::max({r, g, b});
    const double delta = v - std::min({r, g, b});
    HSV out;
    out.v = v;
    // A grey has no defined hue, so hue and saturation stay 0.
    if (delta < 1e-5) return out;
    double h;
    if (r == v)
        h = (g - b) / delta;
    else if (g == v)
        h = (b - r) / delta + 2.0;
    else
        h = (r - g) / delta + 4.0;
    h *= 60.0;
    if (h < 0) h += 360.0;
    out.h = h;
    out.s = delta / v;
    return out;
}

IColor HSVToColor(const HSV& hsv, int alpha)
{
    double r, g, b;
    const double v = hsv.v, s = hsv.s;
    if (s <= 0)
    {
        r = g = b = v;
    }
    else
    {
        // A hue of 360 or more wraps to sector 0. Sector i = 5, and anything beyond it, takes the
        // default branch. Hue 120 with f = 0 gives i = 2 and r = b = v * (1 - s): green.
        const double h6 = hsv.h >= 360.0 ? 0.0 : hsv.h / 60.0;
        const int i = static_cast<int>(h6);
        const double f = h6 - i;
        const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (i)
        {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
        }
    }
    // Truncation means a value of 0.999 gives channel 254, not 255.
    return IColor(alpha, static_cast<int>(r * 255), static_cast<int>(g * 255), static_cast<int>(b * 255));
}

IColor AdjustColorComplex(const IColor& color, float hueFactor, float saturationFactor, float valueFactor)
{
    HSV hsv = ColorToHSV(color);
    hsv.s = std::clamp(hsv.s * saturationFactor, 0.0, 1.0);
    hsv.v = std::clamp(hsv.v * valueFactor, 0.0, 1.0);
    // The hue is scaled as a single-precision fraction of the circle and wraps only above 1. Hue
    // 300 with factor 1.5 gives 1.25, which wraps to 0.25, or 90 degrees. A fraction of exactly 1
    // stays 360, which HSVToColor reads as 0.
    float x = hueFactor * static_cast<float>(hsv.h / 360.0);
    if (x > 1.f) x -= std::floor(x);
    hsv.h = static_cast<double>(x) * 360.0;
    return HSVToColor(hsv, color.A);
}

IColor AdjustSaturation(const IColor& color, float factor)
{
    // Pushes each channel away from the mean of the three, or toward it when factor is below 1.
    // (200, 100, 0) with factor 2 has mean 100 and becomes (255, 100, 0) after clamping. Alpha is
    // always 255.
    const float mean = (static_cast<float>(color.R) + color.G + color.B) / 3.f;
    auto channel = [&](int c) { return ClampChannel((static_cast<float>(c) - mean) * factor + mean); };
    return IColor(255, channel(color.R), channel(color.G), channel(color.B));
}

ZadrixColor AdjustSaturation(const ZadrixColor& color, float saturationFactor, float valueFactor,
                             float hueFactor)
{
    ZadrixColor out(color);
    // The slots past the stops in use read as opaque black, which the conversion keeps.
    for (int i = 0; i < out.NStops(); ++i)
    {
        IColor& c = out.GetStop(i).mColor;
        HSV hsv = ColorToHSV(c);
        hsv.s = std::clamp(hsv.s * saturationFactor, 0.0, 1.0);
        hsv.v = std::clamp(hsv.v * valueFactor, 0.0, 1.0);
        // Hue 300 with factor 1.5 gives 450, which wraps to 90. Every stop comes out opaque.
        hsv.h = std::fmod(hsv.h * hueFactor, 360.0);
        if (hsv.h < 0) hsv.h += 360.0;
        c = HSVToColor(hsv, 255);
    }
    return out;
}

IPattern AdjustColorPattern(const IPattern& pattern, float factor, bool inHSV)
{
    auto adjust = [&](const IColor& c)
    {
        // In HSV only the value is scaled. Otherwise each channel is multiplied and clamped, and
        // alpha is kept.
        if (inHSV) return AdjustColorComplex(c, 1.f, 1.f, factor);
        return IColor(c.A, ClampChannel(c.R * factor), ClampChannel(c.G * factor),
                      ClampChannel(c.B * factor));
    };
    // A solid is rebuilt from its first stop alone.
    if (pattern.mType == EPatternType::Solid) return IPattern(adjust(pattern.GetStop(0).mColor));
    IPattern out = pattern;
    // Gradients are set to pad beyond their ends.
    out.mExtend = EPatternExtend::Pad;
    for (int i = 0; i < pattern.NStops(); ++i)
        out.GetStop(i).mColor = adjust(pattern.GetStop(i).mColor);
    return out;
}

IColor GetFrequencyColor(double frequency, double concertPitch, double lowFrequency, double highFrequency)
{
    const float low = PitchOf(lowFrequency, concertPitch);
    // The span counts semitones from the low note to one past the high note. At 440 Hz, 27.5 Hz is
    // note 21 and about 4186 Hz is note 108, so the span is 88.
    const float span = PitchOf(highFrequency, concertPitch) + 1.f - low;
    const float pos = span != 0.f ? (PitchOf(frequency, concertPitch) - low) / span : 0.f;
    // Half a note's share is added, so the lowest frequency maps to hue 360 * 0.5 / 88, about 2
    // degrees, and the highest to about 0.994.
    float m = span != 0.f ? 0.5f / std::fabs(span) + pos : 0.f;
    // Below the range the hue would turn negative; such a frequency takes the
    // colour of the range's bottom end.
    m = std::max(m, 0.f);
    const double hue = 360.0 * m;
    // Between hues 210 and 270, saturation dips by up to 0.4 at 240, where min(u, 1 - u) reaches
    // 0.5.
    const double u = std::clamp((hue - 210.0) / 60.0, 0.0, 1.0);
    // Above three quarters of the circle, saturation fades linearly to 0 at m = 1. The top of the
    // 88-note example keeps about 0.02 and is nearly white.
    const double fade = m >= 0.75f ? 1.0 - 4.0 * (m - 0.75) : 1.0;
    const double sat = fade * (1.0 - 0.4 * 2.0 * std::min(u, 1.0 - u));
    if (sat <= 0) return IColor(255, 255, 255, 255);
    return HSVToColor({hue, sat, 1.0}, 255);
}

IPattern GetFrequencyRainbow(IGraphics*, const IRECT& rect, double, double, double concertPitch,
                             EDirection direction, double lowFrequency, double highFrequency, bool reverse)
{
    const float p0 = PitchOf(lowFrequency, concertPitch);
    // Eight samples are taken evenly in pitch from low to high and turned back into frequencies by
    // the inverse of PitchOf.
    const float step = (PitchOf(highFrequency, concertPitch) - p0) / 7.f;
    std::vector<IColor> colors;
    for (int k = 0; k < 8; ++k)
    {
        const float f =
            static_cast<float>(std::pow(2.0, (p0 + k * step - 9.0) / 12.0) * concertPitch * 0.03125);
        colors.push_back(GetFrequencyColor(f, concertPitch, lowFrequency, highFrequency));
    }
    if (reverse) std::reverse(colors.begin(), colors.end());
    // Horizontal runs left to right across the middle, and vertical runs top to bottom. A reverse
    // flips the colours, not the line.
    IPattern pattern = direction == EDirection::Horizontal
                           ? IPattern::CreateLinearGradient(rect.L, rect.MH(), rect.R, rect.MH())
                           : IPattern::CreateLinearGradient(rect.MW(), rect.T, rect.MW(), rect.B);
    for (int k = 0; k < 8; ++k)
        pattern.AddStop(colors[k], static_cast<float>(k) / 7.f);
    return pattern;
}

std::string IColorToHexString(const IColor& color)
{
    // Ten bytes hold "#", eight hex digits and the terminator. Clamping keeps each channel to two
    // digits, so IColor(255, 16, 32, 48) gives "#ff102030".
    char text[10];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", std::clamp(color.A, 0, 255),
                  std::clamp(color.R, 0, 255), std::clamp(color.G, 0, 255), std::clamp(color.B, 0, 255));
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace ZADRIX
