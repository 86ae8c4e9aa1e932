/*
 * Draws the adjuster as two rounded halves of its rectangle: a bar on the left that holds the
 * owner's picture, and a lamp area on the right with a lamp whose shape and fill follow the on and
 * locked states. Draw stores the hit and drawing rectangles before it paints. The halves are taken
 * from LeftPart and RightPart of the drawing rectangle. MouseDrag turns vertical pointer travel
 * into a weight change through the model's DragWeight, scaled by the hub's text size.
 */
#include "curves/editor/draw_adjuster.h"

#include <algorithm>
#include <limits>

#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

DrawAdjuster::DrawAdjuster()
    : LampOnColor(IColor::FromColorCodeStr("#61C279")), LampLockedPattern(COLOR_ORANGE),
      LampOffColor(IColor::FromColorCodeStr("#1F1551")), BarColor(IColor::FromColorCodeStr("#1F1551")),
      LampAreaColor(IColor::FromColorCodeStr("#494587")), Blend(EBlend::Default, 1.f)
{
}

void DrawAdjuster::Draw(IGraphics& g, const IRECT& hitRect, const IRECT& drawRect)
{
    HitRect = hitRect;
    // A drawing rectangle counts as absent only when all four of its coordinates equal this
    // sentinel.
    const float none = std::numeric_limits<float>::lowest();
    const bool noDrawRect =
        drawRect.L == none && drawRect.T == none && drawRect.R == none && drawRect.B == none;
    DrawRect = noDrawRect ? hitRect : drawRect;

    const IRECT left = LeftPart(DrawRect);
    const IRECT right = RightPart(DrawRect);
    // The corner radius is 0.2 of the smaller side, so a 100 by 40 rectangle gets a radius of 8.
    const float rho = 0.2f * std::min(DrawRect.W(), DrawRect.H());
    const IFillOptions fill(false, EFillRule::Winding);

    // The bar rounded on its outer corners, the lamp area likewise.
    g.PathClear();
    g.PathRoundRect(left, rho, 0.f, 0.f, rho);
    g.PathFill(BarColor.Resolve().Pattern(), fill, nullptr);
    g.PathClear();
    g.PathRoundRect(right, 0.f, rho, rho, 0.f);
    g.PathFill(LampAreaColor.Resolve().Pattern(), fill, nullptr);

    const float w2 = right.W(), h2 = right.H();
    const float cx = right.MW(), cy = right.MH();
    g.PathClear();
    // A locked lamp is always the rounded rectangle. It is 0.3 of the lamp area wide and 0.5 of it
    // high, so a 20 by 40 area gives a 6 by 20 lamp with radius 2, or a circle of radius 4.
    if (!OnLocked && CircleLamp)
        g.PathCircle(cx, cy, 0.2f * std::min(w2, h2));
    else
        g.PathRoundRect(IRECT(cx - 0.15f * w2, cy - 0.25f * h2, cx + 0.15f * w2, cy + 0.25f * h2),
                        0.1f * std::min(w2, h2));
    // A locked lamp keeps its fixed pattern; otherwise the on or off colour is resolved on every
    // draw.
    const IPattern lamp = OnLocked
                              ? LampLockedPattern
                              : (IsOn ? LampOnColor.Resolve().Pattern() : LampOffColor.Resolve().Pattern());
    g.PathFill(lamp, fill, nullptr);

    // The weight is refreshed on every draw, so the on-mode pictures always receive the current
    // OnWeight.
    Blend.mWeight = OnWeight;
    if (IsOn || OnLocked)
    {
        // In ModeA only DrawFuncA is used. Otherwise DrawFuncB is used, with DrawFuncA as the
        // fallback when B is null.
        const PictureFunc* picture = ModeA ? DrawFuncA : (DrawFuncB ? DrawFuncB : DrawFuncA);
        if (picture) (*picture)(g, left, Blend);
    }
    else
    {
        // The off picture gets a fresh blend carrying OffWeight, not the stored Blend.
        const PictureFunc* picture = DrawFuncOff ? DrawFuncOff : DrawFuncA;
        if (picture) (*picture)(g, left, IBlend(EBlend::Default, OffWeight));
    }
}

void DrawAdjuster::MouseDrag(Plane& plane, float, float, float, float dy)
{
    // The unit is zero when there is no hub or no master.
    const float unit = HubPtr && HubPtr->Master ? kDragUnitTextSizes * HubPtr->Master->GetTextSize() : 0.f;
    DragWeight(plane.DragStarted, dy, unit);
}

} // namespace ZADRIX
