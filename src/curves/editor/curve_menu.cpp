// The curve's own context menu and the point commands behind it and behind the
// mouse and key handling: add, delete, smooth, snap to keys, select all.
#include <algorithm>
#include <cmath>

#include "curves/curve_geometry.h"
#include "curves/editor/curve_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plane_graphics.h"
#include "ui/tables/variable.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{

constexpr const char* kSmoothTip =
    "Mouse up/down drag smoothes<br>the currently selected node,<br>or multiple selected nodes";
constexpr const char* kSnapTip = "Snaps the currently selected Nodes<br> to the nearest Key";
constexpr const char* kSimplifyTip =
    "Simplify curve with a tolerance slider<br>(applies to all points if none selected)";
constexpr const char* kScaleTip = "Switches between log and<br>linear scale";
constexpr const char* kSelectAllTip = "Selects all Nodes (CTRL/CMD + A)";
constexpr const char* kDeselectTip = "Deselect currently<br>selected Nodes";

// A coordinate of v within the range of a and b, both included.
bool Within(double v, double a, double b)
{
    // The order of a and b does not matter: Within(3, 5, 1) compares 3 against min 1 and max 5 and
    // is true. DeletePoint relies on this because a neighbour's pixel may lie above or below, or
    // left or right of, the point.
    return v >= std::min(a, b) && v <= std::max(a, b);
}

} // namespace

void CurveEditor::OpenContextMenu(float x, float y)
{
    // Without the setting, a hub or its menu, MenuOpen is cleared so the rest of the editor does
    // not treat a menu as showing.
    if (!Chain.Settings.ContextMenuEnabled || !HubPtr || !HubPtr->Menu)
    {
        Chain.MenuOpen = false;
        return;
    }
    ContextMenu& menu = *HubPtr->Menu;
    // The menu is rebuilt on every opening, so its entries follow the current selection, settings
    // and scale.
    menu.SetContextMenu(GetContextMenu(x, y));
    // The menu ignores the pointer until it has moved away from the opening click.
    menu.Overlay.IgnoreMouse = true;
    if (menu.Overlay.Control) menu.Overlay.Control->SetIgnoreMouse(true);
    menu.CurrentMenu.Style = Colors.MenuStyle;
    // MenuOpen stays true until the menu's OnClose handler clears it.
    Chain.MenuOpen = true;
    RePaint();
}

