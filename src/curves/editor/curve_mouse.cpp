// Editing with the pointer and the keyboard: what lies under the pointer, and what a
// press, drag, release, double click or key does with it.
#include <algorithm>
#include <climits>
#include <cmath>

#include "curves/editor/curve_editor.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

namespace
{

// Keeps a fraction coordinate within the plane's 0..1 range, so a point dragged past the plane's
// edge stays pinned at that edge.
double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Edges count as inside; a rectangle given upside down is read the right way up.
bool InsideEdges(const IRECT& r, float x, float y)
{
    return x >= std::min(r.L, r.R) && x <= std::max(r.L, r.R) && y >= std::min(r.T, r.B) &&
           y <= std::max(r.T, r.B);
}

} // namespace

// Works out from the pointer position what a press or drag would do, and stores it in MouseAction.
// It also sets ActivePoint, AreaPoint, Companions and the virtual point along the way. The checks
// run in order: handles, then the multi-selection frame and its adjusters or the active point's
// adjusters and smoothing ring, then the curve itself, then virtual midpoints. OnMouseOver calls
// it on hover and OnMouseDown calls it on a press. LeftDown decides whether the press-only
// branches run.
void CurveEditor::GetMouseOverAction(float x, float y)
{
    BezierChain& c = Chain;
    const bool left = LeftDown();
    // Without a selection there is no frame for the pointer to be in.
    if (c.MultiSelection.size() < 2) SelectionRegion = 0;
    // Dropping a multi-selection starts the evaluation again, at most once.
    for (int pass = 0; pass < 2; ++pass)
    {
        // With fixed ends, the first and last points are never hit-tested. With 3 points, only
        // index 1 is checked.
        const int skip = c.Settings.FixedEnds ? 1 : 0;
        const int n = static_cast<int>(c.Points.size());
        SplinePoint* H = nullptr;
        // The first handle hit in chain order wins, so where handles overlap the lower index is
        // taken.
        for (int i = skip; i <= n - 1 - skip; ++i)
            if (InsideEdges(GetPointRect(c.Points[static_cast<size_t>(i)].get()), x, y))
            {
                H = c.Points[static_cast<size_t>(i)].get();
                break;
            }

        // These are reset on every pass, so nothing from a pass that dropped the selection
        // survives into the second pass.
        c.AreaPoint = nullptr;
        c.MoveSpeed = 1.f;
        c.MouseAction = BezierChain::NoAction;
        bool adjusterHit = false;

        if (!c.ActivePoint)
        {
            if (c.MultiSelection.size() >= 2)
            {
                c.MouseAction = BezierChain::MultiSelectionOutside;
                // A non-zero SelectionRegion after this call means the pointer is over the frame,
                // which turns the action into MultiSelectionInside.
                GetMultiTransFormAction();
                if (SelectionRegion != 0) c.MouseAction = BezierChain::MultiSelectionInside;
                const IRECT E = GetExpandedSelectionAreaRect();
                // INT_MIN asks GetAdjusterRect for the configured bar length. Kinds 0 and 2 are
                // the top and bottom bars (vertical moves); 1 and 3 are the right and left bars.
                for (int k = 0; k < 4 && !adjusterHit; ++k)
                    if (InsideEdges(GetAdjusterRect(E, k, INT_MIN), x, y))
                    {
                        adjusterHit = true;
                        c.MouseAction = k % 2 == 0 ? BezierChain::SelectionVerticalAdjuster
                                                   : BezierChain::SelectionHorizontalAdjuster;
                    }
                // An adjuster hit returns at once, before the curve-area and virtual-point checks
                // can overwrite the action.
                if (adjusterHit)
                {
                    SetMoveSpeed(x, y);
                    return;
                }
                // A press outside both the frame and its bars drops the selection and evaluates
                // once more. The same press can then land on a handle or the curve. The pass == 0
                // test limits this to one rerun.
                if (left && SelectionRegion == 0 && pass == 0)
                {
                    DropMultiSelection();
                    c.MouseAction = BezierChain::NoAction;
                    c.ActivePoint = nullptr;
                    continue;
                }
            }
            else if (H && (c.Settings.HoverActivates || left || c.Settings.HoverSelects))
            {
                c.ActivePoint = c.LastActivePoint = H;
                DropMultiSelection();
                SelectionRegion = 0;
                c.MouseAction = BezierChain::OverActivePoint;
            }
        }
        else
        {
            // While a point is active the default is OverActivePoint, even away from its handle. A
            // left press on empty space clears it further down.
            c.MouseAction = BezierChain::OverActivePoint;
            const IRECT R = GetPointRect(c.ActivePoint);
            for (int k = 0; k < 4 && !adjusterHit; ++k)
                if (InsideEdges(GetAdjusterRect(R, k, -1), x, y))
                {
                    // An adjuster over a fixed axis is hit all the same: it keeps the
                    // segment below from being offered.
                    adjusterHit = true;
                    // Even kinds act on y and odd kinds on x. A fixed axis leaves the action at
                    // OverActivePoint while still counting as a hit.
                    if (k % 2 == 0 && !c.ActivePoint->fixedy)
                        c.MouseAction = BezierChain::PointVerticalAdjuster;
                    if (k % 2 == 1 && !c.ActivePoint->fixedx)
                        c.MouseAction = BezierChain::PointHorizontalAdjuster;
                }
            const bool onAdjuster = c.MouseAction == BezierChain::PointVerticalAdjuster ||
                                    c.MouseAction == BezierChain::PointHorizontalAdjuster;
            // Off the adjusters, the active point is retargeted. Hover activation follows any
            // handle under the pointer. Otherwise a press on another handle switches to it, and a
            // press on nothing clears it.
            if (!onAdjuster)
            {
                if (H && c.Settings.HoverActivates)
                    c.ActivePoint = c.LastActivePoint = H;
                else if (H && H != c.ActivePoint && left)
                    c.ActivePoint = c.LastActivePoint = H;
                else if (!H && !c.Settings.HoverActivates && left)
                    c.ActivePoint = c.LastActivePoint = nullptr;
            }
            if (c.ActivePoint && c.Settings.SmoothEnabled && !c.Settings.SmoothLocked)
            {
                // The ring is the part of the handle outside its central 0.666 scale. For a 30 px
                // handle the core is 20 px, leaving a 5 px ring on each side. The first and last
                // points of the chain never offer a ring.
                const IRECT ring = GetPointRect(c.ActivePoint);
                const IRECT core = ring.GetScaledAboutCentre(0.666f);
                const bool inRing =
                    InsideEdges(ring, x, y) && (x < core.L || y < core.T || x > core.R || y > core.B);
                const bool end = !c.Points.empty() && (c.ActivePoint == c.Points.front().get() ||
                                                       c.ActivePoint == c.Points.back().get());
                if (inRing && !end)
                    c.MouseAction = left ? BezierChain::DragSmoothRing : BezierChain::HoverSmoothRing;
            }
        }

        // The distance in pixels above or below the curve that still counts as being on it.
        const float tolerance = kHandleRadiusFactor * TextSize(c.Settings.PointSize);
        // The curve is only tested when no handle, adjuster or frame region claimed the pointer.
        if (!H && !adjusterHit && SelectionRegion == 0)
        {
            if (SplinePoint* q = XYIsInBezierArea(x, y, false, nullptr, tolerance))
            {
                c.AreaPoint = q;
                c.MouseAction = BezierChain::OverBezierArea;
                // A press on the curve ends any point or selection focus and starts bending that
                // segment with MoveBezierPointFromUI.
                if (left)
                {
                    c.ActivePoint = nullptr;
                    DropMultiSelection();
                    SelectionRegion = 0;
                    c.MouseAction = BezierChain::PressedBezierArea;
                }
            }
            else if (left)
            {
                c.MouseAction = BezierChain::NoAction;
                c.ActivePoint = nullptr;
            }
        }

        if (c.Settings.VirtualMidPoints)
        {
            SplinePoint& v = c.VirtualPoint;
            // The PressedBezierArea case renews an offer made during hover, because the press
            // branch above replaced OverBezierArea with PressedBezierArea.
            if (c.MouseAction == BezierChain::OverBezierArea ||
                (c.MouseAction == BezierChain::PressedBezierArea && v.transient))
            {
                SplinePoint* q = XYIsInBezierArea(x, y, false, nullptr, tolerance);
                const int at = q ? IndexOf(q) : -1;
                // The segment needs a following point, and no offer is made while two or more
                // points are selected.
                if (!c.Points.empty() && at >= 0 && at + 1 < static_cast<int>(c.Points.size()) &&
                    c.MultiSelection.size() <= 1)
                {
                    SplinePoint* N = c.Points[static_cast<size_t>(at) + 1].get();
                    const float pick = TextSize(0.2f);
                    int offered = BezierChain::NoAction;
                    // Segments whose ends lie within 0.2 text units of each other in y are flat,
                    // and those within that distance in x are vertical. Flat is tested first, so
                    // two coincident ends count as flat.
                    if (std::fabs(PercToPY(q->yperc) - PercToPY(N->yperc)) <= pick)
                        offered = BezierChain::VirtualPointFlat;
                    else if (std::fabs(Perc2PX(q->xperc) - Perc2PX(N->xperc)) <= pick)
                        offered = BezierChain::VirtualPointVertical;
                    if (offered != BezierChain::NoAction)
                    {
                        c.MouseAction = offered;
                        // Companions holds the segment's two ends, which OnMouseDrag moves
                        // together with the virtual point.
                        c.Companions = {q, N};
                        // The virtual point sits at the midpoint. For ends at (0.2, 0.4) and (0.6,
                        // 0.4), it is placed at (0.4, 0.4).
                        v.xperc = 0.5 * (q->xperc + N->xperc);
                        v.yperc = 0.5 * (q->yperc + N->yperc);
                        v.bxp = v.byp = 0.5;
                        v.deleteable = true;
                        v.fixedx = v.fixedy = false;
                        v.transient = true;
                        c.AreaPoint = nullptr;
                        // ActivePoint now refers to the chain's VirtualPoint member, which is not
                        // an element of Points.
                        c.ActivePoint = &v;
                    }
                }
            }
            // Once the offer no longer applies, the companions are released and the virtual point
            // stops being transient.
            if (v.transient && c.ActivePoint != &v && c.MouseAction != BezierChain::VirtualPointFlat &&
                c.MouseAction != BezierChain::VirtualPointVertical)
            {
                c.Companions.clear();
                v.transient = false;
            }
        }

        if (adjusterHit) SetMoveSpeed(x, y);
        // Only the continue in the drop-selection branch reaches a second pass; every other path
        // returns here.
        return;
    }
}

