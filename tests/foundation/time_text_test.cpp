/*
 * Checks GetMillisecondsAsClockString against a table of values and unit ranges, and checks that
 * the date and time helpers return strings of fixed digit shapes.
 */
#include "foundation/time_text.h"

#include <gtest/gtest.h>

#include <regex>

namespace ZADRIX
{
namespace
{

TEST(TimeText, ClockStringTable)
{
    struct Case
    {
        double ms;
        ClockUnits largest;
        ClockUnits smallest;
        bool skipZero;
        const char* text;
    };
    // Traced: 65432.6 ms is 1 min, 5 s and 432.6 ms, so 01:05.433; 999.6 rounds to 1000 ms without
    // carrying into seconds; the largest unit takes any overflow, so 360000000 ms shows 100 hours;
    // a largest unit below the smallest gives an empty string.
    const Case cases[] = {
        {65432.6, Minutes, Milliseconds, false, "01:05.433"},
        {3723004, Hours, Seconds, false, "01:02:03"},
        {5, Minutes, Milliseconds, false, "00:00.5"},
        {125000, Seconds, Seconds, false, "125"},
        {1500, Milliseconds, Milliseconds, false, "1500"},
        {999.6, Minutes, Milliseconds, false, "00:00.1000"},
        {61005, Minutes, Milliseconds, false, "01:01.5"},
        {5000, Hours, Milliseconds, true, "05."},
        {5000, Milliseconds, Minutes, false, ""},
        {7200000, Minutes, Minutes, false, "120"},
        {360000000, Hours, Minutes, false, "100:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMillisecondsAsClockString(c.ms, c.largest, c.smallest, c.skipZero), c.text) << c.ms;
}

TEST(TimeText, DateAndTimeShapes)
{
    EXPECT_TRUE(std::regex_match(GetDate(true), std::regex(R"(\d{4}-\d\d-\d\d)")));
    EXPECT_TRUE(std::regex_match(GetDate(false), std::regex(R"(\d\d-\d\d-\d{4})")));
    EXPECT_TRUE(std::regex_match(GetTime(), std::regex(R"(\d\d:\d\d:\d\d)")));
    EXPECT_TRUE(std::regex_match(GetDateAndTime(), std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)")));
}

} // namespace
} // namespace ZADRIX
