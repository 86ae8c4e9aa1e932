// The frame around a multi-selection with its transform icon, and the four bar
// adjusters around the active point or the frame.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <numbers>

#include "curves/editor/curve_editor.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/geometry.h"
#include "framework/graphics/igraphics.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

namespace
{

// v kept within the range between a and b, in either order.
float Between(float v, float a, float b)
{
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

} // namespace

// Builds SelectionArea as the union of 1 px squares centred on each selected point. Nothing
// changes with fewer than two points selected. During a rubber band the area is left alone unless
// force is set, so the band set by the drag is not replaced.
void CurveEditor::UpdateSelectionArea(bool force)
{
    if (Chain.MultiSelection.size() < 2 || !(force || Chain.MouseAction != BezierChain::RubberBand)) return;
    bool first = true;
    IRECT area;
    for (const SplinePoint* p : Chain.MultiSelection)
    {
        const Point at = PixelOf(p);
        const IRECT dot(static_cast<float>(at.x - 0.5), static_cast<float>(at.y - 0.5),
                        static_cast<float>(at.x + 0.5), static_cast<float>(at.y + 0.5));
        area = first ? dot : area.Union(dot);
        first = false;
    }
    SelectionArea = area;
}

IRECT CurveEditor::GetExpandedSelectionAreaRect() const
{
    // The padding of slightly more than one handle radius puts the handles of points on the border
    // inside the frame.
    return SelectionArea.GetPadded(1.05f * HandleRadius());
}

// Draws one triangle pointing up at the top and one rotated 180 degrees at the bottom, each
// overhanging the rectangle by 6% of its height.
void CurveEditor::DrawDoubleArrow(IGraphics& g, const IRECT& r)
{
    const float W = r.W(), H = r.H();
    const IBlend solid(EBlend::Default, 1.f);
    const IPattern& pattern = Colors.ActiveColor.Pattern();
    DrawTriangleInRectV2(g, IRECT(r.L + 0.15f * W, r.T - 0.06f * H, r.L + 0.85f * W, r.T + 0.14f * H),
                         pattern, &solid, 0.f, 0.f);
    DrawTriangleInRectV2(g, IRECT(r.L + 0.15f * W, r.T + 0.86f * H, r.L + 0.85f * W, r.T + 1.06f * H),
                         pattern, &solid, 180.f, 0.f);
}

void CurveEditor::DrawSelectionArea(IGraphics& g)
{
    const size_t selected = Chain.MultiSelection.size();
    const bool band = Chain.MouseAction == BezierChain::RubberBand;
    // Nothing is drawn unless points are shown, a band or a selection of at least two exists, and
    // the blend weight is exactly 1.
    if (!Chain.Settings.ShowPoints || !(selected >= 2 || band) || BlendWeight() != 1.f) return;
    UpdateSelectionArea(false);
    const IRECT E = GetExpandedSelectionAreaRect();
    const float r = HandleRadius();

    g.PathClear();
    if (band)
        g.PathRoundRect(SelectionArea, std::min(r, 0.5f * std::min(SelectionArea.W(), SelectionArea.H())));
    else
        g.PathRoundRect(E, r);
    IStrokeOptions dashed;
    dashed.mMiterLimit = 10.f;
    dashed.mPreserve = false;
    dashed.mDash = IStrokeOptions::DashOptions({2.f}, 0.f);
    g.PathStroke(Colors.ActiveColor.Resolve().Pattern(), 2.f, dashed, nullptr);

    const int action = Chain.MouseAction;
    // The region icon is shown only for a settled selection that is not being adjusted, smoothed
    // or covered by the menu, and only for regions 1 to 10.
    if (selected < 2 || action == BezierChain::SelectionHorizontalAdjuster ||
        action == BezierChain::SelectionVerticalAdjuster || SmoothDragActive || Chain.MenuOpen ||
        SelectionRegion < 1 || SelectionRegion > 10)
        return;

    if (SelectionRegion == 10)
    {
        if (Chain.Settings.SmoothEnabled && !Chain.Settings.SmoothLocked)
        {
            if (Chain.Points.empty()) return;
            const IRECT handle = GetPointRect(Chain.Points.front().get());
            // Region 10 shows the feather icon at the frame's centre, sized like a handle, and
            // hides it while the button is held.
            const IRECT square = E.GetCentredInside(handle.W(), handle.H());
            if (!LeftDown() && FeatherIcon) FeatherIcon->Draw(g, square, nullptr, 1.f, 0.5f, 0.5f, false);
            return;
        }
        // Without smoothing the ring moves the selection like the centre.
        SelectionRegion = 5;
    }

    // Regions 1 to 9 form a 3 by 3 grid, read row by row from the top left. fx and fy place the
    // icon within the frame, the nudge moves corner icons inward by r divided by pi, and angle
    // turns the arrow. Region 3, for example, is the top right corner, nudged left and down and
    // turned 45 degrees.
    struct Placement
    {
        float fx, fy, nudgeX, nudgeY, angle;
    };
    const float k = r / std::numbers::pi_v<float>;
    static constexpr Placement kPlacements[] = {
        {0.f, 0.f, 1.f, 1.f, -45.f},   {0.5f, 0.f, 0.f, 0.f, 0.f},   {1.f, 0.f, -1.f, 1.f, 45.f},
        {0.f, 0.5f, 0.f, 0.f, -90.f},  {0.5f, 0.5f, 0.f, 0.f, 0.f},  {1.f, 0.5f, 0.f, 0.f, 90.f},
        {0.f, 1.f, 1.f, -1.f, -135.f}, {0.5f, 1.f, 0.f, 0.f, 180.f}, {1.f, 1.f, -1.f, -1.f, 135.f},
    };
    const Placement& at = kPlacements[SelectionRegion - 1];
    // The icon is r wide and 2r tall, centred on the grid position.
    IRECT icon = RectMoveInRect(E, IRECT(0.f, 0.f, r, 2.f * r), at.fx, at.fy, 0.5, 0.5);
    icon = icon.GetTranslated(at.nudgeX * k, at.nudgeY * k);
    auto arrow = [this](IGraphics& graphics, const IRECT& rect) { DrawDoubleArrow(graphics, rect); };
    DrawFuncRotated(g, icon, arrow, at.angle, 0.5f, 0.5f);
    // The centre region adds a second arrow at 90 degrees, forming a cross.
    if (SelectionRegion == 5) DrawFuncRotated(g, icon, arrow, 90.f, 0.5f, 0.5f);
}

// Returns the bar for kind 0 (top), 1 (right), 2 (bottom) or 3 (left) around rect. Any other kind
// gives a rectangle at the lowest float, which no hit test can contain. INT_MIN selects the
// configured length; any other value is used as pixels.
IRECT CurveEditor::GetAdjusterRect(const IRECT& rect, int kind, int length) const
{
    if (kind < 0 || kind > 3)
    {
        const float lowest = std::numeric_limits<float>::lowest();
        return IRECT(lowest, lowest, lowest, lowest);
    }
    const float u = TextSize(1.f);
    const float pointSize = Chain.Settings.PointSize;
    const IRECT P = PlaneRect();
    const float cx = rect.MW(), cy = rect.MH();
    const float gap = std::trunc(Chain.Settings.AdjusterGap * u);
    const float len = length == INT_MIN ? std::trunc(Chain.Settings.AdjusterLength * u * pointSize)
                                        : static_cast<float>(length);
    // Bars are 0.7 point sizes thick, but never more than 60% of the rectangle's shorter side, so
    // small handles get thin bars.
    const float thick = std::min(0.6f * std::min(rect.W(), rect.H()), 0.7f * pointSize * u);

    if (kind == 0 || kind == 2)
    {
        const float L = cx - thick / 2.f, R = cx + thick / 2.f;
        // The outer top bar runs from len to gap above the edge, cut at the plane's top. With T =
        // 100, len = 5, gap = 40 and the plane at 0, it spans 60..95; with the plane at 80, it
        // spans 80..95.
        const IRECT topOut(L, Between(rect.T - gap, rect.T - len, P.T), R, rect.T - len);
        // Inner bars start 2 len inside the edge and reach gap inward, but stop 2 len short of the
        // centre.
        const IRECT topIn(L, rect.T + 2.f * len, R,
                          Between(rect.T + gap, rect.T + 2.f * len, cy - 2.f * len));
        const IRECT bottomOut(L, rect.B + len, R, Between(rect.B + gap, rect.B + len, P.B));
        const IRECT bottomIn(L, Between(rect.B - gap, cy + 2.f * len, rect.B - 2.f * len), R,
                             rect.B - 2.f * len);
        // Both bars move inside only when the plane leaves too little room outside on both sides.
        const bool inside = topOut.H() < gap / 2.f && bottomOut.H() < gap / 2.f && topIn.H() > topOut.H() &&
                            bottomIn.H() > bottomOut.H();
        if (kind == 0) return inside ? topIn : topOut;
        return inside ? bottomIn : bottomOut;
    }
    const float T = cy - thick / 2.f, B = cy + thick / 2.f;
    const IRECT rightOut(rect.R + len, T, Between(rect.R + gap, rect.R + len, P.R), B);
    const IRECT rightIn(Between(rect.R - gap, cx + 2.f * len, rect.R - 2.f * len), T, rect.R - 2.f * len, B);
    const IRECT leftOut(Between(rect.L - gap, rect.L - len, P.L), T, rect.L - len, B);
    const IRECT leftIn(rect.L + 2.f * len, T, Between(rect.L + gap, rect.L + 2.f * len, cx - 2.f * len), B);
    // This is the same choice as for the vertical bars, made with widths on the left and right
    // sides.
    const bool inside = rightOut.W() < gap / 2.f && leftOut.W() < gap / 2.f && rightIn.W() > rightOut.W() &&
                        leftIn.W() > leftOut.W();
    if (kind == 1) return inside ? rightIn : rightOut;
    return inside ? leftIn : leftOut;
}

// Draws the four bars around rect, or guide lines in their place. A bar for the axis being
// adjusted is filled with an alpha of half MoveSpeed and outlined, unless that axis is fixed. With
// a multi-selection, the other bars are drawn dim. Otherwise, with an active point and guides on,
// a line runs from the control's edge to the bar.
void CurveEditor::DrawAdjusters(IGraphics& g, const IRECT& rect, bool fixedX, bool fixedY)
{
    if (!Chain.Settings.ShowAdjusters) return;
    const int action = Chain.MouseAction;
    const IRECT control = CurvePlane.Control ? CurvePlane.Control->GetRECT() : PlaneRect();
    const float cx = rect.MW(), cy = rect.MH();
    for (int kind = 0; kind < 4; ++kind)
    {
        const IRECT ar = GetAdjusterRect(rect, kind, INT_MIN);
        const float cr = std::min(ar.W(), ar.H()) / 2.f / 1.618034f;
        const bool vertical = kind == 0 || kind == 2;
        const bool lit = vertical ? action == BezierChain::SelectionVerticalAdjuster ||
                                        action == BezierChain::PointVerticalAdjuster
                                  : action == BezierChain::SelectionHorizontalAdjuster ||
                                        action == BezierChain::PointHorizontalAdjuster;
        const bool fixed = vertical ? fixedY : fixedX;
        if ((lit && !fixed) || Chain.MultiSelection.size() >= 2)
        {
            const IPattern& color = Colors.AdjusterColor.Resolve().Pattern();
            if (lit)
            {
                const IBlend moving(EBlend::Default, Chain.MoveSpeed * 0.5f);
                g.FillRoundRect(color, ar, cr, &moving);
                g.DrawRoundRect(color, ar, cr, nullptr, 1.f);
            }
            else
            {
                const IBlend dim(EBlend::Default, 0.2f);
                g.FillRoundRect(color, ar, cr, &dim);
            }
            continue;
        }
        const bool guides = Chain.Settings.ShowGuides || (Chain.Settings.ShowGuidesOnPress && LeftDown());
        // No guide lines are drawn while a segment is being bent or when no point is active.
        if (action == BezierChain::PressedBezierArea || !Chain.ActivePoint || !guides) continue;
        const IPattern& line = Colors.ActiveColor.Resolve().Pattern();
        const float w = Chain.Settings.GuideLineWidth;
        switch (kind)
        {
        case 0:
            g.DrawLine(line, cx, control.T, cx, ar.B, &Colors.PointBlend, w);
            break;
        case 1:
            g.DrawLine(line, control.R, cy, ar.L, cy, &Colors.PointBlend, w);
            break;
        case 2:
            g.DrawLine(line, cx, control.B, cx, ar.T, &Colors.PointBlend, w);
            break;
        default:
            g.DrawLine(line, control.L, cy, ar.R, cy, &Colors.PointBlend, w);
            break;
        }
    }
}

} // namespace ZADRIX
