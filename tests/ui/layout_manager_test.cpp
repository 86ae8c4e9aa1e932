/*
 * LayoutRect trees rescale their children when a parent's rectangle changes, track their depth,
 * and pass hiding down to the planes that follow them. Planes registered with a LayoutManager take
 * a stored rectangle by name; planes that are not registered keep the rectangle they were given.
 * Small changes below hundredths of a pixel leave the attached control alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "headless_editor.h"
#include "ui/layout_manager.h"
#include "ui/plane.h"
#include "ui/plane_graphics.h"

namespace ZADRIX::test
{
namespace
{

TEST(LayoutRect, ChildrenFollowTheirParentProportionally)
{
    struct Case
    {
        IRECT parentFrom, parentTo, child, expected;
    };
    // Case 1 doubles the width only, so x values double (10→20, 50→100) and y values stay the
    // same. Case 2 halves the size and moves the parent to (100, 50), so a child filling the old
    // parent fills the new one. Case 3 has a zero-width parent.
    const Case cases[] = {
        {{0, 0, 100, 100}, {0, 0, 200, 100}, {10, 10, 50, 50}, {20, 10, 100, 50}},
        {{0, 0, 100, 100}, {100, 50, 150, 100}, {0, 0, 100, 100}, {100, 50, 150, 100}},
        // A parent without width maps without dividing by zero.
        {{10, 0, 10, 100}, {0, 0, 100, 100}, {10, 0, 10, 100}, {0, 0, 100, 100}},
    };
    for (const Case& c : cases)
    {
        auto parent = LayoutRect::Make("parent", c.parentFrom);
        auto child = LayoutRect::Make("child", c.child);
        // The grandchild gets the same rectangle as the child, so a second level of mapping is
        // checked for finite values and a depth of 2.
        auto grandchild = LayoutRect::Make("grandchild", c.child);
        parent->AddChildLayoutRect(child, true);
        child->AddChildLayoutRect(grandchild, true);
        parent->SetRect(c.parentTo, true);
        EXPECT_NEAR(child->Rect.L, c.expected.L, 1e-3);
        EXPECT_NEAR(child->Rect.T, c.expected.T, 1e-3);
        EXPECT_NEAR(child->Rect.R, c.expected.R, 1e-3);
        EXPECT_NEAR(child->Rect.B, c.expected.B, 1e-3);
        EXPECT_TRUE(std::isfinite(grandchild->Rect.L));
        EXPECT_EQ(child->Depth, 1);
        EXPECT_EQ(grandchild->Depth, 2);
    }
}

TEST(LayoutRect, HidingFollowsTheTreeAndDestructionUnlinks)
{
    HeadlessEditor editor;
    editor.Open();
    auto parent = LayoutRect::Make("parent", IRECT(0, 0, 100, 100));
    Plane a, b;
    a.ConstructAndRegister(&editor.hub, "A", -1, nullptr, nullptr, parent.get(), false);
    b.ConstructAndRegister(&editor.hub, "B", -1, nullptr, nullptr, parent.get(), false);
    // B opts out, so hiding the parent hides only A's control.
    b.Layout->FollowParentHide = false;
    a.Attach(&editor.G(), -1);
    b.Attach(&editor.G(), -1);
    parent->Hide(true);
    EXPECT_TRUE(a.Control->IsHidden());
    EXPECT_FALSE(b.Control->IsHidden());
    {
        Plane c;
        c.ConstructAndRegister(&editor.hub, "C", -1, nullptr, nullptr, parent.get(), false);
        EXPECT_EQ(parent->Children.size(), 3u);
    }
    EXPECT_EQ(parent->Children.size(), 2u);
}

TEST(LayoutRect, SetRectWithinHundredthsLeavesTheControlUntouched)
{
    HeadlessEditor editor;
    editor.Open();
    Plane plane;
    const IRECT rect(10, 10, 50, 50);
    plane.ConstructAndRegister(&editor.hub, "P", -1, &rect, nullptr, nullptr, false);
    plane.Attach(&editor.G(), -1);
    editor.Frame();
    // A shift of 0.001 is below the threshold, so the control keeps its rectangle and is not
    // marked dirty; the later 10-pixel move updates both the control and the plane.
    plane.Layout->SetRect(IRECT(10.001f, 10, 50, 50), true);
    EXPECT_EQ(plane.Control->GetRECT(), rect);
    EXPECT_FALSE(plane.Control->IsDirty());
    plane.Layout->SetRect(IRECT(20, 10, 60, 50), true);
    EXPECT_EQ(plane.Control->GetRECT(), IRECT(20, 10, 60, 50));
    EXPECT_EQ(plane.Rect(), IRECT(20, 10, 60, 50));
}

TEST(LayoutManager, RegisteredPlanesTakeTheFirstStoredLayoutOfTheirName)
{
    Hub hub;
    hub.LayoutMan = std::make_unique<LayoutManager>(&hub);
    LayoutManager& layouts = *hub.LayoutMan;
    // P:Twice appears both under PlugMaster and at top level. The test expects the rectangle
    // nested under PlugMaster, (1, 1, 2, 2), because it is listed first.
    layouts.StoredLayouts =
        std::make_shared<const LayoutManager::LayoutTable>(std::vector<LayoutManager::ControlLayout>{
            {"PlugMaster",
             {0, 0, 1200, 500},
             {{"P:Nested", {5, 6, 7, 8}, {}}, {"P:Twice", {1, 1, 2, 2}, {}}}},
            {"P:Twice", {3, 3, 4, 4}, {}},
        });
    Plane nested, twice, unknown, unregistered;
    const IRECT start(50, 50, 60, 60);
    nested.ConstructAndRegister(&hub, "P:Nested", -1, &start, nullptr, nullptr, true);
    twice.ConstructAndRegister(&hub, "P:Twice", -1, &start, nullptr, nullptr, true);
    unknown.ConstructAndRegister(&hub, "P:Unknown", -1, &start, nullptr, nullptr, true);
    // The last argument false skips registration, so this plane keeps its start rectangle even
    // though P:Nested has a stored layout.
    unregistered.ConstructAndRegister(&hub, "P:Nested", -1, &start, nullptr, nullptr, false);
    EXPECT_EQ(nested.Rect(), IRECT(5, 6, 7, 8));
    EXPECT_EQ(twice.Rect(), IRECT(1, 1, 2, 2));
    EXPECT_EQ(unknown.Rect(), start);
    EXPECT_EQ(unregistered.Rect(), start);
    // Only the three registered planes hang under the root; the unregistered one is not counted.
    EXPECT_EQ(layouts.Root->Children.size(), 3u);
    EXPECT_EQ(nested.Layout->Parent.lock(), layouts.Root);
}

TEST(LayoutManager, PlaneWithAParentButNoRectTakesTheParentsRect)
{
    Hub hub;
    hub.LayoutMan = std::make_unique<LayoutManager>(&hub);
    auto parent = LayoutRect::Make("parent", IRECT(1, 2, 3, 4));
    Plane plane;
    // With no rectangle given, the plane takes its parent's rectangle and links to that parent
    // instead of the root.
    plane.ConstructAndRegister(&hub, "P", -1, nullptr, nullptr, parent.get(), false);
    EXPECT_EQ(plane.Rect(), IRECT(1, 2, 3, 4));
    EXPECT_EQ(plane.Layout->Parent.lock(), parent);
}

} // namespace
} // namespace ZADRIX::test
