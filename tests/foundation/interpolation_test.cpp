/*
 * Exercises the resampling helpers from foundation/interpolation.h through tables and properties.
 * Linear and cubic resampling stretch a sample vector to a requested count, and a range of a cubic
 * resample is computed on its own. Further tests cover the Hermite connector, bounded random
 * draws, and SortVector. SortVector orders shared points by their xperc field, and one test checks
 * its order against a plain selection order, including when positions are NaN. Each test stands
 * alone, and no state is shared between them except the static comparison counter, which is reset
 * before use.
 */
#include "foundation/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace ZADRIX
{
namespace
{

TEST(Interpolation, LinearTable)
{
    struct Case
    {
        std::vector<double> in;
        int count;
        std::vector<double> out;
    };
    // The first output lands on the first sample and the last output on the last. For example, {0,
    // 10} to 5 outputs steps by 10 / 4 = 2.5. A count of zero or below, or an empty input, gives
    // an empty result, and one sample is repeated. {0, 8, 0, 8} to 2 keeps only the ends, 0 and 8.
    const Case cases[] = {
        {{0, 10}, 5, {0, 2.5, 5, 7.5, 10}},
        {{3, 4, 5}, 1, {3}},
        {{3, 4, 5}, 0, {}},
        {{3, 4, 5}, -2, {}},
        {{}, 4, {}},
        {{7}, 3, {7, 7, 7}},
        {{0, 1, 0}, 3, {0, 1, 0}},
        {{0, 8, 0, 8}, 2, {0, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterpolateLinear(c.in, c.count), c.out);
}

TEST(Interpolation, CubicKeepsSamplesAndNeverOvershoots)
{
    // Five outputs over three samples fall at sample positions 0, 0.5, 1, 1.5 and 2, so the even
    // indices must equal the samples exactly.
    const std::vector<double> peak = InterpolateCubic({0, 1, 0}, 5);
    ASSERT_EQ(peak.size(), 5u);
    EXPECT_EQ(peak[0], 0);
    EXPECT_EQ(peak[2], 1);
    EXPECT_EQ(peak[4], 0);
    for (double v : peak)
        EXPECT_LE(v, 1.0);

    // The gaps between samples vary widely, from 0.01 to 3.4, so a plain cubic would dip between
    // them. Every step of the 301 outputs must still be non-decreasing.
    const std::vector<double> rising = {0, 0.1, 0.2, 1.5, 1.6, 5, 5.01};
    const std::vector<double> up = InterpolateCubic(rising, 301);
    for (size_t i = 1; i < up.size(); ++i)
        EXPECT_GE(up[i], up[i - 1]) << i;
    EXPECT_EQ(up.front(), 0);
    EXPECT_EQ(up.back(), 5.01);

    // Between two samples the curve stays inside their range.
    const std::vector<double> jagged = {0, 5, -3, 4, 4, -8, 2};
    const std::vector<double> fine = InterpolateCubic(jagged, 61);
    for (size_t i = 0; i < fine.size(); ++i)
    {
        // 61 outputs over 7 samples give 60 / 6 = 10 outputs per interval, so output i lies
        // between samples i / 10 and i / 10 + 1. The min clamps i = 60 into the last interval, and
        // the 1e-12 slack allows for rounding.
        const size_t k = std::min<size_t>(i / 10, jagged.size() - 2);
        EXPECT_GE(fine[i], std::min(jagged[k], jagged[k + 1]) - 1e-12) << i;
        EXPECT_LE(fine[i], std::max(jagged[k], jagged[k + 1]) + 1e-12) << i;
    }

    // Edge cases: a single sample fills every output, a count of 1 keeps the first sample, and an
    // empty input or zero count gives nothing.
    EXPECT_EQ(InterpolateCubic({4}, 3), (std::vector<double>{4, 4, 4}));
    EXPECT_EQ(InterpolateCubic({4, 5}, 1), (std::vector<double>{4}));
    EXPECT_TRUE(InterpolateCubic({}, 3).empty());
    EXPECT_TRUE(InterpolateCubic({1, 2}, 0).empty());
}

TEST(Interpolation, CubicRangeIsThatPartOfTheWhole)
{
    std::vector<double> signal(37);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.7 * static_cast<double>(i)) + 0.1 * static_cast<double>(i % 5);
    // Counts of 1 and 2 cover resamples that are only the end samples.
    for (const int count : {1, 2, 50, 1000})
    {
        const std::vector<double> whole = InterpolateCubic(signal, count);
        // Three windows are checked: the whole resample, a short window in the middle, and a
        // window starting at the last output. That last window's length of 9 runs past the end, so
        // its expected size is min(length, count - first).
        for (const auto [first, length] :
             {std::pair<long long, long long>{0, count}, {count / 2, 7}, {count - 1, 9}})
        {
            const std::vector<double> part = InterpolateCubicRange(signal, count, first, length);
            ASSERT_EQ(part.size(), static_cast<size_t>(std::min<long long>(length, count - first)));
            // Exact equality: a range must give bit-identical values to the same outputs of the
            // whole resample.
            for (size_t k = 0; k < part.size(); ++k)
                EXPECT_EQ(part[k], whole[static_cast<size_t>(first) + k])
                    << count << " " << first << " " << k;
        }
    }
    // A part of a resample far longer than any buffer, computed alone.
    const std::vector<double> far = InterpolateCubicRange(signal, 1LL << 40, (1LL << 39) - 2, 4);
    // With 2^40 outputs over 37 samples and the ends mapped to the ends, far[2] is output 2^39. It
    // sits at 2^39 · 36 / (2^40 − 1), just above sample position 18, hence the comparison with
    // signal[18].
    ASSERT_EQ(far.size(), 4u);
    EXPECT_NEAR(far[2], signal[18], 1e-9);
    // A first output of 12, beyond the count of 10, yields an empty range.
    EXPECT_TRUE(InterpolateCubicRange(signal, 10, 12, 3).empty());
}

TEST(Interpolation, HermiteConnector)
{
    // Both inner points lie on the diagonal from A to D, so the curve is y = x and each lookup
    // should return x.
    const Point A{0, 0};
    const Point D{1, 1};
    const Point mid{0.5, 0.5};
    for (double x = 0; x <= 1.0; x += 0.125)
        EXPECT_NEAR(HermiteTangentConnector_Newton(A, mid, mid, D, x, 1.0), x, 1e-5) << x;
    // Outside the span: the nearer end.
    EXPECT_NEAR(HermiteTangentConnector_Newton(A, mid, mid, D, -3, 1.0), 0.0, 1e-5);
    EXPECT_NEAR(HermiteTangentConnector_Newton(A, mid, mid, D, 7, 1.0), 1.0, 1e-5);
    // Flat handles: an ease-in-out between the two levels, symmetric about the middle.
    const double q = HermiteTangentConnector_Newton(A, {1, 0}, {0, 1}, D, 0.25, 1.0);
    const double r = HermiteTangentConnector_Newton(A, {1, 0}, {0, 1}, D, 0.75, 1.0);
    EXPECT_LT(q, 0.25);
    EXPECT_NEAR(q + r, 1.0, 1e-5);
    EXPECT_NEAR(HermiteTangentConnector_Newton(A, {1, 0}, {0, 1}, D, 0.5, 1.0), 0.5, 1e-5);
    // No direction at A (B = A): zero tangent there, the curve still ends at D.
    EXPECT_NEAR(HermiteTangentConnector_Newton(A, A, mid, D, 1.0, 1.0), 1.0, 1e-5);
    // Long handles are cut at the other end, so the search still converges.
    const double y = HermiteTangentConnector_Newton(A, {5, 0}, {-5, 1}, D, 0.5, 1.0, Point{0.5, 40});
    // The handles are symmetric about (0.5, 0.5), so the midpoint still maps to 0.5.
    EXPECT_NEAR(y, 0.5, 1e-5);
}

TEST(Interpolation, RandomBounds)
{
    for (int i = 0; i < 2000; ++i)
    {
        // The bounds are passed high first, and the draw must still lie between them.
        const double v = GetRandomDouble(5, 1);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 5);
        // The span of 2e308 exceeds the largest double, yet the draw is expected to stay finite
        // and within ±9e300.
        const double w = GetRandomDouble(-1e308, 1e308);
        EXPECT_GE(w, -9e300);
        EXPECT_LE(w, 9e300);
    }
    // Equal bounds return exactly that bound.
    EXPECT_EQ(GetRandomDouble(2.5, 2.5), 2.5);

    // Each thread draws from its own generator.
    double other = 0;
    std::thread t([&] { other = GetRandomDouble(0, 1); });
    t.join();
    EXPECT_GE(other, 0);
    EXPECT_LE(other, 1);
}

// SortVector reads only xperc; id records the input position so that the order can be checked.
struct TestPoint
{
    double xperc;
    int id;
};

TEST(Interpolation, SortVectorIsStableAndReversible)
{
    std::vector<std::shared_ptr<TestPoint>> points;
    for (auto [x, id] : std::vector<std::pair<double, int>>{{0.5, 0}, {0.1, 1}, {0.5, 2}, {0.3, 3}})
        points.push_back(std::make_shared<TestPoint>(TestPoint{x, id}));
    auto ids = [](const std::vector<std::shared_ptr<TestPoint>>& v)
    {
        std::vector<int> r;
        for (const auto& p : v)
            r.push_back(p->id);
        return r;
    };
    // Ascending order keeps the tie at 0.5 in input order (id 0 before id 2). Descending is the
    // exact reverse, {2, 0, 3, 1}, not a stable descending order. The input vector is left
    // unchanged, and the results hold the same shared_ptr objects.
    const auto up = SortVector(points, true);
    EXPECT_EQ(ids(up), (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(up[0], points[1]); // the same shared points, not copies
    EXPECT_EQ(ids(SortVector(points, false)), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_EQ(ids(points), (std::vector<int>{0, 1, 2, 3}));
}

// The order of repeatedly taking the first smallest of the points left, written the plain way.
std::vector<int> SelectionOrder(const std::vector<std::shared_ptr<TestPoint>>& points)
{
    // The strict < keeps the first of equal values. Since any comparison with NaN is false, a NaN
    // at the current smallest slot is never replaced, and a NaN elsewhere is never chosen over it.
    std::vector<std::shared_ptr<TestPoint>> rest = points;
    std::vector<int> order;
    while (!rest.empty())
    {
        size_t smallest = 0;
        for (size_t i = 1; i < rest.size(); ++i)
            if (rest[i]->xperc < rest[smallest]->xperc) smallest = i;
        order.push_back(rest[smallest]->id);
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(smallest));
    }
    return order;
}

TEST(Interpolation, SortVectorKeepsTheSelectionOrderWithPositionsThatDoNotCompare)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN makes comparisons fail both ways, so only an order that matches this selection procedure
    // step for step passes. Counts range from 0 to 11, so empty inputs are included.
    const double values[] = {0.0, 0.25, 0.5, 0.5, 1.0, nan};
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<std::shared_ptr<TestPoint>> points;
        const int count = static_cast<int>(rng() % 12);
        for (int i = 0; i < count; ++i)
            points.push_back(std::make_shared<TestPoint>(TestPoint{values[rng() % std::size(values)], i}));
        std::vector<int> up;
        for (const auto& p : SortVector(points, true))
            up.push_back(p->id);
        ASSERT_EQ(up, SelectionOrder(points)) << "round " << round;
    }
}

// A position that counts how often it is compared.
struct CountedPosition
{
    double value;
    // This counter is shared by every CountedPosition, so the test resets it right before the sort
    // it measures.
    static inline long comparisons = 0;
    bool operator<(const CountedPosition& other) const
    {
        ++comparisons;
        return value < other.value;
    }
    bool operator==(const CountedPosition& other) const { return value == other.value; }
};

struct CountedPoint
{
    CountedPosition xperc;
};

// A stored curve can hold many points: sorting them must not compare every point with every other.
TEST(Interpolation, SortVectorComparesInNLogN)
{
    constexpr size_t kCount = 20000;
    std::vector<std::shared_ptr<CountedPoint>> points;
    std::mt19937 rng(3);
    for (size_t i = 0; i < kCount; ++i)
        points.push_back(std::make_shared<CountedPoint>(CountedPoint{{static_cast<double>(rng() % 1000)}}));
    CountedPosition::comparisons = 0;
    const auto sorted = SortVector(points, true);
    ASSERT_EQ(sorted.size(), kCount);
    for (size_t i = 1; i < kCount; ++i)
        ASSERT_LE(sorted[i - 1]->xperc.value, sorted[i]->xperc.value);
    // A selection sort makes n (n - 1) / 2 = 2e8 comparisons here; n log2 n is about 3e5.
    EXPECT_LT(CountedPosition::comparisons, 2'000'000);
}

} // namespace
} // namespace ZADRIX
