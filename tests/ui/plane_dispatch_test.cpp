/*
 * Tests how a Plane attached to a HeadlessEditor passes mouse, wheel, key and file-drop events to
 * its callback lists. Each test pushes callbacks onto the plane's OwnFuncs and RemoteFuncs lists
 * and drives the editor with Press, Drag, Release, Wheel and Move. It then checks the order of
 * names in the fixture's log and the plane's state flags. For one event, the own list runs before
 * the remote list. The OwnStop and RemoteStop flags are kept per event kind and are cleared once
 * they have ended a walk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_editor.h"
#include "ui/plane.h"
#include "ui/plane_graphics.h"

namespace ZADRIX::test
{
namespace
{

// A plane attached at (100, 100, 300, 200) that records the events it sees.
struct DispatchFixture : ::testing::Test
{
    // The editor is opened first so that G() exists for Attach. The rect puts (150, 150) inside
    // the plane and (500, 400) outside it.
    void SetUp() override
    {
        editor.Open();
        const IRECT rect(100, 100, 300, 200);
        plane.ConstructAndRegister(&editor.hub, "P:Test", -1, &rect, nullptr, nullptr, true);
        plane.Attach(&editor.G(), -1);
    }

    // Wraps a recorder in a shared_ptr because the callback lists hold shared pointers. The lambda
    // captures this, so it must not outlive the fixture.
    std::shared_ptr<MouseFunc> Record(const std::string& name)
    {
        return std::make_shared<MouseFunc>([this, name](IControl&, Plane&, const IRECT&, float, float,
                                                        const IMouseMod&) { log.push_back(name); });
    }
    // Same as Record but with the DragFunc signature, which the drag and wheel lists both use.
    std::shared_ptr<DragFunc> RecordDrag(const std::string& name)
    {
        return std::make_shared<DragFunc>([this, name](IControl&, Plane&, const IRECT&, float, float, float,
                                                       float, const IMouseMod&) { log.push_back(name); });
    }

    HeadlessEditor editor;
    Plane plane;
    // Tests compare the whole sequence, so both the order and any duplicates matter.
    std::vector<std::string> log;
};

// Setting RemoteStop from inside the own walk skips the remote list for this one press only. The
// flag is already false again when Press returns.
TEST_F(DispatchFixture, OwnCallbackSettingRemoteStopKeepsTheRemoteListFromRunningOnce)
{
    plane.OwnFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            log.push_back("own");
            p.RemoteStop[kMouseDown] = true;
        }));
    plane.RemoteFuncs.MouseDown.push_back(Record("remote"));
    editor.Press(150, 150);
    EXPECT_EQ(log, (std::vector<std::string>{"own"}));
    EXPECT_FALSE(plane.RemoteStop[kMouseDown]);
    // Releasing here ends the press, so the next Press is a fresh one.
    editor.Release(150, 150);

    // With the own list empty nothing sets the flag, so the remote entry runs on this press.
    plane.OwnFuncs.MouseDown.clear();
    editor.Press(150, 150);
    EXPECT_EQ(log, (std::vector<std::string>{"own", "remote"}));
}

// The flag is tested before each entry, so setting it in the last entry does not shorten the walk
// it runs in. The next MouseUp walk sees it before its first entry, stops there and clears it.
TEST_F(DispatchFixture, StopFlagSetByTheLastEntryEndsTheNextWalkBeforeItsFirstEntry)
{
    int calls = 0;
    plane.OwnFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [&](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            ++calls;
            p.OwnStop[kMouseUp] = true;
        }));
    plane.RemoteFuncs.MouseUp.push_back(Record("remote"));
    editor.Press(150, 150);
    editor.Release(150, 150);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(plane.OwnStop[kMouseUp]); // set after the list's last check
    editor.Press(150, 150);
    editor.Release(150, 150);
    EXPECT_EQ(calls, 1); // the flag ended this walk and was cleared
    EXPECT_FALSE(plane.OwnStop[kMouseUp]);
    EXPECT_EQ(log.size(), 2u); // the remote list ran both times
}

// An entry appended while the list is being walked is not called in that walk, so only "first" is
// logged.
TEST_F(DispatchFixture, EntriesAppendedDuringAWalkWaitForTheNextEvent)
{
    plane.OwnFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            log.push_back("first");
            p.OwnFuncs.MouseDown.push_back(Record("added"));
        }));
    editor.Press(150, 150);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST_F(DispatchFixture, ClearedPlaneStillRepaints)
{
    plane.RemoteFuncs.MouseDown.push_back(Record("remote"));
    // Clearing the remote lists leaves no callback for the press, but the test still expects at
    // least one repaint from it.
    plane.ClearAllRemoteFunctions();
    // This frame comes before RePaintFunc is set, so the repaints from attaching are not counted.
    editor.Frame();
    int repaints = 0;
    plane.RePaintFunc = [&] { ++repaints; };
    editor.Press(150, 150);
    EXPECT_TRUE(log.empty());
    EXPECT_GE(repaints, 1);
}

// The Drag deltas stay 1, 1 throughout. Only the positions change, and the flag is checked after
// each one.
TEST_F(DispatchFixture, DragThresholdLatchesForTheRestOfThePress)
{
    struct Step
    {
        float x, y;
        bool started;
    };
    // From the press at (150, 150), offsets of 3, 3 and of 5, 0 leave DragStarted false and 6, 0
    // sets it. Returning to the press point keeps it set.
    const Step steps[] = {{153, 153, false}, {155, 150, false}, {156, 150, true}, {150, 150, true}};
    editor.Press(150, 150);
    for (const Step& s : steps)
    {
        editor.Drag(s.x, s.y, 1, 1);
        EXPECT_EQ(plane.DragStarted, s.started) << s.x << "," << s.y;
    }
    editor.Release(150, 150);
    // A new press starts with DragStarted false again.
    editor.Press(150, 150);
    EXPECT_FALSE(plane.DragStarted);
}

TEST_F(DispatchFixture, ReleaseSeesThePressStillHeldAndTheModifiersOfThePress)
{
    IMouseMod seen;
    // draggingDuringUp starts true so the test fails if the MouseUp callback never runs.
    bool downDuringUp = false, draggingDuringUp = true;
    plane.OwnFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [&](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod& mod)
        {
            seen = mod;
            downDuringUp = p.MouseIsDown;
            draggingDuringUp = p.Dragging;
        }));
    editor.Press(150, 150, IMouseMod(true, false, true)); // with Shift
    editor.Drag(170, 150, 20, 0, IMouseMod(true, false, true));
    // The release carries only the left button, yet the callback is expected to see the Shift of
    // the press.
    editor.Release(170, 150, IMouseMod(true));
    EXPECT_TRUE(seen.S);
    EXPECT_TRUE(downDuringUp);
    EXPECT_FALSE(draggingDuringUp);
    EXPECT_FALSE(plane.MouseIsDown);
}

// The wheel event in the middle of a press makes the next drag be dropped, and the drag after it
// is delivered.
TEST_F(DispatchFixture, FirstDragAfterAWheelEventIsDropped)
{
    plane.OwnFuncs.MouseDrag.push_back(RecordDrag("drag"));
    editor.Press(150, 150);
    editor.Wheel(150, 150, 1);
    editor.Drag(160, 150, 10, 0);
    EXPECT_TRUE(log.empty());
    editor.Drag(170, 150, 10, 0);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(DispatchFixture, WheelWithAButtonHeldReachesNoCallback)
{
    plane.OwnFuncs.MouseWheel.push_back(RecordDrag("wheel"));
    // The wheel arrives with the left button held. No callback runs, and afterwards the plane's
    // own MouseMod shows neither the left nor the right button.
    editor.Wheel(150, 150, 1, IMouseMod(true));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(plane.MouseMod.L);
    EXPECT_FALSE(plane.MouseMod.R);
}

TEST_F(DispatchFixture, WheelGestureStartsOnceAndEndsAtTheFirstDrawAfter500ms)
{
    // The wheel gesture ends on a draw, so the plane has to be drawn on every frame for the 500 ms
    // check to happen.
    plane.AlwaysDirty = true; // drawn every frame, so its clock runs
    plane.OwnFuncs.MouseWheelStart.push_back(RecordDrag("start"));
    plane.OwnFuncs.MouseWheel.push_back(RecordDrag("wheel"));
    plane.OwnFuncs.MouseWheelEnd.push_back(RecordDrag("end"));
    editor.Wheel(150, 150, 1);
    // nowMs is the editor's clock, which is only advanced by hand.
    editor.nowMs += 100;
    editor.Wheel(150, 150, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "wheel", "wheel"}));
    // 100 + 499 ms: the frame comes 499 ms after the last wheel event, so the gesture has not
    // ended yet.
    editor.nowMs += 499;
    editor.Frame();
    EXPECT_EQ(log.size(), 3u);
    editor.nowMs += 1;
    editor.Frame();
    editor.nowMs += 100;
    editor.Frame();
    // The two frames after the 500 ms mark give exactly one "end", not one per frame.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "wheel", "wheel", "end"}));
    // A wheel event after the end starts a new gesture, so "start" is logged again before "wheel".
    editor.Wheel(150, 150, -1);
    EXPECT_EQ(log.back(), "wheel");
    EXPECT_EQ(log[log.size() - 2], "start");
}

TEST_F(DispatchFixture, MouseOverOnceFiresOnceEachTimeThePointerEnters)
{
    plane.OwnFuncs.MouseOverOnce.push_back(Record("once"));
    plane.OwnFuncs.MouseOver.push_back(Record("over"));
    // MouseOut entries use the DrawFunc signature, unlike the other mouse lists.
    plane.OwnFuncs.MouseOut.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&) { log.push_back("out"); }));
    editor.Move(150, 150);
    editor.Move(160, 150);
    editor.Move(500, 400); // off the plane
    editor.Move(150, 150);
    // On each entry MouseOverOnce fires before MouseOver. A move inside the plane fires only
    // MouseOver, and leaving fires MouseOut.
    EXPECT_EQ(log, (std::vector<std::string>{"once", "over", "over", "out", "once", "over"}));
    EXPECT_EQ(editor.hub.MouseOverPlane, &plane);
}

TEST_F(DispatchFixture, HandledKeyStopsThereAndAnUnhandledOneReachesTheHub)
{
    int hubCalls = 0;
    // Counts hub calls and reports the key as handled, so OnKeyDown returns true in both cases
    // below.
    editor.hub.OnKeyPressFunc = [&](Plane*, float, float, const IKeyPress&)
    {
        ++hubCalls;
        return true;
    };
    bool consume = true;
    plane.OwnFuncs.OnKeyDown.push_back(std::make_shared<KeyFunc>(
        [&](IGraphics&, IControl&, Plane& p, float, float, const IKeyPress&) { p.KeyHandled = consume; }));
    // Puts the pointer over the plane before any key is sent.
    editor.Move(150, 150);
    // KeyHandled is true, so the key stops at the plane and the hub is not called.
    EXPECT_TRUE(editor.G().OnKeyDown(150, 150, IKeyPress("a", kVK_A)));
    EXPECT_EQ(hubCalls, 0);
    consume = false;
    // KeyHandled is false, so the key goes on to the hub. The result is true because the hub
    // returns true.
    EXPECT_TRUE(editor.G().OnKeyDown(150, 150, IKeyPress("a", kVK_A)));
    EXPECT_EQ(hubCalls, 1);
}

TEST_F(DispatchFixture, DisabledPlaneIgnoresInputAndSwallowsKeys)
{
    plane.Disabled = true;
    plane.OwnFuncs.MouseDown.push_back(Record("down"));
    int hubCalls = 0;
    // The comma expression counts the call and then returns false, so a call reaching the hub
    // would be seen.
    editor.hub.OnKeyPressFunc = [&](Plane*, float, float, const IKeyPress&) { return ++hubCalls, false; };
    // On a disabled plane the press neither runs the callback nor sets MouseIsDown.
    editor.Press(150, 150);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(plane.MouseIsDown);
    editor.Move(150, 150);
    // The disabled control returns true for the key without calling the hub.
    EXPECT_TRUE(plane.Control->OnKeyDown(150, 150, IKeyPress("a", kVK_A)));
    EXPECT_EQ(hubCalls, 0);
}

TEST_F(DispatchFixture, ThreeDroppedFilesArriveInOneCallInOrder)
{
    std::vector<std::filesystem::path> got;
    int calls = 0;
    editor.hub.OnFileDrop = [&](Plane* p, const std::vector<std::filesystem::path>& paths)
    {
        ++calls;
        got = paths;
        EXPECT_EQ(p, &plane);
    };
    // The drop point (150, 150) lies inside the plane, so the hub receives that plane and all
    // three paths in one call, in the order given.
    editor.G().OnDropMultiple({"/a/1.wav", "/b/2.wav", "/c/3.wav"}, 150, 150);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "/a/1.wav");
    EXPECT_EQ(got[2], "/c/3.wav");
}

// Drags 10 ms apart: dx is +10, +10 and then -5.
TEST_F(DispatchFixture, DragTrackingFollowsMovementAndReversals)
{
    editor.Press(150, 150);
    editor.nowMs += 10;
    editor.Drag(160, 150, 10, 0);
    editor.nowMs += 10;
    editor.Drag(170, 150, 10, 0);
    EXPECT_GT(plane.Velocity[0], 0.0);
    EXPECT_EQ(plane.MoveCount, 2);
    // 20 is the sum of the two forward dx values, 10 + 10.
    EXPECT_FLOAT_EQ(plane.MoveSum[1], 20.f);
    editor.nowMs += 10;
    editor.Drag(165, 150, -5, 0);
    // 165 is the x of the drag where the direction turned back.
    EXPECT_FLOAT_EQ(plane.ReversalPos[1], 165.f);
    // The extent runs over the drag positions 160 to 170; the press point 150 is not included.
    EXPECT_FLOAT_EQ(plane.DragExtent[0], 160.f);
    EXPECT_FLOAT_EQ(plane.DragExtent[1], 170.f);
}

} // namespace
} // namespace ZADRIX::test