// Returns the point that starts the segment under the pointer, or nullptr. A hit means the pointer
// lies within tolerance pixels of the curve's height at the pointer's x, or on a vertical segment.
// When slot is given, it receives that segment's index, or -1 on a miss.
CurveEditor::SplinePoint* CurveEditor::XYIsInBezierArea(float x, float y, bool, int* slot, float tolerance)
{
    const double xf = PX2Perc(x);
    const double yf = PYToPerc(y);
    const int i = GetSplinePointSlotLeftOfCoords(xf, yf, Chain.Settings.FixedEnds, &Chain.Points);
    if (slot) *slot = i;
    if (i < 0) return nullptr;
    // For a curve height of y = 200 px and a tolerance of 6 px, pointer heights from 194 to 206
    // count as hits.
    const double cy = PercToPY(BezierChain::GetYPercByXPerc(xf, &Chain.Points, Chain.Settings.SmoothEnabled));
    bool hit = cy - tolerance <= y && y <= cy + tolerance;
    // A curve height taken at one x cannot cover a vertical segment. Such a segment is hit when
    // its x is within 0.001 of the pointer and the pointer lies between its ends.
    if (!hit && i + 1 < static_cast<int>(Chain.Points.size()))
    {
        const SplinePoint& a = *Chain.Points[static_cast<size_t>(i)];
        const SplinePoint& b = *Chain.Points[static_cast<size_t>(i) + 1];
        hit = std::fabs(a.xperc - b.xperc) < 0.001 && std::fabs(xf - 0.5 * (a.xperc + b.xperc)) < 0.001 &&
              yf >= std::min(a.yperc, b.yperc) && yf <= std::max(a.yperc, b.yperc);
    }
    if (hit) return Chain.Points[static_cast<size_t>(i)].get();
    if (slot) *slot = -1;
    return nullptr;
}

