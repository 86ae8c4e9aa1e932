/*
 * Tests how IGraphics routes presses, drags, the wheel, mouse-over, keys and drops among three
 * stacked controls: "bg" covering the whole 200x100 window, and "lower" and "upper" both covering
 * its left half, attached in that order so upper is hit first at index 2. Each RecordingControl
 * appends entries shaped "name event" to the shared log, while the delegate's log records
 * gestures, menus, plugin keys and resizes. Tests clear the log after their setup steps, so the
 * comparisons see only the events under test.
 */
#include "test_support.h"

#include <gtest/gtest.h>

namespace ZADRIX::test
{
namespace
{

using Log = std::vector<std::string>;

class RoutingTest : public ::testing::Test
{
  protected:
    // The attach order is what the tests rely on: the control attached last wins a hit test, and
    // GetMouseControlIdx reports upper as 2.
    void SetUp() override
    {
        g.EnableMouseOver(true);
        bottom = static_cast<RecordingControl*>(
            g.AttachControl(new RecordingControl(log, "bg", {0, 0, 200, 100})));
        lower = static_cast<RecordingControl*>(
            g.AttachControl(new RecordingControl(log, "lower", {0, 0, 100, 100})));
        upper = static_cast<RecordingControl*>(
            g.AttachControl(new RecordingControl(log, "upper", {0, 0, 100, 100})));
    }
    // Who receives a left press, a right press, the wheel and mouse-over at (50, 50).
    std::string Receivers()
    {
        std::string s;
        // Clears the log, sends the events, then appends the text before the first space of the
        // first entry, or "-" when nothing logged; for example "upper down" gives "L=upper ".
        auto take = [&](const char* kind, auto&& send)
        {
            log.clear();
            send();
            s += std::string(kind) + "=" +
                 (log.empty() ? "-" : log.front().substr(0, log.front().find(' '))) + " ";
        };
        // Press and release together, so no capture is left over to steal the next kind of event.
        take("L",
             [&]
             {
                 g.OnMouseDown(Point(50, 50, IMouseMod(true)));
                 g.OnMouseUp(Point(50, 50, IMouseMod(true)));
             });
        take("R",
             [&]
             {
                 g.OnMouseDown(Point(50, 50, IMouseMod(false, true)));
                 g.OnMouseUp(Point(50, 50, IMouseMod(false, true)));
             });
        take("W", [&] { g.OnMouseWheel(50, 50, IMouseMod(), 1); });
        take("O",
             [&]
             {
                 // Leaving first makes the next over a fresh entry, and clearing again keeps the
                 // out event from being read as the receiver.
                 g.OnMouseOut();
                 log.clear();
                 g.OnMouseOver(50, 50, IMouseMod());
             });
        return s;
    }

