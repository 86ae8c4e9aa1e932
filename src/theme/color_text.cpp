#include "theme/color_text.h"

#include <charconv>
#include <cmath>

namespace ZADRIX
{

std::string FloatToShortText(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

bool ReadLeadingFloat(std::string_view text, float& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    // A plus sign is a number's sign to the C reader, though not to from_chars.
    if (i + 1 < text.size() && text[i] == '+' && text[i + 1] != '-') ++i;
    float read = 0.f;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), read);
    if (result.ec != std::errc() || !std::isfinite(read)) return false;
    value = read;
    return true;
}

} // namespace ZADRIX
