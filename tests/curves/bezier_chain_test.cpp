/*
 * Checks the curve's evaluation and its editing. The static GetYPercByXPerc, GetBezierData and
 * GetBezierDataRange work on point vectors that MakePoints builds and whose corner caches it
 * refreshes. Through a fixture chain the tests then cover repair, SafeErase, AddPoint, key
 * snapping, copies and the change test, the deferred idle update, and stop checks on long walks.
 * Each TEST_F gets a fresh chain, and Set replaces its points directly without sorting or hooks.
 * Evaluation with rounded corners reads caches that UpdateSmoothPoints fills, so every vector
 * built by hand passes through it before use.
 */
#include "curves/bezier_chain.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace ZADRIX
{
namespace
{

using SP = BezierChain::SplinePoint;
using PointVector = BezierChain::PointVector;

// One point for MakePoints. Controls at 0.5, 0.5 give a straight segment to the next point, as the
// straight-line cases show, and smooth 0 leaves the corner sharp.
struct P
{
    double x, y, bxp = 0.5, byp = 0.5, smooth = 0.0;
};

// Keeps the points in the given order: no sort, no clamping and no repair, so tests can feed
// unsorted, out-of-range or duplicate points straight to evaluation.
PointVector MakePoints(std::initializer_list<P> list)
{
    PointVector v;
    for (const P& p : list)
    {
        auto sp = std::make_shared<SP>(p.x, p.y, p.bxp, p.byp, false, false, true);
        sp->smooth = p.smooth;
        v.push_back(sp);
    }
    // nullptr asks for every point's corner cache. Without this step, a point with smooth above 0
    // would be evaluated from stale SmoothL, SmoothR and control caches.
    BezierChain::UpdateSmoothPoints(nullptr, &v);
    return v;
}

// Used both as an input and as the marker for an expected NaN, since NaN never compares equal and
// EXPECT_NEAR cannot check it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct EvalCase
{
    const char* name;
    std::initializer_list<P> points;
    double x;
    double expected; // NaN: expect NaN
};

TEST(BezierChainEvaluation, TableOfCurves)
{
    // Default controls make straight segments, so the middle-segment case reads 0.4 + (0.5 - 0.4)
    // / (0.6 - 0.4) x (1 - 0.4) = 0.7. An empty chain reads 0, a lone point reads its y
    // everywhere, x is clamped to 0..1, and at a vertical step the later point wins.
    const EvalCase cases[] = {
        {"empty chain", {}, 0.4, 0.0},
        {"single point before it", {{0.3, 0.7}}, 0.1, 0.7},
        {"single point after it", {{0.3, 0.7}}, 0.9, 0.7},
        {"straight line quarter", {{0, 0}, {1, 1}}, 0.25, 0.25},
        {"straight line falling", {{0, 1}, {1, 0.2}}, 0.5, 0.6},
        {"start point exactly", {{0, 0.2}, {1, 0.8}}, 0.0, 0.2},
        {"end point exactly", {{0, 0.2}, {1, 0.8}}, 1.0, 0.8},
        {"bowed towards the higher end", {{0, 0, 0.5, 0.0}, {1, 1}}, 0.5, 0.75},
        {"bowed towards the lower end", {{0, 0, 0.5, 1.0}, {1, 1}}, 0.5, 0.25},
        {"steep start, bxp 0", {{0, 0, 0.0, 0.5}, {1, 1}}, 0.25, 0.5},
        {"steep end, bxp 1", {{0, 0, 1.0, 0.5}, {1, 1}}, 0.75, 0.5},
        {"vertical step takes the later point", {{0, 0}, {0.5, 0}, {0.5, 1}, {1, 1}}, 0.5, 1.0},
        {"before the step", {{0, 0}, {0.5, 0}, {0.5, 1}, {1, 1}}, 0.49, 0.0},
        {"x below 0 reads as 0", {{0, 0.3}, {1, 0.9}}, -2.0, 0.3},
        {"x above 1 reads as 1", {{0, 0.3}, {1, 0.9}}, 7.0, 0.9},
        {"NaN x yields NaN", {{0, 0.3}, {0.5, 0.1}, {1, 0.9}}, kNaN, kNaN},
        {"x before the first point", {{0.2, 0.4}, {1, 0.9}}, 0.1, 0.4},
        {"many points, middle segment",
         {{0, 0}, {0.2, 0.2}, {0.4, 0.4}, {0.6, 1}, {0.8, 0}, {1, 1}},
         0.5,
         0.7},
    };
    for (const EvalCase& c : cases)
    {
        PointVector v = MakePoints(c.points);
        // true evaluates with rounded corners, as the peak test below shows; every point here has
        // smooth 0, so it changes nothing.
        const double y = BezierChain::GetYPercByXPerc(c.x, &v, true);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(y)) << c.name;
        else
            EXPECT_NEAR(y, c.expected, 1e-9) << c.name;
    }
}

// Any control point inside the box of its ends gives a segment that moves
// monotonically between them: no overshoot, whatever bxp and byp.
TEST(BezierChainEvaluation, SegmentsStayMonotoneWithinTheirEnds)
{
    // 5 x 4 x 2 = 40 single segments, covering control positions at the box's edges and inside it,
    // rising and falling.
    for (double bxp : {0.0, 0.1, 0.5, 0.9, 1.0})
        for (double byp : {0.0, 0.3, 0.5, 1.0})
            for (bool rising : {true, false})
            {
                PointVector v = MakePoints({{0, rising ? 0.2 : 0.9, bxp, byp}, {1, rising ? 0.9 : 0.2}});
                std::vector<double> out;
                // 501 samples at x = i / 500, a step of 0.002 across the segment.
                BezierChain::GetBezierData(&out, 501, &v);
                for (size_t i = 0; i < out.size(); ++i)
                {
                    // The 1e-12 slack lets rounding pass; any real overshoot past either end
                    // fails.
                    ASSERT_GE(out[i], 0.2 - 1e-12) << bxp << " " << byp;
                    ASSERT_LE(out[i], 0.9 + 1e-12) << bxp << " " << byp;
                    if (i > 0)
                    {
                        if (rising)
                            ASSERT_GE(out[i], out[i - 1] - 1e-12) << bxp << " " << byp << " at " << i;
                        else
                            ASSERT_LE(out[i], out[i - 1] + 1e-12) << bxp << " " << byp << " at " << i;
                    }
                }
            }
}

TEST(BezierChainEvaluation, RoundedCornerIsLimitedAndContinuous)
{
    // Neighbours 0.1 away limit the radius to 0.1 / 2.01.
    PointVector flat = MakePoints({{0.4, 0.5}, {0.5, 0.5, 0.5, 0.5, 0.5}, {0.6, 0.5}});
    // smooth 0.5 asks for far more than fits, so the radius is 0.1 / 2.01, about 0.04975, and the
    // corner spans x 0.45025 to 0.54975.
    EXPECT_TRUE(flat[1]->SmoothValid);
    EXPECT_NEAR(flat[1]->SmoothL.x, 0.5 - 0.1 / 2.01, 1e-4);
    EXPECT_NEAR(flat[1]->SmoothR.x, 0.5 + 0.1 / 2.01, 1e-4);

    // A neighbour closer than 1e-5 in x keeps the corner sharp.
    PointVector step = MakePoints({{0.0, 0.0}, {0.5, 1.0, 0.5, 0.5, 0.3}, {0.500001, 0.0}, {1, 0}});
    // The right neighbour sits 1e-6 away in x, below the 1e-5 limit, so no corner is made even
    // though smooth is 0.3.
    EXPECT_FALSE(step[1]->SmoothValid);

    // A peak: the rounded corner stays below it and joins both segments without a jump.
    PointVector peak = MakePoints({{0, 0}, {0.5, 1, 0.5, 0.5, 0.2}, {1, 0}});
    const double sharp = 1.0;
    EXPECT_LT(BezierChain::GetYPercByXPerc(0.5, &peak, true), sharp - 0.01);
    // false ignores the corner and reads the sharp apex exactly.
    EXPECT_DOUBLE_EQ(BezierChain::GetYPercByXPerc(0.5, &peak, false), sharp);
    // Probes 1e-7 either side of each corner edge; a gap over 1e-4 would mean the corner does not
    // meet its segment.
    for (double edge : {peak[1]->SmoothL.x, peak[1]->SmoothR.x})
    {
        const double before = BezierChain::GetYPercByXPerc(edge - 1e-7, &peak, true);
        const double after = BezierChain::GetYPercByXPerc(edge + 1e-7, &peak, true);
        EXPECT_NEAR(before, after, 1e-4) << edge;
    }
    // Symmetric corner, symmetric values.
    EXPECT_NEAR(BezierChain::GetYPercByXPerc(0.45, &peak, true),
                BezierChain::GetYPercByXPerc(0.55, &peak, true), 1e-6);
}

TEST(BezierChainEvaluation, OnePointsCornerIsRefreshedAlone)
{
    PointVector v = MakePoints({{0, 0}, {0.5, 1, 0.5, 0.5, 0.2}, {1, 0}});
    // The smooth value drops from 0.2 to 0.1 without a refresh, so the cache still holds the wider
    // corner.
    v[1]->smooth = 0.1;
    // A value no refresh would compute, poisoned on purpose so that any refresh of the neighbour
    // shows.
    v[0]->SmoothL = {7, 7};
    const double before = v[1]->SmoothL.x;
    // Same coordinates, different object: points are matched by identity, not by value.
    const SP stranger(0.5, 0.5, 0.5, 0.5, false, false, true);
    BezierChain::UpdateSmoothPoints(&stranger, &v);
    EXPECT_EQ(v[1]->SmoothL.x, before) << "a point not in the vector changes nothing";
    // A smaller radius moves SmoothL.x from 0.5 minus the old radius towards 0.5.
    BezierChain::UpdateSmoothPoints(v[1].get(), &v);
    EXPECT_GT(v[1]->SmoothL.x, before) << "the smaller radius moves the corner's start closer";
    EXPECT_EQ(v[0]->SmoothL.x, 7.0) << "neighbours keep their caches";
}

TEST(BezierChainSampling, EdgeCases)
{
    std::vector<double> out = {0.3, 0.4};
    PointVector empty;
    // An empty chain only resizes the buffer: the two values already there stay, and the two new
    // ones come from the resize as 0.
    BezierChain::GetBezierData(&out, 4, &empty);
    EXPECT_EQ(out, (std::vector<double>{0.3, 0.4, 0.0, 0.0}));

    // A negative count leaves the buffer empty, and a null buffer returns without a write.
    BezierChain::GetBezierData(&out, -5, &empty);
    EXPECT_TRUE(out.empty());
    BezierChain::GetBezierData(nullptr, 5, &empty);

    PointVector line = MakePoints({{0, 0.25}, {1, 0.75}});
    // One sample reads x 0 only.
    BezierChain::GetBezierData(&out, 1, &line);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(out[0], 0.25);

    // Samples sit at x = i / (N - 1), so five on this line give 0.25 + 0.5 x i / 4.
    BezierChain::GetBezierData(&out, 5, &line);
    EXPECT_EQ(out, (std::vector<double>{0.25, 0.375, 0.5, 0.625, 0.75}));

    // Values outside 0..1 are clamped, NaN passes.
    PointVector high = MakePoints({{0, 1.5}, {1, -0.5}});
    // The line runs from 1.5 to -0.5, so x 0, 0.5 and 1 read 1.5, 0.5 and -0.5, clamped to 1, 0.5
    // and 0.
    BezierChain::GetBezierData(&out, 3, &high);
    EXPECT_EQ(out, (std::vector<double>{1.0, 0.5, 0.0}));
}

// The buffer path solves a segment's samples together; each sample must stay within
// 1e-12 of a single evaluation at its x, on every kind of segment the solver treats
// apart: steep ends, nearly and exactly straight controls, corners, vertical steps,
// values outside 0..1, short segments and many points.
TEST(BezierChainSampling, MatchesSingleEvaluationOnEverySample)
{
    constexpr double kBound = 1e-12;
    auto check = [&](const char* name, PointVector& v)
    {
        // Counts from the smallest through two primes to a large buffer, so no sample grid lines
        // up with the points.
        for (int N : {2, 3, 17, 9973, 96000})
        {
            std::vector<double> out;
            BezierChain::GetBezierData(&out, N, &v);
            ASSERT_EQ(out.size(), static_cast<size_t>(N));
            for (int i = 0; i < N; ++i)
            {
                double y = BezierChain::GetYPercByXPerc(i / (N - 1.0), &v, true);
                // Clamps to match the buffer. A NaN fails both tests and passes through unchanged,
                // which the next branch checks.
                y = y < 0 ? 0 : (y > 1 ? 1 : y);
                if (std::isnan(y))
                    ASSERT_TRUE(std::isnan(out[i])) << name << " N " << N << " at " << i;
                else
                    ASSERT_NEAR(out[i], y, kBound) << name << " N " << N << " at " << i;
            }
            // Any part of the samples alone gives the same values as the whole.
            for (const auto [first, count] : {std::pair<int, int>{0, N}, {N / 3, N / 2 + 1}, {N - 1, 5}})
            {
                std::vector<double> part;
                // The second argument is the full grid's size, so part k is the sample at x =
                // (first + k) / (N - 1).
                BezierChain::GetBezierDataRange(&part, N, first, count, &v);
                ASSERT_EQ(part.size(), static_cast<size_t>(std::min(count, N - first)));
                for (size_t k = 0; k < part.size(); ++k)
                    if (std::isnan(out[first + k]))
                        ASSERT_TRUE(std::isnan(part[k]));
                    else
                        ASSERT_NEAR(part[k], out[first + k], kBound)
                            << name << " N " << N << " from " << first;
            }
        }
    };
    struct Case
    {
        const char* name;
        std::initializer_list<P> points;
    };
    const Case cases[] = {
        {"corners, step and bent segments",
         {{0, 0.1, 0.2, 0.8, 0},
          {0.13, 0.9, 0.7, 0.1, 0.05},
          {0.3, 0.3, 0.5, 0.5, 0.2},
          {0.3, 0.6, 0.1, 0.3, 0},
          {0.55, 0.55, 0.9, 0.9, 0.1},
          {1, 0.0}}},
        {"vertical tangents at both ends", {{0, 0, 0.0, 0.2}, {0.5, 1, 1.0, 0.7}, {1, 0}}},
        {"nearly straight controls",
         {{0, 0, 0.5 + 3e-11, 0.1},
          {0.2, 1, 0.5 - 4e-7, 0.9},
          {0.4, 0, 0.5 + 1e-5, 0.2},
          {0.6, 1, 0.5 - 3e-5, 0.3},
          {0.8, 0, 0.5004, 0.8},
          {1, 1}}},
        {"steep short segments",
         {{0, 0}, {0.40001, 0, 0.3, 0.2}, {0.40002, 1, 0.8}, {0.6, 1, 0.05}, {0.6001, 0}, {1, 1}}},
        {"vertical tangents on short segments",
         {{0, 0}, {0.3173, 0, 0.0, 0.5}, {0.3177, 1, 1.0, 0.5}, {0.6011, 1, 0.0, 0.5}, {0.6017, 0}, {1, 0}}},
        {"values outside 0..1", {{0, -0.5, 0.3, 0.1}, {0.5, 1.7, 0.7, 0.9}, {1, -0.2}}},
        {"starts late and ends early", {{0.2, 0.4, 0.1, 0.6}, {0.7, 0.9, 0.95, 0.4}}},
        {"rounded peaks", {{0, 0}, {0.3, 1, 0.2, 0.8, 0.2}, {0.6, 0, 0.9, 0.1, 0.3}, {1, 1}}},
        {"NaN control", {{0, 0, kNaN, 0.5}, {0.5, 1}, {1, 0}}},
    };
    for (const Case& c : cases)
    {
        PointVector v = MakePoints(c.points);
        check(c.name, v);
    }

    // Many points with controls spread over the whole range, corners on some.
    PointVector dense;
    // 200 points whose controls spread over 0..1 by fmod steps; every fourth point, where i % 4 ==
    // 1, gets a small corner.
    for (int i = 0; i < 200; ++i)
    {
        const double x = i / 199.0;
        auto p = std::make_shared<SP>(x, 0.5 + 0.45 * std::sin(i * 2.3), std::fmod(i * 0.377, 1.0),
                                      std::fmod(i * 0.611, 1.0), false, false, true);
        p->smooth = i % 4 == 1 ? 0.003 : 0.0;
        dense.push_back(p);
    }
    // Built without MakePoints, so the corner caches are refreshed here.
    BezierChain::UpdateSmoothPoints(nullptr, &dense);
    check("200 points", dense);
}

class ChainFixture : public ::testing::Test
{
  protected:
    BezierChain chain;

    // Replaces the chain's points directly, bypassing AddPoint's clamping, sorting and hook.
    void Set(std::initializer_list<P> list) { chain.Points = MakePoints(list); }
    // Positions only, for comparing the point list before and after an operation.
    std::vector<std::pair<double, double>> XY() const
    {
        std::vector<std::pair<double, double>> r;
        for (const auto& p : chain.Points)
            r.emplace_back(p->xperc, p->yperc);
        return r;
    }
};

TEST_F(ChainFixture, RepairOfAnEmptyChainGivesTwoEnds)
{
    // The argument forces a repair; without it, only Settings.RepairRequested starts one, as the
    // out-of-range case below shows.
    chain.RepairPointChain(false);
    EXPECT_TRUE(chain.Points.empty()) << "acts only when asked";
    chain.RepairPointChain(true);
    // An empty chain gets two ends at y 0.5 that cannot be deleted and are fixed in x but free in
    // y.
    EXPECT_EQ(XY(), (std::vector<std::pair<double, double>>{{0, 0.5}, {1, 0.5}}));
    for (const auto& p : chain.Points)
    {
        EXPECT_FALSE(p->deleteable);
        EXPECT_TRUE(p->fixedx);
        EXPECT_FALSE(p->fixedy);
    }
}

TEST_F(ChainFixture, RepairSnapsCutsAndKeepsTheCurveValue)
{
    // x within 5e-8 of 0 or 1 snaps onto the end.
    Set({{0.00000005, 0.2}, {0.5, 0.4}, {0.99999995, 0.6}});
    chain.RepairPointChain(true);
    EXPECT_EQ(XY(), (std::vector<std::pair<double, double>>{{0, 0.2}, {0.5, 0.4}, {1, 0.6}}));
    // Only the ends become fixed; the inner point stays deleteable and free in x.
    EXPECT_TRUE(chain.Points[1]->deleteable);
    EXPECT_FALSE(chain.Points[1]->fixedx);

    // A point at 1.2 is replaced by an end point carrying the curve's value at 1.
    Set({{0, 0}, {0.5, 0.5}, {1.2, 0.9}});
    chain.Settings.RepairRequested = true;
    chain.RepairPointChain(false);
    ASSERT_EQ(chain.Points.size(), 3u);
    EXPECT_EQ(chain.Points[2]->xperc, 1.0);
    // The straight segment from (0.5, 0.5) to (1.2, 0.9) reads 0.5 + 0.4 x 0.5 / 0.7, about
    // 0.7857, at x 1.
    EXPECT_NEAR(chain.Points[2]->yperc, 0.5 + 0.5 * 0.4 / 0.7, 1e-9);

    // A point below 0 is replaced by a start point carrying the curve's value at 0.
    Set({{-1, 0}, {1, 1}});
    chain.RepairPointChain(true);
    ASSERT_EQ(chain.Points.size(), 2u);
    // The line from (-1, 0) to (1, 1) reads 0 + 1 x 1 / 2 = 0.5 at x 0.
    EXPECT_NEAR(chain.Points[0]->yperc, 0.5, 1e-9);

    // Out-of-range control values are clamped.
    Set({{0, 0}, {1, 1}});
    chain.Points[0]->bxp = 3.0;
    chain.Points[0]->byp = -1.0;
    chain.RepairPointChain(true);
    EXPECT_EQ(chain.Points[0]->bxp, 1.0);
    EXPECT_EQ(chain.Points[0]->byp, 0.0);
}

TEST_F(ChainFixture, RepairCollapsesNearDuplicatesKeepingTheUndeletable)
{
    // 0.0005 apart in x and 0.0004 in y: close enough to collapse into one point.
    Set({{0, 0}, {0.5, 0.5}, {0.5005, 0.5004}, {1, 1}});
    chain.Points[2]->deleteable = false;
    SP* survivor = chain.Points[2].get();
    chain.ActivePoint = chain.Points[1].get();
    // The undeletable later point survives, and ActivePoint, which pointed at the removed point,
    // is cleared.
    chain.RepairPointChain(true);
    ASSERT_EQ(chain.Points.size(), 3u);
    EXPECT_EQ(chain.Points[1].get(), survivor);
    EXPECT_EQ(chain.ActivePoint, nullptr);

    Set({{0, 0}, {0.5, 0.5}, {0.5005, 0.5004}, {1, 1}});
    SP* earlier = chain.Points[1].get();
    // With both points deleteable, the earlier one is kept.
    chain.RepairPointChain(true);
    ASSERT_EQ(chain.Points.size(), 3u);
    EXPECT_EQ(chain.Points[1].get(), earlier);
}

TEST_F(ChainFixture, SafeEraseLeavesNoReferenceBehind)
{
    Set({{0, 0}, {0.3, 0.3}, {0.6, 0.6}, {1, 1}});
    SP* gone = chain.Points[1].get();
    SP* kept = chain.Points[2].get();
    // Every kind of reference the chain holds points at the erased point, so one missed reference
    // would fail below.
    chain.ActivePoint = chain.LastActivePoint = chain.AreaPoint = gone;
    chain.LeftBoundaryPoint = chain.RightBoundaryPoint = gone;
    chain.MultiSelection = {kept, gone};
    chain.SelectionCopies = {*kept, *gone};
    chain.Companions = {gone, kept};
    // Returns the iterator to the element after the erased one.
    auto next = chain.SafeErase(chain.Points.begin() + 1);
    EXPECT_EQ(next->get(), kept);
    for (SP* ref : {chain.ActivePoint, chain.LastActivePoint, chain.AreaPoint, chain.LeftBoundaryPoint,
                    chain.RightBoundaryPoint})
        EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(chain.MultiSelection, std::vector<SP*>{kept});
    ASSERT_EQ(chain.SelectionCopies.size(), 1u);
    // The value copies lose the erased point's copy and keep the one at x 0.6.
    EXPECT_EQ(chain.SelectionCopies[0].xperc, 0.6);
    EXPECT_EQ(chain.Companions, std::vector<SP*>{kept});
}

TEST_F(ChainFixture, AddPointClampsSortsAndCallsTheHook)
{
    int calls = 0;
    chain.RemoteAddPointEditFunc = [&](SP* p)
    {
        ++calls;
        return p;
    };
    // The two end points pass through the hook too, hence two calls before any AddPoint.
    chain.SetFixedStartAndEndPoint(true, false, true, true, true);
    EXPECT_TRUE(chain.Settings.FixedEnds);
    EXPECT_EQ(calls, 2);
    // x 1.5, y -0.2 and bxp 2 are clamped to 1, 0 and 1; the new point becomes active and an
    // update is left pending.
    SP* added = chain.AddPoint(1.5, -0.2, 2.0, 0.3, false, false, true, {"a"}, {4.0}, true);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(chain.ActivePoint, added);
    EXPECT_TRUE(chain.UpdatePending);
    EXPECT_EQ(added->xperc, 1.0);
    EXPECT_EQ(added->yperc, 0.0);
    EXPECT_EQ(added->bxp, 1.0);
    // Stable: the new point at x 1 follows the end point already there.
    EXPECT_EQ(chain.Points.back().get(), added);
    // The end placed by SetFixedStartAndEndPoint stays at index 1, fixed in y.
    EXPECT_TRUE(chain.Points[1]->fixedy);

    // A NaN x would leave the order undefined; it reads as 0.
    SP* nan = chain.AddPoint(SP(kNaN, 0.5, 0.5, 0.5, false, false, true), false, false);
    EXPECT_EQ(nan->xperc, 0.0);
}

TEST(BezierChainKeySnap, CentresOfKeys)
{
    struct Case
    {
        double y;
        int lo, hi;
        double expected;
    };
    // 36..47 gives 12 keys, so y maps to band k of 12 with centre (k + 0.5) / 12. Thus y 0.5 falls
    // in band 6 and 0.49 in band 5, y 1 stays in the last band rather than a thirteenth, y -3 is
    // clamped to the first, a single key reads 0.5, and 0..131 gives 132 bands.
    const Case cases[] = {
        {0.0, 36, 47, 1.0 / 24.0},
        {1.0, 36, 47, 23.0 / 24.0},
        {0.5, 36, 47, 6.0 / 12.0 + 1.0 / 24.0},
        {0.49, 36, 47, 5.0 / 12.0 + 1.0 / 24.0},
        {-3.0, 36, 47, 1.0 / 24.0},
        {0.3, 60, 60, 0.5},
        {0.0, 0, 131, 0.5 / 132.0},
        {1.0, 0, 131, 131.5 / 132.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BezierChain::KeySnapY(c.y, c.lo, c.hi), c.expected, 1e-12) << c.y << " " << c.lo;
}

TEST_F(ChainFixture, CopiesAndTheChangeTest)
{
    Set({{0, 0}, {0.5, 0.8, 0.3, 0.6, 0.1}, {1, 1}});
    int owner = 0;
    chain.Points[1]->userdata = &owner;
    chain.Points[1]->dblattri = {1.0, 2.0};
    // Transient points are left out of the copy but not out of CopyTo, as the counts of 3 and 4
    // below show.
    auto transientPoint = std::make_shared<SP>(0.7, 0.1, 0.5, 0.5, false, false, true);
    transientPoint->transient = true;
    chain.Points.insert(chain.Points.begin() + 2, transientPoint);

    PointVector copy = chain.GetPointChainCopy();
    ASSERT_EQ(copy.size(), 3u);
    // The copy holds new objects, yet carries the userdata pointer over.
    EXPECT_NE(copy[1].get(), chain.Points[1].get());
    EXPECT_EQ(copy[1]->userdata, &owner);
    // Equality compares values, not objects; a null chain is never equal.
    EXPECT_TRUE(chain.PointChainsAreEqual(&copy));
    EXPECT_FALSE(chain.PointChainsAreEqual(nullptr));

    struct Change
    {
        const char* name;
        void (*apply)(SP&);
    };
    // Each change alters one field of one point, so a field the comparison skipped would fail
    // alone.
    const Change changes[] = {
        {"x", [](SP& p) { p.xperc = 0.51; }},
        {"y", [](SP& p) { p.yperc = 0.7; }},
        {"bxp", [](SP& p) { p.bxp = 0.31; }},
        {"byp", [](SP& p) { p.byp = 0.61; }},
        {"smooth", [](SP& p) { p.smooth = 0.2; }},
        {"fixedy", [](SP& p) { p.fixedy = true; }},
        {"deleteable", [](SP& p) { p.deleteable = false; }},
        {"attribute value", [](SP& p) { p.dblattri[1] = 3.0; }},
        {"attribute count", [](SP& p) { p.dblattri.push_back(0.0); }},
        {"NaN is never equal", [](SP& p) { p.yperc = std::numeric_limits<double>::quiet_NaN(); }},
    };
    for (const Change& c : changes)
    {
        PointVector changed = chain.GetPointChainCopy();
        c.apply(*changed[1]);
        EXPECT_FALSE(chain.PointChainsAreEqual(&changed)) << c.name;
    }
    // Dropping the last point tests a difference in length.
    copy.pop_back();
    EXPECT_FALSE(chain.PointChainsAreEqual(&copy));

    // CopyTo keeps the order as it stands and drops owner data.
    BezierChain target;
    target.Settings.LogScale = false;
    chain.Settings.LogScale = true;
    // Leaves the source unsorted, to show that CopyTo keeps the order as it stands.
    std::swap(chain.Points[0], chain.Points[1]);
    // A stale selection in the target is cleared rather than kept.
    target.MultiSelection = {nullptr};
    chain.CopyTo(&target);
    ASSERT_EQ(target.Points.size(), 4u);
    EXPECT_EQ(target.Points[0]->xperc, 0.5);
    EXPECT_EQ(target.Points[0]->userdata, nullptr);
    EXPECT_TRUE(target.Settings.LogScale);
    EXPECT_TRUE(target.MultiSelection.empty());
}

TEST_F(ChainFixture, IdleRunsThePendingUpdateOnce)
{
    int updates = 0;
    chain.UpdateFunc = [&] { ++updates; };
    Set({{1, 1}, {0, 0}});
    // false defers the update to idle; two idle steps run it once, and the points come out sorted
    // by x.
    chain.Update(false);
    EXPECT_EQ(updates, 0);
    chain.OnIdle();
    chain.OnIdle();
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(chain.UpdatePending);
    EXPECT_EQ(chain.Points[0]->xperc, 0.0);
}

// The walks over a whole chain (its repair, its corner refresh, its text) ask a stop check every few
// thousand points: a curve of hundreds of thousands of points (an analysed noise) takes tens of
// milliseconds a walk. A stop raised at any of their questions ends the walk there; a flag that
// never rises changes nothing.
TEST(BezierChainStop, AStopAtAnyQuestionEndsTheWalkAndNoStopChangesNothing)
{
    // Large enough for several stop questions at every StopCheck::kInterval.
    constexpr std::size_t kCount = 20000;
    // Noisy values with runs of near duplicates, some points outside 0..1, the order shuffled or not.
    auto fill = [](BezierChain& chain, bool shuffled)
    {
        chain.Points.clear();
        std::uint32_t seed = 7;
        auto next = [&seed]
        {
            // A fixed-seed linear congruential generator, divided by 2^32 to give values in 0..1.
            // Its fixed seed makes the chains built for one case identical.
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed) / 4294967296.0;
        };
        for (std::size_t i = 0; i < kCount; ++i)
        {
            // x = (i - 10) / 19980, so points 0..9 lie below 0 and 19991..19999 above 1, with
            // neighbours about 5e-5 apart.
            const double x = (static_cast<double>(i) - 10.0) / static_cast<double>(kCount - 20);
            // Every seventh point repeats the previous y; at i 3 a point already exists.
            const double y = i % 7 == 3 ? chain.Points.back()->yperc : next();
            chain.Points.push_back(std::make_shared<SP>(x, y, next(), next(), false, false, i % 5 != 0));
            chain.Points.back()->smooth = 0.02;
        }
        // A shuffle that swaps each slot with an earlier one, drawn from the same generator so it
        // repeats exactly.
        if (shuffled)
            for (std::size_t i = kCount - 1; i > 0; --i)
                std::swap(chain.Points[i],
                          chain.Points[static_cast<std::size_t>(next() * static_cast<double>(i))]);
    };
    // Every number of every point, caches included, bit for bit.
    auto numbers = [](const BezierChain& chain)
    {
        // The three flags are packed as bits 1, 2 and 4 into one more double, and the bytes are
        // compared, so even NaNs must match.
        std::string bytes;
        for (const auto& p : chain.Points)
            for (const double v :
                 {p->xperc, p->yperc, p->bxp, p->byp, p->smooth, p->SmoothL.x, p->SmoothL.y, p->SmoothC1.x,
                  p->SmoothC1.y, p->SmoothR.x, p->SmoothR.y, p->SmoothC2.x, p->SmoothC2.y,
                  static_cast<double>(p->fixedx + 2 * p->fixedy + 4 * p->deleteable)})
                bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
        return bytes;
    };
    struct Case
    {
        const char* name;
        bool shuffled;
        // Runs the walk; what it leaves (the text, or the points).
        std::function<std::string(BezierChain&, const StopCheck&)> walk;
    };
    const Case cases[] = {
        {"repair of a shuffled chain", true,
         [&](BezierChain& c, const StopCheck& stop)
         {
             c.RepairPointChain(true, stop);
             return numbers(c);
         }},
        {"repair of a sorted chain", false,
         [&](BezierChain& c, const StopCheck& stop)
         {
             c.RepairPointChain(true, stop);
             return numbers(c);
         }},
        {"sort and corner refresh", true,
         [&](BezierChain& c, const StopCheck& stop)
         {
             c.SortAndRefresh(stop);
             return numbers(c);
         }},
        {"corner refresh", false,
         [&](BezierChain& c, const StopCheck& stop)
         {
             BezierChain::UpdateSmoothPoints(nullptr, &c.Points, stop);
             return numbers(c);
         }},
        {"text", false, [](BezierChain& c, const StopCheck& stop) { return c.PointChainToString(stop); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BezierChain unchecked;
        fill(unchecked, c.shuffled);
        // A default StopCheck never stops, which gives the reference result.
        const std::string whole = c.walk(unchecked, {});

        std::atomic<bool> flag{false};
        int questions = 0;
        const StopCheck::Watcher count = [&](const char*) { ++questions; };
        BezierChain asked;
        fill(asked, c.shuffled);
        // A flag that never rises must leave exactly the reference, and at least kCount /
        // kInterval questions must be asked.
        EXPECT_EQ(c.walk(asked, StopCheck(&flag, &count)), whole);
        EXPECT_GE(questions, static_cast<int>(kCount / StopCheck::kInterval));

        // Stops at the first question, the middle one and the last one.
        for (const int at : {1, (questions + 1) / 2, questions})
        {
            SCOPED_TRACE("stopped at question " + std::to_string(at) + " of " + std::to_string(questions));
            std::atomic<bool> stop{false};
            int seen = 0, after = 0;
            // Once the flag is up, any further question counts in after; the walk must ask none,
            // so it ends where it saw the stop.
            const StopCheck::Watcher raise = [&](const char*)
            {
                if (stop)
                    ++after;
                else if (++seen == at)
                    stop = true;
            };
            BezierChain stopped;
            fill(stopped, c.shuffled);
            const std::string left = c.walk(stopped, StopCheck(&stop, &raise));
            EXPECT_EQ(after, 0);
            // A stopped text walk returns an empty string rather than part of the text.
            if (std::string(c.name) == "text") EXPECT_TRUE(left.empty());
        }
    }
}

} // namespace
} // namespace ZADRIX