ContextMenu::Menu CurveEditor::GetContextMenu(float x, float y)
{
    BezierChain& c = Chain;
    ContextMenu::Menu menu;
    // Closing also ends any smooth drag, repaints and marks the chain for an update, whichever
    // entry was used.
    menu.OnClose = [this](float, float)
    {
        SmoothDragActive = false;
        Chain.MenuOpen = false;
        RePaint();
        Chain.UpdatePending = true;
    };

    // Every entry draws itself and, with the pointer over it, sets its tooltip; an edit it makes is
    // told to the owner at once.
    auto entry = [this](std::function<void()> action, std::function<void(IGraphics&, const IRECT&)> draw,
                        const char* tip)
    {
        // The entry has an empty name. Its action is wrapped so TellEdited always follows it. Its
        // draw callback sets the shared tooltip only while the mouse is inside E, edges included.
        ContextMenu::MenuPoint point(
            "",
            [this, action = std::move(action)]
            {
                action();
                TellEdited();
            },
            [this, draw, tip](IGraphics& g, const IRECT& E, const IBlend&)
            {
                draw(g, E);
                float mx = 0.f, my = 0.f;
                g.GetMouseLocation(mx, my);
                if (E.ContainsEdges(mx, my) && HubPtr && HubPtr->Tips)
                {
                    HubPtr->Tips->Tip.Rect = E;
                    HubPtr->Tips->Tip.Text = tip;
                }
            },
            IBlend(EBlend::Default, 1.f));
        return point;
    };
    auto label = [this](const std::string& text, bool middleHalf)
    {
        return [this, text, middleHalf](IGraphics& g, const IRECT& E)
        {
            // With middleHalf, text is fitted into the middle half of the row: for E.T = 100 and a
            // height of 40, the text box runs from 110 to 130.
            const IRECT r = middleHalf ? IRECT(E.L, E.T + E.H() / 4.f, E.R, E.T + 3.f * E.H() / 4.f) : E;
            IText style(14.f, Colors.ActiveColor.Resolve().FirstColor(), "Roboto-Regular", EAlign::Center,
                        EVAlign::Middle);
            DrawTextInsideRect(g, r, text, style, nullptr, 0.9f);
        };
    };

    // A selection is either a single active point or a non-empty multi-selection. The smooth and
    // snap entries are offered only when one exists.
    const bool selection = c.ActivePoint || !c.MultiSelection.empty();
    if (selection && c.Settings.SmoothEnabled)
    {
        // The click action is empty. Smoothing happens only while dragging on this entry, and each
        // drag step tells the owner itself.
        ContextMenu::MenuPoint smooth = entry([] {},
                                              [this](IGraphics& g, const IRECT& E)
                                              { DrawSmoothFeather(g, E, IBlend(EBlend::Default, 1.f)); },
                                              kSmoothTip);
        smooth.HideWhileHeld = true;
        smooth.OnMouseDown = [](float, float, const IMouseMod&) {};
        smooth.OnMouseDrag = [this](float, float, float dX, float dY, const IMouseMod&)
        {
            SmoothPoints(dX, dY);
            RePaint();
            TellEdited();
        };
        smooth.OnMouseUp = [this](float, float, const IMouseMod&)
        {
            // On release, the chain is repaired once and the edit is marked as the user's, rather
            // than repairing on every drag step.
            Chain.RepairPointChain(true);
            Chain.UserInteracted = true;
            TellEdited();
        };
        menu.Points.push_back(std::move(smooth));
    }
    if (selection && c.HasSnapKeys())
        menu.Points.push_back(entry(
            [this]
            {
                // Forced, so snapping happens from the menu even when the KeySnap setting is off.
                SnapKeysY(true);
                Chain.RepairPointChain(true);
                Chain.UserInteracted = true;
            },
            [this](IGraphics& g, const IRECT& E)
            {
                if (KeySnapIcon) KeySnapIcon->Draw(g, E, nullptr, 0.8f, 0.5f, 0.5f, false);
            },
            kSnapTip));
    // Simplify is offered only if every interior point, excluding the first and last, is
    // deleteable. With two or fewer points the loop never runs and the entry is shown.
    bool interiorDeleteable = true;
    for (size_t i = 1; i + 1 < c.Points.size(); ++i)
        interiorDeleteable &= c.Points[i]->deleteable;
    if (interiorDeleteable)
        menu.Points.push_back(entry([this] { StartSimplify(); }, label("simplify", true), kSimplifyTip));
    if (c.Settings.LogScaleSwitchable)
        menu.Points.push_back(entry(
            [this]
            {
                Chain.Settings.LogScale = !Chain.Settings.LogScale;
                Chain.RepairPointChain(true);
                Chain.UserInteracted = true;
            },
            label(c.Settings.LogScale ? "set lin scale" : "set log scale", false), kScaleTip));
    menu.Points.push_back(entry([this] { SelectAll(); }, label("select all", true), kSelectAllTip));
    menu.Points.push_back(entry([this] { DeselectAll(); }, label("deselect", true), kDeselectTip));
    // Extra entries are appended after the built-in ones.
    for (const ContextMenu::MenuPoint& extra : ExtraMenuPoints)
        menu.Points.push_back(extra);

    const float W = TextSize(kMenuWidthUnits);
    const float h = TextSize(kMenuRowUnits);
    const float n = static_cast<float>(menu.Points.size());
    // The menu starts 0.2 W right of the click, with its first row centred on y, and is n rows
    // tall. For x = 100, y = 300, W = 200, h = 20 and n = 5, this gives L 140, T 290, R 340, B
    // 390.
    IRECT r(x + 0.2f * W, y - h / 2.f, x + 0.2f * W + W, y - h / 2.f + n * h);
    const IRECT P = PlaneRect();
    // The menu is shifted back inside the plane. Right and bottom are checked last, so a menu
    // larger than the plane ends flush with its right and bottom edges and overflows left and top.
    if (r.L < P.L) r.Translate(P.L - r.L, 0.f);
    if (r.T < P.T) r.Translate(0.f, P.T - r.T);
    if (r.R > P.R) r.Translate(P.R - r.R, 0.f);
    if (r.B > P.B) r.Translate(0.f, P.B - r.B);
    menu.Rect = r;
    menu.Style = Colors.MenuStyle;
    return menu;
}

