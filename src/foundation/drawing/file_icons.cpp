/*
 * Supplies the file browsers' built-in line icons as SVG text, recoloured on request. Each icon is
 * a fixed SVG whose "#fff" fills and strokes mark the parts that take the colour. Each public
 * function passes its icon to _SVGWithColor together with a string of its own that lives for the
 * program, and returns a pointer into that string. Because each function has only one such string,
 * a second call overwrites the text that the first call's pointer shows.
 */
#include "foundation/drawing/file_icons.h"

#include <string>

#include "foundation/drawing/image_drawing.h"

namespace ZADRIX
{

namespace
{
// Shapes drawn in "#fff" take the caller's colour.
const char* const kFolderIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="820" height="500" viewBox="0 0 820 500">)"
    R"(<path d="M40 70 Q40 40 70 40 L290 40 L340 95 L750 95 Q780 95 780 125 L780 430 Q780 460 750 460 )"
    R"(L70 460 Q40 460 40 430 Z" fill="none" stroke="#fff" stroke-width="44" stroke-linejoin="round"/>)"
    R"(<path d="M62 165 L758 165" stroke="#fff" stroke-width="30"/>)"
    R"(</svg>)";
// The same outline path as kFolderIcon, with a plus of two round-capped strokes in place of the
// divider line.
const char* const kNewFolderIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="820" height="500" viewBox="0 0 820 500">)"
    R"(<path d="M40 70 Q40 40 70 40 L290 40 L340 95 L750 95 Q780 95 780 125 L780 430 Q780 460 750 460 )"
    R"(L70 460 Q40 460 40 430 Z" fill="none" stroke="#fff" stroke-width="44" stroke-linejoin="round"/>)"
    R"(<path d="M410 200 L410 400 M310 300 L510 300" stroke="#fff" stroke-width="44" stroke-linecap="round"/>)"
    R"(</svg>)";
const char* const kCloseIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)"
    R"(<path d="M70 70 L330 330 M330 70 L70 330" stroke="#fff" stroke-width="56" stroke-linecap="round"/>)"
    R"(</svg>)";
const char* const kMagnifierIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)"
    R"(<circle cx="165" cy="165" r="115" fill="none" stroke="#fff" stroke-width="42"/>)"
    R"(<path d="M250 250 L360 360" stroke="#fff" stroke-width="56" stroke-linecap="round"/>)"
    R"(</svg>)";
const char* const kLoudnessIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="500" height="400" viewBox="0 0 500 400">)"
    R"(<path d="M30 140 L120 140 L240 40 L240 360 L120 260 L30 260 Z" fill="#fff"/>)"
    R"(<path d="M300 130 Q345 200 300 270" fill="none" stroke="#fff" stroke-width="34" stroke-linecap="round"/>)"
    R"(<path d="M360 80 Q445 200 360 320" fill="none" stroke="#fff" stroke-width="34" stroke-linecap="round"/>)"
    R"(</svg>)";
// Drawn in a 140 by 141 box, unlike the square and wide boxes of the other icons, so callers
// placing it by aspect get a slightly taller rectangle.
const char* const kChipIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="140" height="141" viewBox="0 0 140 141">)"
    R"(<rect x="30" y="30" width="80" height="81" rx="8" fill="none" stroke="#fff" stroke-width="10"/>)"
    R"(<rect x="55" y="55" width="30" height="31" fill="#fff"/>)"
    R"(<path d="M50 8 L50 30 M70 8 L70 30 M90 8 L90 30 M50 111 L50 133 M70 111 L70 133 M90 111 L90 133 )"
    R"(M8 50 L30 50 M8 70 L30 70 M8 90 L30 90 M110 50 L132 50 M110 70 L132 70 M110 90 L132 90" )"
    R"(stroke="#fff" stroke-width="8" stroke-linecap="round"/>)"
    R"(</svg>)";

// The icon's characters become a temporary std::string for _SVGWithColor. The returned pointer is
// into kept, which outlives the call, not into that temporary.
const char* Recoloured(std::string& kept, const char* svg, IColor color)
{
    return _SVGWithColor(kept, svg, color);
}
} // namespace

const char* SVGStr_Folder(IColor color)
{
    // Static so the returned text stays readable after the call; the clear inside _SVGWithColor
    // keeps its capacity, so later calls reuse it.
    static std::string kept;
    return Recoloured(kept, kFolderIcon, color);
}

const char* SVGStr_NewFolder(IColor color)
{
    static std::string kept;
    return Recoloured(kept, kNewFolderIcon, color);
}

const char* SVGStr_Close(IColor color)
{
    static std::string kept;
    return Recoloured(kept, kCloseIcon, color);
}

const char* SVGStr_Magnifier(IColor color)
{
    static std::string kept;
    return Recoloured(kept, kMagnifierIcon, color);
}

const char* SVGStr_Loudness(IColor color)
{
    static std::string kept;
    return Recoloured(kept, kLoudnessIcon, color);
}

const char* SVGStr_Chip(IColor color)
{
    static std::string kept;
    return Recoloured(kept, kChipIcon, color);
}

} // namespace ZADRIX
