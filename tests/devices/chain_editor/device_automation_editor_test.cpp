// The lane editor: which curve is hidden, dimmed or edited, the switch area between the value and
// the curve, and right-button gestures over a curve.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace ZADRIX::test
{
namespace
{

TEST(LaneEditor, SetStateShowsTheCurveHiddenDimmedOrEditable)
{
    using State = DeviceAutomationEditor::CurveState;
    // With these numbers this is 0.2 / 0.9, about 0.222, the alpha a dimmed curve shows when its
    // lane is not editing.
    constexpr float kOff = (0.3f - 0.1f) / 0.9f; // the lane's off weight mapped onto 0..1
    // A marker written into LastControlsWeight before SetState; a case expecting it checks that
    // SetState left the device's controls alone.
    constexpr float kUnchanged = -1.f;
    struct Case
    {
        const char* name;
        bool useValue, on, selected, pinned, options;
        State state;
        float alpha;          // of the curve, when shown
        float controlsWeight; // what the device's controls were last drawn at; -1: not touched
    };
    // Reading the table: a selected device's controls are drawn at 1, at 0.5 while a curve is
    // edited, and at 0.1 whenever options are shown; an unselected device's controls are never
    // touched.
    const Case cases[] = {
        {"static value", true, true, true, false, false, State::Hidden, 0.f, 1.f},
        {"static value, options shown", true, false, true, false, true, State::Hidden, 0.f, 0.1f},
        {"static value, not selected", true, true, false, true, false, State::Hidden, 0.f, kUnchanged},
        {"selected, editing", false, true, true, false, false, State::Editing, 1.f, 0.5f},
        {"selected, editing, options shown", false, true, true, true, true, State::Editing, 1.f, 0.1f},
        {"selected, not editing", false, false, true, false, false, State::Inactive, kOff, 1.f},
        {"pinned, editing lane", false, true, false, true, false, State::Inactive, 0.5f, kUnchanged},
        {"pinned, not editing", false, false, false, true, false, State::Inactive, kOff, kUnchanged},
        {"neither, editing lane", false, true, false, false, false, State::Hidden, 0.f, kUnchanged},
        {"neither", false, false, false, false, false, State::Hidden, 0.f, kUnchanged},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so no state set by one case reaches the next.
        EditorFixture f;
        f.Open();
        auto* device = f.Add<PelvonarDevice::kEnvelope>();
        auto* other = f.Add<PelvonarDevice::kEQ>();
        // When the case is not selected the equaliser is selected instead, so the envelope whose
        // lane is tested is never the selected device in those cases.
        f.main.SelectDevice(c.selected ? static_cast<PelvonarDevice*>(device) : other, true, true);
        device->mIsPinned = c.pinned;
        f.window.OptionsShown = c.options;
        DeviceAutomation& lane = *device->mPanLane;
        lane.UseValue = c.useValue;
        device->EditorFrame()->mControlsDrawWeight = 0.77f; // neither 1 nor the inactive weight
        // Reset so that a case expecting the marker passes only if SetState writes nothing to it.
        device->LastControlsWeight = kUnchanged;

        // Called only after every input of the case is set, since the expectations below depend on
        // all of them.
        lane.SetState(c.on);
        const DeviceAutomationEditor& editor = *lane.mEditor;
        const Plane& curve = editor.mCurve.CurvePlane;
        EXPECT_EQ(editor.State(), c.state);
        EXPECT_EQ(curve.Hidden, c.state == State::Hidden);
        // Only an editing curve takes the mouse; a dimmed inactive curve is drawn but lets presses
        // pass.
        EXPECT_EQ(curve.IgnoreMouse, c.state != State::Editing);
        // Alpha is checked only for a shown curve; the table's 0 for hidden rows is a placeholder.
        if (c.state != State::Hidden)
        {
            EXPECT_NEAR(curve.Alpha, c.alpha, 1e-6f);
        }
        // Only the static value switches editing off; a dimmed or hidden curve keeps its switch.
        EXPECT_EQ(lane.mDrawAdjuster.IsOn, !c.useValue && c.on);
        EXPECT_FLOAT_EQ(device->LastControlsWeight, c.controlsWeight);
    }
}

// Switching a second lane of the same device to its curve takes editing from the first lane: the
// first stays drawn but dimmed with its switch off, a lane still on its static value stays hidden,
// and only lanes on a curve hide their value.
TEST(LaneEditor, EditingOneCurveDimsTheDevicesOtherCurvesAndHidesItsValues)
{
    EditorFixture f;
    f.Open();
    auto* device = f.Add<PelvonarDevice::kEnvelope>();
    f.main.SelectDevice(device, true, true);
    device->mPanLane->SetUseValue(false);
    // Precondition: the pan lane is editing before the width lane takes over.
    ASSERT_TRUE(device->mPanLane->mEditor->Editing());
    device->mWidthLane->SetUseValue(false);
    using State = DeviceAutomationEditor::CurveState;
    EXPECT_EQ(device->mWidthLane->mEditor->State(), State::Editing);
    EXPECT_EQ(device->mPanLane->mEditor->State(), State::Inactive);
    EXPECT_FALSE(device->mPanLane->mDrawAdjuster.IsOn);
    EXPECT_FALSE(device->mPanLane->mEditor->mCurve.CurvePlane.Hidden) << "still shown, dimmed";
    EXPECT_EQ(device->mGainLane->mEditor->State(), State::Hidden);
    EXPECT_TRUE(device->mWidthLane->mEditor->mValue.Hidden) << "a curve lane shows no value";
    EXPECT_FALSE(device->mGainLane->mEditor->mValue.Hidden);
}

// Opens the editor, adds and selects one envelope and lays it out, so every lane row has a rect to
// click.
struct LaneRow : EditorFixture
{
    LaneRow()
    {
        Open();
        device = Add<PelvonarDevice::kEnvelope>();
        main.SelectDevice(device, true, true);
        Layout();
    }
    // A full move, press and release at the centre of the switch area that the editor works out
    // from the lane row's current rect.
    void ClickSwitchArea(DeviceAutomation& lane)
    {
        // The row is held weakly, so this relies on the layout in the constructor having made it.
        const IRECT area = lane.mEditor->SwitchArea(lane.mEditor->mRow.lock()->Rect);
        editor.Move(area.MW(), area.MH());
        editor.Press(area.MW(), area.MH());
        editor.Release(area.MW(), area.MH());
    }
    PelvonarDevice* device = nullptr;
};

TEST(LaneEditor, TheSwitchAreaTogglesTheModeAndCountsAsAnEdit)
{
    LaneRow f;
    DeviceAutomation& lane = *f.device->mGainLane;
    ASSERT_TRUE(lane.UseValue);
    // GetUserInteracted reports and clears its flag, as the true-then-false checks below show;
    // these calls clear any earlier interaction so only the click is seen.
    f.device->GetUserInteracted();
    f.main.GetUserInteracted();
    f.ClickSwitchArea(lane);
    EXPECT_FALSE(lane.UseValue);
    EXPECT_TRUE(lane.mDrawAdjuster.IsOn);
    EXPECT_TRUE(lane.mEditor->Editing());
    // Leaving the static value sets a pending reattach on the main editor.
    EXPECT_TRUE(f.main.mEditor->mReattachPending);
    EXPECT_TRUE(f.main.GetUserInteracted());
    EXPECT_FALSE(f.main.GetUserInteracted());
    // The tip names what the next click on the area will do.
    EXPECT_EQ(f.tipText, "Device Gain:<br>  - Switches to Static Value Mode");

    // A second click on the same area switches back to the static value and ends editing.
    f.ClickSwitchArea(lane);
    EXPECT_TRUE(lane.UseValue);
    EXPECT_FALSE(lane.mEditor->Editing());
}

TEST(LaneEditor, AValueOnlyLaneHasNoSwitchArea)
{
    LaneRow f;
    DeviceAutomation& lane = *f.device->mPanLane;
    // With ValueOnly set the click finds no switch area: the mode, the interaction flag and the
    // tip all stay as they were.
    lane.ValueOnly = true;
    // Cleared so any tip the click might write would show.
    f.tipText.clear();
    f.ClickSwitchArea(lane);
    EXPECT_TRUE(lane.UseValue);
    EXPECT_FALSE(lane.mInteracted);
    EXPECT_EQ(f.tipText.find("Switches to"), std::string::npos);
}

TEST(LaneEditor, RightButtonGesturesOverACurveGoToTheChainView)
{
    LaneRow f;
    DeviceAutomation& lane = *f.device->mPanLane;
    lane.SetUseValue(false);
    // The attach order and layout are updated after the mode change so the curve plane has a real
    // rect, which the assertion below checks.
    f.main.mEditor->UpdateAttachOrder();
    f.Layout();
    int viewPresses = 0, viewDrags = 0;
    // These counters on the chain view's remote handlers record whether the right-button press and
    // drag reach the view.
    f.viewPlane.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [&](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ++viewPresses; }));
    f.viewPlane.RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [&](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) { ++viewDrags; }));
    const IRECT curve = lane.mEditor->mCurve.CurvePlane.Rect();
    ASSERT_GT(curve.W(), 0.f);
    const std::size_t points = lane.Curve.Points.size();
    // A point 40 percent along the curve at mid height, well inside the curve plane.
    const float x = curve.L + 0.4f * curve.W(), y = curve.MH();
    f.editor.Press(x, y, Right());
    f.editor.Drag(x + 30.f, y, 30.f, 0.f, Right());
    f.editor.Release(x + 30.f, y, Right());
    EXPECT_EQ(viewPresses, 1);
    EXPECT_EQ(viewDrags, 1);
    EXPECT_FALSE(f.editor.hub.Menu->IsOpen()) << "the curve's own menu stays shut";
    // The unchanged point count shows the right-button gesture added or removed no points on the
    // curve.
    EXPECT_EQ(lane.Curve.Points.size(), points);
}

} // namespace
} // namespace ZADRIX::test