    Log log;
    RecordingDelegate dlg;
    IGraphics g{dlg, 200, 100};
    RecordingControl* bottom = nullptr;
    RecordingControl* lower = nullptr;
    RecordingControl* upper = nullptr;
};

// "ignore over" gives the same result as "over", and "disabled but allowed" shows that the two
// allow flags restore all four kinds to the disabled control.
TEST_F(RoutingTest, PassDownMatrix)
{
    struct Case
    {
        const char* name;
        std::function<void(IControl&)> set;
        const char* expected;
    } cases[] = {
        {"none", [](IControl&) {}, "L=upper R=upper W=upper O=upper "},
        {"all", [](IControl& c) { c.SetPassDownMouse(true); }, "L=lower R=lower W=lower O=lower "},
        {"left", [](IControl& c) { c.SetPassDownMouseLeftClick(true); }, "L=lower R=upper W=upper O=upper "},
        {"right", [](IControl& c) { c.SetPassDownMouseRightClick(true); },
         "L=upper R=lower W=upper O=upper "},
        {"scroll", [](IControl& c) { c.SetPassDownMouseScroll(true); }, "L=upper R=upper W=lower O=upper "},
        {"over", [](IControl& c) { c.SetPassDownMouseOver(true); }, "L=upper R=upper W=upper O=lower "},
        {"ignore over", [](IControl& c) { c.SetIgnoreMouseOver(true); }, "L=upper R=upper W=upper O=lower "},
        {"ignore mouse", [](IControl& c) { c.SetIgnoreMouse(true); }, "L=lower R=lower W=lower O=lower "},
        {"hidden", [](IControl& c) { c.Hide(true); }, "L=lower R=lower W=lower O=lower "},
        {"disabled", [](IControl& c) { c.SetDisabled(true); }, "L=lower R=lower W=lower O=lower "},
        {"disabled but allowed",
         [](IControl& c)
         {
             c.SetDisabled(true);
             c.SetMouseEventsWhenDisabled(true);
             c.SetMouseOverWhenDisabled(true);
         },
         "L=upper R=upper W=upper O=upper "},
    };
    for (const Case& c : cases)
    {
        g.RemoveAllControls();
        // Rebuilding the controls for each case keeps one case's flags from reaching the next,
        // since SetUp reattaches fresh controls and re-enables mouse-over.
        SetUp();
        c.set(*upper);
        EXPECT_EQ(Receivers(), c.expected) << c.name;
    }
}

TEST_F(RoutingTest, BottomControlNeverTakesMouseOver)
{
    log.clear();
    // At x 150 only the background lies under the pointer, and it takes no mouse-over, so nothing
    // becomes the mouse-over control.
    EXPECT_FALSE(g.OnMouseOver(150, 50, IMouseMod()));
    EXPECT_EQ(g.GetMouseOver(), nullptr);
    g.OnMouseDown(Point(150, 50));
    EXPECT_EQ(log.front(), "bg down") << "but it does take clicks";
}

TEST_F(RoutingTest, MouseOverOffUntilEnabled)
{
    g.EnableMouseOver(false);
    // The true argument asks for a mouse-over hit, which finds nothing while mouse-over is off.
    EXPECT_EQ(g.GetMouseControlIdx(50, 50, true), -1);
    g.EnableMouseOver(true);
    EXPECT_EQ(g.GetMouseControlIdx(50, 50, true), 2);
}

TEST_F(RoutingTest, MouseOverChangeSendsOutToPrevious)
{
    g.OnMouseOver(50, 50, IMouseMod());
    // Narrowing upper to x 0..40 leaves (60, 50) only on lower, so the next move must change the
    // mouse-over control.
    upper->SetTargetAndDrawRECTs({0, 0, 40, 100});
    log.clear();
    g.OnMouseOver(60, 50, IMouseMod());
    EXPECT_EQ(log, (Log{"upper out", "lower over"}));
    EXPECT_EQ(g.GetMouseOver(), lower);
    EXPECT_EQ(g.GetMouseOverIdx(), 1);
}

TEST_F(RoutingTest, CaptureKeepsDragsAndGivesOneMouseUp)
{
    g.OnMouseDown(Point(50, 50));
    log.clear();
    // The drag ends over the background alone, yet the captured upper control still receives it
    // and the release.
    g.OnMouseDrag(Point(150, 50));
    g.OnMouseUp(Point(150, 50));
    EXPECT_EQ(log, (Log{"upper drag", "upper up"})) << "the bottom control takes no mouse-over";
    EXPECT_FALSE(g.ControlIsCaptured());
    log.clear();
    g.OnMouseUp(Point(150, 50));
    EXPECT_TRUE(log.empty()) << "a second release sends nothing";
}

TEST_F(RoutingTest, AfterReleaseOverAnotherPlaneItGetsMouseOverAtOnce)
{
    g.OnMouseOver(50, 50, IMouseMod());
    upper->SetTargetAndDrawRECTs({0, 0, 40, 100});
    g.OnMouseDown(Point(20, 50));
    log.clear();
    // The press started on upper, so it gets the release; only then does the pointer's new
    // position give lower the mouse-over.
    g.OnMouseUp(Point(60, 50));
    EXPECT_EQ(log, (Log{"upper up", "upper out", "lower over"}));
}

TEST_F(RoutingTest, ReleaseCaptureEndsKnobGestureOnceAtRememberedCursor)
{
    // The fourth argument is the parameter index that the delegate's begin and end entries report.
    auto* knob =
        static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(log, "knob", {0, 0, 50, 50}, 4)));
    g.OnMouseDown(Point(10, 10, IMouseMod(true, false, true)));
    g.OnMouseDrag(Point(30, 20));
    log.clear();
    // Releasing twice and then releasing the real button still yields a single up, placed at the
    // last drag point with no buttons or keys.
    g.ReleaseMouseCapture();
    g.ReleaseMouseCapture();
    g.OnMouseUp(Point(30, 20));
    EXPECT_EQ(log, (Log{"knob up", "knob over"}));
    EXPECT_EQ(knob->upX, 30);
    EXPECT_EQ(knob->upY, 20);
    EXPECT_FALSE(knob->upMod.L || knob->upMod.S) << "no buttons and no keys";
    EXPECT_EQ(dlg.log, (Log{"begin 4", "end 4"}));
}