void CurveEditor::DeselectAll()
{
    DropMultiSelection();
    Chain.ActivePoint = nullptr;
    Chain.MouseAction = BezierChain::NoAction;
    UpdateSelectionArea(false);
    Chain.UpdatePending = true;
}

// Targets are chosen in order of precedence: the multi-selection, else the active point, else
// every point. Only the vertical drag counts. It is scaled by 1/1000 and clamped to [0, 0.5]:
// smooth 0.3 with dy 50 becomes 0.35, and with dy 300 becomes 0.5.
void CurveEditor::SmoothPoints(float, float dy)
{
    BezierChain& c = Chain;
    std::vector<SplinePoint*> targets;
    if (!c.MultiSelection.empty())
        targets = c.MultiSelection;
    else if (c.ActivePoint)
        targets = {c.ActivePoint};
    else
        for (const auto& p : c.Points)
            targets.push_back(p.get());
    // SmoothDragActive ends true only if at least one target was changed, so it stays false on an
    // empty chain.
    SmoothDragActive = false;
    for (SplinePoint* p : targets)
    {
        SmoothDragActive = true;
        p->smooth = std::clamp(p->smooth + dy / 1000.0, 0.0, 0.5);
        BezierChain::UpdateSmoothPoints(p, &c.Points);
        c.UpdatePending = true;
    }
}

void CurveEditor::SnapPoint(SplinePoint* p, bool& changed)
{
    // Linked keys are used when the chain has them; otherwise the remote snap function decides.
    const double snapped =
        Chain.HasSnapKeys() ? Chain.SnapToLinkedKeys(p->yperc) : Chain.RemoteSnapYFunc(p->yperc);
    // changed is only ever set, never cleared, so one flag can gather the result over several
    // calls.
    if (!(snapped == p->yperc))
    {
        p->yperc = snapped;
        changed = true;
    }
}

// Snapping does nothing unless KeySnap is on or it is forced. An active point takes precedence
// over a multi-selection; with neither, nothing changes and false is returned.
bool CurveEditor::SnapKeysY(bool force)
{
    BezierChain& c = Chain;
    if (!c.Settings.KeySnap && !force) return false;
    bool changed = false;
    if (c.ActivePoint)
    {
        SnapPoint(c.ActivePoint, changed);
        // While the virtual point is transient, its companions are snapped along with the active
        // point.
        if (c.VirtualPoint.transient)
            for (SplinePoint* companion : c.Companions)
                SnapPoint(companion, changed);
        return changed;
    }
    if (!c.MultiSelection.empty())
    {
        for (SplinePoint* p : c.MultiSelection)
            SnapPoint(p, changed);
        UpdateSelectionArea(false);
        return changed;
    }
    return false;
}

// Each point is recorded both as a pointer and as a copy in SelectionCopies. Dropping the old
// multi-selection first keeps the two lists the same length.
void CurveEditor::SelectAll()
{
    BezierChain& c = Chain;
    DropMultiSelection();
    c.ActivePoint = nullptr;
    for (const auto& p : c.Points)
    {
        c.MultiSelection.push_back(p.get());
        c.SelectionCopies.push_back(*p);
    }
    c.MouseAction = BezierChain::MultiSelectionOutside;
    UpdateSelectionArea(false);
    c.UpdatePending = true;
}

