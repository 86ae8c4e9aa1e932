/*
 * Checks the WaveCycles helpers against small hand-built inputs: grouping zero crossings into
 * cycles, picking evenly spread cycle indices, morph positions, the audibility and polarity tests
 * on one cycle, and interpolated crossings. Each test states the expected numbers directly, so a
 * change in rounding or boundary handling shows up as a concrete mismatch.
 */
#include "analysis/wave_cycles.h"

#include <gtest/gtest.h>

#include <vector>

namespace ZADRIX
{
namespace
{

using namespace WaveCycles;

TEST(WaveCycles, CandidatesStartAtEveryOtherCrossing)
{
    // Cycle k runs from crossing 2k through 2k+1 to 2k+2, so neighbouring cycles share an end and
    // a start. Seven crossings give three cycles, two crossings give none, and four give one.
    const std::vector<double> seven{0, 10, 20, 30, 40, 50, 60};
    const std::vector<WaveDef> cycles = Candidates(seven);
    ASSERT_EQ(cycles.size(), 3u);
    EXPECT_EQ(cycles[0].start, 0);
    EXPECT_EQ(cycles[0].middle, 10);
    EXPECT_EQ(cycles[0].end, 20);
    EXPECT_EQ(cycles[2].start, 40);
    EXPECT_EQ(cycles[2].end, 60);
    EXPECT_TRUE(Candidates({0, 10}).empty());
    EXPECT_EQ(Candidates({0, 10, 20, 30}).size(), 1u);
}

TEST(WaveCycles, ChoiceSpreadsEvenlyFromFirstToLast)
{
    struct Case
    {
        std::size_t kept;
        int maxWaves;
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        {200, 3, {0, 100, 199}}, // 99.5 rounds away from zero
        {5, 128, {0, 1, 2, 3, 4}},
        {1, 3, {0}},
        {0, 3, {}},
        {200, 1, {0}}, // one wave: the first cycle, no division by zero
        {7, 0, {0}},
        {4, 2, {0, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseIndices(c.kept, c.maxWaves), c.expected) << c.kept << " kept, at most " << c.maxWaves;

    // Here the cap of 128 is below the 200 kept cycles, so exactly 128 indices come back, and the
    // last still lands on the final cycle.
    const std::vector<std::size_t> many = ChooseIndices(200, 128);
    ASSERT_EQ(many.size(), 128u);
    EXPECT_EQ(many[1], 2u); // round(199 / 127)
    EXPECT_EQ(many.back(), 199u);
}

TEST(WaveCycles, MorphPositionsRunFromZeroToOne)
{
    EXPECT_EQ(MorphPositions(1), std::vector<double>{0.0});
    EXPECT_EQ(MorphPositions(3), (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_TRUE(MorphPositions(0).empty());
}

TEST(WaveCycles, QuietCyclesAndCyclesOutsideTheSignalAreNoWaves)
{
    // Every sample but one sits at 0.004, so only a cycle covering sample 50 can pass. The cases
    // also probe cycles that run past sample 99 or start before 0.
    std::vector<double> signal(100, 0.004);
    signal[50] = 0.005;
    struct Case
    {
        WaveDef cycle;
        bool audible;
    };
    const Case cases[] = {
        {{40.5, 50.5, 60.5}, true},   // reaches 0.005 at sample 50
        {{10.5, 20.5, 30.5}, false},  // stays at 0.004
        {{90.5, 95.5, 100.5}, false}, // its last sample lies past the signal
        {{20.2, 20.4, 20.8}, false},  // no whole sample inside
        {{-3.0, 5.0, 12.0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAudible(c.cycle, signal), c.audible) << c.cycle.start;
}

TEST(WaveCycles, PolarityFollowsTheLargestSampleOfTheFirstHalf)
{
    // The first half of cycle 1.5–10.5 ends at 10.5, so the 0.9 at sample 15 lies in the second
    // half and takes no part.
    std::vector<double> signal(40, 0.0);
    signal[3] = 0.2;
    signal[5] = -0.6; // the first half's largest magnitude is negative
    signal[15] = 0.9;
    EXPECT_TRUE(FirstHalfIsNegative({1.5, 10.5, 20.5}, signal));
    signal[6] = 0.6; // an equal magnitude later does not win
    EXPECT_TRUE(FirstHalfIsNegative({1.5, 10.5, 20.5}, signal));
    signal[4] = 0.7;
    EXPECT_FALSE(FirstHalfIsNegative({1.5, 10.5, 20.5}, signal));
}

TEST(WaveCycles, CrossingsAreInterpolatedBetweenSamples)
{
    const std::vector<float> x{1.f, -3.f, -1.f, 0.f, 2.f, 0.f, 0.f};
    const std::vector<double> z = ZeroCrossings(x);
    // 1 -> -3 crosses at 0.25; -1 -> 0 at 2 + 1; 2 -> 0 at 4 + 1; a zero start counts for nothing.
    ASSERT_EQ(z.size(), 3u);
    EXPECT_DOUBLE_EQ(z[0], 0.25);
    EXPECT_DOUBLE_EQ(z[1], 3.0);
    EXPECT_DOUBLE_EQ(z[2], 5.0);
}

} // namespace
} // namespace ZADRIX