// Returns the index of the point that starts the segment containing (xf, yf), with both given as
// fractions. A vertical segment whose narrow box holds the position is returned at once. Failing
// that, the first flat segment whose band holds it is returned. Otherwise a binary search finds
// the last point with x <= xf. Returns -1 for too few points or a position left of the first
// usable point.
int CurveEditor::GetSplinePointSlotLeftOfCoords(double xf, double yf, bool skipEnds,
                                                const PointVector* list) const
{
    const PointVector& v = list ? *list : Chain.Points;
    const int n = static_cast<int>(v.size());
    // With skipEnds, at least 4 points are needed so that one segment remains between the two
    // fixed ends.
    if (n < 2 || (skipEnds && n < 4)) return -1;
    // The half-size of the boxes around vertical and flat segments: a pixel length
    // measured from the plane's own left edge as a length of curve.
    const float length = 0.35f * TextSize(Chain.Settings.PointSize);
    const float left = PlaneRect().L;
    // The unclamped conversion keeps the pixel length from being cut at the plane's border. u is
    // half that length, measured as a fraction.
    const double u = 0.5 * std::fabs(UnclampedPX2Perc(left + length) - UnclampedPX2Perc(left));

    int flat = -1;
    // With skipEnds, segments that touch the first or last point are excluded.
    for (int i = skipEnds ? 1 : 0; i <= n - (skipEnds ? 3 : 2); ++i)
    {
        const SplinePoint& a = *v[static_cast<size_t>(i)];
        const SplinePoint& b = *v[static_cast<size_t>(i) + 1];
        if (std::fabs(b.xperc - a.xperc) < 1e-6)
        {
            const double xm = 0.5 * (a.xperc + b.xperc);
            if (xf >= xm - u && xf <= xm + u && yf >= std::min(a.yperc, b.yperc) &&
                yf <= std::max(a.yperc, b.yperc))
                return i;
        }
        else if (std::fabs(b.yperc - a.yperc) < 1e-6 && flat < 0)
        {
            const double ym = 0.5 * (a.yperc + b.yperc);
            if (xf >= std::min(a.xperc, b.xperc) && xf <= std::max(a.xperc, b.xperc) && yf >= ym - u &&
                yf <= ym + u)
                flat = i;
        }
    }
    // A flat match is only used when no vertical segment matched, since any vertical match returns
    // inside the loop.
    if (flat >= 0) return flat;

    const int lo = skipEnds ? 1 : 0;
    const int hi = n - 1 - lo;
    if (xf < v[static_cast<size_t>(lo)]->xperc) return -1;
    // hi may be the last point of the chain, which has no segment to its right. XYIsInBezierArea
    // guards its next-point access with i + 1 < size.
    if (xf >= v[static_cast<size_t>(hi)]->xperc) return hi;
    int found = lo;
    int a = lo, b = hi;
    // The search needs Points in ascending x order. For x values 0, 0.3, 0.7 and 1 with xf = 0.5,
    // it returns 1.
    while (a <= b)
    {
        const int mid = a + (b - a) / 2;
        if (v[static_cast<size_t>(mid)]->xperc <= xf)
        {
            found = mid;
            a = mid + 1;
        }
        else
            b = mid - 1;
    }
    return found;
}

