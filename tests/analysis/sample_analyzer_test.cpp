/*
 * Runs SampleAnalyzer::analyze and several of its helpers on synthetic signals and on settings,
 * ribbons and curves built by hand, and checks the numbers they return. analyze gives a pair: the
 * result (region, pitch curve, gain envelope, phase anchor) and intermediate data (filtered
 * signal, ribbon, band envelopes, peak). Unusable input, a bad rate or a stop flag that is already
 * set must all give the same empty pair. Other tests show that the result does not depend on
 * level, that the region bounds are half-open, and that a kick sweep comes out as a falling pitch
 * and a decaying gain.
 */
#include "analysis/sample_analyzer.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace ZADRIX::DSP
{
namespace
{

using Analyzer = SampleAnalyzer;
// Every test uses 48 kHz except the ribbon test, which picks 1 kHz so that one sample is one
// millisecond.
constexpr double kRate = 48000.0;

// A kick: a sine sweeping from 180 Hz down to 50 Hz under an exponential decay, with a
// little silence before it.
std::vector<float> Kick(std::size_t lead = 480, std::size_t length = 24000, float scale = 0.8f)
{
    // With the defaults the buffer is 480 + 24000 + 2000 = 26480 samples: 10 ms of lead silence,
    // 0.5 s of tone and a silent tail.
    std::vector<float> x(lead + length + 2000, 0.0f);
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        // At t = 0 this is 50 + 130 = 180 Hz. By t = 0.5 s, exp(-15) is about 3e-7, so the tone
        // has settled at 50 Hz.
        const double hz = 50.0 + 130.0 * std::exp(-t * 30.0);
        // The phase is accumulated instead of computed as hz * t, so the sweep stays continuous
        // with no phase jumps.
        phase += 2.0 * std::numbers::pi * hz / kRate;
        // The amplitude falls by exp(-8t), to about 0.018 of its start by the end of the tone.
        x[lead + i] = scale * static_cast<float>(std::sin(phase) * std::exp(-t * 8.0));
    }
    return x;
}

// In the empty pair every region value is zero and every curve is empty, but the peak is 1, not 0.
void ExpectEmpty(const std::pair<Analyzer::AnalysisResult, Analyzer::IntermediateData>& r)
{
    EXPECT_EQ(r.first.startSample, 0u);
    EXPECT_EQ(r.first.endSample, 0u);
    EXPECT_EQ(r.first.phaseStartTime, 0.0);
    EXPECT_TRUE(r.first.pitchCurve.empty());
    EXPECT_TRUE(r.first.gainEnvelope.empty());
    EXPECT_TRUE(r.second.signal.empty());
    EXPECT_TRUE(r.second.ribbon.empty());
    EXPECT_EQ(r.second.peak, 1.0f);
}

TEST(SampleAnalyzer, UnusableInputsGiveTheEmptyResult)
{
    const Analyzer analyzer;
    std::vector<float> single(1000, 0.0f);
    single[500] = 1.0f;
    // Empty, all-zero, a single impulse, a constant far below any threshold, and a buffer with a
    // NaN. Each must give the empty pair, as must a rate of zero or NaN.
    const std::vector<std::vector<float>> inputs = {{},
                                                    std::vector<float>(1000, 0.0f),
                                                    single,
                                                    std::vector<float>(1000, 1e-10f),
                                                    {std::numeric_limits<float>::quiet_NaN(), 1.0f, -1.0f}};
    for (const auto& input : inputs)
        ExpectEmpty(analyzer.analyze(input, kRate, {}));
    ExpectEmpty(analyzer.analyze(Kick(), 0.0, {}));
    ExpectEmpty(analyzer.analyze(Kick(), std::numeric_limits<double>::quiet_NaN(), {}));
}

TEST(SampleAnalyzer, RegionExcludesTheLastLoudSample)
{
    std::vector<float> x(400, 0.0f);
    for (std::size_t i = 100; i < 200; ++i)
        x[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 2000.0 * (i - 99) / kRate));
    // Away from the two ends the sine is only about 0.26 loud, so both ends are forced loud to fix
    // the region's edges.
    x[100] = 0.5f; // above the threshold at both ends
    x[199] = 0.5f;
    const auto [result, data] = Analyzer().analyze(x, kRate, {});
    EXPECT_EQ(result.startSample, 100u);
    // The end is exclusive: sample 199 is loud but falls outside, so the filtered signal holds 199
    // - 100 = 99 samples.
    EXPECT_EQ(result.endSample, 199u);
    EXPECT_EQ(data.filteredSignal.size(), 99u);
    // The ribbon spans the whole input, not just the region. Its low edge is zero before the start
    // and its high edge is zero after the region.
    ASSERT_EQ(data.ribbon.size(), x.size());
    for (std::size_t i = 0; i < 100; ++i)
        EXPECT_EQ(data.ribbon[i].lowFreq, 0.0);
    for (std::size_t i = 200; i < x.size(); ++i)
        EXPECT_EQ(data.ribbon[i].highFreq, 0.0);
}

