#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "devices/dsp/biquad.h"
#include "devices/dsp/gain.h"

namespace ZADRIX
{
namespace
{

std::vector<double> Noise(std::size_t n)
{
    // Seed 11 makes the noise the same on every run.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = u(rng);
    return x;
}

TEST(Biquad, ANewSectionPassesItsInputInBothForms)
{
    Biquad transposed, direct;
    for (double x : Noise(64))
    {
        EXPECT_EQ(transposed.Process(x), x);
        EXPECT_EQ(direct.ProcessDirectFormI(x), x);
    }
}

// With fixed coefficients the two forms are the same filter.
TEST(Biquad, BothFormsFilterAlikeAndTheBandPassPeaksAtZeroDecibels)
{
    // 1 kHz at 48 kHz in radians per sample, about 0.131.
    const double w = 2.0 * std::numbers::pi * 1000.0 / 48000.0;
    Biquad transposed = Biquad::BandPass(w, 2.0), direct = transposed;
    for (double x : Noise(4000))
        ASSERT_NEAR(transposed.Process(x), direct.ProcessDirectFormI(x), 1e-12);

    const Biquad q = Biquad::BandPass(w, 2.0);
    auto magnitude = [&](double at)
    {
        // Evaluates the response at z = e^(−j·at), taking the denominator's leading coefficient as
        // 1.
        const std::complex<double> z = std::polar(1.0, -at);
        return std::abs((q.b0 + q.b1 * z + q.b2 * z * z) / (1.0 + q.a1 * z + q.a2 * z * z));
    };
    EXPECT_NEAR(magnitude(w), 1.0, 1e-12);
    // Two octaves below and above the centre, the gain falls under 0.2.
    EXPECT_LT(magnitude(w / 4.0), 0.2);
    EXPECT_LT(magnitude(w * 4.0), 0.2);
}

// New coefficients take over at the next sample and the signal carries on from the
// state, as a redesigned or swept section does; a reset starts from rest.
TEST(Biquad, NewCoefficientsKeepTheStateAndAResetClearsIt)
{
    const Biquad design = Biquad::BandPass(0.3, 1.0);
    Biquad running = Biquad::BandPass(0.2, 1.0), fresh;
    for (double x : Noise(100))
        running.Process(x);
    running.SetCoefficients(design);
    fresh.SetCoefficients(design);
    EXPECT_EQ(running.b0, design.b0);
    EXPECT_EQ(running.a2, design.a2);
    // Nonzero from a zero input because the state left by the earlier 100 samples remains.
    EXPECT_NE(running.Process(0.0), 0.0) << "the state carried over";
    EXPECT_EQ(fresh.Process(0.0), 0.0);
    running.Reset();
    EXPECT_EQ(running.Process(0.0), 0.0);
    EXPECT_EQ(running.ProcessDirectFormI(0.0), 0.0);
}

TEST(Gain, DecibelsToAmplitude)
{
    struct Case
    {
        double db, gain;
    } cases[] = {{0.0, 1.0},
                 {20.0, 10.0},
                 {-40.0, 0.01},
                 {-6.020599913279624, 0.5},
                 {-std::numeric_limits<double>::infinity(), 0.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(DbToGain(c.db), c.gain, 1e-15) << c.db;
    EXPECT_TRUE(std::isnan(DbToGain(std::nan(""))));
}

} // namespace
} // namespace ZADRIX
