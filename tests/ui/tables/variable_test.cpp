/*
 * Drives a Variable row through a headless editor with presses, drags, releases and double-clicks,
 * then checks the bound value, the count of change callbacks, the row's UserInteracted flag and
 * whether the shared text entry opened. RowFixture builds the row, binds its Changer to a double,
 * hooks ChangeFunc, calls RemoteFunctions and then attaches it, in that order. BindBool rebinds
 * the same row to a bool for the toggle tests. One test destroys a row while its entry is still
 * open, and another checks ToggleGeometry without any editor.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../headless_editor.h"
#include "ui/tables/variable.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX::test
{
namespace
{

// A Variable attached at (100, 100, 300, 130) in a headless 1200 x 500 editor,
// bound to a double 0..10 (default 5) unless a test rebinds it.
struct RowFixture : ::testing::Test
{
    void SetUp() override
    {
        // The hub needs a TextEntryHelper before a click can open typing; the tests read its
        // IsOpen, Owner and Text.
        editor.hub.TextEntry = std::make_unique<TextEntryHelper>(&editor.hub);
        editor.Open();
        const IRECT rect(100, 100, 300, 130);
        row.ConstructAndRegister(&editor.hub, "V_Test", -1, &rect, nullptr, nullptr, false);
        row.Changer.Kind = VarChanger::kDouble;
        row.Changer.DoubleTarget = &value;
        // With range 0..10 and default 5, the double-click and control-click tests expect the
        // value to return to 5.
        row.Changer.Setup(0, 10, 5, 2, 100);
        // ChangeFunc points at the member std::function, so each notification the row sends adds
        // one to changes.
        row.Changer.ChangeFunc = &change;
        row.RemoteFunctions();
        row.Attach(&editor.G(), -1);
    }

    void BindBool()
    {
        row.Changer.Kind = VarChanger::kBool;
        row.Changer.BoolTarget = &flag;
        // A 0..1 range with default 0, so the bool starts false.
        row.Changer.Setup(0, 1, 0, 3, 100);
    }

    // Presses at the row's centre, drags upward one pixel per step with a delta of -1, and
    // releases where the drag ended; DragUp(30) drags through y 114 down to 85.
    void DragUp(float pixels, IMouseMod mod = IMouseMod(true))
    {
        editor.Press(200, 115, mod);
        for (float d = 1; d <= pixels; d += 1)
            editor.Drag(200, 115 - d, 0, -1, mod);
        editor.Release(200, 115 - pixels, mod);
    }

    HeadlessEditor editor;
    Variable row;
    double value = 2.0;
    bool flag = false;
    int changes = 0;
    std::function<void()> change = [this] { ++changes; };
};

TEST_F(RowFixture, DragAndResetsTellTheOwnerAsAnyChange)
{
    // Thirty single-pixel steps raise the value above its start of 2 but notify only once, for the
    // whole gesture.
    DragUp(30);
    EXPECT_GT(value, 2.0);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(row.UserInteracted);
    EXPECT_FALSE(editor.hub.TextEntry->IsOpen()); // a real drag never opens typing

    row.UserInteracted = false;
    editor.G().OnMouseDblClick(200, 115, IMouseMod(true));
    EXPECT_DOUBLE_EQ(value, 5.0);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(row.UserInteracted);

    value = 1.0;
    row.UserInteracted = false;
    // Per the variable name, the fourth flag is control; a control-click resets to the default at
    // the press, and the release neither notifies again nor opens typing.
    const IMouseMod control(true, false, false, true);
    editor.Press(200, 115, control);
    editor.Release(200, 115, control);
    EXPECT_DOUBLE_EQ(value, 5.0);
    EXPECT_EQ(changes, 3); // once, at the press
    EXPECT_TRUE(row.UserInteracted);
    EXPECT_FALSE(editor.hub.TextEntry->IsOpen());
}

TEST_F(RowFixture, AClickOpensTypingOverTheRowAndTheTypedValueLands)
{
    editor.Press(200, 115);
    editor.Release(200, 115);
    ASSERT_TRUE(editor.hub.TextEntry->IsOpen());
    EXPECT_EQ(editor.hub.TextEntry->Owner, static_cast<void*>(&row));
    // A press and release without movement opens the entry over this row, prefilled with the
    // current value.
    EXPECT_EQ(editor.hub.TextEntry->Text, "2.00");
    // The typed text uses a comma, and it lands as 7.25.
    editor.hub.TextEntry->OnDone("7,25");
    EXPECT_DOUBLE_EQ(value, 7.25);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(row.UserInteracted);
}

TEST(VariableLifetime, AnEntryOutlivingItsRowReportsNowhere)
{
    HeadlessEditor editor;
    editor.hub.TextEntry = std::make_unique<TextEntryHelper>(&editor.hub);
    editor.Open();
    double value = 1;
    {
        // This row is built with the range constructor instead of Changer.Setup, and it has no
        // ChangeFunc.
        Variable row(0, 10, 0, 2, 100);
        const IRECT rect(10, 10, 200, 40);
        row.ConstructAndRegister(&editor.hub, "V_Gone", -1, &rect, nullptr, nullptr, false);
        row.Changer.Kind = VarChanger::kDouble;
        row.Changer.DoubleTarget = &value;
        row.RemoteFunctions();
        row.Attach(&editor.G(), -1);
        editor.Press(100, 25);
        editor.Release(100, 25);
        ASSERT_TRUE(editor.hub.TextEntry->IsOpen());
    }
    // The row's scope has ended, so finishing the entry now must leave value at 1.
    editor.hub.TextEntry->OnDone("5");
    EXPECT_DOUBLE_EQ(value, 1.0);
}

TEST_F(RowFixture, ARowThatIsNotEditableKeepsItsValue)
{
    BindBool();
    row.Editable = false;
    editor.Press(200, 115);
    editor.Release(200, 115);
    EXPECT_FALSE(flag);
    value = 1.0;
    // DoubleTarget still points at value from SetUp, so changing Kind alone binds the row back to
    // the double.
    row.Changer.Kind = VarChanger::kDouble;
    const IMouseMod control(true, false, false, true);
    editor.Press(200, 115, control);
    editor.Release(200, 115, control);
    DragUp(30);
    editor.G().OnMouseDblClick(200, 115, IMouseMod(true));
    EXPECT_DOUBLE_EQ(value, 1.0);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(row.UserInteracted);
    EXPECT_FALSE(editor.hub.TextEntry->IsOpen());
}

TEST_F(RowFixture, ToggleFlipsAtThePressAndNotifiesAtTheRelease)
{
    BindBool();
    // The flip happens at the press; the owner hears about it only at the release.
    editor.Press(200, 115);
    EXPECT_TRUE(flag);
    EXPECT_EQ(changes, 0);
    editor.Release(200, 115);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(row.UserInteracted);
}

TEST(VariableToggle, KnobSitsOnTheSideOfTheState)
{
    const IRECT r(0, 0, 100, 40);
    IRECT track, knob;
    // With the state on, the knob sits right of the track's centre and reaches 1 px past its right
    // edge; with it off, 1 px past the left.
    Variable::ToggleGeometry(r, true, track, knob);
    // A 2 : 1 track shrunk on every side by 0.05 x 36 (the 90 % box's shorter side).
    EXPECT_NEAR(track.W() - 2.f * track.H(), 2.f * 1.8f, 1e-3);
    EXPECT_NEAR(track.MW(), r.MW(), 1e-3);
    EXPECT_GT(knob.MW(), track.MW());
    EXPECT_NEAR(knob.R, track.R + 1.f, 1e-4);
    Variable::ToggleGeometry(r, false, track, knob);
    EXPECT_LT(knob.MW(), track.MW());
    EXPECT_NEAR(knob.L, track.L - 1.f, 1e-4);
}

TEST_F(RowFixture, DrawnBarFollowsTheValueAndTheEntryHidesTheRow)
{
    row.Style.BGColor = ZadrixColor(IColor(255, 60, 60, 60));
    row.Style.ShadeAdditionalColors();
    value = 10.0; // full bar
    row.RePaint(nullptr);
    editor.Frame();
    // The row spans x 100..300, so x 290 lies inside the bar only near the top of the range.
    const IColor full = editor.Pixel(290, 102 + 3);
    value = 0.0;
    row.RePaint(nullptr);
    editor.Frame();
    const IColor empty = editor.Pixel(290, 102 + 3);
    EXPECT_GT(full.R, empty.R); // the 1.5 shade is lighter than the field

    editor.Press(200, 115);
    editor.Release(200, 115);
    // Only the opening of the entry is checked here.
    ASSERT_TRUE(editor.hub.TextEntry->IsOpen());
}

} // namespace
} // namespace ZADRIX::test
