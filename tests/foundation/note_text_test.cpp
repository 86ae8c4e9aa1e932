/*
 * Checks the musical text conversions from foundation/note_text.h, each through tables of inputs
 * and expected texts. A note length in samples at a given number of samples per beat becomes a
 * fraction of a whole note, exact or approximate. A pitch offset in cents becomes text and is read
 * back in semitones. Note numbers become names with octave and cent offset and are parsed back,
 * and typed entries are classified as milliseconds, hertz or notes.
 */
#include "foundation/note_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace ZADRIX
{
namespace
{

TEST(NoteText, BreakToString)
{
    // The fraction is written as numerator, " / ", denominator, with a leading "~" when the third
    // field is set.
    EXPECT_EQ(BreakToString({1, 4, false}), "1 / 4");
    EXPECT_EQ(BreakToString({1, 3, true}), "~1 / 3");
    EXPECT_EQ(BreakToString({1.5, 1, false}), "1.5 / 1");
}

TEST(NoteText, SampleLengthToBreakStringTable)
{
    struct Case
    {
        double samples;
        bool coarse;
        const char* text;
    };
    // At 22050 samples per beat a whole note is 88200 samples.
    const Case cases[] = {
        {11025, false, "1 / 8"},
        {88200, false, "1 / 1"},
        {176400, false, "2 / 1"},
        {29400, false, "1 / 3"},
        {132300, false, "3 / 2"},
        {33075, false, "3 / 8"},
        {0, true, "0 / 1"},
        {0, false, "0 / 1"},
        {1.37 * 88200, true, "~1 / 1"},
        {1.37 * 88200, false, "137 / 100"},
        {88200 * 0.3333, true, "~1 / 4"},
    };
    // Traces: 29400 / 88200 = 1 / 3 and 33075 / 88200 = 3 / 8. An exact 1.37 of a whole note is
    // written as 137 / 100, while the coarse form gives ~1 / 1.
    for (const Case& c : cases)
        EXPECT_EQ(SampleLengthToBreakString(c.samples, 22050, c.coarse), c.text)
            << c.samples << " " << c.coarse;
}

TEST(NoteText, ZeroTempoGivesAnEndlessLength)
{
    // Zero samples per beat gives a denominator of 0 rather than a division fault.
    EXPECT_EQ(SampleLengthToBreakString(1000, 0, true), "1 / 0");
}

TEST(NoteText, PitchOffsetTextsBothWays)
{
    struct Case
    {
        double cents;
        const char* text;
        double semitonesBack;
    };
    // Whole semitones come first, with a "+" only when positive, then the remaining cents with a
    // singular "Cent" for 1. The cents are cut, not rounded, so 99.9 becomes 99 and reads back as
    // 0.99. −50 keeps its sign as "-0", and −0.5 reduces to "0 ".
    const Case cases[] = {
        {250, "+2 , 50 Cents", 2.5},   {200, "+2 ", 2},
        {101, "+1 , 1 Cent", 1.01},    {0, "0 ", 0},
        {-150, "-1 , 50 Cents", -1.5}, {-50, "-0 , 50 Cents", -0.5},
        {99.9, "0 , 99 Cents", 0.99},  {-0.5, "0 ", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PitchOffsetCentsToString(c.cents), c.text) << c.cents;
        EXPECT_DOUBLE_EQ(PitchOffSetStringToDouble(c.text), c.semitonesBack) << c.text;
    }
    // A bare number is read as semitones and a second number as cents, so "2 50" is 2.5. Text with
    // no number gives NaN.
    EXPECT_EQ(PitchOffSetStringToDouble("3"), 3);
    EXPECT_EQ(PitchOffSetStringToDouble("2 50"), 2.5);
    EXPECT_TRUE(std::isnan(PitchOffSetStringToDouble("up a bit")));
}

TEST(NoteText, NoteNumberToStringTable)
{
    struct Case
    {
        double note;
        int mode;
        const char* text;
    };
    // Mode 0 writes name and octave, mode 2 adds the rounded cent offset, and mode 1 writes only
    // the offset. Note 60 is C4 and 0 is C-1, so −1 is B-2. 69.5 is written as A#4 −50, and an
    // offset that rounds to 0 is left blank.
    const Case cases[] = {
        {69, 0, "A4"},     {60.25, 2, "C4 +25"}, {69.5, 2, "A#4 -50"}, {-1, 0, "B-2"},
        {-12, 0, "C-2"},   {0, 0, "C-1"},        {69.004, 2, "A4 "},   {69.004, 1, ""},
        {60.25, 1, "+25"}, {59.9, 2, "C4 -10"},  {127, 0, "G9"},       {61, 2, "C#4 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoteNumberToString(c.note, true, c.mode), c.text) << c.note << " mode " << c.mode;
    // With the second argument false, the offset keeps all its decimals.
    EXPECT_EQ(NoteNumberToString(60.25, false, 1), "+25.0000000000000000");
    EXPECT_EQ(NoteNumberToString(NAN, true, 2), "");
}

// A typed or stored note number can be any double: the pitch class is exact however far the
// number lies beyond whole semitones that an int can count.
TEST(NoteText, NoteNumberToStringOfHugeNumbers)
{
    struct Case
    {
        double note;
        const char* start; // pitch class and the first digits of the octave
    };
    // Only the prefix is compared. For 1e17: 10^k mod 12 is 4 for k ≥ 2, giving E, and floor(1e17
    // / 12) − 1 = 8333333333333332 for the octave.
    const Case cases[] = {
        {1e17, "E8333333333333332"}, {6.80565e+38, "E5671375"}, {-6.80565e+38, "G#-5671375"},
        {DBL_MAX, "G#1498077"},      {-1e300, "C-8333333"},     {2147483647.0 * 12, "C2147483646"},
    };
    for (const Case& c : cases)
        for (const int mode : {0, 2})
        {
            const std::string text = NoteNumberToString(c.note, true, mode);
            EXPECT_EQ(text.rfind(c.start, 0), 0u) << c.note << " gave " << text;
        }
}

TEST(NoteText, StringToNoteNumberTable)
{
    struct Case
    {
        const char* text;
        double note;
    };
    // Sharps past a natural wrap (b#3 = 60, e#4 = 65), H is read as B, and a bare "a" is 21. An
    // offset counts only with a sign, so "a4 50" stays 69. The loop then checks that every written
    // name from −12 to 127 reads back.
    const Case cases[] = {
        {"a4", 69},    {"A#4", 70}, {"c-1", 0},     {"a4+50", 69.5},   {"a4-50", 68.5}, {"a", 21},
        {"a4 50", 69}, {"b#3", 60}, {"e#4", 65},    {"f4", 65},        {"Eb4", 64},     {"H3", 59},
        {"cent", 12},  {"", 12},    {"a4+5+x", 69}, {"C4 +25", 60.25},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StringToNoteNumber(c.text), c.note) << c.text;
    // Every written name reads back to its note.
    for (int n = -12; n < 128; ++n)
        EXPECT_EQ(StringToNoteNumber(NoteNumberToString(n, true, 0)), n) << n;
}

TEST(NoteText, TextEntryTests)
{
    // Units match only in lower case and only after a number. A hertz entry also counts as a note,
    // but a millisecond entry does not.
    EXPECT_TRUE(TextEntryIsMilliSeconds("100 ms"));
    EXPECT_FALSE(TextEntryIsMilliSeconds("100 MS"));
    EXPECT_FALSE(TextEntryIsMilliSeconds("ms"));
    EXPECT_TRUE(TextEntryIsHZ("50 hz"));
    EXPECT_FALSE(TextEntryIsHZ("100 Hz"));
    EXPECT_FALSE(TextEntryIsHZ("hz"));
    EXPECT_TRUE(TextEntryIsNote("50 hz"));
    EXPECT_TRUE(TextEntryIsNote("A4"));
    EXPECT_FALSE(TextEntryIsNote("123 ms"));
}

} // namespace
} // namespace ZADRIX
