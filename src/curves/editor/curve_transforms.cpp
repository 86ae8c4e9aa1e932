// Multi-selection: the rubber band, the frame's regions, stretching and moving the
// selection, and keeping the curve's ends at x 0 and 1 while a selection is
// dragged across them.
#include <algorithm>
#include <cmath>

#include "curves/bezier_segment.h"
#include "curves/curve_geometry.h"
#include "curves/editor/curve_editor.h"
#include "foundation/geometry.h"
#include "foundation/interpolation.h"

namespace ZADRIX
{

namespace
{

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

// Gathers the points whose hit rectangles touch the rubber band into MultiSelection, with
// SelectionCopies holding a snapshot of each at the same index; transforms map from those copies,
// not from the live points. With rebuild the selection is gathered anew and left as it is; without
// it the result is settled, and an existing selection only has its copies renewed.
void CurveEditor::MakeMultiSelection(bool rebuild)
{
    BezierChain& c = Chain;
    const bool fresh = c.MultiSelection.empty() || rebuild;
    if (fresh)
    {
        DropMultiSelection();
        if (c.MouseAction == BezierChain::RubberBand)
        {
            // With FixedEnds the first and last points are never rubber-band selected; the bounds
            // then run from 1 to n-2, so with fewer than three points the loop does nothing.
            const int skip = c.Settings.FixedEnds ? 1 : 0;
            const int n = static_cast<int>(c.Points.size());
            const IRECT& band = SelectionArea;
            for (int i = skip; i <= n - 1 - skip; ++i)
            {
                SplinePoint* p = c.Points[static_cast<size_t>(i)].get();
                const IRECT pr = GetPointRect(p);
                // Equal rectangles count even when they have no area, since the strict overlap
                // test that follows would reject two zero-sized rectangles at the same place.
                if (pr == band || (pr.L < band.R && band.L < pr.R && pr.T < band.B && band.T < pr.B))
                {
                    c.MultiSelection.push_back(p);
                    c.SelectionCopies.push_back(*p);
                    // Only the settling call hands the mouse action over to the selection, so a
                    // rebuild keeps the action the caller is in.
                    if (!rebuild) c.MouseAction = BezierChain::MultiSelectionOutside;
                }
            }
        }
    }
    if (!rebuild)
    {
        // Settle: nothing selected ends the selection, a single point becomes active.
        if (c.MultiSelection.empty())
        {
            c.SelectionCopies.clear();
            c.MouseAction = BezierChain::NoAction;
        }
        else if (c.MultiSelection.size() == 1)
        {
            // A single gathered point becomes the active point: ActivePoint and LastActivePoint
            // both take it.
            c.ActivePoint = c.LastActivePoint = c.MultiSelection.front();
            c.MouseAction = BezierChain::OverActivePoint;
            DropMultiSelection();
        }
    }
    if (!fresh)
    {
        // A finished transform is the start of the next one.
        c.SelectionCopies.clear();
        for (const SplinePoint* p : c.MultiSelection)
            c.SelectionCopies.push_back(*p);
    }
}

// Finds the pixel bounding box of the copies, the rectangle that region drags are measured
// against, and widens each side thinner than MinSelectionSize about its centre: with
// MinSelectionSize 20, a span from 100 to 104 becomes 92 to 112. Fewer than two selected points
// leave InitialSelectionArea untouched.
void CurveEditor::UpdateInitSelectionArea()
{
    BezierChain& c = Chain;
    if (c.SelectionCopies.empty() || c.MultiSelection.size() < 2) return;
    bool first = true;
    IRECT area;
    for (const SplinePoint& copy : c.SelectionCopies)
    {
        const float x = Perc2PX(copy.xperc);
        const float y = static_cast<float>(PercToPY(copy.yperc));
        if (first)
            area = IRECT(x, y, x, y);
        else
            area = IRECT(std::min(area.L, x), std::min(area.T, y), std::max(area.R, x), std::max(area.B, y));
        first = false;
    }
    if (area.W() < MinSelectionSize)
    {
        const float mid = area.MW();
        area.L = mid - MinSelectionSize / 2.f;
        area.R = mid + MinSelectionSize / 2.f;
    }
    if (area.H() < MinSelectionSize)
    {
        const float mid = area.MH();
        area.T = mid - MinSelectionSize / 2.f;
        area.B = mid + MinSelectionSize / 2.f;
    }
    InitialSelectionArea = area;
}

// Splits the selection frame, padded by TextSize of the adjuster length, into regions and records
// which one the mouse is over; TransformMultiSelection treats regions 1 to 9 as stretch or move
// handles and region 10 as the rounding ring.
void CurveEditor::GetMultiTransFormAction()
{
    const float m = TextSize(Chain.Settings.AdjusterLength);
    const IRECT frame = GetExpandedSelectionAreaRect().GetPadded(m);
    int32_t region = 0;
    SelectionRegionRect =
        RectGetRegionRect(frame, CurvePlane.MousePos.x, CurvePlane.MousePos.y, 0.25f, &region);
    SelectionRegion = region;
}

void CurveEditor::TransformMultiSelection()
{
    BezierChain& c = Chain;
    // dx and dy are the whole drag since mouse down, so the target is rebuilt from
    // InitialSelectionArea on each event rather than accumulated.
    const float dx = CurvePlane.MousePos.x - CurvePlane.MouseDownPos.x;
    const float dy = CurvePlane.MousePos.y - CurvePlane.MouseDownPos.y;
    if (SelectionRegion >= 1 && SelectionRegion <= 9)
    {
        IRECT target = CurveGeometry::SelectionTargetRect(SelectionRegion, InitialSelectionArea, dx, dy,
                                                          MinSelectionSize);
        TransformMSP(target);
        return;
    }
    if (SelectionRegion == 10 && c.Settings.SmoothEnabled && !c.Settings.SmoothLocked)
    {
        // The ring rounds the selected corners by a thousandth per pixel of this event's
        // vertical movement; the copies carry the sum from event to event.
        const double e = CurvePlane.MouseDelta.y / 1000.0;
        for (size_t i = 0; i < c.SelectionCopies.size(); ++i)
        {
            SplinePoint& copy = c.SelectionCopies[i];
            // Example: 20 pixels of movement adds 0.02; a copy at 0.49 stops at 0.5, and one at
            // 0.01 moved by -0.02 stops at 0. Copy i and selected point i belong together.
            copy.smooth = std::clamp(copy.smooth + e, 0.0, 0.5);
            if (i < c.MultiSelection.size()) c.MultiSelection[i]->smooth = copy.smooth;
        }
        BezierChain::UpdateSmoothPoints(nullptr, &c.Points);
        c.UpdatePending = true;
    }
}

// Maps each selected point from its copy's place in InitialSelectionArea to the same place in
// target, which is first clipped to the plane; the caller's rectangle is clipped too, while
// LastTransformRect keeps it as it was asked for.
void CurveEditor::TransformMSP(IRECT& target)
{
    BezierChain& c = Chain;
    LastTransformRect = target;
    const IRECT P = PlaneRect();
    target = IRECT(std::max(target.L, P.L), std::max(target.T, P.T), std::min(target.R, P.R),
                   std::min(target.B, P.B));
    const IRECT& I = InitialSelectionArea;
    const size_t count = std::min(c.SelectionCopies.size(), c.MultiSelection.size());
    for (size_t i = 0; i < count; ++i)
    {
        const SplinePoint& copy = c.SelectionCopies[i];
        SplinePoint* p = c.MultiSelection[i];
        const bool fixedx = p->fixedx;
        // Under BoundaryDrag the x lock is lifted for this point only, so even points fixed in x
        // move with the selection; the lock is restored after the move, and HandleBoundaryDrag
        // then rebuilds the ends.
        if (c.Settings.BoundaryDrag) p->fixedx = false;
        // Without BoundaryDrag, x stays put if either the live point or its copy is locked.
        if (!(p->fixedx || (!c.Settings.BoundaryDrag && copy.fixedx)))
        {
            const double px = CurveGeometry::MapAcross(Perc2PX(copy.xperc), I.L, I.R, target.L, target.R);
            // Clamping piles points dragged past an edge at 0 or 1.
            p->xperc = Clamp01(PX2Perc(static_cast<float>(px)));
        }
        if (!(copy.fixedy || p->fixedy))
        {
            const double py = CurveGeometry::MapAcross(PercToPY(copy.yperc), I.T, I.B, target.T, target.B);
            p->yperc = Clamp01(PYToPerc(py));
        }
        c.RemoteMovePointEditFunc(p);
        c.UpdatePending = true;
        p->fixedx = fixedx;
    }
    UpdateSelectionArea(false);
    // Sorting follows the moves because points may have passed one another; HandleBoundaryDrag
    // reads the first and last points as the ends.
    c.SortAndRefresh();
    c.UpdatePending = true;
    if (c.Settings.BoundaryDrag) HandleBoundaryDrag();
}

// While a selection is dragged across x 0 or 1, keeps a point on each edge and records in
// LeftEdgeX and RightEdgeX where the edges would have moved under the same drag, for ClipEdge to
// set the edge heights.
void CurveEditor::HandleBoundaryDrag()
{
    BezierChain& c = Chain;
    if (c.Points.size() < 2) return;
    // s is the total horizontal drag in pixels scaled by MoveSpeed; the edge positions are
    // converted without clamping, so they can fall outside 0..1, which is exactly when ClipEdge
    // acts.
    const double s = (CurvePlane.MousePos.x - CurvePlane.MouseDownPos.x) * c.MoveSpeed;
    // An edge position is only tracked while that end has left its edge or a boundary point stands
    // in for it.
    if (c.LeftBoundaryPoint || c.Points.front()->xperc > 1e-7)
        c.LeftEdgeX = UnclampedPX2Perc(static_cast<float>(Perc2PX(0.0) + s));
    if (c.RightBoundaryPoint || c.Points.back()->xperc < 0.9999999)
        c.RightEdgeX = UnclampedPX2Perc(static_cast<float>(Perc2PX(1.0) + s));
    if (c.Points.front()->xperc > 1e-9 || c.LeftBoundaryPoint) KeepEdge(0.0, c.LeftBoundaryPoint);
    if (c.Points.back()->xperc < 0.999999999 || c.RightBoundaryPoint) KeepEdge(1.0, c.RightBoundaryPoint);
    ClipEdge(0.0, c.LeftEdgeX);
    ClipEdge(1.0, c.RightEdgeX);
    c.SortAndRefresh();
    c.UpdatePending = true;
}

// Keeps one point at x e; boundary names the point made for that edge, and the caller's pointer is
// updated through the reference.
void CurveEditor::KeepEdge(double e, SplinePoint*& boundary)
{
    BezierChain& c = Chain;
    auto atEdge = [e](const SplinePoint& p) { return std::fabs(p.xperc - e) <= 1e-7; };
    const bool other =
        std::any_of(c.Points.begin(), c.Points.end(),
                    [&](const std::shared_ptr<SplinePoint>& p) { return p.get() != boundary && atEdge(*p); });
    // Another point already within 1e-7 of the edge wins: the boundary point is removed, and the
    // first such point is pinned exactly at e, fixed in x and not deletable.
    if (other)
    {
        if (boundary)
        {
            const auto it =
                std::find_if(c.Points.begin(), c.Points.end(),
                             [&](const std::shared_ptr<SplinePoint>& p) { return p.get() == boundary; });
            // SafeErase forgets the boundary point itself.
            if (it != c.Points.end()) c.SafeErase(it);
            boundary = nullptr;
        }
        for (const auto& p : c.Points)
            if (atEdge(*p))
            {
                p->xperc = e;
                p->fixedx = true;
                p->deleteable = false;
                break;
            }
        return;
    }

    // The segment that crosses the edge, the boundary point itself left aside.
    SplinePoint* h = nullptr;
    SplinePoint* l = nullptr;
    for (const auto& p : c.Points)
    {
        if (p.get() == boundary) continue;
        // With Points sorted, h ends as the last point at or left of e and l as the first at or
        // right of e.
        if (p->xperc <= e) h = p.get();
        if (!l && p->xperc >= e) l = p.get();
    }
    double ye = 0.5;
    double gx = 0.5, gy = 0.5;
    // Without two distinct points around e, the edge point copies the nearer neighbour's height:
    // for e 0 and a first point at x 0.1, y 0.6, it gets y 0.6. With no other points it gets 0.5.
    if (!h || !l || h == l)
        ye = l ? l->yperc : (h ? h->yperc : 0.5);
    else
    {
        // Split at the edge so the curve keeps its shape on both sides.
        ye = CurveGeometry::SegmentValue(*h, *l, e);
        // A half is refitted only when it spans some x and some y; otherwise its control stays as
        // it is, and the edge point's control keeps 0.5, 0.5.
        const bool leftFits = std::fabs(e - h->xperc) / 8.0 > 1e-9 && std::fabs(ye - h->yperc) > 1e-9;
        const bool rightFits = std::fabs(l->xperc - e) / 8.0 > 1e-9 && std::fabs(l->yperc - ye) > 1e-9;
        const std::vector<Point> leftSamples =
            leftFits ? CurveGeometry::SampleSegment(*h, *l, h->xperc, e, 0) : std::vector<Point>{};
        const std::vector<Point> rightSamples =
            rightFits ? CurveGeometry::SampleSegment(*h, *l, e, l->xperc, 0) : std::vector<Point>{};
        // The right half's fitted control belongs to the edge point, the left half's to h.
        if (rightFits) CurveGeometry::FitSegmentControl({e, ye}, {l->xperc, l->yperc}, rightSamples, gx, gy);
        if (leftFits)
            CurveGeometry::FitSegmentControl({h->xperc, h->yperc}, {e, ye}, leftSamples, h->bxp, h->byp);
    }
    if (boundary)
    {
        boundary->xperc = e;
        boundary->yperc = ye;
        boundary->bxp = gx;
        boundary->byp = gy;
    }
    else
    {
        // Inserting before the first point at or beyond e keeps Points sorted by x.
        auto added = std::make_shared<SplinePoint>(e, ye, gx, gy, true, false, false);
        const auto at = std::find_if(c.Points.begin(), c.Points.end(),
                                     [e](const std::shared_ptr<SplinePoint>& p) { return p->xperc >= e; });
        c.Points.insert(at, added);
        boundary = added.get();
    }
    // An old end point now inside the curve becomes an ordinary point.
    for (const auto& p : c.Points)
    {
        if (p.get() == boundary) continue;
        const bool atAnEnd = std::fabs(p->xperc) <= 1e-7 || std::fabs(p->xperc - 1.0) <= 1e-7;
        // Being fixed in x and undeletable together marks an end; once such a point is no longer
        // at 0 or 1, it is freed.
        if (!atAnEnd && p->fixedx && !p->deleteable)
        {
            p->fixedx = false;
            p->deleteable = true;
        }
    }
}

// When the dragged-out edge b lies past the plane (below 0 for a 0, above 1 for a 1), sets the
// height of the point at a to where the segment from P's height to its inner neighbour N crosses
// a.
void CurveEditor::ClipEdge(double a, double b)
{
    BezierChain& c = Chain;
    if ((a == 0.0 && b >= 0.0) || (a == 1.0 && b <= 1.0)) return;
    SplinePoint* P = nullptr;
    SplinePoint* N = nullptr;
    for (const auto& p : c.Points)
        if (std::fabs(p->xperc - a) <= 1e-9)
        {
            P = p.get();
            break;
        }
    if (a == 0.0)
    {
        for (const auto& p : c.Points)
            if (p->xperc > a + 1e-9)
            {
                N = p.get();
                break;
            }
    }
    else
        for (auto it = c.Points.rbegin(); it != c.Points.rend(); ++it)
            if ((*it)->xperc < a - 1e-9)
            {
                N = it->get();
                break;
            }
    if (!P || !N) return;
    // Where the boundary lies on the segment that would run from the dragged-out edge to N.
    const double f = N->xperc == b ? 0.0 : (a - b) / (N->xperc - b);
    const double y = BezierSegment::Evaluate(0.0, P->yperc, 1.0, N->yperc, P->bxp,
                                             BezierSegment::ControlY(P->yperc, N->yperc, P->byp), f);
    P->yperc = Clamp01(y);
}

// Moves the whole selection so its lowest y becomes y, limited so the highest stays at most 1:
// with ys from 0.2 to 0.7 and y 0.6, the offset 0.4 is cut to 0.3. Points locked in y stay where
// they are but still count toward the range.
void CurveEditor::MoveMSPToYPerc(double y)
{
    BezierChain& c = Chain;
    if (c.MultiSelection.size() < 2) return;
    double lo = 1.0, hi = 0.0;
    for (const SplinePoint* p : c.MultiSelection)
    {
        lo = std::min(lo, p->yperc);
        hi = std::max(hi, p->yperc);
    }
    const double offset = std::clamp(Clamp01(y) - lo, -lo, 1.0 - hi);
    if (offset == 0.0) return;
    for (SplinePoint* p : c.MultiSelection)
    {
        if (p->fixedy) continue;
        p->yperc = Clamp01(p->yperc + offset);
        c.RemoteMovePointEditFunc(p);
        c.UpdatePending = true;
    }
    // The moved points become the new copies and initial area, and LastTransformRect is emptied,
    // so the next drag starts from here.
    c.SelectionCopies.clear();
    for (const SplinePoint* p : c.MultiSelection)
        c.SelectionCopies.push_back(*p);
    UpdateSelectionArea(true);
    UpdateInitSelectionArea();
    LastTransformRect = IRECT();
    c.UpdatePending = true;
}

// Shifts each unlocked coordinate by dx or dy in percent, passing it through pixels and back
// before clamping; points at an edge stop there, so the selection's shape can change.
void CurveEditor::MoveMultiSelectionByPerc(double dx, double dy)
{
    BezierChain& c = Chain;
    for (SplinePoint* p : c.MultiSelection)
    {
        if (!p->fixedx) p->xperc = Clamp01(PX2Perc(Perc2PX(p->xperc + dx)));
        if (!p->fixedy) p->yperc = Clamp01(PYToPerc(PercToPY(p->yperc + dy)));
        c.RemoteMovePointEditFunc(p);
        c.UpdatePending = true;
    }
    UpdateSelectionArea(false);
    // Settling renews the copies from the moved points, or hands a lone point over as the active
    // one.
    MakeMultiSelection(false);
    c.UpdatePending = true;
}

} // namespace ZADRIX
