/*
 * Tests the Disperser on fixed noise. Amount 0 leaves the input unchanged, and trim scales only
 * the band chosen by the band edges, which are clamped by set rules. Section frequencies and radii
 * follow the checked formulas, and each all-pass section keeps unit gain. Latency shifts the
 * signal while keeping the input's length, and the float and varying-parameter paths agree with
 * the whole-signal path. Hostile parameters and sample rates still give finite output, and a stop
 * request gives an empty result.
 */
#include "devices/dsp/disperser.h"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace ZADRIX
{
namespace
{

constexpr double kRate = 48000.0;

// A fixed seed, 7 by default, so every test gets the same noise in [−0.5, 0.5).
std::vector<double> Noise(std::size_t n, unsigned seed = 7)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-0.5, 0.5);
    std::vector<double> x(n);
    for (double& v : x)
        v = dist(gen);
    return x;
}

// Returns the band part of a split built from the given high-pass and low-pass and drops the rest;
// tests compare the device against x + (g − 1)·band.
std::vector<double> Band(const std::vector<double>& x, double highPassHz, double lowPassHz,
                         double rate = kRate)
{
    Disperser::BandSplit split;
    split.highPass = Disperser::HighPass(highPassHz, rate);
    split.lowPass = Disperser::LowPass(lowPassHz, rate);
    std::vector<double> band, rest;
    split.process(x, band, rest);
    return band;
}

// Amount, mix, trim and latency all zero, so a test can change one of them alone.
Disperser::Params Neutral()
{
    Disperser::Params p;
    p.amount = 0;
    p.mix = 0;
    p.trim = 0;
    p.latency = 0;
    return p;
}

TEST(Disperser, AmountZeroIsTheInput)
{
    Disperser d(kRate);
    const std::vector<double> x = Noise(4000);
    Disperser::Params p;
    p.amount = 0;
    const std::vector<double> y = d.disperseAudio(x, p);
    ASSERT_EQ(y.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-12) << i;
}

// With amount 0 only the trim acts: the output is the input with its default band (50 Hz to 12
// kHz) scaled by g, and the rest untouched.
TEST(Disperser, TrimScalesTheBandOnly)
{
    Disperser d(kRate);
    const std::vector<double> x = Noise(4000);
    Disperser::Params p = Neutral();
    p.trim = -24;
    const std::vector<double> y = d.disperseAudio(x, p);
    const std::vector<double> band = Band(x, 50, 12000);
    // −24 dB is 10^−1.2 ≈ 0.0631.
    const double g = std::pow(10.0, -24.0 / 20.0);
    EXPECT_NEAR(g, 0.0631, 1e-4);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i] + (g - 1.0) * band[i], 1e-12) << i;
}

TEST(Disperser, BandEdgeLimits)
{
    struct Case
    {
        double rate, low, high, expectedHighPass, expectedLowPass;
    };
    // A reversed band becomes 2000 to 2005 Hz; the top is capped at 0.49 × 32000 = 15680 Hz; the
    // bottom is raised to 5 Hz.
    const Case cases[] = {
        {48000, 2000, 200, 2000, 2005}, // a band given upside down is 5 Hz wide
        {32000, 50, 20000, 50, 15680},  // 0.49 times the rate
        {48000, 1, 12000, 5, 12000},    // at least 5 Hz
    };
    for (const Case& c : cases)
    {
        Disperser d(c.rate);
        const std::vector<double> x = Noise(3000);
        Disperser::Params p = Neutral();
        p.bandLow = c.low;
        p.bandHigh = c.high;
        p.trim = -24;
        const std::vector<double> y = d.disperseAudio(x, p);
        const std::vector<double> band = Band(x, c.expectedHighPass, c.expectedLowPass, c.rate);
        const double g = std::pow(10.0, -24.0 / 20.0);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], x[i] + (g - 1.0) * band[i], 1e-12) << "low " << c.low << " high " << c.high;
    }
}

TEST(Disperser, SectionFrequenciesFollowTilt)
{
    const std::vector<double> anchors(std::begin(Disperser::kAnchors), std::end(Disperser::kAnchors));
    // The upper limit is 0.49 times the rate, 23520 Hz.
    const double nyq = 0.49 * kRate;
    const double atPlus100[] = {50.0, 679.1667, 3320.8333, 8962.5};
    const double atMinus100[] = {1262.5, 1320.8333, 2679.1667, 7037.5};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(Disperser::SectionFrequency(k, 4, anchors, 100, nyq), atPlus100[k], 1e-3) << k;
        EXPECT_NEAR(Disperser::SectionFrequency(k, 4, anchors, -100, nyq), atMinus100[k], 1e-3) << k;
        // Tilt 0 returns the anchors exactly; at +100 the lowest section drops to 50 Hz, at −100
        // it rises to 1262.5 Hz.
        EXPECT_DOUBLE_EQ(Disperser::SectionFrequency(k, 4, anchors, 0, nyq), anchors[k]);
    }
}

