/*
 * Tests the theme's code text. ToCode writes a header, then one C++ SetBaseColor line per base,
 * and FromCode reads such lines back, tolerating damage and keeping what it could read. Sample
 * supplies three bases: one with a connection into an output of its own name, one with a
 * fractional offset and partial alpha, and one with no stops and two feeds. Further tests check
 * that numbers read and write the same under a comma decimal locale, and they cover the short
 * number text and the web colour reader.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "foundation/comma_locale.h"
#include "theme/color_manager.h"
#include "theme/color_text.h"
#include "theme/color_theme.h"

namespace ZADRIX
{
namespace
{

using Theme = ColorManager::Theme;

// The pattern's end points are not compared; only the stops and the stored angle reach the text.
ZadrixColor Gradient(std::initializer_list<IColorStop> stops, float angle)
{
    IPattern p = IPattern::CreateLinearGradient(0.f, 0.f, 100.f, 0.f);
    for (const IColorStop& s : stops)
        p.AddStop(s.mColor, s.mOffset);
    return ZadrixColor("", p, IBlend(), angle);
}

// Equal in what the text keeps: names, stops, angles and connections.
void ExpectSameThemes(const Theme& a, const Theme& b)
{
    ASSERT_EQ(a.Bases.size(), b.Bases.size());
    for (size_t i = 0; i < a.Bases.size(); ++i)
    {
        const Theme::BaseData &x = a.Bases[i], &y = b.Bases[i];
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(ColorManager::StopsOf(x.Color), ColorManager::StopsOf(y.Color)) << x.Name;
        EXPECT_EQ(x.Color.Angle, y.Color.Angle) << x.Name;
        ASSERT_EQ(x.Connections.size(), y.Connections.size()) << x.Name;
        for (size_t k = 0; k < x.Connections.size(); ++k)
        {
            EXPECT_EQ(x.Connections[k].OutputName, y.Connections[k].OutputName);
            EXPECT_EQ(x.Connections[k].Saturation, y.Connections[k].Saturation);
            EXPECT_EQ(x.Connections[k].Brightness, y.Connections[k].Brightness);
        }
    }
}

Theme Sample()
{
    Theme t;
    // The connection values such as -45.3333 are chosen to test the short six-digit number form.
    t.SetBaseColor(
        "Presets.Panel.Border",
        Gradient({{IColor(255, 0x2a, 0x2a, 0x3a), 0.f}, {IColor(255, 0x10, 0x10, 0x18), 1.f}}, 90.f),
        {{"Presets.Panel.Border", 0.f, -45.3333f}});
    t.SetBaseColor("Angled", Gradient({{IColor(0x80, 1, 2, 3), 0.0168949f}}, 22.5f), {});
    t.SetBaseColor("Two feeds", Gradient({}, -45.f), {{"A", 12.5f, 0.f}, {"B", -16.8889f, -50.2223f}});
    return t;
}

TEST(ThemeCode, WritesOneCodeLinePerBase)
{
    // An empty theme writes only the header and a blank line.
    EXPECT_EQ(Theme().ToCode(), "ColorManager::Theme T;\n\n");
    // Whole numbers are written with ".f" (0.f, 90.f), other numbers in short form with an f
    // suffix, and colours as #AARRGGBB.
    EXPECT_EQ(
        Sample().ToCode(),
        "ColorManager::Theme T;\n\n"
        "T.SetBaseColor(\"Presets.Panel.Border\", GetGradient({IColorStop(WebColor(\"#ff2a2a3a\"),0.f),"
        "IColorStop(WebColor(\"#ff101018\"),1.f)}, 90.f), {{\"Presets.Panel.Border\",0.f,-45.3333f}});\n"
        "T.SetBaseColor(\"Angled\", GetGradient({IColorStop(WebColor(\"#80010203\"),0.0168949f)}, 22.5f), "
        "{});\n"
        "T.SetBaseColor(\"Two feeds\", GetGradient({}, -45.f), "
        "{{\"A\",12.5f,0.f},{\"B\",-16.8889f,-50.2223f}});\n");
}

TEST(ThemeCode, ReadsBackWhatItWrites)
{
    Theme read;
    read.FromCode(Sample().ToCode());
    ExpectSameThemes(read, Sample());
    Theme none;
    // Only the header reads back as a theme with no bases.
    none.FromCode(Theme().ToCode());
    EXPECT_TRUE(none.Bases.empty());
}

TEST(ThemeCode, NumbersReadTheSameUnderACommaLocale)
{
    // Switches LC_NUMERIC to a locale with a decimal comma, or skips the test where none is
    // installed.
    if (!UseCommaNumericLocale()) GTEST_SKIP() << "no comma locale";
    const std::string code = Sample().ToCode();
    Theme read;
    read.FromCode(code);
    // The C locale is restored before writing again, so equal text shows that the comma locale
    // changed neither the writing nor the reading.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(code, Sample().ToCode());
    ExpectSameThemes(read, Sample());
    ZadrixColor color;
    ASSERT_TRUE(UseCommaNumericLocale());
    EXPECT_TRUE(ColorManager::DeserializeColor("22.5|#ff000000:0.25", color));
    EXPECT_EQ(ColorManager::SerializeColor(color), "22.5|#ff000000:0.25");
    // The C locale is restored before the float is compared, and later tests then run in the
    // default locale.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(color.Angle, 22.5f);
}

// Each case gives one line and the expected base count, angle, stop count and connection count. A
// missing or unreadable angle falls back to 90, more than sixteen stops are cut to sixteen, and a
// missing or non-finite connection value reads as 0. A line with a broken name, a different call
// or an unfinished stop list yields no base at all.
TEST(ThemeCode, MalformedLinesReadAsFarAsTheyGo)
{
    const std::string stop = "IColorStop(WebColor(\"#ffff0000\"),0.5f)";
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += (i ? "," : "") + stop;
    struct Case
    {
        std::string line;
        size_t bases;
        float angle;
        int stops;
        size_t connections;
    } cases[] = {
        // ends right after the stops: angle 90, no connections
        {"T.SetBaseColor(\"A\", GetGradient({" + stop + "}", 1, 90.f, 1, 0},
        // angle unreadable, connections kept
        {"T.SetBaseColor(\"A\", GetGradient({" + stop + "}, xyz), {{\"K\",1.f,2.f}});", 1, 90.f, 1, 1},
        {"T.SetBaseColor(\"A\", GetGradient({" + twenty + "}, 10.f), {});", 1, 10.f, 16, 0},
        // a stop without its "f)": read up to the stop's ")", the next one read on
        {"T.SetBaseColor(\"A\", GetGradient({IColorStop(WebColor(\"#ff0000\"),0.25),"
         "IColorStop(WebColor(\"#00ff00\"),1.f)}, 5.f), {});",
         1, 5.f, 2, 0},
        {"T.SetBaseColor(\"A\", GetGradient({IColorStop(WebColor(\"#ff0000\"),0.25", 0, 0.f, 0, 0},
        {"T.SetBaseColor(\"A\", GetGradient({IColorStop(WebColor(\"#ff0000\")}, 5.f)", 1, 5.f, 1, 0},
        {"T.SetBaseColor(\"A\", GetGradient({IColorStop(WebColor(\"#ff0000\"),nanf)}, inf), "
         "{{\"K\",nan,1e99}});",
         1, 90.f, 1, 1},
        {"T.SetBaseColor(\"A, GetGradient({}, 1.f), {});", 0, 0.f, 0, 0}, // no closing quote
        {"T.SetBaseColor(\"A\", Gradient({}, 1.f), {});", 0, 0.f, 0, 0},
        {"T.SetBaseColor(\"A\", GetGradient({", 0, 0.f, 0, 0},
        {"// T.Other(\"A\", GetGradient({}, 1.f), {});", 0, 0.f, 0, 0},
        {"T.SetBaseColor(\"A\", GetGradient({}, 1.f), {{\"K\"},{no name},{\"L\",3.f}});", 1, 1.f, 0, 2},
    };
    for (const Case& c : cases)
    {
        Theme t;
        // The header is prepended as ToCode writes it; the check after the loop shows that a line
        // reads without it too.
        t.FromCode("ColorManager::Theme T;\n\n" + c.line + "\n");
        ASSERT_EQ(t.Bases.size(), c.bases) << c.line;
        if (c.bases == 0) continue;
        const Theme::BaseData& base = t.Bases[0];
        EXPECT_EQ(base.Name, "A");
        EXPECT_EQ(base.Color.Angle, c.angle) << c.line;
        EXPECT_EQ(base.Color.NStops(), c.stops) << c.line;
        EXPECT_EQ(base.Connections.size(), c.connections) << c.line;
    }

    Theme t;
    t.FromCode("T.SetBaseColor(\"A\", GetGradient({IColorStop(WebColor(\"#ff0000\"),0.25),"
               "IColorStop(WebColor(\"#00ff00\"),1.f)}, 5.f), {{\"K\",nan,1e99},{\"L\",3.f}});");
    ASSERT_EQ(t.Bases.size(), 1u);
    // A six-digit colour reads as opaque, and the offset written without "f" still reads as 0.25.
    EXPECT_EQ(t.Bases[0].Color.GetStop(0), IColorStop(IColor(255, 255, 0, 0), 0.25f));
    EXPECT_EQ(t.Bases[0].Color.GetStop(1), IColorStop(IColor(255, 0, 255, 0), 1.f));
    ASSERT_EQ(t.Bases[0].Connections.size(), 2u);
    EXPECT_EQ(t.Bases[0].Connections[0].Saturation, 0.f); // not a number: missing
    EXPECT_EQ(t.Bases[0].Connections[0].Brightness, 0.f); // out of range: missing
    EXPECT_EQ(t.Bases[0].Connections[1].Saturation, 3.f);
    EXPECT_EQ(t.Bases[0].Connections[1].Brightness, 0.f);
}

TEST(ThemeCode, NumbersAndColourTexts)
{
    struct NumberCase
    {
        float value;
        const char* text;
    } numbers[] = {{0.f, "0"},
                   {1.f, "1"},
                   {0.5f, "0.5"},
                   {-45.3333f, "-45.3333"},
                   {70.3334f, "70.3334"},
                   {0.000607671f, "0.000607671"},
                   {1e6f, "1e+06"},
                   {123456.7f, "123457"}};
    for (const NumberCase& n : numbers)
        EXPECT_EQ(FloatToShortText(n.value), n.text);

    // The '#' is optional. With eight digits the first pair is alpha; otherwise alpha is 255 and
    // the pairs are red, green, blue. Reading stops at the first pair that is not hex: "#ff12zz34"
    // keeps red 0x12 and zeroes the rest, and "#fff" gives red 255 and green 15. A leading space,
    // a '+' or "0x" yields opaque black.
    struct ColorCase
    {
        const char* text;
        IColor color;
    } colors[] = {
        {"#80ff0000", {128, 255, 0, 0}}, {"#ff0000", {255, 255, 0, 0}},  {"#ff12zz34", {255, 18, 0, 0}},
        {"#zz", {255, 0, 0, 0}},         {"FF00FF00", {255, 0, 255, 0}}, {"#fff", {255, 255, 15, 0}},
        {" f1f2f3", {255, 0, 0, 0}},     {"+1ffffff", {255, 0, 0, 0}},   {"0x1234", {255, 0, 0, 0}},
    };
    for (const ColorCase& c : colors)
        EXPECT_EQ(WebColor(std::string(c.text)), c.color) << c.text;
}

} // namespace
} // namespace ZADRIX
