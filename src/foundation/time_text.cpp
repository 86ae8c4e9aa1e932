/*
 * Turns a millisecond duration into a clock text, and the present local moment into fixed strftime
 * layouts through the shared helper Now; Whole prints each clock field as an integer.
 */
#include "foundation/time_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace ZADRIX
{

namespace
{
// Whole field values; beyond this a double no longer holds every integer and a
// clock text would be meaningless anyway.
constexpr double kLargestField = 9.0e15;

std::string Whole(double v, bool pad)
{
    // Infinite and NaN values print as 0, and the clamp keeps the cast to long long defined; the
    // cast drops any fraction.
    if (!std::isfinite(v)) v = 0;
    v = std::fmax(-kLargestField, std::fmin(kLargestField, v));
    char buf[32];
    std::snprintf(buf, sizeof buf, pad ? "%02lld" : "%lld", static_cast<long long>(v));
    return buf;
}

std::string Now(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    // strftime returns 0 when the text does not fit in 64 bytes, which yields an empty string.
    const size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}
} // namespace

std::string GetMillisecondsAsClockString(double t, ClockUnits largest, ClockUnits smallest, bool skipZero)
{
    const double hours = std::trunc(t / 3600000.0);
    const double r1 = largest == Hours ? t - hours * 3600000.0 : t;
    const double minutes = std::trunc(r1 / 60000.0);
    // A field is reduced only when a larger unit is shown, so the largest shown field holds the
    // whole rest: 65432.6 ms from seconds down gives 65 seconds and 433 ms, "65.433".
    const double r2 = largest >= Minutes ? r1 - minutes * 60000.0 : r1;
    const double seconds = std::trunc(r2 / 1000.0);
    const double millis = std::round(largest >= Seconds ? r2 - seconds * 1000.0 : r2);

    const double values[4] = {millis, seconds, minutes, hours};
    static const char* const kSeparators[4] = {"", ".", ":", ":"};
    std::string text;
    for (int unit = largest > Hours ? int(Hours) : int(largest); unit >= smallest && unit >= 0; --unit)
    {
        const double v = values[unit];
        if (skipZero && v == 0) continue;
        text += Whole(v, unit != Milliseconds);
        if (unit == smallest) break;
        text += kSeparators[unit];
    }
    return text;
}

std::string GetDate(bool yearFirst)
{
    return Now(yearFirst ? "%Y-%m-%d" : "%d-%m-%Y");
}

std::string GetTime()
{
    return Now("%H:%M:%S");
}

std::string GetDateAndTime()
{
    return GetDate(false) + " " + GetTime();
}

} // namespace ZADRIX
