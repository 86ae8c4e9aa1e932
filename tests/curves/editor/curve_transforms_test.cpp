// Multi-selection transforms: the affine map from the start area to a target,
// its limits, the boundary drag and the owners' moves.
#include <cmath>

#include "curve_fixture.h"

namespace ZADRIX::test
{
namespace
{

using Transforms = CurveFixture;

// Selects the given points as a settled selection.
void Select(CurveFixture& f, std::vector<size_t> indices)
{
    // Clearing first makes the given indices the whole selection. The entries point at the chain's
    // own points, so later checks read moved values through MultiSelection.
    f.chain.MultiSelection.clear();
    for (size_t i : indices)
        f.chain.MultiSelection.push_back(f.chain.Points[i].get());
    // The selection is marked with the outside action, not a drag, before its area is built.
    f.chain.MouseAction = BezierChain::MultiSelectionOutside;
    f.curve.MakeMultiSelection(false);
    f.curve.UpdateSelectionArea(true);
    // The start area is taken after the current area is refreshed, and InitialSelectionArea and
    // SelectionCopies read by the tests come from this state.
    f.curve.UpdateInitSelectionArea();
}

TEST_F(Transforms, TheMapIsAffineAndKeepsFixedAxes)
{
    SetPoints({{0.0, 0.5}, {0.2, 0.2}, {0.4, 0.6}, {0.6, 0.4}, {1.0, 0.5}});
    // Point 2 gets a fixed y, so the vertical part of the map must leave it untouched.
    chain.Points[2]->fixedy = true;
    Select(*this, {1, 2, 3});
    // With points 1 to 3 selected, the start area spans x 0.2 to 0.6.
    const IRECT I = curve.InitialSelectionArea;
    ASSERT_NEAR(I.L, X(0.2), 1e-3);
    ASSERT_NEAR(I.R, X(0.6), 1e-3);

    // The left edge moves 30 px right and the right edge 90 px right, so the width grows by 60 px.
    // The top rises 20 px and the bottom drops 10 px.
    IRECT target(I.L + 30, I.T - 20, I.R + 90, I.B + 10);
    // A copy is kept because TransformMSP takes the target by reference and may rewrite it, as the
    // clipping test shows.
    const IRECT asked = target;
    // The copies hold the points from before the transform, in selection order, so copies[i] pairs
    // with MultiSelection[i].
    const std::vector<BezierChain::SplinePoint> copies = chain.SelectionCopies;
    curve.TransformMSP(target);
    EXPECT_EQ(curve.LastTransformRect, asked);
    for (size_t i = 0; i < copies.size(); ++i)
    {
        const BezierChain::SplinePoint* p = chain.MultiSelection[i];
        // Each x keeps its relative place: a point at I.L lands at asked.L and one at I.R lands at
        // asked.R.
        const double px = asked.L + (X(copies[i].xperc) - I.L) / I.W() * asked.W();
        EXPECT_NEAR(X(p->xperc), px, 1e-2) << i;
        if (copies[i].fixedy)
            EXPECT_EQ(p->yperc, copies[i].yperc) << i;
        else
            EXPECT_NEAR(Y(p->yperc), asked.T + (Y(copies[i].yperc) - I.T) / I.H() * asked.H(), 1e-2) << i;
    }
    EXPECT_TRUE(chain.UpdatePending);
}

TEST_F(Transforms, ATargetOutsideThePlaneIsClippedSoTheSelectionIsSqueezed)
{
    SetPoints({{0.0, 0.5}, {0.2, 0.2}, {0.4, 0.6}, {0.6, 0.4}, {1.0, 0.5}});
    Select(*this, {1, 2, 3});
    // Moving the start area 400 px up puts the whole target above the plane.
    IRECT target = curve.InitialSelectionArea.GetVShifted(-400.f);
    curve.TransformMSP(target);
    // The target is clipped in place, with its top pulled down to the plane's top kT.
    EXPECT_EQ(target.T, kT);
    for (const BezierChain::SplinePoint* p : chain.MultiSelection)
    {
        EXPECT_GE(p->yperc, 0.0);
        EXPECT_LE(p->yperc, 1.0);
    }
    // All three land on the plane's top edge, squeezed together.
    EXPECT_NEAR(chain.MultiSelection[0]->yperc, 1.0, 1e-6);
    EXPECT_NEAR(chain.MultiSelection[1]->yperc, 1.0, 1e-6);
}

TEST_F(Transforms, StretchingStopsAtTheMinimumSize)
{
    SetPoints({{0.0, 0.5}, {0.2, 0.4}, {0.4, 0.4}, {1.0, 0.5}});
    Select(*this, {1, 2});
    // Two points at one height: the start area keeps the minimum height.
    EXPECT_NEAR(curve.InitialSelectionArea.H(), curve.MinSelectionSize, 1e-4);
    // Dragging the right edge far past the left one.
    curve.SelectionRegion = 6;
    // The pointer ends 500 px left of the press, which would carry the dragged edge past the
    // opposite one.
    P().MouseDownPos = {X(0.4), Y(0.4)};
    P().MousePos = {X(0.4) - 500.f, Y(0.4)};
    curve.TransformMultiSelection();
    // The width stops at MinSelectionSize instead of turning over, so both points end on one x.
    EXPECT_NEAR(curve.LastTransformRect.W(), curve.MinSelectionSize, 1e-4);
    EXPECT_NEAR(chain.MultiSelection[0]->xperc, chain.MultiSelection[1]->xperc, 1e-5);
}

TEST_F(Transforms, TheRingSmoothsTheSelectionWhenSmoothingIsFree)
{
    SetPoints({{0.0, 0.5}, {0.2, 0.2}, {0.4, 0.6}, {0.6, 0.4}, {1.0, 0.5}});
    Select(*this, {1, 2, 3});
    curve.SelectionRegion = 10;
    // A 50 px vertical move. With smoothing locked, the first call changes nothing.
    P().MouseDelta = {0.f, 50.f};
    curve.TransformMultiSelection();
    EXPECT_EQ(chain.Points[2]->smooth, 0.0) << "locked smoothing leaves the ring inert";
    chain.Settings.SmoothLocked = false;
    curve.TransformMultiSelection();
    // Two calls with smoothing free bring point 2 to 0.1. Its copy, index 1 because the selection
    // is points 1 to 3, follows.
    curve.TransformMultiSelection();
    EXPECT_NEAR(chain.Points[2]->smooth, 0.1, 1e-12);
    EXPECT_NEAR(chain.SelectionCopies[1].smooth, 0.1, 1e-12);
}

// Dragging a selection that holds the first point to the right keeps an end at x 0:
// a new fixed point with the curve's height there; dragging back removes it again.
TEST_F(Transforms, ABoundaryDragKeepsTheEnds)
{
    SetPoints({{0.0, 0.3}, {0.3, 0.7}, {0.6, 0.4}, {1.0, 0.5}});
    chain.Settings.BoundaryDrag = true;
    // The old first point is kept so it can be followed once a new point is put in front of it.
    BezierChain::SplinePoint* oldFirst = chain.Points[0].get();
    Select(*this, {0, 1});
    const IRECT frame = curve.GetExpandedSelectionAreaRect();
    Move(frame.MW(), frame.MH());
    Press(frame.MW(), frame.MH());
    ASSERT_EQ(chain.MouseAction, BezierChain::MultiSelectionInside);
    ASSERT_EQ(curve.SelectionRegion, 5);
    DragTo(frame.MW() + 30, frame.MH());
    // Two 30 px steps make a 60 px drag, which carries the old first point from x 0 to 0.1.
    DragTo(frame.MW() + 60, frame.MH());

    ASSERT_NE(chain.LeftBoundaryPoint, nullptr);
    const BezierChain::SplinePoint* edge = chain.Points.front().get();
    EXPECT_EQ(edge, chain.LeftBoundaryPoint);
    EXPECT_EQ(edge->xperc, 0.0);
    EXPECT_TRUE(edge->fixedx);
    EXPECT_FALSE(edge->deleteable);
    // The new end takes the curve's height at x 0, which is the old first point's 0.3.
    EXPECT_DOUBLE_EQ(edge->yperc, 0.3);
    EXPECT_NEAR(oldFirst->xperc, 0.1, 1e-3);
    EXPECT_TRUE(oldFirst->deleteable);
    EXPECT_FALSE(oldFirst->fixedx);

    // Dragging to 30 px left of the press removes the boundary point and returns the old first
    // point to x 0, fixed again.
    DragTo(frame.MW() - 30, frame.MH());
    EXPECT_EQ(chain.LeftBoundaryPoint, nullptr);
    EXPECT_EQ(chain.Points.front().get(), oldFirst);
    EXPECT_EQ(oldFirst->xperc, 0.0);
    EXPECT_TRUE(oldFirst->fixedx);
    Release(frame.MW() - 30, frame.MH());
    EXPECT_EQ(chain.RightEdgeX, 1.0);
    EXPECT_EQ(chain.LeftEdgeX, 0.0);
}

TEST_F(Transforms, OwnersMoveTheSelection)
{
    SetPoints({{0.0, 0.5}, {0.2, 0.2}, {0.4, 0.6}, {0.6, 0.4}, {1.0, 0.5}});
    Select(*this, {1, 2, 3});
    // Selected heights are 0.2, 0.6 and 0.4. The shift is cut to 0.4, so the highest point ends at
    // 1.0 and point 1 at 0.6.
    curve.MoveMSPToYPerc(0.9); // the highest point (0.6) may rise by 0.4 only
    EXPECT_NEAR(chain.Points[2]->yperc, 1.0, 1e-12);
    EXPECT_NEAR(chain.Points[1]->yperc, 0.6, 1e-12);
    EXPECT_NEAR(chain.SelectionCopies[0].yperc, 0.6, 1e-12);
    // A move by an owner leaves LastTransformRect empty.
    EXPECT_EQ(curve.LastTransformRect, IRECT());

    // Point 1 goes from (0.2, 0.6) to (0.3, 0.5).
    curve.MoveMultiSelectionByPerc(0.1, -0.1);
    EXPECT_NEAR(chain.Points[1]->xperc, 0.3, 1e-5);
    EXPECT_NEAR(chain.Points[1]->yperc, 0.5, 1e-5);
    EXPECT_EQ(chain.MultiSelection.size(), 3u);
}

} // namespace
} // namespace ZADRIX::test
