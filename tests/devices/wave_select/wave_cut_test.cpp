// The steps of the wave cut as pure functions: crossings, the cut between handles, closing a cut
// into one cycle, the rotation to a crossing and the periodic display.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "devices/wave_select/wave_cut.h"

namespace ZADRIX::test
{
namespace
{

using Signal = std::vector<double>;

Signal SineCycles(std::size_t n, double period, double phase = 0.0)
{
    Signal s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = std::sin(2.0 * std::numbers::pi * (static_cast<double>(i) + phase) / period);
    return s;
}

TEST(WaveCut, ZeroCrossingsAreListedInOrder)
{
    struct Case
    {
        const char* name;
        Signal sig;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"linear zero between opposite signs", {1.0, -3.0, 1.0}, {0.25, 1.75}},
        {"a zero between two non-zeros is listed from both pairs", {1.0, 0.0, -1.0}, {1.0, 1.0}},
        {"zeros side by side give nothing", {0.0, 0.0, 0.0}, {}},
        {"one sample", {0.5}, {}},
        {"no sign change", {0.2, 0.5, 0.1}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WaveCut::ZeroCrossings(c.sig, {}), c.expected);
    }
}

TEST(WaveCut, StopRequestEmptiesTheCrossings)
{
    int asked = 0;
    const Signal sig = SineCycles(100, 10.0, 0.5);
    EXPECT_TRUE(WaveCut::ZeroCrossings(sig, [&] { return ++asked == 3; }).empty());
    EXPECT_EQ(asked, 3);
}

TEST(WaveCut, NearestCrossingPrefersTheEarlierOnATie)
{
    const std::vector<double> crossings{2.0, 6.0, 9.0};
    EXPECT_EQ(WaveCut::NearestCrossing(crossings, 4.0), 2.0);
    EXPECT_EQ(WaveCut::NearestCrossing(crossings, 8.0), 9.0);
    EXPECT_EQ(WaveCut::NearestCrossing({}, 4.5), 4.5);
}

TEST(WaveCut, CutBetweenHandles)
{
    const Signal sig{0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
    struct Case
    {
        const char* name;
        double start, end;
        bool snap;
        std::vector<double> crossings;
        Signal expected;
        double cutStart, cutEnd;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"whole samples", 2.0, 5.0, false, {}, {2.0, 3.0, 4.0}, 0.25, 0.625},
        {"fractional start reads between samples", 1.5, 4.0, false, {}, {1.5, 2.5, 3.5}, 1.5 / 8, 0.5},
        {"snapped to the nearest crossings", 2.2, 4.9, true, {1.0, 3.0, 6.0}, {3.0, 4.0, 5.0}, 3.0 / 8, 0.75},
        {"no crossings cut at the handles", 2.0, 4.0, true, {}, {2.0, 3.0}, 0.25, 0.5},
        {"both ends on one crossing give nothing", 2.8, 3.2, true, {3.0}, {}, 3.0 / 8, 3.0 / 8},
        // Handles a damaged snapshot put outside the signal are brought back into it.
        {"handles outside the signal", -5.0, 40.0, false, {}, sig, 0.0, 1.0},
        {"handles not numbers", nan, nan, false, {}, sig, 0.0, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        double cutStart = -1.0, cutEnd = -1.0;
        EXPECT_EQ(WaveCut::Cut(sig, c.crossings, c.start, c.end, c.snap, cutStart, cutEnd), c.expected);
        EXPECT_DOUBLE_EQ(cutStart, c.cutStart);
        EXPECT_DOUBLE_EQ(cutEnd, c.cutEnd);
    }
}

TEST(WaveCut, RotationMovesTheNearestCrossingToTheStart)
{
    struct Case
    {
        const char* name;
        Signal w, expected;
    };
    const Case cases[] = {
        {"already at a crossing", {0.0, 1.0, 0.0, -1.0}, {0.0, 1.0, 0.0, -1.0}},
        {"forward zero sample two steps ahead",
         {0.5, 1.0, 0.0, 0.7, 0.9, 0.6},
         {0.0, 0.7, 0.9, 0.6, 0.5, 1.0}},
        {"backward zero sample two steps back",
         {0.5, 0.7, 0.9, 1.0, 0.0, 0.6},
         {0.0, 0.6, 0.5, 0.7, 0.9, 1.0}},
        // Forward zero at 0 + 0.5 and backward zero at 3 + 0.5 - 4 = -0.5: forward wins.
        {"tie goes forward", {1.0, -1.0, -1.0, -1.0}, {0.0, -1.0, -1.0, 0.0}},
        {"no crossing leaves it", {0.3, 0.4, 0.5}, {0.3, 0.4, 0.5}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Signal out = WaveCut::RotateToZeroCrossing(c.w);
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-12) << i;
    }
}

TEST(WaveCut, PeriodicRepetitionPlacesTheFirstSampleAtTheOffset)
{
    Signal w(2048);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<double>(i);
    const Signal out = WaveCut::PeriodicRepetition(w, 4096, 1024);
    ASSERT_EQ(out.size(), 4096u);
    EXPECT_EQ(out[1024], 0.0);
    EXPECT_EQ(out[0], 1024.0);
    for (std::size_t n = 0; n + 2048 < out.size(); ++n)
        ASSERT_EQ(out[n], out[n + 2048]) << n;

    EXPECT_EQ(WaveCut::PeriodicRepetition(w, 16, 0), Signal(16, 0.0));
    EXPECT_EQ(WaveCut::PeriodicRepetition({1.0, 2.0}, 16, 4), Signal(16, 0.0));
    EXPECT_TRUE(WaveCut::PeriodicRepetition(w, -3, 4).empty());
}

// A sine of period 1000 samples, cut from one snapped crossing to the next: a 2048-sample cycle
// that starts at a crossing and follows the sine.
TEST(WaveCut, SnappedSineCycleBecomesOneCycleOf2048Samples)
{
    const Signal sig = SineCycles(4096, 1000.0, 0.3);
    const std::vector<double> crossings = WaveCut::ZeroCrossings(sig, {});
    ASSERT_FALSE(crossings.empty());
    double cutStart = 0.0, cutEnd = 0.0;
    // Handles near 1000 and 2000 snap to the rising crossings at 999.7 and 1999.7.
    const Signal cut = WaveCut::Cut(sig, crossings, 1010.0, 1990.0, true, cutStart, cutEnd);
    EXPECT_NEAR(cutStart * 4096, 999.7, 1e-6);
    EXPECT_NEAR(cutEnd * 4096, 1999.7, 1e-6);
    Signal cycle;
    ASSERT_TRUE(WaveCut::CloseCycle(cut, false, cycle));
    ASSERT_EQ(cycle.size(), static_cast<std::size_t>(WaveCut::kCycleLength));
    EXPECT_NEAR(cycle[0], 0.0, 1e-3);
    for (std::size_t i = 0; i < cycle.size(); i += 64)
        EXPECT_NEAR(cycle[i], std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 2048.0), 0.01) << i;
}

TEST(WaveCut, ClosingACut)
{
    // A ramp whose ends jump: its first sample goes and the cycle is not rotated.
    Signal ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = -0.5 + static_cast<double>(i) / 100.0;
    Signal cycle;
    ASSERT_TRUE(WaveCut::CloseCycle(ramp, false, cycle));
    ASSERT_EQ(cycle.size(), 2048u);
    EXPECT_DOUBLE_EQ(cycle[0], ramp[1]);

    // A distortion's cycle loses ten samples at each end and is stretched back.
    Signal trimmed;
    ASSERT_TRUE(WaveCut::CloseCycle(ramp, true, trimmed));
    ASSERT_EQ(trimmed.size(), 2048u);
    EXPECT_GT(trimmed[0], cycle[0]);

    // Fewer than two samples leave the cycle as it was.
    Signal kept{1.0, 2.0};
    EXPECT_FALSE(WaveCut::CloseCycle({0.5}, false, kept));
    EXPECT_FALSE(WaveCut::CloseCycle({}, false, kept));
    EXPECT_EQ(kept, (Signal{1.0, 2.0}));
}

} // namespace
} // namespace ZADRIX::test
