/*
 * Runs the number text helpers of foundation/number_text.h under a numeric locale whose decimal
 * mark is a comma. Formatting must still write a point, and parsing must still read one. The suite
 * switches the locale once through UseCommaNumericLocale and skips every test when no such locale
 * exists. The cases cover rounding and trimming, special values, hex bit patterns, lenient parsing
 * with its failures, number extraction from text, and the detection and rewriting of comma-decimal
 * numbers.
 */
#include "foundation/number_text.h"

#include "foundation/comma_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ZADRIX
{
namespace
{

class NumberText : public ::testing::Test
{
  protected:
    // SetUpTestSuite runs once before the first test, so the locale stays switched for the whole
    // suite. SetUp then skips each test when the switch failed.
    static void SetUpTestSuite() { commaLocale = UseCommaNumericLocale(); }
    void SetUp() override
    {
        if (!commaLocale) GTEST_SKIP() << "no comma numeric locale on this machine";
    }
    static inline bool commaLocale = false;
};

TEST_F(NumberText, LocaleReallyUsesComma)
{
    char buf[16];
    // This confirms the C library really formats with a comma; without that, the other tests would
    // pass under any locale and prove nothing.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");
}

TEST_F(NumberText, NumToStringTable)
{
    struct Case
    {
        double value;
        uint64_t decimals;
        bool trim;
        const char* text;
    };
    // Trimming drops trailing zeros and a bare point. 1e-17 at 16 decimals rounds to "0", but
    // −1e-20 keeps its sign as "-0". 2.675 is stored just below itself, so it gives 2.67. A
    // decimals value of 2^64 − 1 falls back to six decimals.
    const Case cases[] = {
        {1.5, 16, true, "1.5"},
        {2.0, 16, true, "2"},
        {100.0, 16, true, "100"},
        {0.0, 16, true, "0"},
        {1.0 / 3.0, 16, true, "0.3333333333333333"},
        {1e-17, 16, true, "0"},
        {-1e-20, 16, true, "-0"},
        {12.5, 0, true, "12"},
        {2.5, 0, false, "2"},
        {0.125, 2, false, "0.12"},
        {2.675, 2, false, "2.67"},
        {1e20, 16, true, "100000000000000000000"},
        {2.0, 3, false, "2.000"},
        {-1234567.25, 1, false, "-1234567.2"},
        {std::numeric_limits<double>::infinity(), 16, true, "inf"},
        {-std::numeric_limits<double>::infinity(), 16, true, "-inf"},
        {std::nan(""), 4, true, "nan"},
        {1.5, 0xffffffffffffffffull, false, "1.500000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumToString(c.value, c.decimals, c.trim), c.text) << c.value << " @" << c.decimals;

    // A float widened to double shows its binary error at 16 decimals.
    EXPECT_EQ(NumToString(0.1f, 16, true), "0.1000000014901161");
    EXPECT_EQ(NumToString(true), "1");
    EXPECT_EQ(NumToString(false), "0");
    EXPECT_EQ(NumToString(-7, 3, true), "-7");
    EXPECT_EQ(NumToString(uint64_t{18446744073709551615ull}), "18446744073709551615");
    // 1e308 is written in full, 309 digits with no exponent.
    EXPECT_EQ(NumToString(1e308, 16, true).size(), 309u);
}

TEST_F(NumberText, NumToHexString)
{
    // The result is the 64 bits of the double as 16 hex digits.
    EXPECT_EQ(NumToHexString(1.0), "3ff0000000000000");
    EXPECT_EQ(NumToHexString(-2.5), "c004000000000000");
    EXPECT_EQ(NumToHexString(0.0), "0000000000000000");
}

TEST_F(NumberText, StringToDoubleTable)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // Parsing skips leading whitespace, reads signs, hex and hex floats, and stops at the first
    // character that cannot continue a number. Under the comma locale "1,5" still reads as 1, and
    // an underflow gives 0.
    const Case cases[] = {
        {" 2.5abc", 2.5},
        {"\t-3e2", -300.0},
        {"+1.25", 1.25},
        {"0x10", 16.0},
        {"0x1.8p1", 3.0},
        {"1,5", 1.0},
        {".5", 0.5},
        {"1e-400", 0.0},
        {"7\0"
         "8",
         7.0},
        {"0.98", 0.98},
        {"INF", INFINITY},
        {"-infinity", -INFINITY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isnan(StringToDouble("nan")));

    // Text with no number throws invalid_argument, and overflow in either direction throws
    // out_of_range.
    for (const char* bad : {"", "abc", " ", "-", ".", "e5", ",5"})
        EXPECT_THROW(StringToDouble(bad), std::invalid_argument) << bad;
    EXPECT_THROW(StringToDouble("1e400"), std::out_of_range);
    EXPECT_THROW(StringToDouble("-1e400"), std::out_of_range);

    // On failure TryStringToDouble returns false and leaves the target untouched, so v keeps 4.0.
    double v = 4.0;
    EXPECT_FALSE(TryStringToDouble("x", v));
    EXPECT_FALSE(TryStringToDouble("1e999", v));
    EXPECT_EQ(v, 4.0);
    EXPECT_TRUE(TryStringToDouble("0.75", v));
    EXPECT_EQ(v, 0.75);
}

TEST_F(NumberText, WrittenTextReadsBackUnderAnyLocale)
{
    // Trimmed and untrimmed texts of the same value must read back equal.
    for (double x : {0.1, -2.0 / 3.0, 123456.789, 1e-9, 440.0})
        EXPECT_EQ(StringToDouble(NumToString(x, 16, true)), StringToDouble(NumToString(x, 16, false)));
    EXPECT_EQ(StringToDouble(NumToString(0.5, 16, true)), 0.5);
}

TEST_F(NumberText, StringToDoubleVectorTable)
{
    struct Case
    {
        const char* text;
        std::vector<double> values;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Every number in the text is collected. "1.5.3" gives 1.5 then 3, a leading point alone is
    // not read as a decimal (".5" gives 5), and an exponent is consumed ("3e2x" gives 300).
    const Case cases[] = {
        {"12abc34", {12, 34}},
        {".5", {5}},
        {"1.5.3", {1.5, 3}},
        {"-.5", {-0.5}},
        {"0x10", {16}},
        {"-inf", {-inf}},
        {"1 - 2", {1}},
        {"a-b5", {}},
        {"", {}},
        {"+2 , 50 Cents", {2, 50}},
        {"1,5", {1, 5}},
        {"3e2x", {300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToDoubleVector(c.text), c.values) << c.text;
}

TEST_F(NumberText, LocaleConventionTable)
{
    struct Case
    {
        const char* text;
        int convention;
        const char* sanitized;
    };
    // Convention 0 means a decimal point and 1 a decimal comma. A comma followed by three digits
    // with no other evidence is a thousands separator ("1,234" becomes 1234). Once "2,5" settles
    // the text as comma-decimal, the earlier "1,234" is rewritten as 1.234 too. Commas not between
    // digits are left alone.
    const Case cases[] = {
        {"", 0, ""},
        {"no digits", 0, "no digits"},
        {"1,234", 0, "1234"},
        {"1,5", 1, "1.5"},
        {"1.234,56", 1, "1234.56"},
        {"1.234,5", 1, "1234.5"},
        {"1,234.5", 0, "1234.5"},
        {"0,25|1,5", 1, "0.25|1.5"},
        {"3.14", 0, "3.14"},
        {"1.234", 0, "1.234"},
        {"<A>1,234</A><B>2,5</B>", 1, "<A>1.234</A><B>2.5</B>"},
        {"x,1 and 2,", 0, "x,1 and 2,"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DetectLocaleConvention(c.text), c.convention) << c.text;
        std::string s = c.text;
        SanitizeLocaleNumbers(s);
        EXPECT_EQ(s, c.sanitized) << c.text;
    }
}

} // namespace
} // namespace ZADRIX