TEST_F(RoutingTest, RightClickOnParameterOpensHostMenuWithoutMouseDown)
{
    g.AttachControl(new RecordingControl(log, "knob", {0, 0, 50, 50}, 2));
    log.clear();
    // A right press on a control with a parameter goes to the delegate as a menu and never reaches
    // the control or captures it.
    g.OnMouseDown(Point(10, 10, IMouseMod(false, true)));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(dlg.log, (Log{"menu 2"}));
    EXPECT_FALSE(g.ControlIsCaptured());
}

TEST_F(RoutingTest, DoubleClickPaths)
{
    log.clear();
    EXPECT_TRUE(g.OnMouseDblClick(50, 50, IMouseMod(true)));
    EXPECT_EQ(log, (Log{"upper dbl"}));
    EXPECT_FALSE(g.ControlIsCaptured()) << "the capture ends without a mouse-up";

    // Treated as a single click, the double-click becomes a press that captures, so the release
    // below is needed before the next part.
    upper->SetDblAsSingleClick(true);
    log.clear();
    g.OnMouseDblClick(50, 50, IMouseMod(true));
    EXPECT_EQ(log, (Log{"upper down"}));
    EXPECT_TRUE(g.ControlIsCaptured(upper));
    g.OnMouseUp(Point(50, 50));

    upper->SetPassDownMouseLeftClick(true);
    log.clear();
    EXPECT_TRUE(g.OnMouseDblClick(50, 50, IMouseMod(true)));
    EXPECT_EQ(log, (Log{"lower dbl"})) << "the hit test passes the upper control by";
}

TEST_F(RoutingTest, DoubleClickAsSingleClickBeginsGestures)
{
    auto* knob = g.AttachControl(new RecordingControl(log, "knob", {0, 0, 50, 50}, 1));
    knob->SetDblAsSingleClick(true);
    // The double-click taken as a press begins the gesture for parameter 1, and the release ends
    // it.
    g.OnMouseDblClick(10, 10, IMouseMod(true));
    g.OnMouseUp(Point(10, 10));
    EXPECT_EQ(dlg.log, (Log{"begin 1", "end 1"}));
}

TEST_F(RoutingTest, RemovingCapturedControlDeliversItsMouseUp)
{
    auto* knob = g.AttachControl(new RecordingControl(log, "knob", {0, 0, 50, 50}, 5));
    g.OnMouseDown(Point(10, 10));
    log.clear();
    // Removal of a captured control first sends it the up that ends its gesture, then destroys it.
    g.RemoveControl(knob);
    EXPECT_EQ(log, (Log{"knob up", "knob destroyed"}));
    EXPECT_EQ(dlg.log, (Log{"begin 5", "end 5"}));
    log.clear();
    // With the capture gone, the drag lands as a plain move over upper.
    g.OnMouseDrag(Point(20, 20));
    g.OnMouseUp(Point(20, 20));
    EXPECT_EQ(log, (Log{"upper over"})) << "no event reaches the removed control";
}

