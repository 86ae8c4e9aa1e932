/*
 * Exercises the bridge that maps DataSize entries onto a pixel rectangle. The tests cover its
 * initial view per orientation and margin, dragging and its limits, keeping data on screen, doing
 * nothing when there is nothing to map, the timed glide, the wheel, pixel rects and the scroll
 * bar, the double-click reset and the stored text. A fixture wires the bridge's Update and
 * user-change callbacks to counters and its Clock to a field the tests advance, so every effect
 * can be checked without a window. Views are compared field by field through ExpectView.
 */
#include "curves/data_pixel_bridge.h"

#include <cmath>
#include <gtest/gtest.h>

namespace ZADRIX
{
namespace
{

using View = DataPixelBridge::View;

// Compares all five View fields with one tolerance and tags any failure with the case name.
void ExpectView(const View& v, const View& expected, const char* name, double tol = 1e-5)
{
    EXPECT_NEAR(v.Z, expected.Z, tol) << name;
    EXPECT_NEAR(v.PSP, expected.PSP, tol) << name;
    EXPECT_NEAR(v.PEP, expected.PEP, tol) << name;
    EXPECT_NEAR(v.DS, expected.DS, tol) << name;
    EXPECT_NEAR(v.DE, expected.DE, tol) << name;
}

class BridgeFixture : public ::testing::Test
{
  protected:
    DataPixelBridge bridge;
    // DataSize points at this member, so a test can change the data length without rewiring the
    // bridge.
    int32_t length = 1000;
    int updates = 0;
    int userChanges = 0;
    // Value returned through Clock; the glide test advances it by hand.
    int64_t now = 1'000'000'000;

