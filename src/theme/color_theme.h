#pragma once

#include <string>
#include <vector>

#include "theme/color_manager.h"
#include "theme/zadrix_color.h"

namespace ZADRIX
{

// A theme: base colours with their connections, exchanged as code-like text
// (one line per base, the form in which a theme can be compiled in):
//   T.SetBaseColor("Name", GetGradient({IColorStop(WebColor("#aarrggbb"),0.f),...}, 90.f),
//   {{"Key",0.f,0.f},...});
// The text keeps stops and angle of each colour, not its geometry.
struct ColorManager::Theme
{
    struct ConnectionInfo
    {
        std::string OutputName;
        float Saturation = 0.f; // percent
        float Brightness = 0.f; // percent
    };

    struct BaseData
    {
        std::string Name;
        ZadrixColor Color;
        std::vector<ConnectionInfo> Connections;
    };

    // Appends a base; a repeated name is not looked for.
    void SetBaseColor(const std::string& name, const ZadrixColor& color,
                      const std::vector<ConnectionInfo>& connections);
    std::string ToCode() const;
    // Appends one base per line that reads as one; other lines are skipped.
    // Missing or unreadable numbers take defaults (angle 90, the rest 0); at
    // most 16 stops per base; nothing in the text can make it fail.
    void FromCode(const std::string& text);

    std::vector<BaseData> Bases;
};

} // namespace ZADRIX