TEST(SampleAnalyzer, ScalingChangesOnlyThePeak)
{
    const Analyzer analyzer;
    const auto a = analyzer.analyze(Kick(480, 24000, 0.8f), kRate, {});
    const auto b = analyzer.analyze(Kick(480, 24000, 0.2f), kRate, {});
    ASSERT_FALSE(a.first.pitchCurve.empty());
    // 0.8 / 0.2 = 4. Only the peak follows the level; the region, curves and phase must match
    // within the tolerances.
    EXPECT_NEAR(a.second.peak / b.second.peak, 4.0f, 1e-4);
    EXPECT_EQ(a.first.startSample, b.first.startSample);
    EXPECT_EQ(a.first.endSample, b.first.endSample);
    ASSERT_EQ(a.first.pitchCurve.size(), b.first.pitchCurve.size());
    for (std::size_t i = 0; i < a.first.pitchCurve.size(); ++i)
        EXPECT_NEAR(a.first.pitchCurve[i].value, b.first.pitchCurve[i].value, 1e-3);
    ASSERT_EQ(a.first.gainEnvelope.size(), b.first.gainEnvelope.size());
    for (std::size_t i = 0; i < a.first.gainEnvelope.size(); ++i)
        EXPECT_NEAR(a.first.gainEnvelope[i].value, b.first.gainEnvelope[i].value, 1e-5);
    EXPECT_EQ(a.first.phaseStartRadians, b.first.phaseStartRadians);
}

TEST(SampleAnalyzer, KickPitchFallsAndEnvelopeDecays)
{
    const auto [result, data] = Analyzer().analyze(Kick(), kRate, {});
    ASSERT_GE(result.pitchCurve.size(), 4u);
    EXPECT_EQ(result.startSample, 480u);
    // The sweep starts near 180 Hz and ends near 50 Hz.
    EXPECT_NEAR(result.pitchCurve.front().value, 170.0, 25.0);
    EXPECT_NEAR(result.pitchCurve.back().value, 50.0, 8.0);
    for (std::size_t i = 1; i < result.pitchCurve.size(); ++i)
        EXPECT_GE(result.pitchCurve[i].time, result.pitchCurve[i - 1].time);
    double maxGain = 0;
    for (const auto& p : result.gainEnvelope)
        maxGain = std::max(maxGain, p.value);
    EXPECT_NEAR(maxGain, 1.0, 0.05);
    // The gain envelope is pinned to zero at both ends and peaks near 1.
    EXPECT_EQ(result.gainEnvelope.front().value, 0.0);
    EXPECT_EQ(result.gainEnvelope.back().value, 0.0);
    // The phase anchor only records the sign of the signal after the anchor time, so it is either
    // 0 or pi.
    EXPECT_TRUE(result.phaseStartRadians == 0.0 || result.phaseStartRadians == std::numbers::pi);
    // The default settings give 20 band envelopes.
    EXPECT_EQ(data.bandEnvelopes.size(), 20u);
}

TEST(SampleAnalyzer, PhaseFollowsTheSignAfterTheAnchor)
{
    const Analyzer analyzer;
    std::vector<float> up = Kick();
    std::vector<float> down = up;
    for (float& v : down)
        v = -v;
    const auto a = analyzer.analyze(up, kRate, {});
    const auto b = analyzer.analyze(down, kRate, {});
    EXPECT_NEAR(a.first.phaseStartTime, b.first.phaseStartTime, 1e-9);
    // Negating the signal keeps the anchor time but flips the phase sign.
    EXPECT_NE(a.first.phaseStartRadians, b.first.phaseStartRadians);
}