    // DataSize is set after Construct and before InitView, since the view InitView computes
    // depends on it. updates is cleared last, so the counts a test checks start from its own
    // calls.
    void SetUp() override
    {
        bridge.Update = [this] { ++updates; };
        bridge.ViewChangedByUserFunc = [this] { ++userChanges; };
        bridge.Clock = [this] { return now; };
        bridge.SetRect(IRECT(0, 0, 500, 100));
        bridge.Construct();
        bridge.DataSize = &length;
        bridge.InitView(false, false);
        updates = 0;
    }
};

TEST_F(BridgeFixture, InitialViewPerOrientation)
{
    struct Case
    {
        const char* name;
        bool horizontal, inverted;
        float L, T, R, B;
        float startMargin, endMargin;
        double fixedZoom;
        View expected;
        double startPixel;
    };
    // With margins 0.1 on a 500 px extent the data starts at pixel 50 and Z is 0.8; DS and DE then
    // reach -0.125 and 1.125, which is the margin 0.1 over 0.8 past each end. An inverted vertical
    // rect counts from the bottom, so its start is 450, and the non-inverted one swaps DS and DE.
    // A fixed zoom of 2 gives PEP 0.1 + 2 = 2.1 and DE 0.9 / 2 = 0.45, and an offset rect shifts
    // the start pixel by its left edge.
    const Case cases[] = {
        {"horizontal", true, true, 0, 0, 500, 100, 0.1f, 0.1f, -1, {0.8, 0.1, 0.9, -0.125, 1.125}, 50},
        {"vertical upward", false, true, 0, 0, 100, 500, 0.1f, 0.1f, -1, {0.8, 0.1, 0.9, -0.125, 1.125}, 450},
        {"vertical downward",
         false,
         false,
         0,
         0,
         100,
         500,
         0.1f,
         0.1f,
         -1,
         {0.8, 0.1, 0.9, 1.125, -0.125},
         50},
        {"no margins", true, true, 0, 0, 500, 100, 0.0f, 0.0f, -1, {1, 0, 1, 0, 1}, 0},
        {"fixed zoom", true, true, 0, 0, 500, 100, 0.1f, 0.1f, 2.0, {2, 0.1, 2.1, -0.05, 0.45}, 50},
        {"offset rectangle",
         true,
         true,
         100,
         0,
         600,
         100,
         0.1f,
         0.1f,
         -1,
         {0.8, 0.1, 0.9, -0.125, 1.125},
         150},
    };
    for (const Case& c : cases)
    {
        bridge.Horizontal = c.horizontal;
        bridge.Inverted = c.inverted;
        bridge.SetRect(IRECT(c.L, c.T, c.R, c.B));
        bridge.StartMargin = c.startMargin;
        bridge.EndMargin = c.endMargin;
        bridge.FixedZoom = c.fixedZoom;
        bridge.InitView(false, false);
        ExpectView(bridge.CurrentView, c.expected, c.name);
        EXPECT_NEAR(bridge.DataStartPixel(), c.startPixel, 1e-3) << c.name;
        EXPECT_NEAR(bridge.DataToPixel(0), c.startPixel, 1e-3) << c.name;
        // Pixel to data must invert data to pixel in every orientation.
        EXPECT_NEAR(bridge.PixelToData(bridge.DataToPixel(250)), 250, 1e-3) << c.name;
    }
}

TEST_F(BridgeFixture, DragKeepsTheGrabbedPointAndZoomsOnePercentPerPixel)
{
    bridge.OnMouseDown(250, 50, true, false);
    const double grabbed = bridge.PixelToData(250);
    // A 50 px move with dy 10 raises Z by 10 percent, to 0.88, and the data grabbed at pixel 250
    // now sits under 300.
    bridge.OnMouseDrag(300, 60, 50, 10, true, false);
    EXPECT_NEAR(bridge.CurrentView.Z, 0.8 * 1.1, 1e-6);
    EXPECT_NEAR(bridge.PixelToData(300), grabbed, 1e-2);
    EXPECT_EQ(updates, 1);
    // The release, not each drag, reports the user change.
    bridge.OnMouseUp(300, 60, true, false, false, 0, 0);
    EXPECT_EQ(userChanges, 1);

    // Zoom limits: N 1000 over 500 px reaches 200 at most and 0.25 at least.
    bridge.OnMouseDown(250, 50, true, false);
    // A hundred large steps overshoot in both directions, so the values checked are the clamps.
    for (int i = 0; i < 100; ++i)
        bridge.OnMouseDrag(250, 50, 0, 100, true, false);
    EXPECT_NEAR(bridge.CurrentView.Z, 200.0, 1e-4);
    for (int i = 0; i < 100; ++i)
        bridge.OnMouseDrag(250, 50, 0, -90, true, false);
    EXPECT_NEAR(bridge.CurrentView.Z, 0.25, 1e-6);

    // A fixed zoom only pans; a lock and a button that may not drag do nothing.
    bridge.FixedZoom = 2.0;
    // With FixedZoom set, a drag with dy 30 still leaves Z at 2.
    bridge.OnMouseDrag(250, 50, 0, 30, true, false);
    EXPECT_NEAR(bridge.CurrentView.Z, 2.0, 1e-6);
    const View before = bridge.CurrentView;
    bridge.Locked = true;
    bridge.OnMouseDrag(100, 50, -150, 30, true, false);
    ExpectView(bridge.CurrentView, before, "locked");
    bridge.Locked = false;
    // With RightDrag off, the same drag with the two button flags swapped changes nothing.
    bridge.RightDrag = false;
    bridge.OnMouseDrag(100, 50, -150, 30, false, true);
    ExpectView(bridge.CurrentView, before, "right button off");
}

TEST_F(BridgeFixture, DataKeepsCoveringPartOfTheRectangle)
{
    bridge.OnMouseDown(250, 50, true, false);
    // Dragging far right stops with the data's start at 0.75 of the width, and far left with its
    // end at 0.25, so a quarter of the rect stays covered either way.
    bridge.OnMouseDrag(2000, 50, 1750, 0, true, false);
    EXPECT_NEAR(bridge.CurrentView.PSP, 0.75, 1e-6);
    bridge.OnMouseDrag(-3000, 50, -5000, 0, true, false);
    EXPECT_NEAR(bridge.CurrentView.PEP, 0.25, 1e-6);

    // A span narrower than MinVisible keeps half of itself inside.
    bridge.ShowDataFromToIn(0, 1000, 100, 200, false, false);
    EXPECT_NEAR(bridge.CurrentView.PEP - bridge.CurrentView.PSP, 0.2, 1e-6);
    // Placed at 600..700 on a 500 px rect, the 0.2 wide span is pulled back to start at 0.9,
    // leaving 0.1, half of it, inside.
    bridge.ShowDataFromToIn(0, 1000, 600, 700, false, false);
    EXPECT_NEAR(bridge.CurrentView.PSP, 0.9, 1e-6);

    // Raw placement skips limits and the owner's filter.
    int filtered = 0;
    bridge.CorrectViewFunc = [&](View*) { ++filtered; };
    bridge.ShowDataFromToIn(0, 1000, 600, 700, false, true);
    // The raw call keeps 600 / 500 = 1.2 as given, and the filter is not run.
    EXPECT_NEAR(bridge.CurrentView.PSP, 1.2, 1e-6);
    EXPECT_EQ(filtered, 0);
    // OnResize applies the limits and the filter once, pulling the start back to 0.9.
    bridge.OnResize();
    EXPECT_NEAR(bridge.CurrentView.PSP, 0.9, 1e-6);
    EXPECT_EQ(filtered, 1);
}

TEST_F(BridgeFixture, NothingToMapLeavesTheViewAlone)
{
    const View before = bridge.CurrentView;
    struct Case
    {
        const char* name;
        int32_t size;
        float R;
    };
    // Each case leaves nothing to map: no data, a negative size or a zero-width rect. Every entry
    // point called below must then leave the view finite.
    for (const Case& c :
         {Case{"no data", 0, 500}, Case{"negative size", -5, 500}, Case{"zero width", 1000, 0}})
    {
        length = c.size;
        bridge.SetRect(IRECT(0, 0, c.R, 100));
        bridge.InitView(true, false);
        bridge.OnMouseDown(10, 10, true, false);
        bridge.OnMouseDrag(20, 10, 10, 5, true, false);
        bridge.MoveCurrentView(5, 5, true);
        bridge.ShiftPointInViewByPX(10, 20, true);
        // Multiplying by zero gives 0 for any finite distance but NaN for an infinite or NaN one,
        // so this line only checks finiteness.
        EXPECT_DOUBLE_EQ(bridge.PixelDistanceToDataDistance(10) * 0, 0) << c.name;
        EXPECT_TRUE(std::isfinite(bridge.CurrentView.Z) && std::isfinite(bridge.CurrentView.PSP) &&
                    std::isfinite(bridge.CurrentView.PEP) && std::isfinite(bridge.CurrentView.DS) &&
                    std::isfinite(bridge.CurrentView.DE))
            << c.name;
    }
    length = 1000;
    bridge.SetRect(IRECT(0, 0, 500, 100));
    // An empty data span and then an empty pixel span are passed; after both, InitView must still
    // give the fixture's starting view.
    bridge.ShowDataFromToIn(5, 5, 0, 100, false, false);
    bridge.ShowDataFromToIn(0, 100, 7, 7, false, false);
    bridge.InitView(false, false);
    ExpectView(bridge.CurrentView, before, "restored");
}

TEST_F(BridgeFixture, GlideDecaysOverFourSecondsOrHoldsItsSpeed)
{
    // A 100000 px rect gives the glide room to travel.
    bridge.SetRect(IRECT(0, 0, 100000, 100));
    bridge.InitView(false, false);
    const double start = bridge.DataStartPixel();
    bridge.MakeDragFly(50000, 50, 0.1, 0.0, false);
    int steps = 0;
    while (bridge.Flying && steps < 1000)
    {
        // Each idle step advances the clock by 20'000'000, which the expected distances below
        // count as 20 ms; a speed of 0.1 is thus 0.1 px per ms.
        now += 20'000'000;
        bridge.OnIdle();
        ++steps;
    }
    EXPECT_FALSE(bridge.Flying);
    // 200 steps of 20 ms make the four seconds of the decay, and the distance travelled is checked
    // against 0.1 x 4000 / 2.618 within 5 px.
    EXPECT_EQ(steps, 200);
    EXPECT_NEAR(bridge.DataStartPixel() - start, 0.1 * 4000 / 2.618, 5.0);

    // With Hold set the speed does not decay: 500 steps move 0.1 x 500 x 20 = 1000 px, and the
    // glide is still running.
    bridge.Hold = true;
    bridge.MakeDragFly(50000, 50, 0.1, 0.0, false);
    const double held = bridge.DataStartPixel();
    for (int i = 0; i < 500; ++i)
    {
        now += 20'000'000;
        bridge.OnIdle();
    }
    EXPECT_TRUE(bridge.Flying);
    EXPECT_NEAR(bridge.DataStartPixel() - held, 0.1 * 500 * 20, 0.5);
    // A press stops a running glide.
    bridge.OnMouseDown(10, 10, true, false);
    EXPECT_FALSE(bridge.Flying);
}

TEST_F(BridgeFixture, WheelScrollsZoomsAndReportsTheGesture)
{
    const double start = bridge.DataStartPixel();
    // Wheel zoom is off in the fixture, so a delta of 3 moves the data by 3 px.
    bridge.OnMouseWheel(100, 50, 3, true);
    EXPECT_NEAR(bridge.DataStartPixel(), start + 3, 1e-3) << "wheel zoom off: only the raw scroll";

    bridge.MouseWheelZoom = true;
    bridge.WheelZoomAllowed = true;
    bridge.WheelScroll = false;
    const double z = bridge.CurrentView.Z;
    const double under = bridge.PixelToData(200);
    // One notch multiplies Z by 0.75 around the pointer, keeping the data under pixel 200 in
    // place.
    bridge.OnMouseWheel(200, 50, 1, false);
    EXPECT_NEAR(bridge.CurrentView.Z, z * (1 - 0.25), 1e-6);
    EXPECT_NEAR(bridge.PixelToData(200), under, 1e-2);
    bridge.OnMouseWheelEnd();
    EXPECT_EQ(userChanges, 1);
    EXPECT_FALSE(bridge.WheelGestureOpen);

    // With SnapBack on, three notches and the end of the gesture return the bridge to the initial
    // view.
    bridge.SnapBack = true;
    for (int i = 0; i < 3; ++i)
        bridge.OnMouseWheel(200, 50, 1, false);
    bridge.OnMouseWheelEnd();
    ExpectView(bridge.CurrentView, {0.8, 0.1, 0.9, -0.125, 1.125}, "snapped back");

    const int before = updates;
    const View view = bridge.CurrentView;
    // A zero move still asks for one Update.
    bridge.MoveCurrentView(0, 0, true);
    EXPECT_EQ(updates, before + 1);
    ExpectView(bridge.CurrentView, view, "no move");
}

TEST_F(BridgeFixture, PixelRectsAndTheScrollBar)
{
    // With the rect at y 10..90, the pixel view rect takes the rect's height and the margins' x
    // span, 50..450.
    bridge.SetRect(IRECT(0, 10, 500, 90));
    bridge.InitView(false, false);
    EXPECT_EQ(bridge.GetPixelViewRect(true), IRECT(50, 10, 450, 90));
    bridge.ShowDataFromToIn(0, 1000, -100, 300, false, false);
    // With true the data's pixel span is returned as placed, -100..300; with false it is clipped
    // to the rect and starts at 0.
    EXPECT_EQ(bridge.GetPixelViewRect(true), IRECT(-100, 10, 300, 90));
    EXPECT_EQ(bridge.GetPixelViewRect(false), IRECT(0, 10, 300, 90));
    // GetInitPVR computes the initial rect without moving the current view.
    EXPECT_EQ(bridge.GetInitPVR(), IRECT(50, 10, 450, 90));
    EXPECT_EQ(bridge.GetPixelViewRect(true), IRECT(-100, 10, 300, 90)) << "the view stays";
    EXPECT_TRUE(bridge.GetScrollBarRect().IsNone());

    // A vertical table scrolled by half its track: the thumb moves up by a quarter.
    bridge.Horizontal = false;
    bridge.Inverted = false;
    bridge.SetRect(IRECT(0, 0, 20, 100));
    bridge.StartMargin = bridge.EndMargin = 0.0f;
    // Raw placement of 1000 entries at -100..100 on a 100 px track shows only the second half, so
    // the thumb is half the track, 50 px, and sits at its bottom.
    bridge.ShowDataFromToIn(0, 1000, -100, 100, false, true);
    const IRECT thumb = bridge.GetScrollBarRect();
    EXPECT_NEAR(thumb.T, 50, 1e-4);
    EXPECT_NEAR(thumb.B, 100, 1e-4);
    EXPECT_EQ(thumb.L, 0);
    EXPECT_EQ(thumb.R, 20);
}

TEST_F(BridgeFixture, DoubleClickReturnsToTheInitialView)
{
    // Showing the data over 0..2000 moves far enough from the initial view that IsVirgin(0.15f) is
    // false.
    bridge.ShowDataFromToIn(0, 1000, 0, 2000, false, false);
    EXPECT_FALSE(bridge.IsVirgin(0.15f));
    bridge.OnMouseDblClick(10, 10, true, false);
    EXPECT_TRUE(bridge.IsVirgin(0.15f));
    EXPECT_EQ(userChanges, 1);
    // Back in the initial view, 1000 entries span 400 px, so 100 px are 250 entries; in the
    // vertical rect the same distance comes out as -250.
    EXPECT_NEAR(bridge.PixelDistanceToDataDistance(100), 250, 1e-3);
    bridge.Horizontal = false;
    bridge.SetRect(IRECT(0, 0, 100, 500));
    bridge.InitView(false, false);
    EXPECT_NEAR(bridge.PixelDistanceToDataDistance(100), -250, 1e-3);
}

TEST_F(BridgeFixture, StoredViewRoundTripAndBadTexts)
{
    // ShowDataFromToIn yields a view with non-round fractions, which the stored text must carry to
    // within 1e-15.
    bridge.ShowDataFromToIn(100, 900, 20, 480, false, false);
    const View saved = bridge.CurrentView;
    const std::string text = MakeStorageString("DPB", bridge.DataPixelBridgeToString());
    bridge.InitView(false, false);
    {
        const StorageProcessor::StorageItem root(text, "");
        bridge.StringToDataPixelBridge(*root.GetSIByTag("DPB", false), text, true);
    }
    // 16 decimals: small fractions lose their last digits.
    ExpectView(bridge.CurrentView, saved, "round trip", 1e-15);

    struct Case
    {
        const char* name;
        const char* text;
        View expected;
    };
    // The fixture's starting view, to which a refused text falls back.
    const View init{0.8, 0.1, 0.9, -0.125, 1.125};
    // Missing fields read as Z 1 and 0 for the others, and a missing PEP becomes PSP plus Z. A NaN
    // or zero Z refuses the whole text and resets the view to init rather than keeping the one
    // shown before, while letters in Z keep its default of 1.
    const Case cases[] = {
        {"no Z reads zoom 1",
         "<DPB><PSP>0.2</PSP><PEP>1.2</PEP><DS>0</DS><DE>1</DE></DPB>",
         {1, 0.2, 1.2, 0, 1}},
        {"no DE reads 0", "<DPB><Z>2</Z><PSP>0</PSP><PEP>2</PEP><DS>0</DS></DPB>", {2, 0, 2, 0, 0}},
        {"no PEP follows the zoom", "<DPB><Z>2</Z><PSP>0.1</PSP></DPB>", {2, 0.1, 2.1, 0, 0}},
        {"nan is refused", "<DPB><Z>nan</Z><PSP>0</PSP><PEP>1</PEP></DPB>", init},
        {"letters keep the default", "<DPB><Z>abc</Z><PSP>0</PSP><PEP>1</PEP></DPB>", {1, 0, 1, 0, 0}},
        {"zero zoom is refused", "<DPB><Z>0</Z><PSP>0.5</PSP><PEP>0.5</PEP></DPB>", init},
        {"empty", "<DPB></DPB>", {1, 0, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // A raw view unlike both init and every expected result is set first, so a read that
        // changes nothing would fail the check.
        bridge.ShowDataFromToIn(0, 1000, 0, 300, false, true);
        const std::string t = c.text;
        const StorageProcessor::StorageItem root(t, "");
        const StorageProcessor::StorageItem* item = root.GetSIByTag("DPB", false);
        // If no DPB item is found, the root item is read instead.
        bridge.StringToDataPixelBridge(item ? *item : root, t, false);
        ExpectView(bridge.CurrentView, c.expected, c.name);
    }
}

} // namespace
} // namespace ZADRIX