// Sets MoveSpeed from where the pointer lies along an adjuster bar, measured as t from the bar's
// top or left along its long axis. Kinds 1 and 2 use 1 - t. For bars outside the rectangle, the
// speed is therefore near 1 next to the point and falls toward 0 at the far end. On a 40 px top
// bar, a pointer 10 px from its far end gives 0.25. Returns false only when a point or selection
// exists but no bar was hit.
bool CurveEditor::SetMoveSpeed(float x, float y)
{
    IRECT base;
    if (Chain.ActivePoint)
        base = GetPointRect(Chain.ActivePoint);
    else if (Chain.MultiSelection.size() >= 2)
        base = GetExpandedSelectionAreaRect();
    else
    {
        Chain.MoveSpeed = 1.f;
        return true;
    }
    for (int k = 0; k < 4; ++k)
    {
        const IRECT a = GetAdjusterRect(base, k, INT_MIN);
        if (!InsideEdges(a, x, y)) continue;
        const float W = std::fabs(a.W()), H = std::fabs(a.H());
        const float t = W <= H ? (H > 0.f ? (y - std::min(a.T, a.B)) / H : 0.f)
                               : (W > 0.f ? (x - std::min(a.L, a.R)) / W : 0.f);
        Chain.MoveSpeed = k == 1 || k == 2 ? 1.f - t : t;
        return true;
    }
    Chain.MoveSpeed = 1.f;
    return false;
}

