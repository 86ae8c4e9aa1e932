/*
 * Exercises the control list of IGraphics with RecordingControl and RecordingDelegate: insert
 * positions, tag uniqueness and ownership, attach hooks, dirty-area collection, value clamping and
 * parameter sends, hiding, removal during an event and constrained resizing. The fixture builds a
 * 200 x 100 IGraphics over a delegate and a log the controls write to, and the checks compare
 * those logs or the order of control names.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>

namespace ZADRIX::test
{
namespace
{

class ControlListTest : public ::testing::Test
{
  protected:
    // The returned control belongs to g once AttachControl accepts it; a refused one stays the
    // caller's to free.
    RecordingControl* Make(const std::string& name, const IRECT& r = {0, 0, 10, 10})
    {
        return new RecordingControl(log, name, r);
    }
    // Joins the names in list index order, so "abcx" means x sits last.
    std::string Order() const
    {
        std::string s;
        for (int i = 0; i < g.NControls(); ++i)
            s += static_cast<RecordingControl*>(g.GetControl(i))->Name();
        return s;
    }
    std::vector<std::string> log;
    RecordingDelegate dlg;
    // Declared after log and dlg so it is built after and destroyed before them, since it and its
    // controls hold references to both.
    IGraphics g{dlg, 200, 100};
};

TEST_F(ControlListTest, InsertIndexTable)
{
    struct Case
    {
        int insertIdx;
        const char* expected;
    } cases[] = {
        {0, "xabc"},  {1, "axbc"},       {3, "abcx"},       {4, "abcx"},          {1000, "abcx"},
        {-1, "abcx"}, {INT_MIN, "abcx"}, {INT_MAX, "abcx"}, {2147483637, "abcx"},
    };
    // Indexes past the end, negative ones and the int extremes all append; only 0 to 2 insert
    // before the control already at that index.
    for (const Case& c : cases)
    {
        g.RemoveAllControls();
        for (const char* n : {"a", "b", "c"})
            g.AttachControl(Make(n));
        g.AttachControl(Make("x"), kNoTag, "", c.insertIdx);
        EXPECT_EQ(Order(), c.expected) << "insertIdx " << c.insertIdx;
    }
}

TEST_F(ControlListTest, SeveralAtOneIndexEndUpBelowEachEarlierOne)
{
    g.AttachControl(Make("a"));
    g.AttachControl(Make("b"));
    // Each insert at 2 lands before the one put there just before it, pushing that one down, so
    // the order reads ab321.
    g.AttachControl(Make("1"), kNoTag, "", 2);
    g.AttachControl(Make("2"), kNoTag, "", 2);
    g.AttachControl(Make("3"), kNoTag, "", 2);
    EXPECT_EQ(Order(), "ab321");
}

TEST_F(ControlListTest, DuplicateTagIsRefusedAndCallerKeepsOwnership)
{
    EXPECT_NE(g.AttachControl(Make("a"), 7), nullptr);
    auto dup = std::unique_ptr<RecordingControl>(Make("b"));
    // The refused attach neither deletes nor binds the control, so the unique_ptr still owns it
    // and frees it if the test ends early.
    EXPECT_EQ(g.AttachControl(dup.get(), 7), nullptr);
    EXPECT_EQ(g.NControls(), 1);
    EXPECT_EQ(g.GetControlWithTag(7), g.GetControl(0));
    EXPECT_EQ(dup->GetUI(), nullptr) << "a refused control is not bound";
    g.RemoveControlWithTag(7);
    EXPECT_EQ(g.GetControlWithTag(7), nullptr);
    EXPECT_NE(g.AttachControl(dup.release(), 7), nullptr) << "the tag is free again after removal";
}

TEST_F(ControlListTest, AttachCallsHooksInOrderAndBindsGroup)
{
    struct Hooked : IControl
    {
        Hooked(std::vector<std::string>& l) : IControl(IRECT(0, 0, 5, 5)), log(l) {}
        void Draw(IGraphics&) override {}
        void OnInit() override { log.push_back(GetUI() ? "init bound" : "init unbound"); }
        void OnResize() override { log.push_back("resize"); }
        void OnRescale() override { log.push_back("rescale"); }
        void OnAttached() override { log.push_back(std::string("attached ") + GetGroup()); }
        std::vector<std::string>& log;
    };
    g.AttachControl(new Hooked(log), kNoTag, "grp");
    // OnInit already sees the UI bound, then resize and rescale run, and OnAttached runs last and
    // sees the group passed to AttachControl.
    EXPECT_EQ(log, (std::vector<std::string>{"init bound", "resize", "rescale", "attached grp"}));
}

TEST_F(ControlListTest, DirtyAreaCoversOldAndNewPlace)
{
    auto* c = static_cast<RecordingControl*>(g.AttachControl(Make("a", {0, 0, 10, 10})));
    g.SetAllControlsClean();
    c->SetRECT({100, 0, 110, 10});
    IRECTList rects;
    // SetRECT only adds the old and new rects to the dirty area; IsDirty collects that area only
    // after SetDirty marks the control.
    EXPECT_FALSE(g.IsDirty(rects)) << "a move alone is not collected";
    c->SetDirty(false);
    ASSERT_TRUE(g.IsDirty(rects));
    ASSERT_EQ(rects.Size(), 1);
    // The union of {0,0,10,10} and {100,0,110,10} is {0,0,110,10}, padded by 0.75 on each side.
    EXPECT_EQ(rects.Get(0), IRECT(-0.75f, -0.75f, 110.75f, 10.75f));

    g.SetAllControlsClean();
    EXPECT_EQ(c->GetDirtyArea(), IRECT());
    c->SetDirty(false);
    c->SetDirty(false);
    rects.Clear();
    g.IsDirty(rects);
    ASSERT_EQ(rects.Size(), 1);
    // Cleaning dropped the old place, so only the current {100,0,110,10} padded by 0.75 remains;
    // marking twice adds nothing.
    EXPECT_EQ(rects.Get(0), IRECT(99.25f, -0.75f, 110.75f, 10.75f));
}

TEST_F(ControlListTest, DirtyAreaRules)
{
    auto* c = static_cast<RecordingControl*>(g.AttachControl(Make("a", {0, 0, 0, 0})));
    g.SetAllControlsClean();
    c->SetDirty(false);
    EXPECT_EQ(c->GetDirtyArea(), IRECT()) << "an all-zero rect adds nothing";
    c->SetRECT({0, 0, 0, 0});
    EXPECT_EQ(c->GetDirtyArea(), IRECT()) << "an unchanged rect adds nothing";
    c->SetTargetAndDrawRECTs({5, 5, 15, 15});
    EXPECT_EQ(c->GetDirtyArea(), IRECT(5, 5, 15, 15));
    EXPECT_EQ(c->GetTargetRECT(), IRECT(5, 5, 15, 15));
    // Only widens the dirty area: {5,5,15,15} united with {20,20,30,30} gives {5,5,30,30}.
    c->UpdateDirtyAreaForRectChange({20, 20, 30, 30});
    EXPECT_EQ(c->GetDirtyArea(), IRECT(5, 5, 30, 30));
    EXPECT_EQ(c->GetRECT(), IRECT(5, 5, 15, 15)) << "the rect itself does not change";
}

TEST_F(ControlListTest, ParentContainerKeepsRegionInside)
{
    struct Case
    {
        IRECT child;
        IRECT expected;
    } cases[] = {
        // Inside: only padded.
        {{20, 20, 30, 30}, {19.25f, 19.25f, 30.75f, 30.75f}},
        // Sticks out on the left and top: moved to start at the padded parent edge.
        {{5, 5, 15, 15}, {9.25f, 9.25f, 20.75f, 20.75f}},
        // Sticks out on the right and bottom: shifted back and ending 1 inside.
        {{95, 95, 105, 105}, {88.25f, 88.25f, 99.75f, 99.75f}},
    };
    for (const Case& c : cases)
    {
        g.RemoveAllControls();
        auto* parent = g.AttachControl(Make("p", {10, 10, 100, 100}));
        auto* child = g.AttachControl(Make("c", c.child));
        // With a parent set, the padded dirty rect is shifted to stay inside the parent
        // {10,10,100,100}: 95..105 pads to 94.25..105.75, then moves back 6 to end at 99.75.
        child->SetParent(parent);
        g.SetAllControlsClean();
        child->SetDirty(false);
        IRECTList rects;
        g.IsDirty(rects);
        ASSERT_EQ(rects.Size(), 1);
        EXPECT_EQ(rects.Get(0), c.expected) << c.child.L;
    }
}

TEST_F(ControlListTest, SetDirtyClampsAndOnlyTriggerRunsAction)
{
    int actions = 0;
    auto* c = g.AttachControl(new RecordingControl(log, "k", {0, 0, 10, 10}, 3));
    auto* peer = g.AttachControl(new RecordingControl(log, "peer", {20, 0, 30, 10}, 3));
    c->SetActionFunction([&](IControl*) { ++actions; });
    c->SetValue(1.7);
    c->SetDirty(false);
    // SetValue clamps 1.7 to 1.0, and SetDirty(false) neither runs the action nor sends anything
    // to the delegate.
    EXPECT_EQ(c->GetValue(), 1.0);
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(dlg.log.empty());
    c->SetValue(0.25);
    // SetDirty(true) runs the action once, sends the parameter through the delegate and copies the
    // value to the peer on the same parameter.
    c->SetDirty(true);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"send 3"}));
    EXPECT_EQ(peer->GetValue(), 0.25) << "peers of the parameter follow";
}

TEST_F(ControlListTest, HiddenControlsAreNeverDrawn)
{
    auto* a = static_cast<RecordingControl*>(g.AttachControl(Make("a", {0, 0, 50, 50})));
    auto* b = static_cast<RecordingControl*>(g.AttachControl(Make("b", {0, 0, 50, 50})));
    b->Hide(true);
    g.OnFrame();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 0);
    EXPECT_FALSE(g.OnFrame()) << "nothing dirty after a paint";
    EXPECT_EQ(a->draws, 1);
}

TEST_F(ControlListTest, RemovingDuringItsOwnEventIsDeferred)
{
    struct SelfRemover : RecordingControl
    {
        using RecordingControl::RecordingControl;
        void OnMouseDown(float x, float y, const IMouseMod& m) override
        {
            // The control removes itself in its own handler, so the Add after it must still reach
            // a live object.
            GetUI()->RemoveControl(this);
            Add("still alive");
        }
    };
    g.AttachControl(new SelfRemover(log, "s", {0, 0, 50, 50}));
    g.OnMouseDown(Point(5, 5));
    // Removal ends its capture (mouse-up) but the object lives until the event returns.
    EXPECT_EQ(log, (std::vector<std::string>{"s up", "s still alive", "s destroyed"}));
    EXPECT_EQ(g.NControls(), 0);
}

TEST_F(ControlListTest, ResizeKeepsConstrainedValuesAndClipsToLimits)
{
    dlg.constrain = true;
    // A 9000 wide request comes back as 8092, the limit passed here.
    g.SetSizeConstraints(340, 8092, 170, 8092);
    struct Case
    {
        int w, h, ew, eh;
    } cases[] = {{1000, 400, 1000, 400}, {300, 100, 600, 250}, {700, 900, 700, 700}, {9000, 200, 8092, 250}};
    for (const Case& c : cases)
    {
        g.Resize(c.w, c.h, 1.f, true);
        EXPECT_EQ(g.Width(), c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(g.Height(), c.eh) << c.w << "x" << c.h;
    }
    EXPECT_EQ(cairo_image_surface_get_width(g.GetBackBuffer()), 8092);
    dlg.log.clear();
    g.SetHostResizing(true);
    g.Resize(800, 400, 1.f, true);
    EXPECT_TRUE(dlg.log.empty()) << "a host-driven resize is not echoed back";
}

} // namespace
} // namespace ZADRIX::test