TEST(Disperser, SectionRadii)
{
    const double full[] = {0.85, 0.88333, 0.91667, 0.95};
    const double half[] = {0.925, 0.94167, 0.95833, 0.975};
    for (int k = 0; k < 4; ++k)
    {
        // The radius is 1 − a·(1 − r), with a the third argument and r spread evenly from 0.85 to
        // 0.95 over four sections: at a = 0.5 the first is 1 − 0.5·0.15 = 0.925, and at a = 0
        // every radius is 1.
        EXPECT_NEAR(Disperser::SectionRadius(k, 4, 1.0, 0.85, 0.95), full[k], 1e-5);
        EXPECT_NEAR(Disperser::SectionRadius(k, 4, 0.5, 0.85, 0.95), half[k], 1e-5);
        EXPECT_EQ(Disperser::SectionRadius(k, 4, 0.0, 0.85, 0.95), 1.0);
    }
}

// Even at radius 1, each section's magnitude is 1 within 1e-9 at every probe frequency.
TEST(Disperser, AllPassSectionsHaveUnitGainEverywhere)
{
    for (double r : {0.85, 0.95, 1.0})
        for (double f : {50.0, 300.0, 8000.0})
        {
            const Disperser::Biquad q = Disperser::AllPass(f, r, kRate);
            for (double probe : {10.0, 299.0, 1000.0, 12000.0, 23000.0})
            {
                const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * probe / kRate);
                const std::complex<double> h =
                    (q.b0 + q.b1 * z + q.b2 * z * z) / (1.0 + q.a1 * z + q.a2 * z * z);
                EXPECT_NEAR(std::abs(h), 1.0, 1e-9) << "r " << r << " f " << f << " at " << probe;
            }
        }
}

TEST(Disperser, FullAmountChangesTheSignal)
{
    Disperser d(kRate);
    const std::vector<double> x = Noise(48000);
    Disperser::Params p;
    p.amount = 100;
    const std::vector<double> y = d.disperseAudio(x, p);
    double ex = 0, diff = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        ex += x[i] * x[i], diff += (y[i] - x[i]) * (y[i] - x[i]);
    // At full amount the energy of the difference exceeds 5% of the input's.
    EXPECT_GT(diff / ex, 0.05);
}

TEST(Disperser, LatencyShiftsAndKeepsLength)
{
    Disperser d(kRate);
    const std::vector<double> x = Noise(2000);
    Disperser::Params p;
    p.amount = 0;
    // 10 ms at 48 kHz is 480 samples: zeros first, then the shifted input, with the last 480 input
    // samples dropped to keep the length.
    p.latency = 10;
    const std::vector<double> y = d.disperseAudio(x, p);
    ASSERT_EQ(y.size(), x.size());
    for (std::size_t i = 0; i < 480; ++i)
        ASSERT_EQ(y[i], 0.0);
    for (std::size_t i = 480; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i - 480], 1e-12);
    // 20.5 ms at 1 kHz is 20.5 samples, counted as 21; a huge latency covers at least the whole
    // 2000-sample input, so the output below is all zero.
    EXPECT_EQ(Disperser::LatencySamples(20.5, 1000), 21);
    EXPECT_EQ(Disperser::LatencySamples(1e9, 48000) >= 2000, true);
    p.latency = 1e9;
    for (double v : d.disperseAudio(x, p))
        ASSERT_EQ(v, 0.0);
}

TEST(Disperser, StereoOffsetTakesNoPart)
{
    Disperser d(kRate);
    const std::vector<double> x = Noise(3000);
    Disperser::Params a, b;
    b.stereoOffset = 7.5;
    // Only b sets the offset, and the outputs still match exactly.
    EXPECT_EQ(d.disperseAudio(x, a), d.disperseAudio(x, b));
}

