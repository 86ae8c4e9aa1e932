/*
 * Converts between doubles and text: fixed-point formatting with an optional trimmed tail, a hex
 * dump of the bits, parsing that reads '.' as the decimal mark, and repair of numbers typed with
 * comma or point grouping. All parsing goes through strtod_l with a C locale created once, so the
 * host's LC_NUMERIC setting never changes a result. DetectLocaleConvention and
 * SanitizeLocaleNumbers share ForEachNumberToken. The sanitizer first asks which convention the
 * text uses, then drops grouping marks and turns decimal commas into points.
 */
#include "foundation/number_text.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>

namespace ZADRIX
{

namespace
{
// Every exact decimal expansion of a double ends within this many places; more
// decimals only add zeros.
constexpr int kMaxDecimals = 1100;

// strtod that reads "." as the decimal mark whatever LC_NUMERIC the host set.
locale_t ClassicLocale()
{
    // A function-local static is created on the first call and kept for the whole process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

double ReadNumber(const char* begin, char** end)
{
    return strtod_l(begin, end, ClassicLocale());
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsTokenChar(char c)
{
    return IsDigit(c) || c == '+' || c == ',' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Calls f(tokenStart, tokenEnd) for every number token: a run that starts at a
// digit, or at a "-" directly before a digit, and continues over digits, signs,
// separators and exponent letters.
template <typename F> void ForEachNumberToken(const std::string& text, F&& f)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        // A '+' or '.' never starts a token, and a '-' starts one only when a digit follows
        // directly.
        const bool starts = IsDigit(text[i]) || (text[i] == '-' && i + 1 < n && IsDigit(text[i + 1]));
        if (!starts)
        {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < n && IsTokenChar(text[j]))
            ++j;
        // A callback that returns true ends the walk.
        if (f(i, j)) return;
        i = j;
    }
}

size_t DigitsAfter(const std::string& text, size_t pos, size_t end)
{
    size_t k = pos + 1;
    while (k < end && IsDigit(text[k]))
        ++k;
    // Counts the digits that follow the mark at pos, up to the token's end: in "1,250" the comma
    // is followed by 3.
    return k - pos - 1;
}
} // namespace

std::string detail::FixedToString(double value, uint64_t decimals, bool trim)
{
    // The count is taken as a signed 32-bit number; a negative one means the
    // stream default of 6.
    int precision = static_cast<int32_t>(static_cast<uint32_t>(decimals & 0xffffffffu));
    if (precision < 0) precision = 6;
    precision = std::min(precision, kMaxDecimals);

    std::string s;
    if (std::isnan(value))
        s = std::signbit(value) ? "-nan" : "nan";
    else if (std::isinf(value))
        s = value < 0 ? "-inf" : "inf";
    else
    {
        // The extra 330 characters cover the integer part: the largest double has 309 integer
        // digits, plus room for the sign and the point.
        s.resize(static_cast<size_t>(precision) + 330);
        const auto r =
            std::to_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed, precision);
        s.resize(static_cast<size_t>(r.ptr - s.data()));
    }
    // Trimming needs a point, so "100" keeps its zeros, "2.500" becomes "2.5", and "nan" or "inf"
    // are left unchanged.
    if (trim && s.find('.') != std::string::npos)
    {
        size_t last = s.find_last_not_of('0');
        // In "3.000" the last non-zero is the point itself, so it is dropped too and "3" remains.
        if (s[last] == '.') --last;
        s.resize(last + 1);
    }
    return s;
}

std::string NumToHexString(double value)
{
    char buf[17];
    // 17 bytes hold the 16 hex digits of the bit pattern, most significant first, plus the
    // terminating NUL.
    std::snprintf(buf, sizeof buf, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
    return std::string(buf, 16);
}

bool TryStringToDouble(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = ReadNumber(begin, &end);
    // When no characters were read the result is false and value is left untouched.
    if (end == begin) return false;
    // ERANGE with an infinite result means overflow. Underflow still returns true, and a written
    // "inf" parses without ERANGE and is accepted.
    if (errno == ERANGE && std::isinf(v)) return false;
    value = v;
    return true;
}

double StringToDouble(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = ReadNumber(begin, &end);
    if (end == begin) throw std::invalid_argument("StringToDouble: no number in text");
    // Underflow towards zero is a fine answer; only a magnitude beyond the range fails.
    if (errno == ERANGE && std::isinf(v)) throw std::out_of_range("StringToDouble: number out of range");
    return v;
}

std::vector<double> StringToDoubleVector(const std::string& text)
{
    std::vector<double> values;
    const char* s = text.c_str(); // the walk ends at the first NUL, as the conversion does
    size_t i = 0;
    while (s[i] != '\0')
    {
        // Reading only starts at a digit or a '-', so a leading '+' or '.' is skipped: "+5" gives
        // 5.
        if (!IsDigit(s[i]) && s[i] != '-')
        {
            ++i;
            continue;
        }
        char* end = nullptr;
        const double v = ReadNumber(s + i, &end);
        // A '-' that starts no number ends the whole scan, so "x - 3" yields nothing.
        if (end == s + i) break;
        values.push_back(v);
        // The walk resumes after everything strtod consumed, exponent included, so "2e3" gives
        // 2000 and "1,5" gives 1 and 5.
        i = static_cast<size_t>(end - s);
    }
    return values;
}

// Returns 1 when the decimal mark is a comma and 0 when it is a point. The first token that
// decides wins, and 0 is kept when none decides.
int DetectLocaleConvention(const std::string& text)
{
    int result = 0;
    ForEachNumberToken(text,
                       [&](size_t b, size_t e)
                       {
                           const std::string_view token(text.data() + b, e - b);
                           const size_t comma = token.rfind(',');
                           const size_t point = token.rfind('.');
                           if (comma != std::string_view::npos && point != std::string_view::npos)
                           {
                               // When both marks appear, the later one is the decimal mark:
                               // "1.234,5" gives 1 and "1,234.5" gives 0.
                               result = comma > point ? 1 : 0;
                               return true;
                           }
                           if (comma != std::string_view::npos)
                           {
                               const size_t digits = DigitsAfter(text, b + comma, e);
                               // A single mark followed by exactly three digits could be grouping,
                               // so it decides nothing. "1,234" is undecided, while "1,5" gives 1
                               // and "2.75" gives 0.
                               if (digits != 0 && digits != 3)
                               {
                                   result = 1;
                                   return true;
                               }
                           }
                           else if (point != std::string_view::npos)
                           {
                               const size_t digits = DigitsAfter(text, b + point, e);
                               if (digits != 0 && digits != 3)
                               {
                                   result = 0;
                                   return true;
                               }
                           }
                           return false;
                       });
    return result;
}

void SanitizeLocaleNumbers(std::string& text)
{
    if (text.empty()) return;
    const int convention = DetectLocaleConvention(text);
    if (convention == 0 && text.find(',') == std::string::npos) return;
    if (convention == 1 && text.find_first_of(",.") == std::string::npos) return;

    // The mark that is not the decimal mark is taken as grouping.
    const char grouping = convention == 0 ? ',' : '.';
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    ForEachNumberToken(text,
                       [&](size_t b, size_t e)
                       {
                           // Text between tokens is copied unchanged.
                           out.append(text, copied, b - copied);
                           for (size_t k = b; k < e; ++k)
                           {
                               const char c = text[k];
                               const bool betweenDigits =
                                   k > b && k + 1 < e && IsDigit(text[k - 1]) && IsDigit(text[k + 1]);
                               // A grouping mark is dropped only between two digits of one token:
                               // "1,234,567" becomes "1234567" under convention 0, and "1.234,5"
                               // becomes "1234.5" under 1.
                               if (c == grouping && betweenDigits) continue;
                               // Under the comma convention every comma that is kept becomes a
                               // point; points are kept as they are.
                               out += (convention == 1 && c == ',') ? '.' : c;
                           }
                           copied = e;
                           return false;
                       });
    // Copies whatever follows the last token.
    out.append(text, copied, std::string::npos);
    text = std::move(out);
}

} // namespace ZADRIX