void CurveEditor::MovePointFromUI(SplinePoint* p, float dx, float dy, bool lockX, bool lockY, float speed)
{
    if (!p) return;
    // The move happens in pixels, so speed scales the pointer's travel on screen. With speed 0.5,
    // dx = 10 moves the point 5 px. Fixed or locked axes are left untouched.
    if (!p->fixedx && !lockX) p->xperc = Clamp01(PX2Perc(Perc2PX(p->xperc) + speed * dx));
    if (!p->fixedy && !lockY) p->yperc = Clamp01(PYToPerc(PercToPY(p->yperc) + speed * dy));
    Chain.RemoteMovePointEditFunc(p);
    Chain.UpdatePending = true;
}

// bxp and byp place the control point as a fraction of the segment's Bezier area rectangle. The
// pixel delta is added, the result is clamped into the rectangle, and the fraction is taken again.
// For L = 100, R = 200 and bxp = 0.5, a dx of 20 moves it from 150 to 170, so bxp becomes 0.7.
void CurveEditor::MoveBezierPointFromUI(SplinePoint* p, float dx, float dy)
{
    if (!p) return;
    const IRECT A = GetBezierArea(p, false);
    const float cx = std::clamp(A.L + (A.R - A.L) * static_cast<float>(p->bxp) + dx, std::min(A.L, A.R),
                                std::max(A.L, A.R));
    // A zero-width or zero-height area leaves that fraction unchanged instead of dividing by zero.
    if (A.R != A.L) p->bxp = (cx - A.L) / (static_cast<double>(A.R) - A.L);
    const float cy = std::clamp(A.T + (A.B - A.T) * static_cast<float>(p->byp) + dy, std::min(A.T, A.B),
                                std::max(A.T, A.B));
    if (A.B != A.T) p->byp = (cy - A.T) / (static_cast<double>(A.B) - A.T);
    // IndexOf can give -1, so the neighbour updates are guarded. The smooth points of both
    // neighbours are refreshed because their curves share this segment.
    const int i = IndexOf(p);
    BezierChain::UpdateSmoothPoints(p, &Chain.Points);
    if (i > 0) BezierChain::UpdateSmoothPoints(Chain.Points[static_cast<size_t>(i) - 1].get(), &Chain.Points);
    if (i >= 0 && i + 1 < static_cast<int>(Chain.Points.size()))
        BezierChain::UpdateSmoothPoints(Chain.Points[static_cast<size_t>(i) + 1].get(), &Chain.Points);
    Chain.UpdatePending = true;
}

void CurveEditor::ReSort()
{
    // A moved point can pass a neighbour in x. Re-sorting keeps the order that the binary search
    // in GetSplinePointSlotLeftOfCoords depends on.
    Chain.SortAndRefresh();
    Chain.UpdatePending = true;
}

void CurveEditor::ResetBoundaryState()
{
    Chain.LeftBoundaryPoint = nullptr;
    Chain.RightBoundaryPoint = nullptr;
    Chain.LeftEdgeX = 0.0;
    // The boundary edges return to the full 0..1 span with no boundary points.
    Chain.RightEdgeX = 1.0;
}

// Commits an edit: repairs the chain, records that the user interacted and queues an update. The
// boundary-drag state is reset first when that mode is on.
void CurveEditor::Finish()
{
    if (Chain.Settings.BoundaryDrag) ResetBoundaryState();
    Chain.RepairPointChain(true);
    Chain.UserInteracted = true;
    Chain.UpdatePending = true;
}

void CurveEditor::DropMultiSelection()
{
    // Both lists are cleared together, since select-all fills SelectionCopies with one copy per
    // selected pointer.
    Chain.MultiSelection.clear();
    Chain.SelectionCopies.clear();
}

void CurveEditor::OnMouseOver(float x, float y)
{
    // The pointer moved without a button held. The mouse-over the framework sends
    // right after a release repeats the release's buttons; taken as a press it
    // would drop a selection just made.
    CurvePlane.MouseMod.L = CurvePlane.MouseMod.R = false;
    BezierChain& c = Chain;
    // The point is dropped once the pointer is farther from its centre than the longest adjuster
    // extent plus the handle's larger side. For 40 px bars and a 20 px handle, that is beyond 60
    // px, so reaching for a bar keeps the point.
    if (c.Settings.DropActiveOnLeave && c.ActivePoint && c.MultiSelection.empty())
    {
        const Point at = PixelOf(c.ActivePoint);
        const double d = std::hypot(x - at.x, y - at.y);
        const IRECT handle = GetPointRect(c.ActivePoint);
        float reach = 0.f;
        for (int k = 0; k < 4; ++k)
        {
            const IRECT a = GetAdjusterRect(handle, k, INT_MIN);
            reach = std::max({reach, std::fabs(a.W()), std::fabs(a.H())});
        }
        // Dropped, the point's handle and label are part of what the hover repaints.
        if (d > reach + std::max(handle.W(), handle.H()))
        {
            c.ActivePoint = nullptr;
            DropMultiSelection();
        }
    }
    GetMouseOverAction(x, y);
    RePaintHover();
}