TEST(Disperser, FloatInterfaces)
{
    Disperser d(kRate);
    // Empty input gives empty output.
    EXPECT_TRUE(d.DisperseWholeFile({}, {}).empty());
    const std::vector<double> wide = Noise(1001);
    const std::vector<float> x(wide.begin(), wide.end());
    const std::vector<float> y = d.DisperseWholeFile(x, {});
    EXPECT_EQ(y.size(), x.size());

    // Filled with 9 so untouched samples would show; the buffer form must match the whole-file
    // form exactly.
    std::vector<float> out(x.size(), 9.0f);
    d.Disperse(x.data(), out.data(), x.size(), {});
    EXPECT_EQ(out, y);
    std::vector<float> untouched(4, 9.0f);
    // A null input or a zero count leaves the buffer as it was.
    d.Disperse(nullptr, untouched.data(), 4, {});
    d.Disperse(x.data(), untouched.data(), 0, {});
    EXPECT_EQ(untouched, std::vector<float>(4, 9.0f));
}

TEST(Disperser, VaryingPathMatchesWholePathForConstantInputs)
{
    Disperser d(kRate);
    const std::vector<double> x = Noise(5000);
    Disperser::Params p;
    p.amount = 80;
    p.tilt = 30;
    p.trim = 3;
    const std::vector<double> whole = d.disperseAudio(x, p);
    Disperser::VaryingParams v;
    // One value per parameter holds it constant; the varying path must then match the whole-signal
    // path to 1e-12.
    v.amount = {p.amount};
    v.tilt = {p.tilt};
    v.bandLow = {p.bandLow};
    v.bandHigh = {p.bandHigh};
    v.mix = {p.mix};
    v.latency = {0};
    v.trim = {p.trim};
    const std::vector<double> varying = d.disperseVarying(x, v);
    ASSERT_EQ(varying.size(), whole.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(varying[i], whole[i], 1e-12) << i;
}

TEST(Disperser, VaryingLatencyDelaysEachSample)
{
    // At 1000 Hz a latency of 5 ms is 5 samples.
    Disperser d(1000.0);
    std::vector<double> x(100);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<double>(i + 1);
    Disperser::VaryingParams v;
    v.amount = {0};
    v.latency.assign(50, 0.0);
    // Fifty zeros, then 5 for the rest: one latency value per sample.
    v.latency.resize(100, 5.0); // 5 samples from sample 50 on
    const std::vector<double> y = d.disperseVarying(x, v);
    for (std::size_t i = 0; i < 50; ++i)
        EXPECT_NEAR(y[i], x[i], 1e-9);
    // From sample 50 the output lags by 5: y[50] = x[45] = 46, so samples 45 to 49 are heard
    // twice.
    for (std::size_t i = 50; i < 100; ++i)
        EXPECT_NEAR(y[i], x[i - 5], 1e-9);
}

TEST(Disperser, HostileSettingsGiveFiniteOutput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> x = Noise(3000);
    std::vector<Disperser::Params> cases;
    // Each of eight fields takes each of five bad values alone, giving 40 sets, each run at five
    // rates including 0, negative and NaN.
    for (double bad : {nan, inf, -inf, 1e300, -1e300})
        for (int field = 0; field < 8; ++field)
        {
            Disperser::Params p;
            double* fields[] = {&p.amount, &p.tilt,         &p.bandLow, &p.bandHigh,
                                &p.mix,    &p.stereoOffset, &p.latency, &p.trim};
            *fields[field] = bad;
            cases.push_back(p);
        }
    for (double rate : {kRate, 0.0, -1.0, nan, 1.0})
    {
        Disperser d(rate);
        for (const Disperser::Params& p : cases)
        {
            const std::vector<double> y = d.disperseAudio(x, p);
            ASSERT_EQ(y.size(), x.size());
            for (double v : y)
                ASSERT_TRUE(std::isfinite(v))
                    << "rate " << rate << " amount " << p.amount << " tilt " << p.tilt << " low " << p.bandLow
                    << " high " << p.bandHigh << " mix " << p.mix << " latency " << p.latency << " trim "
                    << p.trim;
        }
    }
}

TEST(Disperser, StopRequestGivesEmptyResult)
{
    Disperser d(kRate);
    std::atomic<bool> stop{true};
    // With stop already set, both paths return an empty vector rather than a partial one.
    EXPECT_TRUE(d.disperseAudio(Noise(10000), {}, &stop).empty());
    Disperser::VaryingParams v;
    EXPECT_TRUE(d.disperseVarying(Noise(10000), v, &stop).empty());
}

} // namespace
} // namespace ZADRIX
