// Where a chain's planes go and in which order they are drawn: the attach order, collapsed and
// minified tiles, the work-area rectangle, the frame's unit and lane rows, and the controls'
// weights.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor_fixture.h"

namespace ZADRIX::test
{
namespace
{

// The test adds four top-level devices, pins b and d, selects c and puts c's pan lane into curve
// editing. It then reads the stacking from the fixture's bottom-first owner list. A larger index
// means the plane is drawn later, so it sits higher.
TEST(AttachOrder, SelectedAbovePinnedAboveTheRestAndTheEditedCurveAboveAll)
{
    EditorFixture f;
    f.Open();
    PelvonarDevice* a = f.Add<PelvonarDevice::kOscillator>();
    PelvonarDevice* b = f.Add<PelvonarDevice::kEnvelope>();
    PelvonarDevice* c = f.Add<PelvonarDevice::kEQ>();
    PelvonarDevice* d = f.Add<PelvonarDevice::kPitch>();
    b->mIsPinned = d->mIsPinned = true;
    f.main.SelectDevice(c, true, true);
    // Turning off the lane's value mode is what makes c's pan curve the edited curve. The test
    // then expects that curve above every oscillogram and above every other lane curve.
    c->mPanLane->SetUseValue(false); // c edits its pan curve
    // The order is rebuilt explicitly after the pin and lane flags change, and every check below
    // reads the owners only after this call.
    f.main.mEditor->UpdateAttachOrder();

    // The owners of the controls, bottom first, as the graphics context holds them.
    const std::vector<const Plane*> owners = f.ControlOwners();
    // Gives a plane's index in the bottom-first list. A plane not in the list yields
    // owners.size(), which compares above every listed plane.
    auto at = [&](const Plane& p) { return std::find(owners.begin(), owners.end(), &p) - owners.begin(); };
    auto oscillogram = [&](PelvonarDevice* device) { return at(device->EditorFrame()->mDeviceDraw); };
    EXPECT_GT(oscillogram(c), oscillogram(b)) << "selected above pinned";
    EXPECT_GT(oscillogram(b), oscillogram(d)) << "pinned in table order";
    EXPECT_GT(oscillogram(d), oscillogram(a)) << "pinned above the rest";
    // The loop checks the edited curve plane against all four devices: their oscillograms and
    // every lane curve except c's own pan curve.
    const auto edited = at(c->mPanLane->mEditor->mCurve.CurvePlane);
    for (PelvonarDevice* device : {a, b, c, d})
    {
        EXPECT_GT(edited, oscillogram(device));
        for (const auto& lane : device->mDeviceAutomations)
            if (lane.get() != c->mPanLane)
            {
                EXPECT_GT(edited, at(lane->mEditor->mCurve.CurvePlane));
            }
    }
    // The work-area layer is the upper bound for all the device planes checked above.
    EXPECT_LT(edited, at(f.workArea)) << "everything of the devices lies under the work-area layer";

    // Another selection: its device comes to the top.
    f.main.SelectDevice(a, true, true);
    const std::vector<const Plane*> after = f.ControlOwners();
    auto atAfter = [&](PelvonarDevice* device)
    { return std::find(after.begin(), after.end(), &device->EditorFrame()->mDeviceDraw) - after.begin(); };
    EXPECT_GT(atAfter(a), atAfter(b));
    EXPECT_GT(atAfter(b), atAfter(d));
    EXPECT_GT(atAfter(d), atAfter(c));
}

// The editor is never opened before these calls. Attaching with a null context leaves the frame
// and the editor unattached, and only Open() attaches the frame.
TEST(AttachOrder, WithTheEditorClosedNothingIsAttached)
{
    EditorFixture f;
    PelvonarDevice* a = f.Add<PelvonarDevice::kOscillator>();
    f.main.mEditor->UpdateAttachOrder();
    a->EditorFrame()->mAttach(nullptr, 0);
    EXPECT_FALSE(a->EditorFrame()->GUIAttached());
    EXPECT_FALSE(f.main.mEditor->IsAttached());
    f.Open();
    EXPECT_TRUE(a->EditorFrame()->GUIAttached());
}

// Builds a chain a > b > c > d, each device the child of the one before, plus a sibling at the top
// level. It checks what each collapse state of a does to the rows below it.
TEST(Collapse, StateTwoHidesEveryDescendantStateOneMinifiesTheChildren)
{
    EditorFixture f;
    PelvonarDevice* a = f.Add<PelvonarDevice::kOscillator>();
    PelvonarDevice* b = f.Add<PelvonarDevice::kEnvelope>(a);
    PelvonarDevice* c = f.Add<PelvonarDevice::kEQ>(b);
    PelvonarDevice* d = f.Add<PelvonarDevice::kPitch>(c);
    PelvonarDevice* next = f.Add<PelvonarDevice::kTool>();
    auto row = [&](PelvonarDevice* device) { return f.main.GetVariableByDevice(device); };
    // Collects the plus rows of a device's child list, which are the rows that offer an add at
    // that place.
    auto plusRowsOf = [&](PelvonarDevice* device)
    {
        std::vector<VarTable::VarPtr> plus;
        for (const VarTable::VarPtr& r : *row(device)->CurrentList())
            if (r->IsPlus) plus.push_back(r);
        return plus;
    };

    // State 2 hides b, c, d and the plus rows inside c's list. a itself and the sibling `next`
    // stay visible.
    a->mCollapseState = 2;
    f.main.mEditor->UpdateHideFromTableStates();
    for (PelvonarDevice* hidden : {b, c, d})
        EXPECT_TRUE(row(hidden)->Hidden) << hidden->Name();
    for (const VarTable::VarPtr& plus : plusRowsOf(c))
        EXPECT_TRUE(plus->Hidden);
    EXPECT_FALSE(row(a)->Hidden);
    EXPECT_FALSE(row(next)->Hidden);

    // State 1 keeps the direct child b visible but at half height and minified. It shrinks a's
    // plus rows to about 0.0809 of a row, while a stays full height and not minified.
    a->mCollapseState = 1;
    f.main.mEditor->UpdateHideFromTableStates();
    EXPECT_FALSE(row(b)->Hidden);
    EXPECT_DOUBLE_EQ(row(b)->HeightFactor, 0.5);
    EXPECT_TRUE(b->EditorFrame()->mIsMinified());
    for (const VarTable::VarPtr& plus : plusRowsOf(a))
        EXPECT_NEAR(plus->HeightFactor, 0.0809, 1e-4);
    EXPECT_DOUBLE_EQ(row(a)->HeightFactor, 1.0);
    EXPECT_FALSE(a->EditorFrame()->mIsMinified());

    // Back at state 0, every descendant is visible at full height again, so the earlier states
    // leave nothing behind.
    a->mCollapseState = 0;
    f.main.mEditor->UpdateHideFromTableStates();
    for (PelvonarDevice* shown : {b, c, d})
    {
        EXPECT_FALSE(row(shown)->Hidden);
        EXPECT_DOUBLE_EQ(row(shown)->HeightFactor, 1.0);
    }
}

// The scale is made non-fixed and bridged so that the rectangles below follow from these views.
// The scale view is 0.2..0.8, the main view -0.5..1.5, the margin 0.1 and the work-area top 100.
TEST(DeviceLayout, WorkAreaRectangleFlags)
{
    EditorFixture f;
    DataPixelBridge scale;
    f.viewPort.ScaleFixed = false;
    f.viewPort.ScaleBridge = &scale;
    scale.CurrentView.PSP = 0.2;
    scale.CurrentView.PEP = 0.8;
    f.mainView.CurrentView.PSP = -0.5;
    f.mainView.CurrentView.PEP = 1.5;
    f.viewPort.MarginFraction = 0.1f;
    f.window.WorkAreaTop = 100.f;
    PelvonarDevice* a = f.Add<PelvonarDevice::kOscillator>();
    // Data plane 10..930 x 70..490, scale plane from x 930: the sound spans -450..1390, the values
    // 154..406, the data margin lies at 102.
    struct Case
    {
        bool f[6];
        IRECT expected;
    };
    // Worked: y 154 = 70 + 0.2 x 420 and y 406 = 70 + 0.8 x 420, from the scale view over the
    // 70..490 plane. x 102 = 10 + 0.1 x 920, from the margin. With every flag false the rectangle
    // falls back to the work-area top 100 and the plane bottom 490. The fourth case shows that
    // once flags 0 and 2 are set, clearing 1 and 3 changes nothing.
    const Case cases[] = {
        {{false, true, false, true, true, true}, IRECT(-450.f, 154.f, 1390.f, 406.f)}, // the lanes' curves
        {{false, false, false, false, false, false}, IRECT(-450.f, 100.f, 1390.f, 490.f)},
        {{true, true, true, true, true, true}, IRECT(102.f, 154.f, 930.f, 406.f)},
        {{true, false, true, false, true, true}, IRECT(102.f, 154.f, 930.f, 406.f)},
    };
    for (const Case& c : cases)
    {
        const IRECT r =
            a->EditorFrame()->mGetWorkAreaRectV2(c.f[0], c.f[1], c.f[2], c.f[3], c.f[4], c.f[5], false);
        EXPECT_NEAR(r.L, c.expected.L, 1e-3f);
        EXPECT_NEAR(r.T, c.expected.T, 1e-3f);
        EXPECT_NEAR(r.R, c.expected.R, 1e-3f);
        EXPECT_NEAR(r.B, c.expected.B, 1e-3f);
    }
    // The lane editor's curve plane must come out exactly equal to the first case's rectangle.
    a->mPanLane->mEditor->UpdateBounds();
    EXPECT_EQ(a->mPanLane->mEditor->mCurve.CurvePlane.Rect(), IRECT(-450.f, 154.f, 1390.f, 406.f));
}

TEST(DeviceLayout, FrameUnitLaneRowsAndTableAtTheDesignSize)
{
    EditorFixture f;
    f.Open();
    PelvonarDevice* a = f.Add<PelvonarDevice::kOscillator>();
    f.Layout();
    // At 1200 x 500 and scaling 1.25 the table runs from 5k to 0.12 x 500 - 5k with k = 500 / 618.034.
    const float k = 500.f / 618.034f;
    const IRECT t = f.main.mDeviceTable.TablePlane.Rect();
    EXPECT_NEAR(t.T, 5.f * k, 1e-3f);
    EXPECT_NEAR(t.B, 60.f - 5.f * k, 1e-3f);
    EXPECT_NEAR(t.R, f.limiter.Rect().L, 1e-3f);
    // The device table's rows are 1.5 times the table plane's height, about 77.9 here.
    EXPECT_NEAR(f.main.mDeviceTable.RowHeight, 1.5f * t.H(), 1e-3f);
    EXPECT_NEAR(a->EditorFrame()->mLaneTable.RowHeight, 22.5f * k, 1e-3f);
    EXPECT_NEAR(a->EditorFrame()->mLaneTable.RowHeight, 18.2f, 0.01f);

    // The forced 900 x 350 table and the frame rectangle 0,50..100,300 fix the frame unit at 8.5,
    // independent of the window layout above.
    f.main.mDeviceTable.TablePlane.Layout->Rect = IRECT(0.f, 0.f, 900.f, 350.f);
    a->EditorFrame()->UpdatGUIVariables(IRECT(0.f, 50.f, 100.f, 300.f));
    EXPECT_NEAR(a->EditorFrame()->mFrameUnit, 8.5f, 1e-5f);
}

// Weights after the selection: the selected device gets 1, the pinned device its inactive weight
// 0.4, and the rest 0. A device at weight 0 has its controls background hidden.
TEST(DeviceLayout, ControlsAreDrawnAtTheirDevicesWeight)
{
    EditorFixture f;
    f.Open();
    auto* selected = f.Add<PelvonarDevice::kOscillator>();
    auto* pinned = f.Add<PelvonarDevice::kEnvelope>();
    auto* other = f.Add<PelvonarDevice::kEQ>();
    pinned->mIsPinned = true;
    pinned->mInactiveWeight = 0.4f;
    f.main.SelectDevice(selected, true, true);
    EXPECT_FLOAT_EQ(selected->LastControlsWeight, 1.f);
    EXPECT_FLOAT_EQ(pinned->LastControlsWeight, 0.4f);
    EXPECT_FLOAT_EQ(other->LastControlsWeight, 0.f);
    EXPECT_TRUE(other->EditorFrame()->mControlsBackGround.Hidden);
    EXPECT_FALSE(selected->EditorFrame()->mControlsBackGround.Hidden);

    // With options shown, every device draws its controls at 0.1 whatever its selection or pin
    // state, and the device table hides. Clearing the option shows the table again.
    f.window.OptionsShown = true;
    UpdateDeviceChainIsShown(f.context);
    for (auto* device : {static_cast<PelvonarDevice*>(selected), static_cast<PelvonarDevice*>(pinned),
                         static_cast<PelvonarDevice*>(other)})
        EXPECT_FLOAT_EQ(device->EditorFrame()->mControlsDrawWeight, 0.1f);
    EXPECT_FLOAT_EQ(other->LastControlsWeight, 0.1f);
    EXPECT_TRUE(f.main.mDeviceTable.TablePlane.Hidden);
    f.window.OptionsShown = false;
    UpdateDeviceChainIsShown(f.context);
    EXPECT_FALSE(f.main.mDeviceTable.TablePlane.Hidden);
}

TEST(DeviceLayout, TheTablesFadeFollowsTheMouse)
{
    EditorFixture f;
    f.Open();
    f.Add<PelvonarDevice::kOscillator>();
    f.Layout();
    DeviceManagerEditor& editor = *f.main.mEditor;
    Plane& table = f.main.mDeviceTable.TablePlane;
    const IRECT t = table.Rect();
    f.editor.Move(t.R - 5.f, t.MH()); // enters the table
    ASSERT_TRUE(table.MouseIsOver);
    // Worked: the blend rises at 1/200 per ms and is clamped, 0 on entry, 0.5 after 100 ms, and 1
    // by 250 ms. After leaving it falls at the same rate, to 0.75 after 50 ms and 0 well before
    // 550 ms.
    EXPECT_FLOAT_EQ(editor.GetMouseOutTimerBlend(), 0.f);
    f.editor.nowMs += 100;
    EXPECT_NEAR(editor.GetMouseOutTimerBlend(), 0.5f, 1e-6f);
    f.editor.nowMs += 150;
    EXPECT_FLOAT_EQ(editor.GetMouseOutTimerBlend(), 1.f);
    f.editor.Move(t.R - 5.f, t.B + 100.f); // leaves it
    ASSERT_FALSE(table.MouseIsOver);
    f.editor.nowMs += 50;
    EXPECT_NEAR(editor.GetMouseOutTimerBlend(), 0.75f, 1e-6f);
    f.editor.nowMs += 500;
    EXPECT_FLOAT_EQ(editor.GetMouseOutTimerBlend(), 0.f);
}

} // namespace
} // namespace ZADRIX::test
