#include "curves/bezier_algos.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"

namespace ZADRIX
{
namespace
{

using namespace BezierAlgos;

Point Bez(Point A, Point C, Point B, double t)
{
    const double u = 1 - t;
    return {u * u * A.x + 2 * u * t * C.x + t * t * B.x, u * u * A.y + 2 * u * t * C.y + t * t * B.y};
}

std::vector<Point> Sample(Point A, Point C, Point B, int count)
{
    std::vector<Point> q;
    for (int i = 1; i < count; ++i)
        q.push_back(Bez(A, C, B, static_cast<double>(i) / count));
    return q;
}

// Distance from q to the piecewise quadratic described by sections.
double DistanceToFit(const std::vector<BezierSection<Point>>& fit, Point q)
{
    double best = INFINITY;
    for (size_t i = 1; i < fit.size(); ++i)
    {
        const Point A = fit[i - 1].point, C = fit[i].control, B = fit[i].point;
        const Point p = Bez(A, C, B, FindNearestT(A, C, B, q));
        best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
    }
    return best;
}

TEST(BezierAlgos, FindControlPointRecoversKnownQuadratics)
{
    struct Case
    {
        Point A, C, B;
    };
    const Case cases[] = {
        {{0, 0}, {0.5, 0.5}, {1, 1}},         {{0, 0}, {0.2, 0.8}, {1, 1}},     {{0, 1}, {0.8, 0.9}, {1, 0}},
        {{0.2, 0.3}, {0.3, 0.3}, {0.6, 0.9}}, {{0, 0.5}, {0.5, 0.1}, {1, 0.1}},
    };
    for (const Case& c : cases)
    {
        // The fit minimises distances to the curve by a coordinate search that settles
        // within a few thousandths, not on the exact control.
        const std::vector<Point> samples = Sample(c.A, c.C, c.B, 10);
        const Point found = FindControlPoint(c.A, c.B, samples);
        const std::vector<BezierSection<Point>> fit = {{c.A, c.A}, {c.B, found}};
        for (const Point& q : samples)
            EXPECT_LT(DistanceToFit(fit, q), 1e-2) << c.C.x << "," << c.C.y;
    }
    // No interior points, or only copies of the ends: the chord's midpoint.
    const Point mid = FindControlPoint(Point{0, 0}, Point{1, 0.5}, {{0, 0}, {1, 0.5}});
    EXPECT_DOUBLE_EQ(mid.x, 0.5);
    EXPECT_DOUBLE_EQ(mid.y, 0.25);
}

TEST(BezierAlgos, NearestParameterAndGoldenSearch)
{
    const Point A{0, 0}, C{0.5, 0.5}, B{1, 1};
    EXPECT_NEAR(FindNearestT(A, C, B, Point{0.3, 0.3}), 0.3, 1e-9);
    EXPECT_NEAR(FindNearestT(A, C, B, Point{-1, -1}), 0.0, 1e-9);
    EXPECT_NEAR(FindNearestT(A, C, B, Point{0.2, 0.4}), 0.3, 1e-9);
    EXPECT_NEAR(GoldenSectionSearch([](double x) { return (x - 0.3) * (x - 0.3); }, 0, 1, 1e-12, 100), 0.3,
                1e-6);
    // The count bounds the work even when the tolerance is never reached.
    EXPECT_NEAR(GoldenSectionSearch([](double x) { return x; }, 0, 1, 0, 3), 0.5 * std::pow(0.6180339887, 3),
                1e-6);
}

TEST(BezierAlgos, CollinearPointsBecomeOneSegment)
{
    std::vector<Point> line;
    for (int i = 0; i <= 40; ++i)
        line.push_back({i / 40.0, 0.1 + 0.7 * i / 40.0});
    for (double tol : {0.0, 1e-6, 0.05})
    {
        const auto fit = SimplifyPointChain(line, tol);
        ASSERT_EQ(fit.size(), 2u) << tol;
        EXPECT_DOUBLE_EQ(fit.back().point.x, 1.0);
    }
}

TEST(BezierAlgos, AJumpIsNeverBridged)
{
    std::vector<Point> step;
    for (int i = 0; i <= 10; ++i)
        step.push_back({0.05 * i, 0.2});
    for (int i = 0; i <= 10; ++i)
        step.push_back({0.5005 + 0.0499 * i, 0.8});
    const auto fit = SimplifyPointChain(step, 1.0);
    bool endsAtLow = false, startsAtHigh = false;
    for (const auto& s : fit)
    {
        endsAtLow |= s.point.x == 0.5 && s.point.y == 0.2;
        startsAtHigh |= s.point.x == 0.5005 && s.point.y == 0.8;
    }
    EXPECT_TRUE(endsAtLow);
    EXPECT_TRUE(startsAtHigh);
}

TEST(BezierAlgos, FitsStayNearTheShapeAndShrinkWithTolerance)
{
    std::vector<Point> wave;
    for (int i = 0; i <= 120; ++i)
    {
        const double x = i / 120.0;
        wave.push_back({x, 0.5 + 0.4 * std::sin(x * 9.0) * (1 - x)});
    }
    size_t previous = SIZE_MAX;
    for (double tol : {0.0005, 0.002, 0.01, 0.05, 0.2})
    {
        const auto fit = SimplifyPointChain(wave, tol);
        EXPECT_LE(fit.size(), previous) << tol;
        previous = fit.size();
        EXPECT_EQ(fit.front().point.x, 0.0);
        EXPECT_EQ(fit.back().point.x, 1.0);
        // Only a few points of each span are tested against the tolerance and the
        // control search settles within a few thousandths, so allow that much slack.
        double worst = 0;
        for (const Point& q : wave)
            worst = std::max(worst, DistanceToFit(fit, q));
        EXPECT_LE(worst, 4.0 * tol + 0.003) << tol;
    }
    EXPECT_LT(previous, 6u);
}

// Fitted controls do not depend on the tolerance, so a shared cache changes no result.
TEST(BezierAlgos, SharedFitsGiveTheSameSections)
{
    std::vector<Point> wave;
    for (int i = 0; i <= 40; ++i)
        wave.push_back({i / 40.0, 0.5 + 0.4 * std::sin(i * 0.4)});
    FitCache<Point> cache;
    for (double tol : {0.05, 0.001, 0.2, 0.001, 0.0})
    {
        const auto plain = SimplifyPointChain(wave, tol);
        const auto shared = SimplifyPointChain(wave, tol, &cache);
        ASSERT_EQ(plain.size(), shared.size()) << tol;
        for (size_t i = 0; i < plain.size(); ++i)
        {
            EXPECT_EQ(plain[i].point.x, shared[i].point.x);
            EXPECT_EQ(plain[i].point.y, shared[i].point.y);
            EXPECT_EQ(plain[i].control.x, shared[i].control.x);
            EXPECT_EQ(plain[i].control.y, shared[i].control.y);
        }
    }
    EXPECT_FALSE(cache.empty());
}

// The greedy fit as first written: every candidate span fitted and its control
// tested. Spans skipped without a fit must not change a single section.
std::vector<BezierSection<Point>> ReferenceSections(const std::vector<Point>& P, double tol)
{
    const size_t n = P.size();
    std::vector<BezierSection<Point>> sections{{P[0], P[0]}};
    std::vector<char> isBreak(n, 0);
    for (size_t i = 1; i < n; ++i)
        if (std::fabs(P[i].x - P[i - 1].x) < 0.001 && std::fabs(P[i].y - P[i - 1].y) > 0.1)
            isBreak[i - 1] = isBreak[i] = 1;
    size_t s = 0;
    while (s < n - 1)
    {
        size_t e = s + 1;
        Point control{0.5 * (P[s].x + P[s + 1].x), 0.5 * (P[s].y + P[s + 1].y)};
        long lo = static_cast<long>(s) + 1, hi = static_cast<long>(n) - 1;
        while (hi >= lo)
        {
            const long mid = lo + (hi - lo) / 2;
            bool crosses = false;
            for (long k = static_cast<long>(s) + 1; k < mid; ++k)
                crosses |= isBreak[static_cast<size_t>(k)] != 0;
            if (crosses)
            {
                hi = mid - 1;
                continue;
            }
            const std::vector<Point> interior(P.begin() + static_cast<long>(s) + 1, P.begin() + mid);
            Point found{};
            if (PointsLieOnCurve(P[s], P[static_cast<size_t>(mid)], interior, tol, &found))
            {
                e = static_cast<size_t>(mid);
                control = found;
                lo = mid + 1;
            }
            else
                hi = mid - 1;
        }
        sections.push_back({P[e], control});
        s = e;
    }
    return sections;
}

std::vector<std::vector<Point>> FitFixtures()
{
    std::vector<std::vector<Point>> lists;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-0.02, 0.02);
    for (int k = 0; k < 4; ++k)
    {
        std::vector<Point> wave;
        const int n = 12 + 7 * k;
        for (int i = 0; i < n; ++i)
        {
            const double x = i / (n - 1.0);
            wave.push_back({x, 0.5 + 0.35 * std::sin(x * (3.0 + 2.0 * k)) + noise(rng)});
        }
        lists.push_back(wave);
    }
    // A step, a straight run and repeated points.
    lists.push_back({{0, 0.2}, {0.2, 0.2}, {0.4, 0.2}, {0.4004, 0.9}, {0.7, 0.9}, {1, 0.5}});
    lists.push_back({{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}});
    lists.push_back({{0, 0.5}, {0.5, 0.8}, {0.5, 0.8}, {0.5, 0.8}, {1, 0.5}});
    lists.push_back({{0, 0.5}, {0.3, 0.1}, {0, 0.5}, {0, 0.5}});
    return lists;
}

TEST(BezierAlgos, SkippedSpansChangeNoSection)
{
    for (const std::vector<Point>& P : FitFixtures())
        for (double tol : {0.0, 0.003, 0.02, 0.08, 0.3})
        {
            const auto reference = ReferenceSections(P, tol);
            const auto fit = SimplifyToSections(P, tol);
            ASSERT_EQ(fit.size(), reference.size()) << P.size() << " " << tol;
            for (size_t i = 0; i < fit.size(); ++i)
            {
                EXPECT_EQ(fit[i].point.x, reference[i].point.x);
                EXPECT_EQ(fit[i].point.y, reference[i].point.y);
                EXPECT_EQ(fit[i].control.x, reference[i].control.x);
                EXPECT_EQ(fit[i].control.y, reference[i].control.y);
            }
            // The search for the largest tolerance stops early with the same answer.
            EXPECT_EQ(FitsOneSegment(P, tol), SimplifyPointChain(P, tol).size() < 3)
                << P.size() << " " << tol;
        }
}

TEST(BezierAlgos, DuplicatesAndShortLists)
{
    EXPECT_EQ(SimplifyPointChain(std::vector<Point>{{0, 0}, {1, 1}}, 0.1).size(), 2u);
    EXPECT_TRUE(SimplifyPointChain(std::vector<Point>{}, 0.1).empty());
    const std::vector<BezierSection<Point>> sections = {
        {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, {{1, 1}, {0.5, 0.5}}};
    EXPECT_EQ(RemoveDuplicatePoints(sections, 1e-12).size(), 2u);
}

class SimplifyGesture : public ::testing::Test
{
  protected:
    BezierChain chain;

    void SetUp() override
    {
        chain.SetFixedStartAndEndPoint(true, false, true, false, false);
        for (int i = 1; i < 30; ++i)
        {
            const double x = i / 30.0;
            chain.AddPoint(x, 0.5 + 0.3 * std::sin(x * 6.0), 0.5, 0.5, false, false, true, {}, {}, true);
        }
        chain.RepairPointChain(true);
    }
    std::vector<std::pair<double, double>> XY() const
    {
        std::vector<std::pair<double, double>> r;
        for (const auto& p : chain.Points)
            r.emplace_back(p->xperc, p->yperc);
        return r;
    }
};

TEST_F(SimplifyGesture, StartChangesNothingAndApplyDependsOnlyOnTheSlider)
{
    const auto before = XY();
    chain.MultiSelection = {chain.Points[3].get()}; // one point: the whole curve
    chain.StartSimplify();
    EXPECT_TRUE(chain.SimplifyActive);
    EXPECT_EQ(XY(), before);
    EXPECT_EQ(chain.TolerancePosition, 0.5);
    EXPECT_EQ(chain.RecordedPoints.size(), 2 * before.size() - 1);
    // The worker searches the largest tolerance; no fit is shown before one is asked for.
    chain.WaitForSimplify();
    chain.OnIdle();
    EXPECT_EQ(XY(), before);
    EXPECT_GT(chain.MaxTolerance, 0.0);
    EXPECT_EQ(chain.SimplifyTolerance(0.0), 0.0);
    EXPECT_NEAR(chain.SimplifyTolerance(1.0), chain.MaxTolerance, 1e-15);

    chain.TolerancePosition = 0.9;
    chain.SimplifyApplyPending = true;
    chain.OnIdle();
    chain.WaitForSimplify();
    chain.OnIdle();
    const auto once = XY();
    EXPECT_LT(once.size(), before.size());
    chain.ApplySimplify();
    chain.WaitForSimplify();
    chain.OnIdle();
    EXPECT_EQ(XY(), once);
    EXPECT_EQ(chain.Points.front()->xperc, 0.0);
    EXPECT_EQ(chain.Points.back()->xperc, 1.0);
    for (size_t i = 1; i + 1 < chain.Points.size(); ++i)
        EXPECT_EQ(chain.Points[i]->smooth, 0.05);

    chain.TolerancePosition = 1.0;
    chain.ApplySimplify();
    chain.WaitForSimplify();
    chain.OnIdle();
    EXPECT_LE(chain.Points.size(), 3u);

    chain.EndSimplify(false);
    EXPECT_FALSE(chain.SimplifyActive);
    EXPECT_TRUE(chain.RemoveToleranceControl);
    EXPECT_LE(chain.Points.size(), 3u) << "ending without apply keeps the last result";
    EXPECT_TRUE(chain.MultiSelection.empty());
}

TEST_F(SimplifyGesture, ARangeKeepsTheRestOfTheCurve)
{
    const auto before = XY();
    chain.MultiSelection = {chain.Points[0].get(), chain.Points[10].get()};
    chain.StartSimplify();
    chain.TolerancePosition = 1.0;
    chain.ApplySimplify();
    chain.WaitForSimplify();
    chain.EndSimplify(true); // takes the finished fit that no idle step showed yet
    EXPECT_TRUE(chain.UserInteracted);
    const auto after = XY();
    EXPECT_LT(after.size(), before.size());
    EXPECT_EQ(after.front(), before.front());
    // Everything after the range is untouched.
    ASSERT_GE(after.size(), 20u);
    EXPECT_TRUE(std::equal(before.end() - 20, before.end(), after.end() - 20));
}

// A gesture ended while its fit still runs, or a curve dropped mid-gesture, keeps
// what was shown and leaves no thread behind.
TEST_F(SimplifyGesture, EndingEarlyKeepsWhatWasShown)
{
    const auto before = XY();
    chain.StartSimplify();
    chain.TolerancePosition = 1.0;
    chain.ApplySimplify();
    chain.EndSimplify(false);
    EXPECT_FALSE(chain.SimplifyActive);
    chain.OnIdle();
    EXPECT_EQ(XY(), before);

    auto dropped = std::make_unique<BezierChain>();
    chain.CopyTo(dropped.get());
    dropped->StartSimplify();
    dropped->ApplySimplify();
    dropped.reset();
}

// A fit is made on the gesture's worker and put in place by a later idle step, so the curve's owner
// holds its render's ask from the slider's move on. The hold goes once every fit asked for is in place
// and told as an edit, or once none will be (the gesture ended or started again): when it goes, the
// curve is as it stays.
TEST_F(SimplifyGesture, TheOwnerHoldsTheSlidersAskUntilItsFitIsInPlaceOrDropped)
{
    using Act = std::function<void(BezierChain&)>;
    const auto move = [](double p) -> Act
    {
        return [p](BezierChain& c)
        {
            c.TolerancePosition = p;
            c.AskForSimplify();
        };
    };
    // The worker asked for the fit, as the pass does, and done with it; no pass has taken it.
    const Act made = [](BezierChain& c)
    {
        c.ApplySimplify();
        c.WaitForSimplify();
    };
    // Passes until every fit asked for is in place.
    const Act settle = [](BezierChain& c)
    {
        c.OnIdle();
        c.WaitForSimplify();
        c.OnIdle();
    };
    const Act end = [](BezierChain& c) { c.EndSimplify(false); };
    const Act endApplying = [](BezierChain& c) { c.EndSimplify(true); };
    const Act restart = [](BezierChain& c) { c.StartSimplify(); };
    const Act pass = [](BezierChain& c) { c.OnIdle(); };
    constexpr int kFree = 0, kHeld = 1, kEither = 2;
    struct Step
    {
        Act act;
        int held; // whether the owner holds an ask afterwards
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // "ask", "edit" (a fit put in place) and "let go", in order; empty where a fit may be taken by
        // one pass or by the next
        std::optional<std::vector<std::string>> told;
        bool changed;
    };
    const Case cases[] = {
        {"the fit put in place, the slider left where it stands",
         {{move(0.9), kHeld}, {settle, kFree}, {settle, kFree}},
         std::vector<std::string>{"ask", "edit", "let go"},
         true},
        {"two moves before a pass",
         {{move(0.6), kHeld}, {move(0.9), kHeld}, {settle, kFree}},
         std::vector<std::string>{"ask", "ask", "edit", "let go"},
         true},
        {"a second move while the first fit waits to be put in place",
         {{move(0.6), kHeld}, {made, kHeld}, {move(0.9), kHeld}, {pass, kEither}, {settle, kFree}},
         std::nullopt,
         true},
        {"ended before the fit is asked of the worker",
         {{move(0.9), kHeld}, {end, kFree}, {settle, kFree}},
         std::vector<std::string>{"ask", "let go"},
         false},
        {"ended while the worker fits",
         {{move(0.9), kHeld},
          {[](BezierChain& c) { c.ApplySimplify(); }, kHeld},
          {end, kFree},
          {settle, kFree}},
         std::vector<std::string>{"ask", "let go"},
         false},
        {"ended with its finished fit",
         {{move(0.9), kHeld}, {made, kHeld}, {endApplying, kFree}},
         std::vector<std::string>{"ask", "edit", "let go"},
         true},
        {"started again, which drops the fit asked for",
         {{move(0.9), kHeld}, {restart, kFree}, {settle, kFree}},
         std::vector<std::string>{"ask", "let go"},
         false},
        {"a move after the gesture ended asks for nothing",
         {{end, kFree}, {move(0.9), kFree}, {settle, kFree}},
         std::vector<std::string>{},
         false},
    };
    const auto before = XY();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A curve of the fixture's points for each case.
        BezierChain curve;
        chain.CopyTo(&curve);
        curve.SortAndRefresh();
        const auto xy = [&curve]
        {
            std::vector<std::pair<double, double>> r;
            for (const auto& p : curve.Points)
                r.emplace_back(p->xperc, p->yperc);
            return r;
        };
        std::vector<std::string> told;
        int asks = 0;
        std::vector<std::pair<double, double>> atLetGo;
        curve.SimplifyHoldFunc = [&](bool held)
        {
            told.push_back(held ? "ask" : "let go");
            asks = held ? asks + 1 : 0;
            if (!held) atLetGo = xy();
        };
        curve.EditedFunc = [&] { told.push_back("edit"); };
        curve.StartSimplify();
        settle(curve); // the worker's search done, nothing asked for
        ASSERT_TRUE(told.empty());
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            c.steps[i].act(curve);
            if (c.steps[i].held != kEither)
                EXPECT_EQ(asks > 0, c.steps[i].held == kHeld) << "after step " << i;
        }
        if (c.told) EXPECT_EQ(told, *c.told);
        const bool asked = std::find(told.begin(), told.end(), "ask") != told.end();
        EXPECT_EQ(std::count(told.begin(), told.end(), "let go"), asked ? 1 : 0);
        if (asked) EXPECT_EQ(told.back(), "let go");
        settle(curve);
        EXPECT_EQ(atLetGo, asked ? xy() : atLetGo) << "the curve changed after the owner let go";
        EXPECT_EQ(xy() != before, c.changed);
        curve.EndSimplify(false);
    }
}