void CurveEditor::OnMouseDown(float x, float y, const IMouseMod& mod)
{
    // Right presses do nothing here; OnMouseUp opens the context menu on release.
    if (mod.R) return;
    // In simplify mode, any press outside the tolerance slider ends simplifying and is consumed.
    if (Chain.SimplifyActive)
    {
        const bool onSlider =
            ToleranceVariable && ToleranceVariable->Control && ToleranceVariable->Rect().ContainsEdges(x, y);
        if (!onSlider)
        {
            Chain.EndSimplify(true);
            RePaint();
            return;
        }
    }
    // While the menu is open, the press is passed on to the menu overlay, which is set to accept
    // the mouse again.
    if (mod.L && Chain.MenuOpen && HubPtr && HubPtr->Menu)
    {
        Plane& overlay = HubPtr->Menu->Overlay;
        overlay.IgnoreMouse = false;
        if (overlay.Control)
        {
            overlay.Control->SetIgnoreMouse(false);
            overlay.Control->OnMouseDown(x, y, mod);
        }
    }
    // The snapshot taken at the press is the base that OnMouseDrag shifts for adjuster drags, so
    // those drags use the total travel rather than summing deltas.
    InitialSelectionArea = SelectionArea;
    UpdateInitSelectionArea();
    GetMouseOverAction(x, y);
}

// Acts on the MouseAction chosen at the press. Each event either carries on that action or, for
// NoAction and OverActivePoint, first turns it into a drag action.
void CurveEditor::OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod)
{
    if (mod.R) return;
    BezierChain& c = Chain;
    const float pressX = CurvePlane.MouseDownPos.x, pressY = CurvePlane.MouseDownPos.y;
    const float speed = c.MoveSpeed;
    switch (c.MouseAction)
    {
    case BezierChain::NoAction:
        c.MouseAction = BezierChain::RubberBand;
        // The first drag event from empty space already draws the band through the fallthrough.
        [[fallthrough]];
    case BezierChain::RubberBand:
        // The band is kept upright whichever way the pointer moves from the press.
        SelectionArea =
            IRECT(std::min(pressX, x), std::min(pressY, y), std::max(pressX, x), std::max(pressY, y));
        MakeMultiSelection(true);
        break;
    case BezierChain::OverActivePoint:
        // The first drag event only decides that this is a move.
        c.MouseAction = BezierChain::MovingPoint;
        break;
    case BezierChain::MovingPoint:
        MovePointFromUI(c.ActivePoint, dx, dy, false, false, speed);
        // The loop runs over a copy, so changes to Companions made during the moves do not affect
        // it.
        for (SplinePoint* companion : std::vector<SplinePoint*>(c.Companions))
            if (companion != c.ActivePoint) MovePointFromUI(companion, dx, dy, false, false, speed);
        ReSort();
        break;
    case BezierChain::PointHorizontalAdjuster:
    case BezierChain::PointVerticalAdjuster:
    {
        const bool horizontal = c.MouseAction == BezierChain::PointHorizontalAdjuster;
        // An adjuster drag moves the active point and its companions along one axis only. Each
        // uses the speed picked from the bar position.
        std::vector<SplinePoint*> moved{c.ActivePoint};
        for (SplinePoint* companion : c.Companions)
            if (companion != c.ActivePoint) moved.push_back(companion);
        for (SplinePoint* p : moved)
        {
            if (!p) continue;
            if (horizontal && !p->fixedx) p->xperc = Clamp01(PX2Perc(Perc2PX(p->xperc) + speed * dx));
            if (!horizontal && !p->fixedy) p->yperc = Clamp01(PYToPerc(PercToPY(p->yperc) + speed * dy));
            c.RemoteMovePointEditFunc(p);
            c.UpdatePending = true;
        }
        ReSort();
        break;
    }
    case BezierChain::VirtualPointFlat:
    case BezierChain::VirtualPointVertical:
        for (SplinePoint* companion : std::vector<SplinePoint*>(c.Companions))
            MovePointFromUI(companion, dx, dy, false, false, speed);
        // The ends move first, then the virtual point by the same delta, so it stays at their
        // midpoint.
        MovePointFromUI(&c.VirtualPoint, dx, dy, false, false, speed);
        ReSort();
        break;
    case BezierChain::PressedBezierArea:
        MoveBezierPointFromUI(c.AreaPoint, dx, dy);
        break;
    case BezierChain::MultiSelectionInside:
        if (SelectionRegion != 0) TransformMultiSelection();
        UpdateSelectionArea(false);
        if (c.Settings.BoundaryDrag) HandleBoundaryDrag();
        break;
    case BezierChain::SelectionHorizontalAdjuster:
    case BezierChain::SelectionVerticalAdjuster:
    {
        // The frame is the press-time area shifted by the total pointer travel times speed. With
        // speed 0.5 and 40 px of travel to the right, it moves 20 px.
        IRECT target = c.MouseAction == BezierChain::SelectionHorizontalAdjuster
                           ? InitialSelectionArea.GetHShifted(speed * (x - pressX))
                           : InitialSelectionArea.GetVShifted(speed * (y - pressY));
        TransformMSP(target);
        UpdateSelectionArea(false);
        if (c.Settings.BoundaryDrag) HandleBoundaryDrag();
        break;
    }
    case BezierChain::DragSmoothRing:
        if (c.ActivePoint)
        {
            // Each pixel of downward travel adds 0.001 to smooth, kept within 0..0.5. For example,
            // 100 px adds 0.1.
            c.ActivePoint->smooth = std::clamp(c.ActivePoint->smooth + dy / 1000.0, 0.0, 0.5);
            BezierChain::UpdateSmoothPoints(c.ActivePoint, &c.Points);
            c.UpdatePending = true;
        }
        break;
    default:
        break;
    }
}