TEST(SampleAnalyzer, TiltFactor)
{
    const Analyzer analyzer;
    Analyzer::Settings settings;
    struct Case
    {
        double frequency, expected;
    };
    // These cases fit stops at (20, 1), (1000, 0.8) and (20000, 0.5), interpolated on log10
    // frequency and clamped outside that range. At 100 Hz the fraction is log10(5) / log10(50) ≈
    // 0.411, so the factor is 1 - 0.2 * 0.411 ≈ 0.918.
    const Case cases[] = {
        {10.0, 1.0},   {20.0, 1.0},    {100.0, 1.0 - 0.2 * std::log10(5.0) / std::log10(50.0)},
        {1000.0, 0.8}, {20000.0, 0.5}, {40000.0, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(analyzer._getTiltFactor(c.frequency, settings), c.expected, 1e-12) << c.frequency;
    EXPECT_NEAR(analyzer._getTiltFactor(100.0, settings), 0.918, 1e-3);
    settings.useTilt = false;
    EXPECT_EQ(analyzer._getTiltFactor(100.0, settings), 1.0);
    settings.useTilt = true;
    // With only two stops, values that fall exactly on a stop come back unchanged.
    settings.tiltStops = {{1000.0, 0.8}, {20.0, 1.0}}; // unsorted stops are sorted first
    EXPECT_NEAR(analyzer._getTiltFactor(1000.0, settings), 0.8, 1e-12);
    EXPECT_NEAR(analyzer._getTiltFactor(20.0, settings), 1.0, 1e-12);
}

TEST(SampleAnalyzer, ZeroCrossings)
{
    const Analyzer analyzer;
    EXPECT_TRUE(analyzer._zeroCrossings({}).empty());
    EXPECT_TRUE(analyzer._zeroCrossings({1.0f}).empty());
    // 1 to -1 crosses at 0.5. -1 to 0 reaches zero at index 3. 0 to 3 leaves zero and does not
    // count. 1 to -3 crosses 1 / (1 + 3) = 0.25 of the way, at 5.25.
    const std::vector<double> z = analyzer._zeroCrossings({1.0f, -1.0f, -1.0f, 0.0f, 3.0f, 1.0f, -3.0f});
    // Reaching 0 counts (at the zero itself); leaving 0 does not; 1 -> -3 crosses a
    // quarter of the way.
    ASSERT_EQ(z.size(), 3u);
    EXPECT_NEAR(z[0], 0.5, 1e-7);
    EXPECT_NEAR(z[1], 3.0, 1e-7);
    EXPECT_NEAR(z[2], 5.25, 1e-7);
}

TEST(SampleAnalyzer, CentreCurveRuns)
{
    const Analyzer analyzer;
    Analyzer::Settings settings;
    const double rate = 1000.0;
    auto ribbonOf = [](std::vector<std::pair<std::size_t, double>> runs)
    {
        std::vector<Analyzer::IntermediateData::RibbonBand> ribbon;
        for (auto [count, low] : runs)
            for (std::size_t i = 0; i < count; ++i)
                ribbon.push_back({low, low * 4.0});
        return ribbon;
    };
    std::vector<Analyzer::Point> raw;
    // A run whose ends lie exactly 50 ms apart: one point at its middle, the curve then
    // extended to the first and the last raw time.
    auto shortRun = analyzer._calculateRibbonCenterCurve(ribbonOf({{51, 100.0}, {100, 200.0}}), 0, 150, rate,
                                                         settings, raw);
    ASSERT_EQ(raw.size(), 151u);
    ASSERT_EQ(shortRun.size(), 4u);
    EXPECT_NEAR(shortRun[0].time, 0.0, 1e-12);
    EXPECT_NEAR(shortRun[1].time, 0.025, 1e-12);
    EXPECT_NEAR(shortRun[1].value, 200.0, 1e-12);
    EXPECT_NEAR(shortRun[2].time, 0.051, 1e-12);
    EXPECT_NEAR(shortRun[3].time, 0.150, 1e-12);
    EXPECT_NEAR(shortRun[3].value, 400.0, 1e-12);
    // 52 samples: 51 ms, longer than the limit: both ends.
    auto longRun = analyzer._calculateRibbonCenterCurve(ribbonOf({{52, 100.0}}), 0, 51, rate, settings, raw);
    ASSERT_EQ(longRun.size(), 2u);
    EXPECT_NEAR(longRun[0].time, 0.0, 1e-12);
    EXPECT_NEAR(longRun[1].time, 0.051, 1e-12);
}

TEST(SampleAnalyzer, InterpolatingAPointList)
{
    // Two points share time 2.0. A query between 2 and 3 uses the later one (30), so 2.5 gives 15.
    // Queries outside the range hold the value of the nearest end.
    const std::vector<Analyzer::Point> points = {{1.0, 10.0}, {2.0, 20.0}, {2.0, 30.0}, {3.0, 0.0}};
    EXPECT_EQ(Analyzer::InterpolatePoints({}, 1.0), 0.0);
    EXPECT_EQ(Analyzer::InterpolatePoints(points, 0.0), 10.0);
    EXPECT_EQ(Analyzer::InterpolatePoints(points, 9.0), 0.0);
    EXPECT_DOUBLE_EQ(Analyzer::InterpolatePoints(points, 1.5), 15.0);
    EXPECT_DOUBLE_EQ(Analyzer::InterpolatePoints(points, 2.5), 15.0);
}

TEST(SampleAnalyzer, TailTrimHoldsThePitchAfterTheFade)
{
    const Analyzer analyzer;
    Analyzer::Settings settings;
    Analyzer::AnalysisResult result;
    Analyzer::IntermediateData data;
    result.endSample = 1000;
    result.pitchCurve = {{0.0, 100.0}, {0.2, 90.0}, {0.4, 80.0}, {0.6, 200.0}, {0.8, 300.0}};
    // The gain falls to 0.01 at 0.6 s, which counts as faded with the default settings. Pitch
    // points after 0.4 s are dropped, and the pitch 80 is held from there to the end.
    result.gainEnvelope = {{0.0, 1.0}, {0.5, 0.5}, {0.6, 0.01}, {1.0, 0.0}};
    data.pitchSteps = {{0.1, 0.2, 90}, {0.4, 0.5, 80}, {0.45, 0.6, 200}};
    analyzer._trimAnalysisTail(result, data, 1000.0, settings);
    ASSERT_EQ(result.pitchCurve.size(), 4u);
    EXPECT_EQ(result.pitchCurve[2].time, 0.4);
    // The held point sits at endSample / rate = 1000 / 1000 = 1.0 s.
    EXPECT_EQ(result.pitchCurve[3].time, 1.0);
    EXPECT_EQ(result.pitchCurve[3].value, 80.0);
    // Only the step that starts at 0.1 survives. The steps that start at 0.4 and 0.45 are removed
    // with the tail.
    ASSERT_EQ(data.pitchSteps.size(), 1u);
    EXPECT_EQ(data.pitchSteps[0].startTime, 0.1);

    // A sound that never fades below the threshold is left alone.
    Analyzer::AnalysisResult loud = result;
    loud.pitchCurve = {{0.0, 100.0}, {0.5, 90.0}};
    loud.gainEnvelope = {{0.0, 1.0}, {1.0, 1.0}};
    const auto before = loud.pitchCurve;
    analyzer._trimAnalysisTail(loud, data, 1000.0, settings);
    ASSERT_EQ(loud.pitchCurve.size(), before.size());
}

TEST(SampleAnalyzer, StopRequestGivesTheEmptyResult)
{
    // The stop flag is set before the call, so the analysis gives the empty pair.
    std::atomic<bool> stop{true};
    ExpectEmpty(Analyzer().analyze(Kick(), kRate, {}, &stop));
}

TEST(SampleAnalyzer, HostileSettingsNeverCrashOrGiveNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case sets one hostile field and keeps the defaults elsewhere. Every run must keep its
    // pitch, gain and filtered samples finite.
    std::vector<Analyzer::Settings> cases(8);
    cases[0].numBands = 0;
    cases[1].numBands = -5;
    cases[2].bandQFactor = 0.0;
    cases[3].ribbonFilterQ = 0.0;
    cases[4].startThresholdDb = nan;
    cases[5].tiltStops = {{0.0, nan}};
    cases[6].ribbonMinRunMs = -1.0;
    cases[7].trimThresholdDb = nan;
    const std::vector<float> kick = Kick();
    for (const auto& settings : cases)
    {
        const auto [result, data] = Analyzer().analyze(kick, kRate, settings);
        for (const auto& p : result.pitchCurve)
            ASSERT_TRUE(std::isfinite(p.value) && std::isfinite(p.time));
        for (const auto& p : result.gainEnvelope)
            ASSERT_TRUE(std::isfinite(p.value));
        for (float v : data.filteredSignal)
            ASSERT_TRUE(std::isfinite(v));
    }
}

} // namespace
} // namespace ZADRIX::DSP
