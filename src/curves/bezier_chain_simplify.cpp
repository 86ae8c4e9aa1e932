#include <algorithm>
#include <cmath>

#include "curves/bezier_algos.h"
#include "curves/bezier_chain.h"
#include "curves/simplify_worker.h"

namespace ZADRIX
{

double BezierChain::SimplifyTolerance(double p) const
{
    return SimplifyToleranceAt(MinTolerance, MaxTolerance, p);
}

IRECT BezierChain::SimplifySliderRect(const IRECT& root, float x, float y, const IRECT& plane)
{
    // The layout unit: a quarter of the largest golden-ratio box that fits the root.
    const float m = root.W() / 100.f;
    const float unit = 25.f * (root.H() < 618.034f * m ? root.H() / 618.034f : m);
    const float w = 7.5f * unit;
    const float h = 1.35f * unit;
    IRECT r(x - w / 2.f, y + h, x + w / 2.f, y + 2.f * h);
    auto shift = [&r](float dx, float dy) { r = IRECT(r.L + dx, r.T + dy, r.R + dx, r.B + dy); };
    if (r.L < plane.L) shift(plane.L - r.L, 0.f);
    if (r.T < plane.T) shift(0.f, plane.T - r.T);
    if (r.R > plane.R) shift(plane.R - r.R, 0.f);
    if (r.B > plane.B) shift(0.f, plane.B - r.B);
    return r;
}

void BezierChain::StartSimplify()
{
    if (MultiSelection.size() < 2)
    {
        MultiSelection.clear();
        SelectionCopies.clear();
        for (const auto& p : Points)
        {
            MultiSelection.push_back(p.get());
            SelectionCopies.push_back(*p);
        }
    }
    if (MultiSelection.size() < 2) return;

    int first = -1;
    int last = -1;
    for (int i = 0; i < static_cast<int>(Points.size()); ++i)
        if (std::find(MultiSelection.begin(), MultiSelection.end(), Points[i].get()) != MultiSelection.end())
        {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0 || first == last) return;

    // The shape to keep: the points of the range and, between each pair, the curve's
    // value halfway, so that bends of the segments count too. A gesture that was still
    // going drops its worker with the fits it was asked for.
    Simplifier.reset();
    SimplifyApplyPending = false;
    LetGoOfSimplify();
    RecordedPoints.clear();
    SimplifySourcePoints.clear();
    for (int i = first; i <= last; ++i)
    {
        const SplinePoint& p = *Points[i];
        RecordedPoints.push_back({p.xperc, p.yperc});
        SimplifySourcePoints.push_back(Points[i]);
        if (i < last)
        {
            const double mx = 0.5 * (p.xperc + Points[i + 1]->xperc);
            RecordedPoints.push_back({mx, GetYPercByXPerc(mx, &Points, true)});
        }
    }
    SimplifyFirstIndex = first;
    SimplifyLastIndex = last;

    MinTolerance = 0.0;
    // The largest useful tolerance is searched by the worker; OnIdle takes it over.
    if (RecordedPoints.size() >= 3)
        Simplifier = std::make_unique<SimplifyWorker>(RecordedPoints, MinTolerance);
    else
        MaxTolerance = 0.105;

    SimplifyActive = true;
    // The slider starts in the middle without applying: nothing changes until it moves.
    TolerancePosition = 0.5;
}

void BezierChain::AskForSimplify()
{
    SimplifyApplyPending = true;
    // Without a worker (too few points) nothing is fitted, and nothing changes.
    if (!SimplifyActive || !Simplifier) return;
    SimplifyHeld = true;
    SimplifyHoldFunc(true);
}

void BezierChain::LetGoOfSimplify()
{
    if (!SimplifyHeld) return;
    SimplifyHeld = false;
    SimplifyHoldFunc(false);
}

void BezierChain::ApplySimplify()
{
    if (!SimplifyActive || RecordedPoints.size() < 3 || SimplifySourcePoints.empty() || !Simplifier) return;
    Simplifier->Request(TolerancePosition);
}

void BezierChain::WaitForSimplify()
{
    if (Simplifier) Simplifier->WaitUntilIdle();
}

bool BezierChain::TakeSimplifyResult()
{
    if (!SimplifyActive || !Simplifier || SimplifySourcePoints.empty()) return false;
    if (const auto found = Simplifier->MaxTolerance()) MaxTolerance = *found;
    SimplifyWorker::Fit result;
    if (!Simplifier->TakeFit(result)) return false;
    const auto& fit = result.sections;

    const double rangeEnd = SimplifySourcePoints.back()->xperc;
    const size_t first = static_cast<size_t>(std::max(SimplifyFirstIndex, 0));
    for (size_t i = first; i < Points.size() && Points[i]->xperc <= rangeEnd + 1e-9;)
    {
        if (i == 0 || i == Points.size() - 1)
            ++i;
        else
            SafeErase(Points.begin() + static_cast<std::ptrdiff_t>(i));
    }

    MultiSelection.clear();
    SelectionCopies.clear();
    const size_t insertAt = std::min(first, Points.size());
    for (size_t f = 0; f < fit.size(); ++f)
    {
        const Point& here = fit[f].point;
        double bxp = 0.5;
        double byp = 0.5;
        if (f + 1 < fit.size())
        {
            const Point& next = fit[f + 1].point;
            const Point& control = fit[f + 1].control;
            if (std::fabs(next.x - here.x) > 1e-9)
                bxp = std::clamp((control.x - here.x) / (next.x - here.x), 0.0, 1.0);
            const double ymax = std::max(here.y, next.y);
            const double ymin = std::min(here.y, next.y);
            if (std::fabs(next.y - here.y) > 1e-9)
                byp = std::clamp((control.y - ymax) / (ymin - ymax), 0.0, 1.0);
        }
        auto point = std::make_shared<SplinePoint>(here.x, here.y, bxp, byp, false, false, true);
        point->smooth = 0.05;
        const size_t at = std::min(insertAt + f, Points.size());
        Points.insert(Points.begin() + static_cast<std::ptrdiff_t>(at), point);
        MultiSelection.push_back(point.get());
    }
    RepairPointChain(true);
    // Copies stay index for index with the selection, as transforms expect.
    for (const SplinePoint* p : MultiSelection)
        SelectionCopies.push_back(*p);
    UpdateSmoothPoints(nullptr, &Points);
    Update(true);
    return true;
}

void BezierChain::EndSimplify(bool apply)
{
    // The curve keeps the last fit shown; a finished one not yet shown is taken
    // first, one still being fitted is dropped with the worker.
    if (apply)
    {
        if (TakeSimplifyResult()) EditedFunc();
        RepairPointChain(true);
        UserInteracted = true;
    }
    Simplifier.reset();
    SimplifyActive = false;
    SimplifyApplyPending = false;
    LetGoOfSimplify();
    RemoveToleranceControl = true;
    RecordedPoints.clear();
    SimplifySourcePoints.clear();
    ActivePoint = LastActivePoint = AreaPoint = nullptr;
    MultiSelection.clear();
    SelectionCopies.clear();
    MouseAction = kNoAction;
}

} // namespace ZADRIX