TEST(SimplifySlider, PlacedBelowThePointerAndInsideThePlane)
{
    // Root 1000 x 500: 500 < 618.034 x 10, so the unit is 25 x 500 / 618.034.
    const IRECT root(0, 0, 1000, 500);
    const float u = 25.f * 500.f / 618.034f;
    const IRECT plane(100, 100, 900, 400);
    struct Case
    {
        const char* name;
        float x, y;
        IRECT expected;
    };
    const Case cases[] = {
        {"free", 500, 150, IRECT(500 - 3.75f * u, 150 + 1.35f * u, 500 + 3.75f * u, 150 + 2.7f * u)},
        {"left edge", 110, 150, IRECT(100, 150 + 1.35f * u, 100 + 7.5f * u, 150 + 2.7f * u)},
        {"bottom edge", 500, 390, IRECT(500 - 3.75f * u, 400 - 1.35f * u, 500 + 3.75f * u, 400)},
        {"right edge", 890, 150, IRECT(900 - 7.5f * u, 150 + 1.35f * u, 900, 150 + 2.7f * u)},
    };
    for (const Case& c : cases)
    {
        const IRECT r = BezierChain::SimplifySliderRect(root, c.x, c.y, plane);
        EXPECT_NEAR(r.L, c.expected.L, 1e-3) << c.name;
        EXPECT_NEAR(r.T, c.expected.T, 1e-3) << c.name;
        EXPECT_NEAR(r.R, c.expected.R, 1e-3) << c.name;
        EXPECT_NEAR(r.B, c.expected.B, 1e-3) << c.name;
    }
}

TEST_F(SimplifyGesture, TooFewPointsDoNothing)
{
    BezierChain single;
    single.AddPoint(0.5, 0.5, 0.5, 0.5, false, false, true, {}, {}, true);
    single.StartSimplify();
    EXPECT_FALSE(single.SimplifyActive);
    single.ApplySimplify();
    EXPECT_EQ(single.Points.size(), 1u);
}

} // namespace
} // namespace ZADRIX
