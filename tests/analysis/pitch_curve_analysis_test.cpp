#include "analysis/sample_analyzer.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace ZADRIX::DSP
{
namespace
{

using Analyzer = SampleAnalyzer;
using Steps = std::vector<Analyzer::IntermediateData::PitchStep>;

std::vector<float> Sweep(double fromHz, double toHz, std::size_t n, double rate)
{
    std::vector<float> x(n);
    double phase = 0.3;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double hz = fromHz + (toHz - fromHz) * static_cast<double>(i) / static_cast<double>(n);
        x[i] = static_cast<float>(std::sin(phase));
        phase += 2.0 * std::numbers::pi * hz / rate;
    }
    return x;
}

TEST(PitchCurve, SteadySineIsFlat)
{
    const double rate = 48000.0;
    const std::vector<float> x = Sweep(100.0, 100.0, 48000, rate);
    Steps steps;
    const auto curve = Analyzer()._analyzePitchCurve(x, 1000, rate, steps);
    ASSERT_GE(steps.size(), 190u);
    for (const auto& s : steps)
        EXPECT_NEAR(s.frequency, 100.0, 0.01);
    ASSERT_EQ(curve.size(), steps.size() + 1);
    for (const auto& p : curve)
        EXPECT_NEAR(p.value, 100.0, 0.01);
    // Times count from the start of the whole input.
    EXPECT_NEAR(curve.front().time, steps.front().startTime, 1e-12);
    EXPECT_GT(curve.front().time, 1000.0 / rate);
}

TEST(PitchCurve, TooFewCrossingsGiveNoCurve)
{
    Steps steps;
    // Exactly two crossings: one step, no curve.
    const std::vector<float> two = {1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(Analyzer()._analyzePitchCurve(two, 0, 48000.0, steps).empty());
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_TRUE(Analyzer()._analyzePitchCurve({1.0f, 1.0f}, 0, 48000.0, steps).empty());
    EXPECT_TRUE(steps.empty());
}

TEST(PitchCurve, FallingSweepIsCorrectedWithinItsBounds)
{
    const double rate = 8000.0;
    const std::vector<float> x = Sweep(400.0, 100.0, 4000, rate);
    Steps steps;
    const auto curve = Analyzer()._analyzePitchCurve(x, 0, rate, steps);
    const std::size_t S = steps.size();
    ASSERT_EQ(curve.size(), S + 1);
    // The ends never move.
    EXPECT_DOUBLE_EQ(curve.front().value, steps.front().frequency);
    EXPECT_DOUBLE_EQ(curve.back().value, steps.back().frequency);
    // Interior points stay within the two measurements either side of them.
    for (std::size_t k = 1; k < S; ++k)
    {
        const double lo = std::min(steps[k - 1].frequency, steps[k].frequency);
        const double hi = std::max(steps[k - 1].frequency, steps[k].frequency);
        EXPECT_GE(curve[k].value, lo - 1e-9) << k;
        EXPECT_LE(curve[k].value, hi + 1e-9) << k;
    }
    // The corrected curve integrates to no further from the measured half cycles than
    // the raw one did.
    double measured = 0, corrected = 0, raw = 0;
    for (std::size_t k = 0; k < S; ++k)
    {
        measured += (steps[k].endTime - steps[k].startTime) * steps[k].frequency;
        const double dt = curve[k + 1].time - curve[k].time;
        corrected += dt * (curve[k].value + curve[k + 1].value) * 0.5;
        const double r0 = k == 0 ? steps[0].frequency : (steps[k - 1].frequency + steps[k].frequency) * 0.5;
        const double r1 =
            k + 1 == S ? steps[S - 1].frequency : (steps[k].frequency + steps[k + 1].frequency) * 0.5;
        raw += dt * (r0 + r1) * 0.5;
    }
    EXPECT_LE(std::abs(measured - corrected), std::abs(measured - raw) + 1e-12);
}

TEST(PitchCurve, ShortHalfCyclesAreSkipped)
{
    // A half cycle shorter than one sample (above half the sample rate) gives no step.
    const std::vector<float> x = {1.0f,  -1.0f, 1.0f, 1.0f, 1.0f, -1.0f,
                                  -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, -1.0f};
    Steps steps;
    Analyzer()._analyzePitchCurve(x, 0, 1000.0, steps);
    // Crossings at 0.5, 1.5, 4.5, 7.5 and 10.5: the first half cycle is dropped, so the
    // steps start at 1.5.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_DOUBLE_EQ(steps[0].startTime, 1.5 / 1000.0);
    for (const auto& s : steps)
        EXPECT_NEAR(s.frequency, 1000.0 / 6.0, 1e-9);
}

} // namespace
} // namespace ZADRIX::DSP