void CurveEditor::OnMouseUp(float x, float y, const IMouseMod& mod)
{
    BezierChain& c = Chain;
    SmoothDragActive = false;
    c.MenuOpen = false;
    const bool dragged = CurvePlane.DragStarted;
    if (mod.R)
    {
        // A right click without a drag opens the context menu; a right drag does nothing.
        if (!dragged) OpenContextMenu(x, y);
        return;
    }
    switch (c.MouseAction)
    {
    case BezierChain::NoAction:
        // A plain click on empty space adds a point at the press position in single-click mode,
        // because any drag would have turned NoAction into RubberBand.
        if (!c.Settings.DoubleClickEdit)
        {
            AddPointFromUI(CurvePlane.MouseDownPos.x, CurvePlane.MouseDownPos.y);
            Finish();
        }
        break;
    case BezierChain::OverActivePoint:
        // A click on the active point without a drag deletes it in single-click mode, because any
        // drag would have turned this into MovingPoint.
        if (!c.Settings.DoubleClickEdit)
        {
            DeletePoint(c.ActivePoint, false);
            Finish();
        }
        break;
    case BezierChain::MovingPoint:
    case BezierChain::PointHorizontalAdjuster:
    case BezierChain::PointVerticalAdjuster:
        // The move is only committed if snapping changed something or the pointer actually
        // dragged.
        if (SnapKeysY(false) || dragged) Finish();
        break;
    case BezierChain::VirtualPointFlat:
    case BezierChain::VirtualPointVertical:
        SnapKeysY(false);
        Finish();
        break;
    case BezierChain::PressedBezierArea:
        if (dragged) Finish();
        break;
    case BezierChain::RubberBand:
        MakeMultiSelection(false);
        // The band was already settled by its drag; two or more points stay selected.
        if (c.MouseAction == BezierChain::RubberBand) c.MouseAction = BezierChain::MultiSelectionOutside;
        UpdateSelectionArea(true);
        break;
    case BezierChain::MultiSelectionOutside:
    case BezierChain::MultiSelectionInside:
    case BezierChain::SelectionHorizontalAdjuster:
    case BezierChain::SelectionVerticalAdjuster:
        // Every selection action returns to MultiSelectionOutside on release. After a drag, the
        // points are snapped, the selection is rebuilt and the edit is committed.
        c.MouseAction = BezierChain::MultiSelectionOutside;
        if (!dragged)
            UpdateSelectionArea(false);
        else
        {
            SnapKeysY(false);
            MakeMultiSelection(false);
            UpdateSelectionArea(false);
            Finish();
        }
        break;
    default:
        break;
    }
}

