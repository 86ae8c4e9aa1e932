/*
 * Checks the curve geometry helpers against fixed tables and a brute-force reference. The helpers
 * covered are a log warp of [0, 1] and its inverse, the handle-size factor taken from the nearest
 * neighbour's distance, a closest-pair search, the rectangle a selection drag targets per region,
 * an affine map between spans, and fitting one Bezier segment's control from samples. Each test
 * feeds hand-chosen inputs and compares the result with a tolerance sized to how exactly the
 * expected value is known.
 */
#include "curves/curve_geometry.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace ZADRIX
{
namespace
{

using namespace CurveGeometry;

// Both ends are fixed exactly, 0.1 lands near 0.455 and 0.5 near 0.918, so the first tenth of the
// input takes almost half of the output. Over 101 grid points the warp must invert to 1e-12 and
// rise strictly at each 0.01 step.
TEST(CurveGeometry, LogWarpSpreadsTheStartAndRoundTrips)
{
    struct Case
    {
        double x, s, tolerance;
    };
    const Case cases[] = {{0.0, 0.0, 1e-12}, {0.1, 0.455, 1e-3}, {0.5, 0.918, 1e-3}, {1.0, 1.0, 1e-12}};
    for (const Case& c : cases)
        EXPECT_NEAR(LogWarp(c.x), c.s, c.tolerance) << c.x;
    for (int i = 0; i <= 100; ++i)
    {
        const double x = i / 100.0;
        EXPECT_NEAR(LogUnwarp(LogWarp(x)), x, 1e-12) << x;
        if (i > 0)
        {
            EXPECT_GT(LogWarp(x), LogWarp(x - 0.01)) << x;
        }
    }
}

TEST(CurveGeometry, HandleSizeFollowsTheNearestNeighbour)
{
    const float r = 10.f;
    struct Case
    {
        double distance, factor;
    };
    // With r 10 the factor holds at 0.5 from distance 0 up to 25, and at 1.0 from 40 up to
    // DBL_MAX; 32.75 lies between and gives 0.75.
    const Case cases[] = {{0.0, 0.5},  {20.0, 0.5},  {25.0, 0.5},   {32.75, 0.75},
                          {40.0, 1.0}, {400.0, 1.0}, {DBL_MAX, 1.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(IndividualSizeNorm(c.distance, r), c.factor, 1e-6) << c.distance;
}

// Reference minimum over all pairs, O(n squared); fewer than two points leave it at DBL_MAX.
double BruteMinimum(const std::vector<Point>& points)
{
    double best = DBL_MAX;
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size(); ++j)
            best = std::min(best, std::hypot(points[i].x - points[j].x, points[i].y - points[j].y));
    return best;
}

TEST(CurveGeometry, ClosestPairIsNeverBelowTheTrueMinimum)
{
    // The fixed seed 11 keeps the 300 random sets repeatable; rounding the coordinates to whole
    // numbers makes repeated points and equal distances likely.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round)
    {
        const int n = std::uniform_int_distribution<int>(2, 60)(rng);
        std::uniform_real_distribution<double> coordinate(0.0, 500.0);
        std::vector<Point> points;
        for (int i = 0; i < n; ++i)
            points.push_back({std::round(coordinate(rng)), std::round(coordinate(rng))});
        const double brute = BruteMinimum(points);
        // The search gets a copy, so points stays as generated for the brute scan.
        std::vector<Point> sorted = points;
        const double found = GetMinPointDistance(sorted);
        // Every distance it measures is a real one; the narrow strip may miss the
        // closest pair of a larger set, never of a small one.
        EXPECT_GE(found, brute) << n;
        if (n <= 3)
        {
            EXPECT_EQ(found, brute) << n;
        }
    }

    struct Case
    {
        std::vector<Point> points;
        double expected;
    };
    // Edge cases: no points gives DBL_MAX but a single point gives FLT_MAX, three evenly spaced
    // points give their spacing 10, and two equal points give 0.
    const Case cases[] = {
        {{}, DBL_MAX},
        {{{5, 5}}, FLT_MAX},
        {{{0, 0}, {10, 0}, {20, 0}}, 10.0},
        {{{3, 4}, {3, 4}}, 0.0},
    };
    // Each case is copied out of the const table so the search gets a vector it may change.
    for (Case c : cases)
        EXPECT_EQ(GetMinPointDistance(c.points), c.expected) << c.points.size();
}

TEST(CurveGeometry, SelectionTargetsFollowTheRegionAndKeepAMinimumSize)
{
    const IRECT I(100, 100, 200, 150);
    const float m = 0.001f;
    struct Case
    {
        int region;
        float dx, dy;
        IRECT expected;
    };
    // Regions 1 to 9 act as a 3 x 3 grid on the rect's edges: 1, 2 and 3 move the top by dy, 7, 8
    // and 9 the bottom, 1, 4 and 7 the left by dx, and 3, 6 and 9 the right, while 5 moves the
    // whole rect. An axis a region does not touch ignores its delta, as region 4 does with dy 30.
    // A delta past the opposite edge stops m short of it, and region 0 returns the rect unchanged.
    const Case cases[] = {
        {1, -10, -5, IRECT(90, 95, 200, 150)},
        {2, -10, -5, IRECT(100, 95, 200, 150)},
        {3, 10, -5, IRECT(100, 95, 210, 150)},
        {4, -10, 30, IRECT(90, 100, 200, 150)},
        {5, 7, 3, IRECT(107, 103, 207, 153)},
        {6, 20, 0, IRECT(100, 100, 220, 150)},
        {7, 5, 8, IRECT(105, 100, 200, 158)},
        {8, 5, 8, IRECT(100, 100, 200, 158)},
        {9, 5, 8, IRECT(100, 100, 205, 158)},
        {1, 500, 500, IRECT(200 - m, 150 - m, 200, 150)},
        {9, -500, -500, IRECT(100, 100, 100 + m, 100 + m)},
        {0, 5, 5, I},
    };
    for (const Case& c : cases)
    {
        const IRECT t = SelectionTargetRect(c.region, I, c.dx, c.dy, m);
        EXPECT_FLOAT_EQ(t.L, c.expected.L) << c.region;
        EXPECT_FLOAT_EQ(t.T, c.expected.T) << c.region;
        EXPECT_FLOAT_EQ(t.R, c.expected.R) << c.region;
        EXPECT_FLOAT_EQ(t.B, c.expected.B) << c.region;
    }
}

// With 100..200 mapped onto 300..500 the slope is 2, and 90, outside the source span, extrapolates
// to 280.
TEST(CurveGeometry, MapAcrossIsTheAffineMapOfTheSpans)
{
    for (double p : {100.0, 150.0, 200.0, 90.0})
        EXPECT_NEAR(MapAcross(p, 100.0, 200.0, 300.0, 500.0), 300.0 + (p - 100.0) * 2.0, 1e-9) << p;
    // A span of no width maps its one position onto the target's middle.
    EXPECT_NEAR(MapAcross(100.0, 100.0, 100.0, 300.0, 500.0), 400.0, 1e-6);
}

TEST(CurveGeometry, FittedControlsFollowAKnownSegment)
{
    struct Case
    {
        double y0, y1, bxp, byp;
    };
    const Case cases[] = {
        {0.2, 0.9, 0.2, 0.2}, {0.9, 0.2, 0.7, 0.3}, {0.1, 0.6, 0.9, 0.9}, {0.5, 0.5, 0.3, 0.5}};
    for (const Case& c : cases)
    {
        // A segment from x 0.1 to 0.7 whose control comes from the case; the cases cover rising,
        // falling and flat runs.
        const BezierChain::SplinePoint a(0.1, c.y0, c.bxp, c.byp, false, false, true);
        const BezierChain::SplinePoint b(0.7, c.y1, 0.5, 0.5, false, false, true);
        const std::vector<Point> samples = SampleSegment(a, b, a.xperc, b.xperc, 0);
        ASSERT_EQ(samples.size(), 9u);
        // The copy keeps both ends, so only bxp and byp come from the fit and the comparison
        // measures them alone.
        BezierChain::SplinePoint fitted = a;
        FitSegmentControl({a.xperc, a.yperc}, {b.xperc, b.yperc}, samples, fitted.bxp, fitted.byp);
        for (int i = 0; i <= 24; ++i)
        {
            const double x = a.xperc + (b.xperc - a.xperc) * i / 24.0;
            // The fitted segment must agree with the original within 0.01 at 25 evenly spaced x,
            // not only at the nine samples.
            EXPECT_NEAR(SegmentValue(fitted, b, x), SegmentValue(a, b, x), 0.01) << c.y0 << " at " << x;
        }
    }
    // Too short a run gives no samples.
    const BezierChain::SplinePoint a(0.5, 0.2, 0.5, 0.5, false, false, true);
    EXPECT_TRUE(SampleSegment(a, a, 0.5, 0.5 + 4e-9, 0).empty());
}

} // namespace
} // namespace ZADRIX
