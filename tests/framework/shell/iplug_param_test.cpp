/*
 * Checks IParam's linear mapping between plain and 0..1 values, with clamping at both ends and
 * rounding for integer parameters. It also covers step counts, rejection of NaN, defaults, and
 * display text whose decimals follow the step size, and it checks parsing with or without the unit
 * label. Three small factories build a continuous dB gain, an integer percent and a finely stepped
 * percent that the cases share.
 */
#include "framework/shell/iplug_param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ZADRIX
{
namespace
{

std::unique_ptr<IParam> Gain()
{
    auto p = std::make_unique<IParam>();
    // The span is 30 dB, so 0 dB normalises to 20/30 = 2/3, and 0.5 maps back to -20 + 15 = -5.
    p->InitDouble("Gain", 0.0, -20.0, 10.0, 0.01, "dB");
    return p;
}

std::unique_ptr<IParam> Percent()
{
    auto p = std::make_unique<IParam>();
    // Integer values round before normalising, so 37.4 gives 0.37 and 0.376 gives 37.6, which
    // rounds to 38.
    p->InitInt("Velocity Sensitivity", 0, 0, 100, "%");
    return p;
}

std::unique_ptr<IParam> Attack()
{
    auto p = std::make_unique<IParam>();
    // The 0.001 step gives three display decimals (12.3456 shows as 12.346), and a default of 10
    // over a span of 100 normalises to 0.1.
    p->InitDouble("Attack", 10.0, 0.0, 100.0, 0.001, "%");
    return p;
}

TEST(IParam, NormalisesLinearlyAndClamps)
{
    struct Case
    {
        std::unique_ptr<IParam> (*make)();
        double plain, normalized;
    };
    const Case cases[] = {
        {Gain, -20.0, 0.0}, {Gain, 10.0, 1.0},     {Gain, 0.0, 2.0 / 3.0}, {Gain, 25.0, 1.0},
        {Gain, -99.0, 0.0}, {Percent, 37.0, 0.37}, {Percent, 37.4, 0.37},  {Attack, 50.0, 0.5},
    };
    for (const Case& c : cases)
    {
        const auto p = c.make();
        EXPECT_NEAR(p->ToNormalized(c.plain), c.normalized, 1e-12) << p->GetName() << " " << c.plain;
    }
    const auto gain = Gain();
    EXPECT_DOUBLE_EQ(gain->FromNormalized(0.5), -5.0);
    EXPECT_DOUBLE_EQ(gain->FromNormalized(-1.0), -20.0);
    EXPECT_DOUBLE_EQ(gain->FromNormalized(2.0), 10.0);
    EXPECT_DOUBLE_EQ(Percent()->FromNormalized(0.376), 38.0); // integers round
}

TEST(IParam, DefaultsStepsAndNaN)
{
    auto gain = Gain();
    EXPECT_EQ(gain->Value(), 0.0);
    // The continuous gain reports no steps, while the integer 0..100 range reports one step per
    // unit.
    EXPECT_EQ(gain->GetStepCount(), 0);
    EXPECT_EQ(Percent()->GetStepCount(), 100);
    gain->Set(-6.0);
    // NaN is ignored by both Set and SetNormalized, so the last good value, -6, stays.
    gain->Set(std::nan(""));
    EXPECT_EQ(gain->Value(), -6.0);
    gain->SetNormalized(std::nan(""));
    EXPECT_EQ(gain->Value(), -6.0);
    gain->SetToDefault();
    EXPECT_EQ(gain->Value(), 0.0);
    EXPECT_DOUBLE_EQ(Attack()->GetDefault(true), 0.1);
}

TEST(IParam, DisplayShowsTheStepsDecimalsAndTheLabel)
{
    struct Case
    {
        std::unique_ptr<IParam> (*make)();
        double value;
        const char* text;
    };
    // A tiny negative such as -0.001 displays as 0.00 with no minus sign.
    const Case cases[] = {
        {Gain, 0.0, "0.00 dB"},  {Gain, -6.005, "-6.00 dB"}, {Gain, -0.001, "0.00 dB"},
        {Percent, 37.0, "37 %"}, {Attack, 75.0, "75.000 %"}, {Attack, 12.3456, "12.346 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.make()->GetDisplay(c.value), c.text);
}

TEST(IParam, ParsesWithOrWithoutTheLabel)
{
    struct Case
    {
        std::unique_ptr<IParam> (*make)();
        const char* text;
        bool ok;
        double value;
    };
    // Parsing allows a leading space, a plus sign and a label written with or without a space, and
    // it clamps 99 to 10. A wrong unit, words or empty text fail.
    const Case cases[] = {
        {Gain, "-6 dB", true, -6.0}, {Gain, " 3.5", true, 3.5},     {Gain, "+2dB", true, 2.0},
        {Gain, "99", true, 10.0},    {Gain, "loud", false, 0.0},    {Gain, "3 Hz", false, 0.0},
        {Gain, "", false, 0.0},      {Percent, "42 %", true, 42.0},
    };
    for (const Case& c : cases)
    {
        double v = 0.0;
        EXPECT_EQ(c.make()->StringToValue(c.text, v), c.ok) << c.text;
        // A failed parse gives no promised output, so the value is compared only on success.
        if (c.ok)
        {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

} // namespace
} // namespace ZADRIX
