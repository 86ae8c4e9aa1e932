/*
 * Tests of the equaliser's band design: GetQValues gives the section Qs for an order, GetCoeffs
 * turns rate, type, frequency, Q, gain and order into a FilterProps record, and
 * GetAmplitudeResponse reads a linear magnitude from that record at one frequency. The tests check
 * the Q table, that shelf and bell types keep no sections, known magnitudes at chosen points,
 * slope shapes, and that hostile settings never give a non-finite magnitude. Each test designs its
 * own record, so they share nothing but the rate.
 */
#include "devices/dsp/filter.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace ZADRIX
{
namespace
{

// The rate every record is designed and read at; its Nyquist frequency, 24 kHz, is the highest
// point the hostile test probes.
constexpr double kRate = 48000.0;

TEST(FilterQValues, ButterworthTable)
{
    struct Case
    {
        int order;
        std::vector<double> expected;
    };
    // Entry counts follow (order + 1) / 2 in integer division: order 3 gives two entries (0.5 and
    // 1.0), and order 0 gives none.
    const Case cases[] = {
        {1, {0.5}}, {2, {0.707107}}, {3, {0.5, 1.0}}, {4, {0.541196, 1.306563}}, {0, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<double> q = Filter::GetQValues(c.order);
        ASSERT_EQ(q.size(), c.expected.size()) << "order " << c.order;
        for (std::size_t i = 0; i < q.size(); ++i)
            EXPECT_NEAR(q[i], c.expected[i], 1e-6) << "order " << c.order << " entry " << i;
    }
    // Order 16 gives eight entries, lowest Q first and highest last.
    const std::vector<double> q16 = Filter::GetQValues(16);
    ASSERT_EQ(q16.size(), 8u);
    EXPECT_NEAR(q16.front(), 0.502419, 1e-6);
    EXPECT_NEAR(q16.back(), 5.101149, 1e-6);
}

// Shelves and the bell are flagged analytic and leave their section arrays at zero even when asked
// for order 4. A low-pass of order 4 fills four sections, so a0[3] is set.
TEST(FilterCoeffs, ClosedFormTypesComputeNoSections)
{
    for (int type : {Filter::LowShelf, Filter::Bell, Filter::HighShelf})
    {
        const Filter::FilterProps p = Filter::GetCoeffs(kRate, type, 1000, 0.7, 6, 4);
        EXPECT_EQ(p.analytic, 1);
        EXPECT_EQ(p.a0[0], 0.0);
        EXPECT_EQ(p.b0[0], 0.0);
    }
    const Filter::FilterProps lp = Filter::GetCoeffs(kRate, Filter::LowPass, 1000, 0.7, 0, 4);
    EXPECT_EQ(lp.analytic, 0);
    EXPECT_NE(lp.a0[3], 0.0);
}

TEST(FilterCoeffs, EvenOrderRepeatsTheButterworthSections)
{
    // Order 4 uses 0.5412, 1.3066, 0.5412, 1.3066 (times Q / 0.7071): sections 0 and 2 agree.
    const Filter::FilterProps p =
        Filter::GetCoeffs(kRate, Filter::LowPass, 1000, Filter::kButterworthQ, 0, 4);
    EXPECT_DOUBLE_EQ(p.a0[0], p.a0[2]);
    EXPECT_DOUBLE_EQ(p.a0[1], p.a0[3]);
    // The two Butterworth Qs differ, so neighbouring sections must not match.
    EXPECT_NE(p.a0[0], p.a0[1]);
}

// One row of the known-answer table: the design settings, the frequency to read at, the expected
// linear magnitude and the allowed absolute error.
struct MagnitudeCase
{
    const char* name;
    int type;
    double frequency;
    double Q;
    double gainDb;
    int order;
    double at;
    double expected;
    double tolerance;
};

// gtest uses this overload to print a failing parameter as its name.
void PrintTo(const MagnitudeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilterMagnitude : public ::testing::TestWithParam<MagnitudeCase>
{
};

// The order of GetCoeffs arguments is rate, type, frequency, Q, gain in dB, order.
TEST_P(FilterMagnitude, KnownAnswer)
{
    const MagnitudeCase& c = GetParam();
    const Filter::FilterProps p = Filter::GetCoeffs(kRate, c.type, c.frequency, c.Q, c.gainDb, c.order);
    EXPECT_NEAR(Filter::GetAmplitudeResponse(&p, c.at, kRate), c.expected, c.tolerance);
}

// 6 dB as a linear gain: 10^(6/20) ≈ 1.9953.
const double kDb6 = std::pow(10.0, 6.0 / 20.0);

// The last lambda turns each row's name into its test's suffix. Shelf corners expect half the 6 dB
// in dB, 10^(3/20) ≈ 1.4125. The order-5 peaking row expects the root of 10^(12/20) ≈ 3.981, about
// 1.995. Order 0 must read exactly 1.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterMagnitude,
    ::testing::Values(MagnitudeCase{"lowpass2_minus3dB", Filter::LowPass, 1000, Filter::kButterworthQ, 0, 2,
                                    1000, std::sqrt(0.5), 1e-4},
                      MagnitudeCase{"lowpass4_minus3dB", Filter::LowPass, 1000, Filter::kButterworthQ, 0, 4,
                                    1000, std::sqrt(0.5), 1e-4},
                      MagnitudeCase{"highpass2_passband", Filter::HighPass, 100, Filter::kButterworthQ, 0, 2,
                                    10000, 1.0, 1e-3},
                      MagnitudeCase{"order0_is_unity", Filter::LowPass, 1000, 0.7, 0, 0, 5000, 1.0, 0},
                      MagnitudeCase{"notch_centre", Filter::Notch, 1000, 2, 0, 2, 1000, 0.0, 1e-6},
                      MagnitudeCase{"bandpass_centre", Filter::BandPass, 1000, 2, 0, 2, 1000, 1.0, 1e-9},
                      // Five sections designed, one evaluated: the root of one section's centre gain.
                      MagnitudeCase{"peaking_order5_is_one_section", Filter::PeakingSection, 1000, 1, 12, 5,
                                    1000, std::sqrt(std::pow(10.0, 12.0 / 20.0)), 1e-6},
                      MagnitudeCase{"lowshelf_dc", Filter::LowShelf, 1000, 1, 6, 2, 1, kDb6, 1e-4},
                      MagnitudeCase{"lowshelf_corner_half_gain", Filter::LowShelf, 1000, 1, 6, 2, 1000,
                                    std::pow(10.0, 3.0 / 20), 1e-9},
                      MagnitudeCase{"highshelf_corner_half_gain", Filter::HighShelf, 1000, 1, 6, 2, 1000,
                                    std::pow(10.0, 3.0 / 20), 1e-9},
                      MagnitudeCase{"bell_centre_is_gain", Filter::Bell, 1000, 2, 6, 1, 1000, kDb6, 1e-9},
                      MagnitudeCase{"bell_far_is_flat", Filter::Bell, 1000, 2, 6, 1, 20, 1.0, 1e-3}),
    [](const ::testing::TestParamInfo<MagnitudeCase>& info) { return std::string(info.param.name); });

TEST(FilterMagnitudeShape, OrderOneIsTheRootOfOneSection)
{
    // Far above the corner one low-pass section falls 12 dB per octave; its root, 6.
    const Filter::FilterProps p = Filter::GetCoeffs(kRate, Filter::LowPass, 200, Filter::kButterworthQ, 0, 1);
    // 2000 to 4000 Hz is one octave, so the ratio in dB is the slope per octave: about -6 within
    // 0.3.
    const double ratio =
        Filter::GetAmplitudeResponse(&p, 4000, kRate) / Filter::GetAmplitudeResponse(&p, 2000, kRate);
    EXPECT_NEAR(20 * std::log10(ratio), -6.0, 0.3);
}

TEST(FilterMagnitudeShape, CutNarrowsThePeakingSection)
{
    // A cut's alpha is scaled by A: an octave away it has recovered more than a boost has.
    const Filter::FilterProps boost = Filter::GetCoeffs(kRate, Filter::PeakingSection, 1000, 1, 12, 1);
    const Filter::FilterProps cut = Filter::GetCoeffs(kRate, Filter::PeakingSection, 1000, 1, -12, 1);
    // Both are read in dB an octave above the centre. The cut's value is negative, so negating it
    // compares its depth with the boost's height.
    const double boostDb = 20 * std::log10(Filter::GetAmplitudeResponse(&boost, 2000, kRate));
    const double cutDb = 20 * std::log10(Filter::GetAmplitudeResponse(&cut, 2000, kRate));
    EXPECT_LT(-cutDb, boostDb);
}

TEST(FilterMagnitudeShape, BellEdgeAbove25kHzIsHeld)
{
    // Q 0.05 puts the upper edge at 11 x 5 kHz; held at 25 kHz the curve is still finite
    // and at full gain at its centre.
    const Filter::FilterProps p = Filter::GetCoeffs(kRate, Filter::Bell, 5000, 0.05, 6, 1);
    // The centre keeps the full 6 dB to 1e-9 although the edge was held.
    EXPECT_NEAR(Filter::GetAmplitudeResponse(&p, 5000, kRate), kDb6, 1e-9);
    // 24000 Hz is the Nyquist frequency at kRate.
    const double above = Filter::GetAmplitudeResponse(&p, 24000, kRate);
    EXPECT_TRUE(std::isfinite(above));
}

TEST(FilterMagnitudeShape, NullRecordIsZero)
{
    // A null record reads as exactly 0, not as a dereference.
    EXPECT_EQ(Filter::GetAmplitudeResponse(nullptr, 1000, kRate), 0.0);
}

TEST(FilterHostileSettings, NeverNaNOrInfinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        int type;
        double frequency, Q, gain;
        int order;
    };
    // The rows cover types outside the enum (-1, 8, 1000000), a zero or negative Q, NaN frequency,
    // Q and gain, zero and negative frequency, infinite gain, order 5000 and a gain of 1e6 dB.
    const Case cases[] = {
        {-1, 1000, 1, 0, 2},
        {8, 1000, 1, 0, 2},
        {1000000, 1000, 1, 0, 2},
        {Filter::BandPass, 1000, 0, 0, 2},
        {Filter::Notch, 1000, 0, 0, 2},
        {Filter::LowPass, 1000, 0, 0, 1},
        {Filter::Bell, 1000, 0, 6, 2},
        {Filter::Bell, 1000, -0.5, 6, 2},
        {Filter::PeakingSection, 1000, 0, 6, 1},
        {Filter::LowPass, nan, 1, 0, 2},
        {Filter::HighPass, 1000, nan, 0, 2},
        {Filter::Bell, 1000, 1, nan, 2},
        {Filter::LowShelf, 0, 1, 6, 2},
        {Filter::HighShelf, 1000, 1, inf, 2},
        {Filter::LowPass, 1000, 1, 0, 5000},
        {Filter::LowPass, -1000, 1, 0, 2},
        {Filter::PeakingSection, 1000, 1, 1e6, 1},
    };
    for (const Case& c : cases)
    {
        const Filter::FilterProps p = Filter::GetCoeffs(kRate, c.type, c.frequency, c.Q, c.gain, c.order);
        // DC, 20 Hz, 1 kHz, just below Nyquist and Nyquist itself.
        for (double f : {0.0, 20.0, 1000.0, 23999.0, 24000.0})
        {
            const double m = Filter::GetAmplitudeResponse(&p, f, kRate);
            EXPECT_TRUE(std::isfinite(m)) << "type " << c.type << " Q " << c.Q << " at " << f;
        }
    }
}

} // namespace
} // namespace ZADRIX
