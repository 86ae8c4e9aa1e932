// A device's oscillogram: the picture at every sample, the picture of runs beyond the pictures'
// budget, and the columns a drawer is given of the runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "devices/chain/oscillogram_picture.h"

namespace ZADRIX::test
{
namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(OscillogramPicture, EverySampleTable)
{
    struct Case
    {
        const char* name;
        std::vector<double> L, R;
        std::size_t n;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"a mono signal is its channel", {0.5, -0.25, 1.0}, {0.5, -0.25, 1.0}, 3, {0.5, -0.25, 1.0}},
        {"scaled to the louder channel's peak", {1.0, 0.0}, {0.0, -0.5}, 2, {1.0, -0.5}},
        {"the tail's peak counts, the tail is not drawn", {0.25, 0.0, 1.0}, {0.25, 0.0, 1.0}, 2, {1.0, 0.0}},
        {"a sum that is not a number is 0", {0.5, kNaN, 0.5}, {0.5, 0.0, 0.5}, 3, {0.5, 0.0, 0.5}},
        {"silence stays silence", {0.0, 0.0}, {0.0, 0.0}, 2, {0.0, 0.0}},
        {"nothing drawn", {1.0}, {1.0}, 0, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<double> out = {7.0};
        MakeOscillogram(out, c.L, c.R, c.n, 1);
        EXPECT_EQ(out, c.expected) << c.name;
    }
    std::vector<double> out = {7.0};
    MakeOscillogram(out, {1.0}, {1.0, 1.0}, 2, 1);
    EXPECT_EQ(out, std::vector<double>{7.0}) << "a channel shorter than the picture leaves it as it was";
}

// Each run's minimum and maximum are those of the picture at every sample over the run's samples,
// the last run as long as the samples left; the columns of the runs answer any range from the runs
// it touches.
TEST(OscillogramPicture, RunsHoldTheExtremesOfThePictureAtEverySample)
{
    constexpr std::size_t kN = 1000, kTail = 37;
    std::vector<double> L(kN + kTail), R(kN + kTail);
    for (std::size_t i = 0; i < L.size(); ++i)
    {
        L[i] = std::sin(0.05 * static_cast<double>(i)) * 0.7;
        R[i] = std::cos(0.011 * static_cast<double>(i)) * 0.4;
    }
    std::vector<double> full;
    MakeOscillogram(full, L, R, kN, 1);
    for (const std::size_t factor : {2u, 16u, 64u, 4096u})
    {
        SCOPED_TRACE(factor);
        std::vector<double> runs;
        MakeOscillogram(runs, L, R, kN, factor);
        const std::size_t count = (kN + factor - 1) / factor;
        ASSERT_EQ(runs.size(), 2 * count);
        for (std::size_t r = 0; r < count; ++r)
        {
            const auto first = full.begin() + static_cast<std::ptrdiff_t>(r * factor);
            const auto end = full.begin() + static_cast<std::ptrdiff_t>(std::min(kN, (r + 1) * factor));
            ASSERT_EQ(runs[2 * r], *std::min_element(first, end)) << r;
            ASSERT_EQ(runs[2 * r + 1], *std::max_element(first, end)) << r;
        }
        OscillogramRuns columns;
        columns.Show(&runs, kN, factor);
        EXPECT_EQ(columns.Size(), static_cast<std::int64_t>(kN));
        struct Range
        {
            std::int64_t first, last;
        };
        for (const Range range :
             {Range{0, 0}, Range{3, 40}, Range{100, 999}, Range{990, 5000}, Range{-5, 10}})
        {
            float lo = 0.f, hi = 0.f;
            columns.MinMax(range.first, range.last, lo, hi);
            const auto from =
                static_cast<std::size_t>(std::max<std::int64_t>(range.first, 0)) / factor * factor;
            const auto to = std::min(kN, (static_cast<std::size_t>(range.last) / factor + 1) * factor);
            EXPECT_EQ(lo, static_cast<float>(*std::min_element(full.begin() + from, full.begin() + to)))
                << range.first << ".." << range.last;
            EXPECT_EQ(hi, static_cast<float>(*std::max_element(full.begin() + from, full.begin() + to)))
                << range.first << ".." << range.last;
        }
        float lo = 0.f, hi = 0.f;
        columns.MinMax(50, 10, lo, hi);
        EXPECT_EQ(lo, FLT_MAX) << "an empty range has no sample";
        EXPECT_EQ(hi, -FLT_MAX);
    }
}

// A picture's storage follows its size: one of runs after one at every sample holds no more than
// twice what it needs, so the pictures' budget counts what they hold.
TEST(OscillogramPicture, AShorterPictureLetsGoOfTheLongerOnesStorage)
{
    const std::vector<double> L(100000, 0.5), R(100000, 0.5);
    std::vector<double> picture;
    MakeOscillogram(picture, L, R, L.size(), 1);
    ASSERT_GE(picture.capacity(), L.size());
    MakeOscillogram(picture, L, R, L.size(), 64);
    EXPECT_LE(picture.capacity(), 2 * picture.size());
    std::vector<double> shown(L.size());
    ShowPicture(shown, picture);
    EXPECT_EQ(shown, picture);
    EXPECT_LE(shown.capacity(), 2 * shown.size());
}

} // namespace
} // namespace ZADRIX::test
