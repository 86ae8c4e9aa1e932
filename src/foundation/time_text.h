#pragma once

#include <string>

namespace ZADRIX
{

enum ClockUnits
{
    Milliseconds = 0,
    Seconds = 1,
    Minutes = 2,
    Hours = 3,
};

// A duration as a clock text holding the units from largest down to smallest:
// "01:05.433" for 65432.6 ms from minutes to milliseconds. Hours, minutes and
// seconds have at least two digits; milliseconds are rounded and not padded.
// skipZero leaves out fields whose value is 0.
std::string GetMillisecondsAsClockString(double milliseconds, ClockUnits largest, ClockUnits smallest,
                                         bool skipZero);

// The current local date, "%Y-%m-%d" with yearFirst, else "%d-%m-%Y".
std::string GetDate(bool yearFirst);
// The current local time, "%H:%M:%S".
std::string GetTime();
// GetDate(false) + " " + GetTime().
std::string GetDateAndTime();

} // namespace ZADRIX