void CurveEditor::DeleteSelectedPoints()
{
    BezierChain& c = Chain;
    // A multi-selection of one is not deleted here; it is only deleted as the active point, if
    // there is one. Because MultiSelection stays filled during the loop, DeletePoint skips its
    // shape-keeping merge for each of these points.
    if (c.MultiSelection.size() >= 2)
    {
        // The loop walks a copy, so the deletions cannot change the list being iterated.
        const std::vector<SplinePoint*> doomed = c.MultiSelection;
        for (SplinePoint* p : doomed)
            DeletePoint(p, false);
        DropMultiSelection();
    }
    else if (c.ActivePoint)
    {
        DeletePoint(c.ActivePoint, false);
        DropMultiSelection();
    }
    else
        return;
    // Selection and mouse state are reset only when a delete branch ran, not on the early return.
    c.MouseAction = BezierChain::NoAction;
    SelectionRegion = 0;
    c.ActivePoint = nullptr;
}

void CurveEditor::DeletePoint(SplinePoint* p, bool force)
{
    BezierChain& c = Chain;
    // Transient points are never deleted. Points that are not deleteable are deleted only with
    // force.
    if (!p || p->transient || (!p->deleteable && !force)) return;
    const int i = IndexOf(p);
    if (i < 0) return;
    const int n = static_cast<int>(c.Points.size());
    // The merge applies only to an interior point deleted alone, and only when its pixel lies in
    // the box spanned by its neighbours. With prev at (0,0), p at (50,30) and next at (100,100),
    // the curve is refitted; with p at (50,120), which is a peak, the point is simply erased.
    if (i > 0 && i < n - 1 && c.MultiSelection.empty())
    {
        SplinePoint& prev = *c.Points[static_cast<size_t>(i) - 1];
        SplinePoint& next = *c.Points[static_cast<size_t>(i) + 1];
        const Point a = PixelOf(&prev), m = PixelOf(p), b = PixelOf(&next);
        if (Within(m.x, a.x, b.x) && Within(m.y, a.y, b.y))
        {
            // One segment from prev to next takes over the shape of the two.
            std::vector<Point> samples = CurveGeometry::SampleSegment(prev, *p, prev.xperc, p->xperc, 0);
            const std::vector<Point> right = CurveGeometry::SampleSegment(*p, next, p->xperc, next.xperc, 1);
            samples.insert(samples.end(), right.begin(), right.end());
            double bxp = 0.5, byp = 0.5;
            CurveGeometry::FitSegmentControl({prev.xperc, prev.yperc}, {next.xperc, next.yperc}, samples, bxp,
                                             byp);
            // The remote callback is run while p is still in the chain, before the erase.
            c.RemoteDeletePointEditFunc(p);
            c.SafeErase(c.Points.begin() + i);
            // The fitted controls go to prev, which holds the controls of the segment that now
            // runs to next.
            prev.bxp = bxp;
            prev.byp = byp;
            c.UpdatePending = true;
            return;
        }
    }
    c.RemoteDeletePointEditFunc(p);
    c.SafeErase(c.Points.begin() + i);
    c.UpdatePending = true;
}

