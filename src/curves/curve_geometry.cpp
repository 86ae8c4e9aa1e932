/*
 * Implements the curve editor's stateless geometry: an exactly inverse pair of logarithmic warps,
 * a closest-pair search, handle sizing, drag target rectangles, a two-ended span mapping, and the
 * sampling and refitting of quadratic segments. FitSegmentControl returns controls in the same
 * bxp/byp convention that SegmentValue reads through BezierSegment::ControlY.
 */
#include "curves/curve_geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "curves/bezier_algos.h"
#include "curves/bezier_segment.h"

namespace ZADRIX::CurveGeometry
{

double LogWarp(double x)
{
    // Two nested powers of ten: x = 0 gives u = 1 and a result of 0, while x = 1 gives u = 0 and a
    // result of 1.
    const double u = (std::pow(10.0, 1.0 - x) - 1.0) / 9.0;
    return 1.0 - (std::pow(10.0, u) - 1.0) / 9.0;
}

double LogUnwarp(double s)
{
    // Undoes LogWarp step by step, each log10(9 v + 1) inverting a (10^w - 1) / 9; for s = 0.4547
    // the inner log is 0.7715 and the result is 0.1.
    return 1.0 - std::log10(9.0 * std::log10(9.0 * (1.0 - s) + 1.0) + 1.0);
}

namespace
{

using Task = std::vector<Point>;

// The smallest distance between two points of the task that differ in x or y.
double BruteForce(const Task& task)
{
    // With fewer than two distinct points no pair is measured, and this start value is returned.
    double best = FLT_MAX;
    for (size_t i = 0; i < task.size(); ++i)
        for (size_t j = i + 1; j < task.size(); ++j)
        {
            const Point& a = task[i];
            const Point& b = task[j];
            // Identical points are skipped, so repeats never report zero here; GetMinPointDistance
            // checks for them itself after sorting.
            if (a.x == b.x && a.y == b.y) continue;
            best = std::min(best, std::hypot(a.x - b.x, a.y - b.y));
        }
    return best;
}

} // namespace

double GetMinPointDistance(std::vector<Point>& points)
{
    if (points.empty()) return DBL_MAX;
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    // An exact repeat that lands next to its twin after the sort answers 0 at once.
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].x == points[i - 1].x && points[i].y == points[i - 1].y) return 0.0;

    double d = DBL_MAX;
    std::vector<Task> tasks{points};
    // Strips may share points, so the rounds are bounded; whatever is left then is
    // measured directly, which can only find real distances.
    const size_t maxRounds = 64 + points.size();
    for (size_t round = 0; !tasks.empty(); ++round)
    {
        if (round >= maxRounds)
        {
            for (const Task& task : tasks)
                d = std::min(d, BruteForce(task));
            break;
        }
        std::vector<Task> split;
        for (Task& task : tasks)
        {
            if (task.size() < 4)
            {
                split.push_back(std::move(task));
                continue;
            }
            // Larger tasks are cut into runs of three along x, and the last run keeps whatever is
            // left, so 7 points give runs of 3, 3 and 1.
            for (size_t at = 0; at < task.size(); at += 3)
                split.emplace_back(task.begin() + static_cast<std::ptrdiff_t>(at),
                                   task.begin() + static_cast<std::ptrdiff_t>(std::min(at + 3, task.size())));
        }
        for (const Task& task : split)
            d = std::min(d, BruteForce(task));

        std::vector<Task> merged;
        for (size_t i = 0; i + 1 < split.size(); ++i)
        {
            const Task& left = split[i];
            const Task& right = split[i + 1];
            // The border is the first x of the right run; only points within half the best
            // distance so far of it join the strip.
            const double b = right.front().x;
            const double h = d / 2.0;
            Task strip;
            for (const Point& p : left)
                if (p.x >= b - h) strip.push_back(p);
            for (const Point& p : right)
                if (p.x <= b + h) strip.push_back(p);
            // A strip that took every point of both runs would not shrink if split again, so it is
            // measured directly instead of being queued.
            if (strip.size() == left.size() + right.size())
                d = std::min(d, BruteForce(strip));
            else
                merged.push_back(std::move(strip));
        }
        tasks.clear();
        for (Task& task : merged)
        {
            // Strips of three or fewer are measured now; larger ones become the next round's
            // tasks, and the loop ends when none are left.
            if (task.size() <= 3)
                d = std::min(d, BruteForce(task));
            else
                tasks.push_back(std::move(task));
        }
    }
    return d;
}

