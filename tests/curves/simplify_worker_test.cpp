#include "curves/simplify_worker.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "curves/bezier_algos.h"

namespace ZADRIX
{
namespace
{

std::vector<Point> Wave(int n)
{
    std::vector<Point> points;
    for (int i = 0; i < n; ++i)
    {
        const double x = i / (n - 1.0);
        points.push_back({x, 0.5 + 0.3 * std::sin(x * 11.0)});
    }
    return points;
}

// The editor thread asks and takes while the worker fits; the fit it finally shows
// is the one a plain fit at the last position gives.
TEST(SimplifyWorker, RequestsFromTheEditorThreadEndInTheLastPositionsFit)
{
    const std::vector<Point> points = Wave(25);
    SimplifyWorker worker(points, 0.0);
    SimplifyWorker::Fit shown;
    for (int i = 0; i <= 40; ++i)
    {
        worker.Request(i / 40.0);
        worker.TakeFit(shown);
        (void)worker.MaxTolerance();
    }
    worker.WaitUntilIdle();
    ASSERT_TRUE(worker.TakeFit(shown));
    EXPECT_EQ(shown.position, 1.0);
    const double max = *worker.MaxTolerance();
    const auto expected = BezierAlgos::SimplifyPointChain(points, SimplifyToleranceAt(0.0, max, 1.0));
    ASSERT_EQ(shown.sections.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(shown.sections[i].point.x, expected[i].point.x);
        EXPECT_EQ(shown.sections[i].control.y, expected[i].control.y);
    }
    EXPECT_FALSE(worker.TakeFit(shown)) << "a fit is taken once";
}

// Settled only once every fit asked for is taken: not while one waits, is made or waits to be taken.
TEST(SimplifyWorker, SettledOnceEveryFitAskedForIsTaken)
{
    SimplifyWorker worker(Wave(25), 0.0);
    worker.WaitUntilIdle();
    EXPECT_TRUE(worker.Settled()) << "the search leaves nothing to take";
    worker.Request(0.5);
    EXPECT_FALSE(worker.Settled()) << "asked for";
    worker.WaitUntilIdle();
    EXPECT_FALSE(worker.Settled()) << "made, not taken";
    SimplifyWorker::Fit fit;
    ASSERT_TRUE(worker.TakeFit(fit));
    EXPECT_TRUE(worker.Settled());
}

TEST(SimplifyWorker, DestroyedWhileFittingStopsPromptly)
{
    for (int round = 0; round < 5; ++round)
    {
        auto worker = std::make_unique<SimplifyWorker>(Wave(400), 0.0);
        worker->Request(0.3);
        worker.reset();
    }
}

TEST(SimplifyWorker, ToleranceFollowsTheSliderCurve)
{
    EXPECT_EQ(SimplifyToleranceAt(0.0, 0.2, 0.0), 0.0);
    EXPECT_EQ(SimplifyToleranceAt(0.0, 0.2, 1.0), 0.2);
    EXPECT_NEAR(SimplifyToleranceAt(0.0, 0.2, 0.5), 0.2 * std::pow(0.5, 5.644), 1e-15);
    EXPECT_EQ(SimplifyToleranceAt(0.01, 0.2, -3.0), 0.01);
    EXPECT_EQ(SimplifyToleranceAt(0.01, 0.2, 7.0), 0.2);
}

} // namespace
} // namespace ZADRIX
