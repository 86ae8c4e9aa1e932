#include "devices/dsp/pitch_shifter2.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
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

// Signals whose frequency is known sample by sample from their zero crossings: a sine
// sweep and a kick falling from 180 to 50 Hz driven into tanh (odd harmonics, same
// crossings). Both fade out over their last 10 ms, so their ends are no clicks.
std::vector<double> FadedOut(std::vector<double> x, double rate)
{
    const std::size_t fade = static_cast<std::size_t>(0.01 * rate);
    for (std::size_t i = 0; i < fade; ++i)
        x[x.size() - 1 - i] *= static_cast<double>(i) / fade;
    return x;
}

std::vector<double> SineSweep(double rate, std::size_t n)
{
    std::vector<double> x(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        phase += 2.0 * std::numbers::pi * 60.0 * std::pow(10.0, static_cast<double>(i) / n) / rate;
        x[i] = 0.5 * std::sin(phase);
    }
    return FadedOut(x, rate);
}

std::vector<double> HarmonicKick(double rate, std::size_t n)
{
    std::vector<double> x(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        phase += 2.0 * std::numbers::pi * (50.0 + 130.0 * std::exp(-t * 30.0)) / rate;
        x[i] = 0.8 * std::tanh(3.0 * std::sin(phase)) * std::exp(-t * 4.0);
    }
    return FadedOut(x, rate);
}

std::vector<double> RisingCrossings(const std::vector<double>& x)
{
    std::vector<double> crossings;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
            crossings.push_back(static_cast<double>(i - 1) + -x[i - 1] / (x[i] - x[i - 1]));
    return crossings;
}

// The largest relative error of the output's frequency over every span of eight of its
// periods that starts after `from` seconds and ends 50 ms before the end, against the
// input's frequency (period by period) times the factor, averaged over the same span.
double WorstFrequencyError(const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<double>& factor, double rate, double from)
{
    const std::vector<double> cx = RisingCrossings(x), cy = RisingCrossings(y);
    auto inputFrequencyAt = [&](double at)
    {
        const auto next = std::upper_bound(cx.begin(), cx.end(), at);
        if (next == cx.begin() || next == cx.end()) return 0.0;
        return rate / (*next - *(next - 1));
    };
    constexpr std::size_t kPeriods = 8;
    double worst = 0.0;
    for (std::size_t k = 0; k + kPeriods < cy.size(); ++k)
    {
        const double a = cy[k], b = cy[k + kPeriods];
        if (a < from * rate || b > static_cast<double>(x.size()) - 0.05 * rate) continue;
        double expected = 0.0;
        std::size_t count = 0;
        for (std::size_t i = static_cast<std::size_t>(a); i <= static_cast<std::size_t>(b); ++i, ++count)
        {
            const double input = inputFrequencyAt(static_cast<double>(i));
            if (input == 0.0) break; // before the input's first whole period
            expected += input * factor[i];
        }
        if (count <= static_cast<std::size_t>(b) - static_cast<std::size_t>(a)) continue;
        const double measured = rate * kPeriods / (b - a);
        worst = std::max(worst, std::fabs(measured / (expected / count) - 1.0));
    }
    return worst;
}

double LargestStep(const std::vector<double>& x)
{
    double step = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i)
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return step;
}

// What the shifter promises on the signals it is made for: the frequency within 1 % of
// the input's times the factor (for the kick after its first 50 ms, where its pitch falls
// by half in a few periods), no click (no step larger than the input's steepest, scaled by
// the factor, since a higher pitch is steeper), and a burst kept in place within 3 ms.
// The crossings are those of the fundamental for both signals, as tanh keeps the sign.
TEST(PitchShifter2, FollowsSweepsAndKicksWithinOnePercent)
{
    for (double rate : {48000.0, 96000.0})
    {
        const std::size_t n = static_cast<std::size_t>(rate);
        std::vector<double> moving(n);
        for (std::size_t i = 0; i < n; ++i)
            moving[i] = 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / n);
        struct Signal
        {
            const char* name;
            std::vector<double> x;
            double from; // seconds
        };
        const Signal signals[] = {{"sweep", SineSweep(rate, n), 0.0}, {"kick", HarmonicKick(rate, n), 0.05}};
        struct Curve
        {
            const char* name;
            std::vector<double> values;
        };
        const Curve curves[] = {{"octave up", {1.0}}, {"octave down", {0.0}}, {"moving", moving}};
        for (const Signal& signal : signals)
            for (const Curve& curve : curves)
            {
                const std::vector<double> y =
                    PitchShifter2().PitchShiftAudio(signal.x, rate, curve.values, -1200, 1200);
                ASSERT_EQ(y.size(), n);
                std::vector<double> factor(n);
                double largest = 1.0;
                for (std::size_t i = 0; i < n; ++i)
                {
                    factor[i] = PitchShifter2::FactorFor(
                        PitchShifter2::ChunkMean(curve.values, static_cast<long long>(i / 32 * 32), 32, 0),
                        -1200, 1200);
                    largest = std::max(largest, factor[i]);
                }
                const std::string what = std::string(signal.name) + ", " + curve.name + ", " +
                                         std::to_string(static_cast<int>(rate)) + " Hz";
                EXPECT_LT(WorstFrequencyError(signal.x, y, factor, rate, signal.from), 0.01) << what;
                // 2 % for the interpolation between samples; a click is many times more.
                EXPECT_LE(LargestStep(y), 1.02 * LargestStep(signal.x) * largest) << what;
            }
        for (double curve : {1.0, 0.0, 0.75})
        {
            std::vector<double> x(n / 2, 0.0);
            const std::size_t length = static_cast<std::size_t>(0.04 * rate);
            for (std::size_t i = 0; i < length; ++i)
                x[n / 4 + i] = std::sin(2.0 * std::numbers::pi * 300.0 * i / rate) *
                               std::sin(std::numbers::pi * i / length);
            const std::vector<double> y = PitchShifter2().PitchShiftAudio(x, rate, {curve}, -1200, 1200);
            EXPECT_NEAR(EnergyCentroid(y), EnergyCentroid(x), 0.003 * rate)
                << "curve " << curve << " at " << rate;
        }
    }
}

TEST(PitchShifter2, StereoShiftsEachChannelAsAlone)
{
    const std::vector<double> left = HarmonicKick(kRate, 24000), right = Sine(150.0, 24000);
    std::vector<double> curve(24000);
    for (std::size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<double>(i) / curve.size();
    const PitchShifter2 shifter;
    const auto alone = [&](const std::vector<double>& x)
    { return shifter.PitchShiftAudio(x, kRate, curve, -1200, 1200); };
    // Different channels: the right one on its own thread, each as if shifted alone.
    const auto both = shifter.PitchShiftStereo(left, right, kRate, curve, -1200, 1200);
    EXPECT_EQ(both.first, alone(left));
    EXPECT_EQ(both.second, alone(right));
    // A mono render: one shift for both.
    const auto mono = shifter.PitchShiftStereo(left, left, kRate, curve, -1200, 1200);
    EXPECT_EQ(mono.first, alone(left));
    EXPECT_EQ(mono.second, mono.first);
    std::atomic<bool> stop{true};
    const auto stopped = shifter.PitchShiftStereo(left, right, kRate, curve, -1200, 1200, &stop);
    EXPECT_TRUE(stopped.first.empty());
    EXPECT_TRUE(stopped.second.empty());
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
