#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace ZADRIX
{

namespace detail
{
std::string FixedToString(double value, uint64_t decimals, bool trim);
}

// Number texts always use "." and no grouping, whatever the process locale.
// Floating values are written in fixed notation with `decimals` digits (nearest,
// ties to even on the exact binary value); trim removes trailing zeros and a
// trailing point. Integers and bools ignore decimals and trim.
template <typename T> std::string NumToString(T value, uint64_t decimals = 16, bool trim = true)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? "1" : "0";
    else if constexpr (std::is_floating_point_v<T>)
        return detail::FixedToString(static_cast<double>(value), decimals, trim);
    else
    {
        static_assert(std::is_integral_v<T>);
        return std::to_string(value);
    }
}

// 16 lowercase hex digits of the value's IEEE 754 bit pattern.
std::string NumToHexString(double value);

// The longest leading number of the text (leading white space skipped; sign,
// decimal with "." and exponent, hexadecimal, inf, nan). Raises
// std::invalid_argument when there is none and std::out_of_range when its
// magnitude lies beyond the double range.
double StringToDouble(const std::string& text);

// StringToDouble without raising: false when the text holds no readable number.
// For readers of outside input, where a bad field keeps its default.
bool TryStringToDouble(const std::string& text, double& value);

// Every number of free text, in order; a number starts at a digit or "-". A "-"
// that starts no number ends the walk.
std::vector<double> StringToDoubleVector(const std::string& text);

// 0 for the point convention (1,234.5), 1 for the comma convention (1.234,5).
int DetectLocaleConvention(const std::string& text);

// Rewrites a text written under either convention to the point convention.
void SanitizeLocaleNumbers(std::string& text);

} // namespace ZADRIX
