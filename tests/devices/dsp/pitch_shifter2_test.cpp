#include "devices/dsp/pitch_shifter2.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace ZADRIX
{
namespace
{

constexpr double kRate = 48000.0;

std::vector<double> Sine(double hz, std::size_t n, double rate = kRate)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = 0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    return x;
}

// Frequency from the rising zero crossings in [from, to).
double Frequency(const std::vector<double>& x, std::size_t from, std::size_t to, double rate = kRate)
{
    std::vector<double> crossings;
    for (std::size_t i = from + 1; i < to && i < x.size(); ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
            crossings.push_back(static_cast<double>(i - 1) + -x[i - 1] / (x[i] - x[i - 1]));
    if (crossings.size() < 2) return 0.0;
    return rate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

double EnergyCentroid(const std::vector<double>& y)
{
    double energy = 0, moment = 0;
    for (std::size_t i = 0; i < y.size(); ++i)
        energy += y[i] * y[i], moment += static_cast<double>(i) * y[i] * y[i];
    return moment / energy;
}

TEST(PitchShifter2, SteadyCurveSetsTheFrequency)
{
    struct Case
    {
        double curve, expectedHz;
    };
    const Case cases[] = {{0.5, 220.0}, {1.0, 440.0}, {0.0, 110.0}, {0.75, 220.0 * std::sqrt(2.0)}};
    const std::vector<double> x = Sine(220.0, 24000);
    const PitchShifter2 shifter;
    for (const Case& c : cases)
    {
        const std::vector<double> y = shifter.PitchShiftAudio(x, kRate, {c.curve}, -1200, 1200);
        ASSERT_EQ(y.size(), x.size());
        // Away from the ends, where the stretcher starts and ends on silence.
        EXPECT_NEAR(Frequency(y, 4000, 20000), c.expectedHz, c.expectedHz * 0.005) << "curve " << c.curve;
    }
}

TEST(PitchShifter2, NoTranspositionReturnsTheInput)
{
    const std::vector<double> x = Sine(220.0, 5000);
    EXPECT_EQ(PitchShifter2().PitchShiftAudio(x, kRate, {0.5}, -1200, 1200), x);
    EXPECT_EQ(PitchShifter2().PitchShiftAudio(x, kRate, {0.0, 1.0}, 0, 0), x);
}

TEST(PitchShifter2, ShiftedBurstStaysInPlace)
{
    // A windowed burst an octave up or down keeps its place: the energy centroid stays
    // within 4 ms of the input's (the stretcher's windows smear it by about 2 ms).
    std::vector<double> x(20000, 0.0);
    for (std::size_t i = 0; i < 2000; ++i)
        x[8000 + i] =
            std::sin(2.0 * std::numbers::pi * 500.0 * i / kRate) * std::sin(std::numbers::pi * i / 2000.0);
    for (double curve : {1.0, 0.0})
    {
        const std::vector<double> y = PitchShifter2().PitchShiftAudio(x, kRate, {curve}, -1200, 1200);
        ASSERT_EQ(y.size(), x.size());
        EXPECT_NEAR(EnergyCentroid(y), EnergyCentroid(x), 192.0) << "curve " << curve;
    }
}

TEST(PitchShifter2, PitchStepIsHeardWhereItIsDrawn)
{
    const std::size_t n = 48000;
    const std::vector<double> x = Sine(220.0, n);
    std::vector<double> curve(n, 0.5);
    std::fill(curve.begin() + n / 2, curve.end(), 1.0);
    const std::vector<double> y = PitchShifter2().PitchShiftAudio(x, kRate, curve, -1200, 1200);
    ASSERT_EQ(y.size(), n);
    // Well before and after the step: the two pitches; the change itself within 10 ms.
    EXPECT_NEAR(Frequency(y, n / 2 - 8000, n / 2 - 2000), 220.0, 2.0);
    EXPECT_NEAR(Frequency(y, n / 2 + 2000, n / 2 + 8000), 440.0, 4.0);
    std::size_t crossing = 0;
    for (std::size_t at = n / 2 - 4800; at < n / 2 + 4800; at += 48)
        if (Frequency(y, at - 480, at + 480) > 330.0)
        {
            crossing = at;
            break;
        }
    EXPECT_NEAR(static_cast<double>(crossing), static_cast<double>(n / 2), 480.0);
}

TEST(PitchShifter2, SweepKeepsPitchAndTiming)
{
    // Two octaves down over the middle half; the stretcher's latency grows fourfold on
    // the way, which must not move what follows.
    const std::size_t n = 96000;
    std::vector<double> curve(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / n;
        curve[i] = t < 0.25 ? 1.0 : t > 0.75 ? 0.0 : 1.0 - (t - 0.25) * 2.0;
    }
    const PitchShifter2 shifter;
    const std::vector<double> y = shifter.PitchShiftAudio(Sine(300.0, n), kRate, curve, -1200, 1200);
    double squared = 0;
    int count = 0;
    for (std::size_t at = 4000; at + 2000 < n - 4000; at += 1000)
    {
        double mean = 0;
        for (std::size_t i = at; i < at + 2000; ++i)
            mean += curve[i] / 2000.0;
        const double expected = 300.0 * PitchShifter2::FactorFor(mean, -1200, 1200);
        const double cents = 1200.0 * std::log2(Frequency(y, at, at + 2000) / expected);
        squared += cents * cents, ++count;
    }
    EXPECT_LT(std::sqrt(squared / count), 20.0);

    std::vector<double> burst(n, 0.0);
    const std::size_t at = 82000;
    for (std::size_t i = 0; i < 800; ++i)
        burst[at + i] =
            std::sin(2.0 * std::numbers::pi * 2000.0 * i / kRate) * std::sin(std::numbers::pi * i / 800.0);
    const double afterSweep = EnergyCentroid(shifter.PitchShiftAudio(burst, kRate, curve, -1200, 1200));
    const double steady = EnergyCentroid(shifter.PitchShiftAudio(burst, kRate, {0.0}, -1200, 1200));
    EXPECT_NEAR(afterSweep, steady, 480.0);
}

TEST(PitchShifter2, LengthIsAlwaysTheInputs)
{
    const PitchShifter2 shifter;
    EXPECT_TRUE(shifter.PitchShiftAudio({}, kRate, {0.5}, -1200, 1200).empty());
    for (std::size_t n : {1u, 31u, 33u, 1001u, 4097u})
        EXPECT_EQ(shifter.PitchShiftAudio(Sine(100, n), kRate, {0.7}, -1200, 1200).size(), n) << n;
}

TEST(PitchShifter2, CurveMapping)
{
    EXPECT_DOUBLE_EQ(PitchShifter2::FactorFor(0.5, -1200, 1200), 1.0);
    EXPECT_DOUBLE_EQ(PitchShifter2::FactorFor(1.0, -1200, 1200), 2.0);
    EXPECT_DOUBLE_EQ(PitchShifter2::FactorFor(0.0, -1200, 1200), 0.5);
    // Not clamped to 0..1: 1.25 is an octave and a half up.
    EXPECT_NEAR(PitchShifter2::FactorFor(1.25, -1200, 1200), std::pow(2.0, 1.5), 1e-12);
    // The look-back clamps at both ends of the curve.
    const std::vector<double> curve = {0.0, 1.0, 2.0, 3.0};
    EXPECT_DOUBLE_EQ(PitchShifter2::ChunkMean(curve, 0, 4, 100), 0.0);
    EXPECT_DOUBLE_EQ(PitchShifter2::ChunkMean(curve, 1000, 4, 10), 3.0);
    EXPECT_DOUBLE_EQ(PitchShifter2::ChunkMean(curve, 2, 2, 1), 1.5);
}

TEST(PitchShifter2, HostileCurvesGiveFiniteOutput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> x = Sine(300, 6000);
    const std::vector<std::vector<double>> curves = {{nan},  {inf}, {-inf},         {1e9},
                                                     {-1e9}, {},    {0.5, nan, 0.5}};
    for (const auto& curve : curves)
    {
        const std::vector<double> y = PitchShifter2().PitchShiftAudio(x, kRate, curve, -1200, 1200);
        ASSERT_EQ(y.size(), x.size());
        for (double v : y)
            ASSERT_TRUE(std::isfinite(v));
    }
    for (double rate : {0.0, nan, -48000.0})
        EXPECT_EQ(PitchShifter2().PitchShiftAudio(x, rate, {0.5}, -1200, 1200).size(), x.size());
}

TEST(PitchShifter2, StopRequestEndsTheCallEarly)
{
    std::atomic<bool> stop{true};
    EXPECT_TRUE(PitchShifter2().PitchShiftAudio(Sine(100, 48000), kRate, {1.0}, -1200, 1200, &stop).empty());
}

} // namespace
} // namespace ZADRIX
