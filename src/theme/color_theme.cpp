/*
 * Converts a theme to code-like text and back. ToCode writes a header line and then one
 * SetBaseColor line per base, passing every number through CodeNumber so it ends in "f". FromCode
 * splits the text at newlines and hands each line to ReadLine. ReadLine does not parse the text;
 * it finds the name, the stop list, the angle and the connection list by searching for quotes,
 * braces, commas and parentheses. It then uses ReadStops and ReadConnections for the inner parts
 * and appends the result through SetBaseColor.
 */
#include "theme/color_theme.h"

#include <cmath>
#include <string_view>

#include "theme/color_functions.h"
#include "theme/color_text.h"

namespace ZADRIX
{

namespace
{

constexpr char kQuote = '"';
constexpr size_t npos = std::string_view::npos;

// A number of the theme code: "90.f", "0.5f", "-45.3333f".
std::string CodeNumber(float value)
{
    std::string text = FloatToShortText(value);
    // Whole values get a dot so the text reads as a float literal: 90 becomes "90", then "90.",
    // then "90.f", while 0.5 becomes "0.5f".
    if (value == std::trunc(value)) text += ".";
    return text + "f";
}

// A number of the theme code, read up to its "f"; fallback when there is none.
float ReadCodeNumber(std::string_view text, float fallback)
{
    // Cutting at the first 'f' drops the suffix, so "0.5f)" is read as "0.5". With no 'f', the
    // whole text goes to ReadLeadingFloat, which reads the leading number and ignores the rest.
    if (const size_t f = text.find('f'); f != npos) text = text.substr(0, f);
    float value = 0.f;
    return ReadLeadingFloat(text, value) ? value : fallback;
}

// The stops of "IColorStop(WebColor("#aarrggbb"),0.5f),...". A stop whose
// offset lacks its "f" is read up to the stop's closing ")"; a stop that
// cannot be delimited ends the list. The first 16 stops are kept.
IPattern ReadStops(std::string_view rest)
{
    // The stops go onto a linear gradient whose line runs from (0,0) to (100,0) whatever the text
    // says.
    IPattern pattern = IPattern::CreateLinearGradient(0.f, 0.f, 100.f, 0.f);
    constexpr std::string_view open = "WebColor(\"";
    // The loop also ends once nine or fewer characters remain or no "IColorStop" follows.
    while (rest.size() > 9 && rest.find("IColorStop") != npos && pattern.NStops() < IPattern::kMaxStops)
    {
        const size_t w = rest.find(open);
        if (w == npos) break;
        const size_t colorBegin = w + open.size();
        const size_t colorEnd = rest.find("\")", colorBegin);
        if (colorEnd == npos) break;
        const std::string_view color = rest.substr(colorBegin, colorEnd - colorBegin);
        // The comma after the colour's closing quote and parenthesis starts the offset. Without
        // one, the colour is still added at offset 0 and the list ends.
        const size_t comma = rest.find(',', colorEnd + 2);
        if (comma == npos)
        {
            pattern.AddStop(WebColor(color), 0.f);
            break;
        }
        const size_t close = rest.find(')', comma + 1);
        // Without a ')' the offset runs to the end of rest. That stop is still added, and the loop
        // then ends below.
        const size_t offsetEnd = close == npos ? rest.size() : close;
        float offset = 0.f;
        if (!ReadLeadingFloat(rest.substr(comma + 1, offsetEnd - comma - 1), offset)) offset = 0.f;
        pattern.AddStop(WebColor(color), offset);
        if (close == npos) break;
        // Continuing after this stop's ')' keeps the next search from finding this stop's WebColor
        // again.
        rest = rest.substr(close + 1);
    }
    return pattern;
}

// The entries {"Key",sat,bri} of a connection list.
std::vector<ColorManager::Theme::ConnectionInfo> ReadConnections(std::string_view list)
{
    std::vector<ColorManager::Theme::ConnectionInfo> connections;
    size_t at = 0;
    while (at < list.size())
    {
        const size_t begin = list.find('{', at);
        if (begin == npos) break;
        const size_t end = list.find('}', begin + 1);
        if (end == npos) break;
        const std::string_view entry = list.substr(begin + 1, end - begin - 1);
        at = end + 1;
        // An entry without two quotes is skipped, but scanning goes on after its '}'. For example,
        // "{x,1},{"A",2,3}" yields only A.
        const size_t q1 = entry.find(kQuote);
        const size_t q2 = q1 == npos ? npos : entry.find(kQuote, q1 + 1);
        if (q2 == npos) continue;
        ColorManager::Theme::ConnectionInfo info;
        info.OutputName = std::string(entry.substr(q1 + 1, q2 - q1 - 1));
        // Saturation lies between the first two commas after the name, and brightness runs from
        // the second comma to the entry's end. Missing parts keep the 0 of ConnectionInfo, so
        // {"A",5.f} gives saturation 5 and brightness 0.
        if (const size_t c1 = entry.find(',', q2 + 1); c1 != npos)
        {
            const size_t c2 = entry.find(',', c1 + 1);
            const size_t satEnd = c2 == npos ? entry.size() : c2;
            info.Saturation = ReadCodeNumber(entry.substr(c1 + 1, satEnd - c1 - 1), 0.f);
            if (c2 != npos) info.Brightness = ReadCodeNumber(entry.substr(c2 + 1), 0.f);
        }
        connections.push_back(std::move(info));
    }
    return connections;
}

void ReadLine(std::string_view line, ColorManager::Theme& theme)
{
    // Lines without SetBaseColor, such as the "ColorManager::Theme T;" line that ToCode writes
    // first, are ignored. The base's name is the text between the line's first two quotes.
    if (line.find("SetBaseColor") == npos) return;
    const size_t q1 = line.find(kQuote);
    const size_t q2 = q1 == npos ? npos : line.find(kQuote, q1 + 1);
    if (q2 == npos) return;
    constexpr std::string_view gradient = "GetGradient({";
    const size_t g = line.find(gradient, q2 + 1);
    if (g == npos) return;
    const size_t stopsBegin = g + gradient.size();
    // The stop list ends at the first '}' after "GetGradient({", because stops contain no braces.
    const size_t stopsEnd = line.find('}', stopsBegin);
    if (stopsEnd == npos) return;

    float angle = 90.f;
    size_t angleEnd = npos;
    // The angle is the text between the first comma after the stop list and the next ')'; in "},
    // 90.f), {" that is " 90.f". Without that comma or parenthesis, the angle stays at 90 and no
    // connections are read.
    if (const size_t comma = line.find(',', stopsEnd + 1); comma != npos)
        if (const size_t close = line.find(')', comma + 1); close != npos)
        {
            angle = ReadCodeNumber(line.substr(comma + 1, close - comma - 1), 90.f);
            angleEnd = close;
        }

    std::vector<ColorManager::Theme::ConnectionInfo> connections;
    if (angleEnd != npos)
    {
        const size_t open = line.find('{', angleEnd + 1);
        // The connection list runs from the first '{' after the angle to the line's last '}', so
        // the entries' own braces stay inside it.
        const size_t last = line.rfind('}');
        if (open != npos && last != npos && last > open)
            connections = ReadConnections(line.substr(open + 1, last - open - 1));
    }

    const IPattern stops = ReadStops(line.substr(stopsBegin, stopsEnd - stopsBegin));
    // The colour gets an empty name and a default blend; only its stops and angle come from the
    // text.
    theme.SetBaseColor(std::string(line.substr(q1 + 1, q2 - q1 - 1)), ZadrixColor("", stops, IBlend(), angle),
                       connections);
}

} // namespace

void ColorManager::Theme::SetBaseColor(const std::string& name, const ZadrixColor& color,
                                       const std::vector<ConnectionInfo>& connections)
{
    // The base is appended as is, so reading the same text twice gives every base twice.
    Bases.push_back({name, color, connections});
}

std::string ColorManager::Theme::ToCode() const
{
    std::string code = "ColorManager::Theme T;\n\n";
    for (const BaseData& base : Bases)
    {
        code += "T.SetBaseColor(\"" + base.Name + "\", GetGradient({";
        // Stops are joined by commas without spaces, the form ReadStops walks through.
        for (int i = 0; i < base.Color.NStops(); ++i)
        {
            const IColorStop& stop = base.Color.GetStop(i);
            if (i > 0) code += ",";
            code += "IColorStop(WebColor(\"" + IColorToHexString(stop.mColor) + "\")," +
                    CodeNumber(stop.mOffset) + ")";
        }
        code += "}, " + CodeNumber(base.Color.Angle) + "), {";
        for (size_t i = 0; i < base.Connections.size(); ++i)
        {
            const ConnectionInfo& c = base.Connections[i];
            if (i > 0) code += ",";
            code += "{\"" + c.OutputName + "\"," + CodeNumber(c.Saturation) + "," + CodeNumber(c.Brightness) +
                    "}";
        }
        code += "});\n";
    }
    return code;
}

void ColorManager::Theme::FromCode(const std::string& text)
{
    const std::string_view all = text;
    size_t begin = 0;
    // The segment after the last newline is read too. A trailing newline or an empty text yields
    // an empty line, which ReadLine ignores.
    while (begin <= all.size())
    {
        const size_t end = all.find('\n', begin);
        ReadLine(all.substr(begin, (end == npos ? all.size() : end) - begin), *this);
        if (end == npos) break;
        begin = end + 1;
    }
}

} // namespace ZADRIX