void CurveEditor::OnMouseDouble(float x, float y, const IMouseMod& mod)
{
    BezierChain& c = Chain;
    if (mod.R)
    {
        // A right double click only closes an open menu.
        if (c.MenuOpen && HubPtr && HubPtr->Menu) HubPtr->Menu->CloseMenu(-100.f, -100.f);
        return;
    }
    // Commits like Finish, except that the boundary-drag state is not reset.
    auto finish = [&c]
    {
        c.RepairPointChain(true);
        c.UserInteracted = true;
        c.UpdatePending = true;
    };
    switch (c.MouseAction)
    {
    case BezierChain::NoAction:
    case BezierChain::PointHorizontalAdjuster:
    case BezierChain::PointVerticalAdjuster:
    case BezierChain::VirtualPointFlat:
    case BezierChain::VirtualPointVertical:
    case BezierChain::OverBezierArea:
        if (c.Settings.DoubleClickEdit)
        {
            AddPointFromUI(x, y);
            finish();
        }
        break;
    case BezierChain::MultiSelectionOutside:
    case BezierChain::MultiSelectionInside:
        DeleteSelectedPoints();
        finish();
        break;
    case BezierChain::OverActivePoint:
        if (c.Settings.DoubleClickEdit)
        {
            DeletePoint(c.ActivePoint, false);
            finish();
        }
        break;
    default:
        break;
    }
}

void CurveEditor::OnResize()
{
    // Pixel positions change with the size, so the selection area is rebuilt both before and after
    // the press-time area is refreshed.
    UpdateSelectionArea(false);
    UpdateInitSelectionArea();
    UpdateSelectionArea(false);
    Chain.Settings.LineWidth = TextSize(0.08f);
}

void CurveEditor::OnMouseOut()
{
    // Leaving the plane withdraws any virtual-midpoint offer and clears the action.
    Chain.Companions.clear();
    Chain.VirtualPoint.transient = false;
    Chain.MouseAction = BezierChain::NoAction;
}

bool CurveEditor::OnKeyDown(const IKeyPress& key)
{
    BezierChain& c = Chain;
    bool consumed = false;
    // Delete acts on the active point or the selection and commits the change. With nothing
    // selected, the key is not consumed.
    if (key.VK == kVK_DELETE && !key.C)
    {
        if (c.ActivePoint || !c.MultiSelection.empty())
        {
            DeleteSelectedPoints();
            c.RepairPointChain(true);
            c.UserInteracted = true;
            c.UpdatePending = true;
            consumed = true;
        }
    }
    else if (key.VK == kVK_C && !key.C)
    {
        c.Settings.ShowGuides = !c.Settings.ShowGuides;
        consumed = true;
    }
    else if (key.VK == kVK_A && key.C)
    {
        // On a second select-all, when every point is already selected, the selection is cleared
        // instead. Empty Points is handled the same way.
        const bool allSelected =
            std::all_of(c.Points.begin(), c.Points.end(),
                        [&c](const std::shared_ptr<SplinePoint>& p) {
                            return std::find(c.MultiSelection.begin(), c.MultiSelection.end(), p.get()) !=
                                   c.MultiSelection.end();
                        });
        if (c.Points.empty() || allSelected)
        {
            DropMultiSelection();
            c.ActivePoint = nullptr;
            c.MouseAction = BezierChain::NoAction;
        }
        else
        {
            DropMultiSelection();
            for (const auto& p : c.Points)
            {
                // One copy of each point is kept alongside its pointer in SelectionCopies.
                c.MultiSelection.push_back(p.get());
                c.SelectionCopies.push_back(*p);
            }
            c.ActivePoint = nullptr;
            c.MouseAction = BezierChain::MultiSelectionOutside;
        }
        UpdateSelectionArea(false);
        consumed = true;
    }
    else if (key.VK == kVK_ESCAPE && !key.C)
    {
        DropMultiSelection();
        c.ActivePoint = nullptr;
        c.MouseAction = BezierChain::NoAction;
        UpdateSelectionArea(false);
        consumed = true;
    }
    else if (key.VK == kVK_L && !key.C && c.Settings.LogScaleSwitchable)
    {
        c.Settings.LogScale = !c.Settings.LogScale;
        UpdateSelectionArea(false);
        consumed = true;
    }
    // Repaints only for handled keys. The return value tells the caller whether the key was used.
    if (consumed) RePaint();
    return consumed;
}

} // namespace ZADRIX