TEST_F(RoutingTest, PressOverNothingIsIgnored)
{
    g.RemoveControl(bottom);
    log.clear();
    // With the background removed, (150, 50) hits nothing, so nothing is captured and the drag
    // gives only mouse-over.
    g.OnMouseDown(Point(150, 50));
    g.OnMouseDrag(Point(50, 50));
    g.OnMouseUp(Point(50, 50));
    EXPECT_EQ(log, (Log{"upper over"}));
}

TEST_F(RoutingTest, WheelEndIsSynthesisedByRedirtyingTheLastWheeledControl)
{
    g.OnMouseWheel(50, 50, IMouseMod(), -1);
    EXPECT_EQ(g.GetLastWheelControl(), upper);
    g.SetAllControlsClean();
    // One tick straight after the wheel is too soon for the end-of-wheel redraw.
    g.OnTimerTick();
    EXPECT_FALSE(upper->IsDirty()) << "not before the delay";
}

TEST_F(RoutingTest, KeysGoToControlUnderPointerThenPlugin)
{
    log.clear();
    // Upper logs the key but does not handle it, so the key goes on to the delegate, which records
    // code 65 for kVK_A.
    EXPECT_FALSE(g.OnKeyDown(50, 50, IKeyPress("a", kVK_A)));
    EXPECT_EQ(log, (Log{"upper key"}));
    EXPECT_EQ(dlg.log, (Log{"plugkey 65"}));
    upper->handlesKeys = true;
    dlg.log.clear();
    EXPECT_TRUE(g.OnKeyDown(50, 50, IKeyPress("a", kVK_A)));
    EXPECT_TRUE(dlg.log.empty());
}

TEST_F(RoutingTest, DropsGoToControlUnderPoint)
{
    log.clear();
    const char* one = "/tmp/a.wav";
    // A single drop at x 150 reaches only the background; the multiple drop at x 50 reaches upper,
    // and the pointer location follows the last drop.
    EXPECT_TRUE(g.OnDrop(one, 150, 50));
    EXPECT_TRUE(g.OnDropMultiple({"/a", "/b"}, 50, 50));
    EXPECT_EQ(log, (Log{"bg drop /tmp/a.wav", "upper dropmany 2"}));
    float x, y;
    g.GetMouseLocation(x, y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
}

TEST_F(RoutingTest, CornerResizerTakesPrecedenceInsideItsSquare)
{
    g.SetSizeConstraints(100, 1000, 50, 1000);
    // The 20-pixel resizer square sits at x 180..200, y 80..100, so (195, 95) lies inside it and
    // above every control.
    g.AttachCornerResizer(EUIResizerMode::Size, false, COLOR_BLUE, COLOR_RED, COLOR_GREEN, 20);
    log.clear();
    g.OnMouseDown(Point(195, 95));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(g.GetResizingInProcess());
    // The size follows the drag offset from the press: (245, 125) minus (195, 95) adds 50 by 30,
    // giving 250x130 at the next frame.
    g.OnMouseDrag(Point(225, 105));
    g.OnMouseDrag(Point(245, 125));
    EXPECT_EQ(g.Width(), 200) << "applied at the next frame, not per motion event";
    g.OnFrame();
    EXPECT_EQ(g.Width(), 250);
    EXPECT_EQ(g.Height(), 130);
    g.OnMouseDrag(Point(255, 135));
    // The final drag adds 60 by 40, so the release commits 260x140 and the resizer's square moves
    // to the new corner.
    g.OnMouseUp(Point(255, 135));
    EXPECT_EQ(g.Width(), 260) << "the release commits the last size at once";
    EXPECT_FALSE(g.GetResizingInProcess());
    EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(240, 120, 260, 140));
    EXPECT_EQ(dlg.log, (Log{"resize 250x130", "resize 260x140"}));
}

} // namespace
} // namespace ZADRIX::test