double IndividualSizeNorm(double nearestDistance, float r)
{
    // With r = 10, lo = 11 and hi = 40: a distance of 30 gives u = 19 / 29, about 0.66, and any
    // distance up to 25.5 is held at 0.5.
    const float lo = 1.1f * r;
    const float hi = 4.f * r;
    const double u = lo == hi ? 0.0 : (nearestDistance - lo) / (static_cast<double>(hi) - lo);
    return u < 0.5 ? 0.5 : std::min(u, 1.0);
}

IRECT SelectionTargetRect(int region, const IRECT& initial, float dx, float dy, float m)
{
    const float L0 = initial.L, T0 = initial.T, R0 = initial.R, B0 = initial.B;
    // Each moving edge stops short of the opposite edge by m: with L0 = 0, R0 = 100, m = 10 and dx
    // = 95, left stops at 90.
    const float left = std::min(R0 - m, L0 + dx);
    const float top = std::min(B0 - m, T0 + dy);
    const float right = std::max(L0 + m, R0 + dx);
    const float bottom = std::max(T0 + m, B0 + dy);
    // Regions run row by row through a 3 by 3 grid, where corners move both of their edges and 5
    // moves the whole area without limits.
    switch (region)
    {
    case 1:
        return IRECT(left, top, R0, B0);
    case 2:
        return IRECT(L0, top, R0, B0);
    case 3:
        return IRECT(L0, top, right, B0);
    case 4:
        return IRECT(left, T0, R0, B0);
    case 5:
        return IRECT(L0 + dx, T0 + dy, R0 + dx, B0 + dy);
    case 6:
        return IRECT(L0, T0, right, B0);
    case 7:
        return IRECT(left, T0, R0, bottom);
    case 8:
        return IRECT(L0, T0, R0, bottom);
    case 9:
        return IRECT(L0, T0, right, bottom);
    default:
        return initial;
    }
}

double MapAcross(double p, double from0, double from1, double to0, double to1)
{
    double w = from1 - from0;
    if (w == 0.0) w += 0.000001;
    // a places p against from0 and b against from1. They agree for an exact width and differ once
    // a zero width is widened: from0 = from1 = 5 and p = 5 onto 0..10 give a = 0, b = 10 and a
    // result of 5.
    const double a = (p - from0) / w * (to1 - to0) + to0;
    const double b = (p - from1) / w * (to1 - to0) + to1;
    return a + (b - a) * 0.5;
}

double SegmentValue(const BezierChain::SplinePoint& from, const BezierChain::SplinePoint& to, double x)
{
    return BezierSegment::Evaluate(from.xperc, from.yperc, to.xperc, to.yperc, from.bxp,
                                   BezierSegment::ControlY(from.yperc, to.yperc, from.byp), x);
}

std::vector<Point> SampleSegment(const BezierChain::SplinePoint& from, const BezierChain::SplinePoint& to,
                                 double x0, double x1, int firstK, int count)
{
    std::vector<Point> samples;
    // From 0.2 to 0.6 with count 8 the step is 0.05; firstK = 1 skips x0 and gives 8 samples
    // instead of 9.
    const double step = (x1 - x0) / count;
    if (!(step > 1e-9)) return samples;
    for (int k = firstK; k <= count; ++k)
    {
        const double x = x0 + k * step;
        samples.push_back({x, SegmentValue(from, to, x)});
    }
    return samples;
}

void FitSegmentControl(Point a, Point b, const std::vector<Point>& samples, double& bxp, double& byp)
{
    const double w = b.x - a.x;
    const double h = b.y - a.y;
    std::vector<Point> normalised;
    normalised.reserve(samples.size());
    for (const Point& q : samples)
        normalised.push_back({w != 0.0 ? (q.x - a.x) / w : 0.0, h != 0.0 ? (q.y - a.y) / h : 0.0});
    const Point C = BezierAlgos::FindControlPoint(Point{0.0, 0.0}, Point{1.0, 1.0}, normalised);
    const Point c{a.x + C.x * w, a.y + C.y * h};
    const double ymax = std::max(a.y, b.y);
    const double ymin = std::min(a.y, b.y);
    bxp = w != 0.0 ? std::clamp((c.x - a.x) / w, 0.0, 1.0) : 0.0;
    // byp is measured from the higher end toward the lower, so a control level with the higher end
    // gives 0.
    byp = ymin != ymax ? std::clamp((c.y - ymax) / (ymin - ymax), 0.0, 1.0) : 0.0;
}

} // namespace ZADRIX::CurveGeometry