CurveEditor::SplinePoint* CurveEditor::AddPointFromUI(float x, float y)
{
    BezierChain& c = Chain;
    // Returns null when adding points is disabled. Otherwise the point either splits the segment
    // under the mouse or is placed at the mouse.
    if (!c.Settings.AllowAddPoint) return nullptr;
    const int action = c.MouseAction;
    SplinePoint* A = nullptr;
    SplinePoint* B = nullptr;
    if (action == BezierChain::OverBezierArea)
    {
        const int i = IndexOf(c.AreaPoint);
        // The area point must exist and have a successor for there to be a segment to split.
        if (i >= 0 && i + 1 < static_cast<int>(c.Points.size()))
        {
            A = c.Points[static_cast<size_t>(i)].get();
            B = c.Points[static_cast<size_t>(i) + 1].get();
        }
    }
    else if ((action == BezierChain::VirtualPointFlat || action == BezierChain::VirtualPointVertical) &&
             c.Companions.size() == 2)
    {
        SplinePoint* first = c.Companions[0];
        SplinePoint* second = c.Companions[1];
        // The two companions are ordered by x. If their x values are equal, the second companion
        // becomes A.
        A = first->xperc < second->xperc ? first : second;
        B = A == first ? second : first;
    }

    const double xn = PX2Perc(x);
    if (A && B)
    {
        // The new point sits on the curve; both halves keep the segment's shape.
        const double yn = BezierChain::GetYPercByXPerc(xn, &c.Points, true);
        const std::vector<Point> left = CurveGeometry::SampleSegment(*A, *B, A->xperc, xn, 0);
        const std::vector<Point> right = CurveGeometry::SampleSegment(*A, *B, xn, B->xperc, 0);
        double leftBxp = 0.5, leftByp = 0.5, rightBxp = 0.5, rightByp = 0.5;
        CurveGeometry::FitSegmentControl({A->xperc, A->yperc}, {xn, yn}, left, leftBxp, leftByp);
        CurveGeometry::FitSegmentControl({xn, yn}, {B->xperc, B->yperc}, right, rightBxp, rightByp);
        A->bxp = leftBxp;
        A->byp = leftByp;
        // A keeps the fitted left half. The new point carries the right half's controls, and its
        // smooth is set to 0.3.
        SplinePoint* added = c.AddPoint(xn, yn, rightBxp, rightByp, false, false, true, {}, {}, true);
        if (added) added->smooth = 0.3;
        return added;
    }

    const double yn = PYToPerc(y);
    // With no points, or left of the first point, the new point gets default controls of 0.5.
    if (c.Points.empty() || xn < c.Points.front()->xperc)
        return c.AddPoint(xn, yn, 0.5, 0.5, false, false, true, {}, {}, true);
    const SplinePoint* L = c.Points.back().get();
    // This relies on Points being sorted by xperc. upper_bound finds the first point with xperc >
    // xn, and the point before it supplies the controls. For xs 0.1, 0.4, 0.8 and xn 0.5, L is the
    // point at 0.4. At or past the last x, L stays the last point.
    if (xn < L->xperc)
    {
        auto it =
            std::upper_bound(c.Points.begin(), c.Points.end(), xn,
                             [](double v, const std::shared_ptr<SplinePoint>& q) { return v < q->xperc; });
        L = (it - 1)->get();
    }
    return c.AddPoint(xn, yn, L->bxp, L->byp, false, false, true, {}, {}, true);
}

void CurveEditor::StartSimplify()
{
    Chain.StartSimplify();
    // The slider is shown only if the chain actually entered simplify mode and a tolerance
    // variable exists.
    if (!Chain.SimplifyActive || !ToleranceVariable) return;
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    // Without graphics, the slider is placed as if the mouse were at the plane's centre.
    float mx = PlaneRect().MW(), my = PlaneRect().MH();
    if (g) g->GetMouseLocation(mx, my);
    const IRECT root =
        HubPtr && HubPtr->LayoutMan && HubPtr->LayoutMan->Root ? HubPtr->LayoutMan->Root->Rect : EditorRect();
    const IRECT r = BezierChain::SimplifySliderRect(root, mx, my, PlaneRect());
    Variable& slider = *ToleranceVariable;
    // Placed at the middle without a change: nothing is fitted until the slider moves.
    slider.Changer.SetValue(50.0, true);
    slider.Layout->SetRect(r, false);
    // The slider is laid out in any case, but attached only when graphics are available.
    if (g) slider.Attach(g, 2147483637);
    RePaint();
}

} // namespace ZADRIX
