#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/point.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"

namespace ZADRIX
{

class IGraphics;

// Start and end of a gradient line through the centre of rect at angle degrees
// (0 left to right, 90 bottom to top); two points at the origin when none fit.
std::vector<Point> GetRectPointsByAngleNew(const IRECT& rect, float angle);

// The square of rect's longer side centred on rect: gradients are fitted to it
// so that a wide and a tall rectangle show the same slope.
IRECT GetGradientSquare(const IRECT& rect);

IPattern GetGradient(const IColor& first, const IColor& second, float angle, const IRECT& rect);
IPattern GetGradient(const std::vector<IColor>& colors, float angle, const IRECT& rect);
ZadrixColor GetGradient(std::initializer_list<IColorStop> stops, float angle, const IRECT& rect);

// The pattern to fill rect with: one stop gives a solid; several a linear
// gradient across rect itself (exact) or across its gradient square.
IPattern SetGradientRect(const IPattern& pattern, const IRECT& rect, float angle, bool exact);

// Hue in degrees, saturation and value in 0..1.
struct HSV
{
    double h = 0.0;
    double s = 0.0;
    double v = 0.0;
};
HSV ColorToHSV(const IColor& color);
// Channels truncated to 0..255; alpha is the caller's.
IColor HSVToColor(const HSV& hsv, int alpha);

IPattern AdjustColorPattern(const IPattern& pattern, float factor, bool inHSV);
IColor AdjustColorComplex(const IColor& color, float hueFactor, float saturationFactor, float valueFactor);
IColor AdjustSaturation(const IColor& color, float factor);
ZadrixColor AdjustSaturation(const ZadrixColor& color, float saturationFactor, float valueFactor,
                             float hueFactor);

IColor GetFrequencyColor(double frequency, double concertPitch, double lowFrequency, double highFrequency);
IPattern GetFrequencyRainbow(IGraphics* g, const IRECT& rect, double unused1, double unused2,
                             double concertPitch, EDirection direction, double lowFrequency,
                             double highFrequency, bool reverse);

// "#aarrggbb", lower case, alpha first.
std::string IColorToHexString(const IColor& color);

} // namespace ZADRIX
