#pragma once

#include <cfloat>
#include <string>

#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

class IGraphics;
class IControl;

// Drawn text sizes are kept within this range.
inline constexpr float kMinTextSize = 1.f;
inline constexpr float kMaxTextSize = 500.f;

// "Roboto-Regular", 14, the framework's default colours, centred.
IText DefaultTextStyle();

// The style of label texts that have none of their own: "Roboto-Regular" 12,
// light grey (240), centred.
inline const IText TextStyleWhite(12.f, IColor(255, 240, 240, 240), "Roboto-Regular", EAlign::Center,
                                  EVAlign::Middle);
// The colour of a link under the pointer.
inline constexpr IColor C_Azure{255, 0, 128, 255};

// The framework's measured width; bounds receive the text's extent. An empty
// text gives 0 and an all-zero rect; a size below 1 (or not finite) measures at 1.
float MeasureText(IGraphics& g, IText style, const std::string& text, IRECT& bounds);
// The text's bounds (cut at its first NUL); all-zero for a non-finite size.
IRECT GetTextBounds(IGraphics& g, const std::string& text, const IText& style);
// A copy of style (or the default) sized so that the text fits rect, times factor.
IText GetTextStyleFitInRect(IGraphics& g, const IRECT& rect, const std::string& text, const IText* style,
                            float factor);

// Draws text sized to fill rect as far as it fits: one line (its size clamped
// between minFactor and maxFactor times the size of one "A" in rect, shortened
// with "..." when a truncated flag is given and it does not fit), or one row
// per separator-delimited piece at the size of the piece that fits worst.
void DrawTextInsideRect(IGraphics& g, const IRECT& rect, const std::string& text, const IText& style,
                        const IBlend* blend = nullptr, float scale = 1.f, bool stackRows = false,
                        const std::string& separator = "", double minFactor = -DBL_MAX,
                        double maxFactor = DBL_MAX, IControl* clipControl = nullptr,
                        bool keepStyleSize = false, bool* truncated = nullptr);

// The longest prefix of text, cut on a character boundary, that followed by
// "..." measures narrower than width at the style's size ("..." alone when none).
std::string ShortenTextToWidth(IGraphics& g, const std::string& text, const IText& style, float width);

} // namespace ZADRIX
