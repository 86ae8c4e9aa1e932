/*
 * Checks the free colour functions by what they return. They cover the two end points of a
 * gradient line for an angle, the square a gradient is laid over, stop limits, colour adjustment,
 * HSV round trips and the colour given to a frequency. Each test builds its inputs, calls one
 * function and compares the result with exact or near values. No state is shared between the
 * tests.
 */
#include <gtest/gtest.h>

#include <random>

#include "theme/color_functions.h"

namespace ZADRIX
{
namespace
{

// The cases show the convention: 0 runs left to right at mid height, and 90 runs from the bottom
// edge to the top with y growing downward. -90, 270 and 405 land on the same lines as 270 and 45,
// so angles wrap every 360 degrees, and diagonal angles run corner to corner.
TEST(GradientGeometry, LinePointsByAngleOnASquare)
{
    struct Case
    {
        float angle;
        Point from, to;
    };
    const Case cases[] = {
        {0, {0, 50}, {100, 50}},   {90, {50, 100}, {50, 0}},  {180, {100, 50}, {0, 50}},
        {45, {0, 100}, {100, 0}},  {-90, {50, 0}, {50, 100}}, {270, {50, 0}, {50, 100}},
        {405, {0, 100}, {100, 0}}, {135, {100, 100}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        const auto p = GetRectPointsByAngleNew(IRECT(0, 0, 100, 100), c.angle);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NEAR(p[0].x, c.from.x, 1e-4) << c.angle;
        EXPECT_NEAR(p[0].y, c.from.y, 1e-4) << c.angle;
        EXPECT_NEAR(p[1].x, c.to.x, 1e-4) << c.angle;
        EXPECT_NEAR(p[1].y, c.to.y, 1e-4) << c.angle;
    }
}

TEST(GradientGeometry, GradientsFitTheSquareOfTheLongerSide)
{
    // Worked example: the longer side is 200, so the square is centred on the rectangle's centre
    // (100, 25) and spans y from 25 - 100 = -75 to 25 + 100 = 125.
    EXPECT_EQ(GetGradientSquare(IRECT(0, 0, 200, 50)), IRECT(0, -75, 200, 125));
    const IPattern p = GetGradient(COLOR_RED, COLOR_BLUE, 90.f, IRECT(0, 0, 200, 50));
    EXPECT_EQ(p.mType, EPatternType::Linear);
    EXPECT_EQ(p.NStops(), 2);
    EXPECT_EQ(p.GetStop(1).mColor, COLOR_BLUE);
    // Pattern space runs (0,0) to (1,0) along the line from (100, 125) to (100, -75).
    double x = 100, y = 125;
    // TransformPoint maps a user-space point into pattern space, where the gradient line's start
    // lands on x 0 and its end on x 1.
    p.mTransform.TransformPoint(x, y);
    EXPECT_NEAR(x, 0.0, 1e-6);
    x = 100, y = -75;
    p.mTransform.TransformPoint(x, y);
    EXPECT_NEAR(x, 1.0, 1e-6);
}

TEST(GradientGeometry, ColourListsKeepSixteenStops)
{
    const std::vector<IColor> colors(20, COLOR_GREEN);
    // Twenty colours are cut to sixteen stops, while a single colour still gives a one-stop
    // pattern.
    EXPECT_EQ(GetGradient(colors, 0.f, IRECT(0, 0, 10, 10)).NStops(), 16);
    EXPECT_EQ(GetGradient(std::vector<IColor>{COLOR_RED}, 0.f, IRECT(0, 0, 10, 10)).NStops(), 1);
    // The overload taking colour and offset pairs returns a ZadrixColor that keeps the requested
    // angle.
    const ZadrixColor z = GetGradient({{COLOR_RED, 0.f}, {COLOR_BLUE, 1.f}}, 30.f, IRECT(0, 0, 10, 10));
    EXPECT_FLOAT_EQ(z.Angle, 30.f);
    EXPECT_EQ(z.NStops(), 2);
}

TEST(GradientGeometry, SetGradientRectSolidsAndEmpties)
{
    // With the last argument true, a one-stop pattern comes back solid, whatever angle is passed.
    const IPattern solid = SetGradientRect(IPattern(COLOR_RED), IRECT(0, 0, 50, 10), 77.f, true);
    EXPECT_EQ(solid.mType, EPatternType::Solid);
    EXPECT_EQ(solid.GetStop(0).mColor, COLOR_RED);
    IPattern empty(EPatternType::Linear);
    // A linear pattern with no stops comes back with one black stop, so the result always has
    // something to draw.
    const IPattern drawn = SetGradientRect(empty, IRECT(0, 0, 50, 10), 0.f, false);
    ASSERT_EQ(drawn.NStops(), 1);
    EXPECT_EQ(drawn.GetStop(0).mColor, COLOR_BLACK);
    IPattern two(COLOR_RED, COLOR_BLUE);
    EXPECT_EQ(SetGradientRect(two, IRECT(0, 0, 50, 10), 0.f, true).NStops(), 2);
}

TEST(ColourAdjustment, Table)
{
    // A factor of 2 doubles each colour channel and clamps it at 255: 200 becomes 255 and 10
    // becomes 20, while alpha stays 255.
    EXPECT_EQ(AdjustColorPattern(IPattern(IColor(255, 200, 10, 0)), 2.f, false).GetStop(0).mColor,
              IColor(255, 255, 20, 0));
    EXPECT_EQ(AdjustColorComplex(IColor(128, 255, 0, 0), 1.f, 1.f, 0.5f), IColor(128, 127, 0, 0));
    EXPECT_EQ(AdjustSaturation(IColor(10, 100, 50, 0), 0.f), IColor(255, 50, 50, 50));
    ZadrixColor half(IColor(128, 255, 0, 0));
    EXPECT_EQ(AdjustSaturation(half, 1.f, 1.f, 1.f).FirstColor().A, 255);
    // The hex text is alpha first and lower case: alpha 255, red 16, green 32 and blue 255 give
    // ff, 10, 20, ff.
    EXPECT_EQ(IColorToHexString(IColor(255, 16, 32, 255)), "#ff1020ff");
}

TEST(ColourAdjustment, HSVRoundTripLosesAtMostOneStep)
{
    // The fixed seed draws the same 2000 colours on every run, so a failure repeats.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int i = 0; i < 2000; ++i)
    {
        const IColor c(255, channel(rng), channel(rng), channel(rng));
        // Converting to HSV and back rounds, so each channel may drift by one step.
        const IColor back = HSVToColor(ColorToHSV(c), 255);
        EXPECT_LE(std::abs(back.R - c.R), 1);
        EXPECT_LE(std::abs(back.G - c.G), 1);
        EXPECT_LE(std::abs(back.B - c.B), 1);
    }
}

TEST(FrequencyColour, EdgesOfTheRange)
{
    // Half a semitone above the top of a one-note range is white.
    const double a4 = 440.0;
    // 2^(0.5/12) is half a semitone, and the extra 0.1 percent at the call puts the frequency just
    // past that edge.
    const double halfUp = a4 * std::pow(2.0, 0.5 / 12.0);
    EXPECT_EQ(GetFrequencyColor(halfUp * 1.001, 440.0, a4, a4), COLOR_WHITE);
    // Below the range the result is still an opaque colour with every channel inside 0 to 255.
    const IColor low = GetFrequencyColor(20.0, 440.0, 30.0, 20000.0); // below the range
    EXPECT_EQ(low.A, 255);
    EXPECT_GE(std::min({low.R, low.G, low.B}), 0);
    EXPECT_LE(std::max({low.R, low.G, low.B}), 255);
    const IPattern rainbow = GetFrequencyRainbow(nullptr, IRECT(0, 0, 100, 10), 0, 0, 440.0,
                                                 EDirection::Horizontal, 30.0, 20000.0, false);
    // The rainbow has eight stops, and the last one sits exactly at offset 1.
    EXPECT_EQ(rainbow.NStops(), 8);
    EXPECT_FLOAT_EQ(rainbow.GetStop(7).mOffset, 1.f);
}

} // namespace
} // namespace ZADRIX
