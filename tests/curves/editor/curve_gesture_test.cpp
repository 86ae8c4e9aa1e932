// Pointer gestures and keys on a curve editor: events in, MouseAction, points and
// flags out.
#include <functional>
#include <string>

#include "curve_fixture.h"

namespace ZADRIX::test
{
namespace
{

using Points = std::vector<std::pair<double, double>>;

// Pixels of these points on the fixture's plane: P1 (250, 290), P2 (400, 110),
// P3 (550, 260); the ends at (100, 200) and (700, 200).
const Points kWave = {{0.0, 0.5}, {0.25, 0.2}, {0.5, 0.8}, {0.75, 0.3}, {1.0, 0.5}};
const Points kFlat = {{0.0, 0.5}, {0.25, 0.3}, {0.5, 0.3}, {1.0, 0.5}};
// Two points share x 0.5, so the curve steps straight from y 0.2 to 0.8 at pixel x 400 (pixels 290
// down to 110). The pointer at (400, 200) sits halfway up that step, which is why the virtual
// point's yperc is 0.5.
const Points kStep = {{0.0, 0.5}, {0.5, 0.2}, {0.5, 0.8}, {1.0, 0.5}};

// One row of the table: the starting points, the events sent to the plane, the MouseAction
// expected once they are done, and an optional extra check run afterwards.
struct GestureCase
{
    const char* name;
    Points points;
    std::function<void(CurveFixture&)> events;
    int action;
    std::function<void(CurveFixture&)> check;
};

class Gestures : public CurveFixture
{
  public:
    // All rows share one fixture, so each run resets the points, the settings, the selection, the
    // action and the interaction flag before sending its events. This keeps one row from leaking
    // into the next.
    void Run(const GestureCase& c)
    {
        SCOPED_TRACE(c.name);
        SetPoints(c.points);
        chain.Settings = decltype(chain.Settings)();
        chain.MultiSelection.clear();
        chain.SelectionCopies.clear();
        chain.MouseAction = BezierChain::NoAction;
        chain.UserInteracted = false;
        // A row that opened the context menu would leave it open for the next row, so it is closed
        // here at a position outside the editor.
        if (editor.hub.Menu->IsOpen()) editor.hub.Menu->CloseMenu(-100.f, -100.f);
        c.events(*this);
        EXPECT_EQ(chain.MouseAction, c.action);
        if (c.check) c.check(*this);
    }
};

TEST_F(Gestures, Table)
{
    const GestureCase cases[] = {
        {"hovering a point activates it", kWave, [](CurveFixture& f) { f.Move(400, 110); },
         BezierChain::OverActivePoint,
         [](CurveFixture& f) { EXPECT_EQ(f.IndexOf(f.chain.ActivePoint), 2u); }},
        {"hovering a segment offers its area", kWave, [](CurveFixture& f) { f.Move(475, 185); },
         BezierChain::OverBezierArea,
         [](CurveFixture& f)
         {
             // The pointer at (475, 185) is midway between P2 (400, 110) and P3 (550, 260). The
             // segment is reported through its left point, index 2, while no point becomes active.
             EXPECT_EQ(f.IndexOf(f.chain.AreaPoint), 2u);
             EXPECT_EQ(f.chain.ActivePoint, nullptr);
         }},
        {"the first drag event moves nothing, the next ones move the point", kWave,
         [](CurveFixture& f)
         {
             f.Move(400, 110);
             f.Press(400, 110);
             // This first drag event is swallowed: the point stays at 0.5 even though the pointer
             // moved 10 pixels.
             f.DragTo(410, 100);
             EXPECT_EQ(f.chain.MouseAction, BezierChain::MovingPoint);
             EXPECT_DOUBLE_EQ(f.chain.Points[2]->xperc, 0.5);
             f.DragTo(420, 90);
         },
         BezierChain::MovingPoint,
         [](CurveFixture& f)
         {
             // Only the second drag's delta of 10 pixels right and 10 up counts. That gives x =
             // 0.5 + 10/600 and y = 0.8 + 10/300, since pixel y grows downward while yperc grows
             // upward.
             EXPECT_NEAR(f.chain.Points[2]->xperc, 0.5 + 10.0 / 600.0, 1e-6);
             EXPECT_NEAR(f.chain.Points[2]->yperc, 0.8 + 10.0 / 300.0, 1e-6);
             // The interaction flag is raised on release, not while dragging.
             EXPECT_FALSE(f.chain.UserInteracted);
             f.Release(420, 90);
             EXPECT_TRUE(f.chain.UserInteracted);
             EXPECT_TRUE(f.chain.UpdatePending);
         }},
        {"a point dragged past its neighbour changes places at the same step", kWave,
         [](CurveFixture& f)
         {
             f.Move(250, 290);
             f.Press(250, 290);
             // The point is kept by pointer because its index changes once it crosses P2.
             f.DragTo(260, 290);
             BezierChain::SplinePoint* moved = f.chain.ActivePoint;
             f.DragTo(450, 290);
             EXPECT_EQ(f.IndexOf(moved), 2u);
             // The delta is measured from the previous drag event: 450 - 260 = 190 pixels, so x =
             // 0.25 + 190/600 ≈ 0.567. That lies past P2 at 0.5, and the point already sits at
             // index 2.
             EXPECT_NEAR(moved->xperc, 0.25 + 190.0 / 600.0, 1e-6);
         },
         BezierChain::MovingPoint, nullptr},
        {"a flat segment offers a virtual point, a double click inserts it on the curve", kFlat,
         [](CurveFixture& f)
         {
             // (325, 260) is the midpoint of the flat run between P1 and P2, both at pixel y 260.
             // So the virtual point's x is (0.25 + 0.5) / 2 = 0.375.
             f.Move(325, 260);
             EXPECT_EQ(f.chain.MouseAction, BezierChain::VirtualPointFlat);
             ASSERT_EQ(f.chain.Companions.size(), 2u);
             // The companions are the two real points that bound the segment; the virtual point is
             // transient and stands in as the active point.
             EXPECT_EQ(f.chain.Companions[0], f.chain.Points[1].get());
             EXPECT_TRUE(f.chain.VirtualPoint.transient);
             EXPECT_EQ(f.chain.ActivePoint, &f.chain.VirtualPoint);
             EXPECT_DOUBLE_EQ(f.chain.VirtualPoint.xperc, 0.375);
             f.Double(325, 260);
         },
         BezierChain::VirtualPointFlat,
         [](CurveFixture& f)
         {
             ASSERT_EQ(f.chain.Points.size(), 5u);
             EXPECT_NEAR(f.chain.Points[2]->xperc, 0.375, 1e-6);
             EXPECT_NEAR(f.chain.Points[2]->yperc, 0.3, 1e-9);
             // The inserted point carries smooth 0.3, not the 0.5 that SetPoints gives every other
             // point.
             EXPECT_EQ(f.chain.Points[2]->smooth, 0.3);
             EXPECT_TRUE(f.chain.UserInteracted);
         }},
        {"a vertical step on a plane away from the editor's edge offers a virtual point", kStep,
         [](CurveFixture& f) { f.Move(400, 200); }, BezierChain::VirtualPointVertical,
         [](CurveFixture& f)
         {
             ASSERT_EQ(f.chain.Companions.size(), 2u);
             EXPECT_EQ(f.chain.Companions[0], f.chain.Points[1].get());
             EXPECT_EQ(f.chain.Companions[1], f.chain.Points[2].get());
             EXPECT_DOUBLE_EQ(f.chain.VirtualPoint.yperc, 0.5);
         }},
        {"a press on empty space drags a rubber band that selects what it touches", kWave,
         [](CurveFixture& f)
         {
             // (150, 80) maps to x 50/600 and y (350 - 80)/300 = 0.9, away from every point and
             // segment. The press alone starts nothing; the band begins only with the first drag.
             f.Move(150, 80);
             f.Press(150, 80);
             EXPECT_EQ(f.chain.MouseAction, BezierChain::NoAction);
             f.DragTo(160, 90);
             EXPECT_EQ(f.chain.MouseAction, BezierChain::RubberBand);
             // The band spans x 150..600 and y 80..340. That catches P1, P2 and P3 but not the
             // ends at x 100 and 700.
             f.DragTo(600, 340);
             EXPECT_EQ(f.chain.MultiSelection.size(), 3u);
             f.Release(600, 340);
             // The framework's mouse-over after a release repeats the release's
             // buttons; it must not count as a press outside the frame.
             f.P().MouseOver(*f.control, f.P(), f.Rect(), 600, 340, IMouseMod(true));
         },
         BezierChain::MultiSelectionOutside,
         [](CurveFixture& f)
         {
             ASSERT_EQ(f.chain.MultiSelection.size(), 3u);
             EXPECT_EQ(f.chain.SelectionCopies.size(), 3u);
             // The selection is listed in chain order, so its first entry is P1.
             EXPECT_EQ(f.chain.MultiSelection[0], f.chain.Points[1].get());
         }},
        {"a band that catches one point makes it the active point", kWave,
         [](CurveFixture& f)
         {
             // This band, from (380, 70) to (420, 130), encloses only P2 at (400, 110). A single
             // catch leaves no multi-selection, only an active point.
             f.Press(380, 70);
             f.DragTo(390, 80);
             f.DragTo(420, 130);
             f.Release(420, 130);
         },
         BezierChain::OverActivePoint,
         [](CurveFixture& f) { EXPECT_EQ(f.IndexOf(f.chain.ActivePoint), 2u); }},
        {"with double-click editing single clicks change nothing, a double click adds at the pointer", kWave,
         [](CurveFixture& f)
         {
             f.Move(150, 80);
             f.Click(150, 80);
             EXPECT_EQ(f.chain.Points.size(), 5u);
             f.Double(150, 80);
         },
         BezierChain::NoAction,
         [](CurveFixture& f)
         {
             ASSERT_EQ(f.chain.Points.size(), 6u);
             // The new point lands at index 1 because its x of 50/600 lies between the first end
             // and P1 at 0.25.
             EXPECT_NEAR(f.chain.Points[1]->xperc, 50.0 / 600.0, 1e-6);
             EXPECT_NEAR(f.chain.Points[1]->yperc, 0.9, 1e-6);
         }},
        {"with double-click editing a double click deletes the active point", kWave,
         [](CurveFixture& f)
         {
             f.Move(400, 110);
             f.Press(400, 110);
             f.Release(400, 110);
             f.Double(400, 110);
         },
         BezierChain::OverActivePoint, [](CurveFixture& f) { EXPECT_EQ(f.chain.Points.size(), 4u); }},
        {"without double-click editing a click adds at the press, not the release", kWave,
         [](CurveFixture& f)
         {
             f.chain.Settings.DoubleClickEdit = false;
             f.Move(150, 80);
             f.Press(150, 80);
             // The release is 3 pixels right and 4 down of the press. The expected values match
             // the press position, which would otherwise give x 53/600 and y ≈ 0.887.
             f.Release(153, 84);
         },
         BezierChain::NoAction,
         [](CurveFixture& f)
         {
             ASSERT_EQ(f.chain.Points.size(), 6u);
             EXPECT_NEAR(f.chain.Points[1]->xperc, 50.0 / 600.0, 1e-6);
             EXPECT_NEAR(f.chain.Points[1]->yperc, 0.9, 1e-6);
             EXPECT_TRUE(f.chain.UserInteracted);
         }},
        {"without double-click editing a click on the active point deletes it", kWave,
         [](CurveFixture& f)
         {
             f.chain.Settings.DoubleClickEdit = false;
             f.Move(400, 110);
             f.Click(400, 110);
         },
         BezierChain::OverActivePoint, [](CurveFixture& f) { EXPECT_EQ(f.chain.Points.size(), 4u); }},
        {"a right press is ignored, its release opens the menu, a right double click closes it", kWave,
         [](CurveFixture& f)
         {
             // Case name says a right-button press; P2 at (400, 110) lies under it, yet it must
             // not become active.
             const IMouseMod right(false, true);
             f.Press(400, 110, right);
             EXPECT_EQ(f.chain.ActivePoint, nullptr);
             f.Release(400, 110, right);
             EXPECT_TRUE(f.chain.MenuOpen);
             EXPECT_TRUE(f.editor.hub.Menu->IsOpen());
             f.P().MouseDouble(*f.control, f.P(), f.Rect(), 400, 110, right);
         },
         BezierChain::NoAction,
         [](CurveFixture& f)
         {
             EXPECT_FALSE(f.chain.MenuOpen);
             EXPECT_FALSE(f.editor.hub.Menu->IsOpen());
             EXPECT_EQ(f.chain.Points.size(), 5u);
         }},
        {"the smoothing ring rounds a corner by a thousandth per pixel dragged down", kWave,
         [](CurveFixture& f)
         {
             f.chain.Settings.SmoothLocked = false;
             f.Move(400, 110);
             // Ten pixels right of P2's centre is where the ring is hovered.
             f.Move(410, 110);
             EXPECT_EQ(f.chain.MouseAction, BezierChain::HoverSmoothRing);
             f.Press(410, 110);
             EXPECT_EQ(f.chain.MouseAction, BezierChain::DragSmoothRing);
             f.DragTo(410, 160);
             // This drag runs far past the editor's 500-pixel height. The check expects the smooth
             // value to end at exactly 0.5.
             f.DragTo(410, 1160);
         },
         BezierChain::DragSmoothRing, [](CurveFixture& f) { EXPECT_EQ(f.chain.Points[2]->smooth, 0.5); }},
        {"the smoothing ring is not offered on an end point", kWave,
         [](CurveFixture& f)
         {
             f.chain.Settings.SmoothLocked = false;
             f.Move(100, 200);
             // The same ten-pixel offset, applied to the left end, stays an ordinary point hover.
             f.Move(110, 200);
         },
         BezierChain::OverActivePoint, nullptr},
        {"a locked smoothing ring is not offered", kWave,
         [](CurveFixture& f)
         {
             // Run restores the default settings and this row leaves SmoothLocked alone, so the
             // ring is withheld.
             f.Move(400, 110);
             f.Move(410, 110);
         },
         BezierChain::OverActivePoint, nullptr},
    };
    for (const GestureCase& c : cases)
        Run(c);
}

TEST_F(Gestures, Keys)
{
    struct KeyCase
    {
        const char* name;
        std::function<void(CurveFixture&)> setup;
        int vk;
        bool control;
        bool consumed;
        std::function<void(CurveFixture&)> check;
    };
    // Each row gives an optional setup, a key with its Control state, whether OnKeyDown should
    // report it consumed, and an optional check.
    const KeyCase cases[] = {
        {"Delete removes the active point", [](CurveFixture& f) { f.Move(400, 110); }, kVK_DELETE, false,
         true,
         [](CurveFixture& f)
         {
             EXPECT_EQ(f.chain.Points.size(), 4u);
             EXPECT_TRUE(f.chain.UserInteracted);
         }},
        {"Delete with nothing selected is left to others", nullptr, kVK_DELETE, false, false,
         [](CurveFixture& f) { EXPECT_EQ(f.chain.Points.size(), 5u); }},
        {"C toggles the guides", nullptr, kVK_C, false, true,
         [](CurveFixture& f) { EXPECT_TRUE(f.chain.Settings.ShowGuides); }},
        {"Control-A selects every point, ends included", nullptr, kVK_A, true, true,
         [](CurveFixture& f)
         {
             EXPECT_EQ(f.chain.MultiSelection.size(), 5u);
             EXPECT_EQ(f.chain.MouseAction, BezierChain::MultiSelectionOutside);
         }},
        {"Control-A again deselects", [](CurveFixture& f) { f.Key(kVK_A, true); }, kVK_A, true, true,
         [](CurveFixture& f)
         {
             EXPECT_TRUE(f.chain.MultiSelection.empty());
             EXPECT_EQ(f.chain.MouseAction, BezierChain::NoAction);
         }},
        {"A alone does nothing", nullptr, kVK_A, false, false, nullptr},
        {"Escape drops the selection", [](CurveFixture& f) { f.Key(kVK_A, true); }, kVK_ESCAPE, false, true,
         [](CurveFixture& f)
         {
             EXPECT_TRUE(f.chain.MultiSelection.empty());
             EXPECT_EQ(f.chain.ActivePoint, nullptr);
         }},
        {"L does nothing on a curve without log scale", nullptr, kVK_L, false, false,
         [](CurveFixture& f) { EXPECT_FALSE(f.chain.Settings.LogScale); }},
        {"L toggles the log scale without marking a change",
         [](CurveFixture& f) { f.chain.Settings.LogScaleSwitchable = true; }, kVK_L, false, true,
         [](CurveFixture& f)
         {
             // The toggle is a view change and leaves UserInteracted false.
             EXPECT_TRUE(f.chain.Settings.LogScale);
             EXPECT_FALSE(f.chain.UserInteracted);
         }},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetPoints(kWave);
        chain.Settings = decltype(chain.Settings)();
        chain.MultiSelection.clear();
        chain.SelectionCopies.clear();
        chain.MouseAction = BezierChain::NoAction;
        chain.UserInteracted = false;
        if (c.setup) c.setup(*this);
        // Key returns OnKeyDown's answer; false means the key is left to other handlers.
        EXPECT_EQ(Key(c.vk, c.control), c.consumed);
        if (c.check) c.check(*this);
    }
}

// An adjuster of the active point moves it along one axis only, at a speed set by
// where on the adjuster the pointer is; on a fixed axis it is hit but moves nothing.
TEST_F(Gestures, AdjustersMoveAlongOneAxis)
{
    SetPoints(kWave);
    // Hovering P2 makes it the active point, which its adjusters need.
    Move(400, 110);
    const IRECT right = curve.GetAdjusterRect(curve.GetPointRect(chain.ActivePoint), 1, -1);
    // One pixel inside the adjuster's left edge is where the speed test expects a speed above 0.9.
    const float ax = right.L + 1.f, ay = right.MH();
    Move(ax, ay);
    ASSERT_EQ(chain.MouseAction, BezierChain::PointHorizontalAdjuster);
    EXPECT_GT(chain.MoveSpeed, 0.9f);
    Press(ax, ay);
    const float speed = chain.MoveSpeed;
    // Unlike a point drag, this single drag event already moves the point. The diagonal pointer
    // motion yields only the horizontal 30 pixels scaled by the speed.
    DragTo(ax + 30, ay + 30);
    EXPECT_NEAR(chain.Points[2]->xperc, 0.5 + speed * 30.0 / 600.0, 1e-5);
    EXPECT_DOUBLE_EQ(chain.Points[2]->yperc, 0.8);
    Release(ax + 30, ay + 30);

    SetPoints(kWave);
    Move(400, 110);
    // With x fixed, the same spot still hits the adjuster, but the action falls back to a plain
    // point hover.
    chain.ActivePoint->fixedx = true;
    Move(ax, ay);
    EXPECT_EQ(chain.MouseAction, BezierChain::OverActivePoint);
    EXPECT_EQ(chain.AreaPoint, nullptr) << "the segment under a fixed adjuster is not offered";
}

// The multi-selection's frame: the centre moves the selection, a press outside drops it.
TEST_F(Gestures, DraggingTheFrameMovesTheSelection)
{
    SetPoints(kWave);
    // Control-A selects all five points, ends included.
    Key(kVK_A, true);
    Move(475, 185);
    // The frame is recomputed before it is read, so its rectangle matches the current selection.
    curve.UpdateSelectionArea(true);
    const IRECT frame = curve.GetExpandedSelectionAreaRect();
    Move(frame.MW(), frame.MH());
    ASSERT_EQ(chain.MouseAction, BezierChain::MultiSelectionInside);
    // Region 5 is the value the frame's centre gives.
    EXPECT_EQ(curve.SelectionRegion, 5);
    Press(frame.MW(), frame.MH());
    DragTo(frame.MW(), frame.MH() + 15);
    // Moving points down lowers yperc, so P2 ends below its starting 0.8.
    DragTo(frame.MW(), frame.MH() + 30);
    // The frame is clipped to the plane, so the move squeezes what would leave it.
    EXPECT_LT(chain.Points[2]->yperc, 0.8);
    Release(frame.MW(), frame.MH() + 30);
    EXPECT_EQ(chain.MouseAction, BezierChain::MultiSelectionOutside);
    EXPECT_TRUE(chain.UserInteracted);

    // (5, 5) lies outside the plane, which starts at (100, 50), so the press lands outside the
    // frame.
    Press(5, 5);
    EXPECT_TRUE(chain.MultiSelection.empty());
}

} // namespace
} // namespace ZADRIX::test
