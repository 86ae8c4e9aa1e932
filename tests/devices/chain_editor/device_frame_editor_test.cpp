// A device's tile in the device table: what each press, drag, release and double click on its
// elements does, its drawing with a stored colour index out of range, and its tooltips.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace ZADRIX::test
{
namespace
{

// The tile elements the tests press; RectOf maps each to its rect in a frame.
enum class Target
{
    OnOff,
    Solo,
    Delete,
    Collapse,
    Label,
    Pin,
    OscSettings,
    Body
};

// The final return is reached only for a value outside the enum.
IRECT RectOf(const DeviceFrame& frame, Target target)
{
    switch (target)
    {
    case Target::OnOff:
        return frame.mOnOffRect;
    case Target::Solo:
        return frame.mSoloRect;
    case Target::Delete:
        return frame.mDeleteRect;
    case Target::Collapse:
        return frame.mCollapseRect;
    case Target::Label:
        return frame.mLabelRect;
    case Target::Pin:
        return frame.mPinRect;
    case Target::OscSettings:
        return frame.mOSCSettingsRect;
    case Target::Body:
        return frame.mBodyRect;
    }
    return {};
}

// A generator A (selected, soloed) and an effect B whose tile is pressed.
struct TwoDevices : EditorFixture
{
    TwoDevices()
    {
        Open();
        a = Add<PelvonarDevice::kOscillator>();
        b = Add<PelvonarDevice::kEnvelope>();
        // Soloing a first lets the solo cases tell whether a press on b adds to the soloed or
        // takes a's solo away.
        main.SetDeviceSolo(a, true, false);
        Layout();
    }

    // Moves onto the centre of the element in b's tile, then presses there.
    void Press(Target target, IMouseMod mod = Left())
    {
        const IRECT r = RectOf(*b->EditorFrame(), target);
        editor.Move(r.MW(), r.MH());
        editor.Press(r.MW(), r.MH(), mod);
    }
    void Release(Target target, IMouseMod mod = Left())
    {
        const IRECT r = RectOf(*b->EditorFrame(), target);
        editor.Release(r.MW(), r.MH(), mod);
    }
    void Click(Target target, IMouseMod mod = Left())
    {
        Press(target, mod);
        Release(target, mod);
    }

    PelvonarDevice* a = nullptr;
    PelvonarDevice* b = nullptr;
};

TEST(DeviceFramePress, EachElementDoesItsOneThing)
{
    struct Case
    {
        const char* name;
        Target target;
        IMouseMod mod;
        bool bOn, bSolo, aSolo;
        int collapse;
        bool armed;
        bool bSelected;
        // The element the frame records as pressed; kNone when the press is ignored, or for
        // delete, which only arms.
        int pressed;
    };
    // A plain solo leaves a soloed beside b, shift-solo leaves only b, and none of the
    // right-button presses changes anything.
    const Case cases[] = {
        {"on/off", Target::OnOff, Left(), false, false, true, 0, false, false, DeviceFrame::kOnOff},
        {"solo adds to the soloed", Target::Solo, Left(), true, true, true, 0, false, false,
         DeviceFrame::kSolo},
        {"shift-solo is exclusive", Target::Solo, ShiftLeft(), true, true, false, 0, false, false,
         DeviceFrame::kSolo},
        {"delete only arms", Target::Delete, Left(), true, false, true, 0, true, false, DeviceFrame::kNone},
        {"collapse", Target::Collapse, Left(), true, false, true, 1, false, false, DeviceFrame::kCollapse},
        {"the rest selects", Target::Label, Left(), true, false, true, 0, false, true, DeviceFrame::kSelect},
        {"pin waits for the release", Target::Pin, Left(), true, false, true, 0, false, false,
         DeviceFrame::kPin},
        {"right button on/off", Target::OnOff, Right(), true, false, true, 0, false, false,
         DeviceFrame::kNone},
        {"right button delete", Target::Delete, Right(), true, false, true, 0, false, false,
         DeviceFrame::kNone},
        {"right button body", Target::Label, Right(), true, false, true, 0, false, false, DeviceFrame::kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TwoDevices f;
        f.Press(c.target, c.mod);
        EXPECT_EQ(f.b->mDeviceIsOn, c.bOn);
        EXPECT_EQ(f.b->mDeviceIsSolo, c.bSolo);
        EXPECT_EQ(f.a->mDeviceIsSolo, c.aSolo);
        // mAnySolo follows whether either device is soloed.
        EXPECT_EQ(f.main.mAnySolo, c.bSolo || c.aSolo);
        EXPECT_EQ(f.b->mCollapseState, c.collapse);
        EXPECT_EQ(f.b->EditorFrame()->mDeleteArmed, c.armed);
        EXPECT_EQ(f.b->DeviceIsSelected(), c.bSelected);
        EXPECT_EQ(f.b->EditorFrame()->mPressedElement, c.pressed);
        // An idle step runs any queued deletion, so the check below would catch a delete started
        // by the press.
        f.main.OnIdle();
        EXPECT_NE(f.main.GetVariableByDevice(f.b), nullptr) << "no press of these deletes the device";
    }
}

TEST(DeviceFramePress, OnOffStopsTheRenderBeforeItToggles)
{
    EditorFixture f;
    f.Open();
    // A test generator is added so a render can be held inside it.
    auto* generator = static_cast<TestGenerator*>(f.main.AddDevice<TestGenerator>(-1, nullptr, false));
    PelvonarDevice* effect = f.Add<PelvonarDevice::kEnvelope>();
    f.Layout();
    // A render held inside the generator until it is stopped.
    RenderGate gate;
    generator->mRender.Gate = &gate;
    f.main.mProcessor.UpdateKick();
    f.main.mProcessor.Process();
    // Waits until the render is inside the generator, so the press comes while it runs.
    gate.Entered.get_future().wait();
    ASSERT_TRUE(f.main.mProcessor.mRendering);

    const IRECT r = effect->EditorFrame()->mOnOffRect;
    // A press alone, with no release, is enough to stop the render and toggle the effect.
    f.editor.Press(r.MW(), r.MH());
    // The press stopped the render and waited for it: its result will never be handed over.
    EXPECT_FALSE(f.main.mProcessor.mRendering);
    EXPECT_FALSE(f.main.mProcessor.mResultWanted);
    EXPECT_FALSE(effect->mDeviceIsOn);
    // The toggle marks the effect for an update and as changed.
    EXPECT_TRUE(effect->mNeedsUpdate);
    EXPECT_TRUE(effect->mChanged);
}

TEST(DeviceFramePress, DeleteArmsLeavingDisarmsASecondPressOrADoubleClickDeletes)
{
    {
        TwoDevices f;
        f.Click(Target::Delete);
        // An idle step between the clicks shows the armed state survives it.
        f.main.OnIdle();
        ASSERT_TRUE(f.b->EditorFrame()->mDeleteArmed);
        f.Click(Target::Delete);
        f.main.OnIdle();
        EXPECT_EQ(f.main.GetAllDevices(), std::vector<PelvonarDevice*>{f.a});
    }
    {
        TwoDevices f;
        f.Click(Target::Delete);
        const IRECT label = f.b->EditorFrame()->mLabelRect;
        // Moving onto the label is enough to disarm; no press is needed.
        f.editor.Move(label.MW(), label.MH());
        EXPECT_FALSE(f.b->EditorFrame()->mDeleteArmed) << "leaving the button disarms it";
        // After disarming, the next click only arms again and deletes nothing.
        f.Click(Target::Delete);
        f.main.OnIdle();
        EXPECT_TRUE(f.b->EditorFrame()->mDeleteArmed);
        EXPECT_EQ(f.main.GetAllDevices().size(), 2u);
    }
    {
        TwoDevices f;
        f.Click(Target::Delete);
        f.main.OnIdle();
        const IRECT r = f.b->EditorFrame()->mDeleteRect;
        // A double click on the armed button deletes b at the next idle step.
        f.editor.G().OnMouseDblClick(r.MW(), r.MH(), Left());
        f.main.OnIdle();
        EXPECT_EQ(f.main.GetAllDevices(), std::vector<PelvonarDevice*>{f.a});
    }
}

TEST(DeviceFramePress, CollapseCyclesThroughItsThreeStates)
{
    TwoDevices f;
    std::vector<int> states;
    for (int i = 0; i < 4; ++i)
    {
        f.Click(Target::Collapse);
        states.push_back(f.b->mCollapseState);
    }
    // Starting from 0, four clicks give 1, 2, 0, 1: the state wraps from 2 back to 0.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_TRUE(f.b->mChanged);
}

TEST(DeviceFramePress, PinDragIsClampedAndPinsAClickTogglesThePin)
{
    TwoDevices f;
    const IRECT pin = f.b->EditorFrame()->mPinRect;
    const float x = pin.MW(), y = pin.MH();
    f.Press(Target::Pin);
    // Below the table's threshold of 10 pixels nothing moves.
    f.editor.Drag(x, y - 4.f, 0.f, -4.f);
    EXPECT_FLOAT_EQ(f.b->mInactiveWeight, 0.5f);
    EXPECT_FALSE(f.b->mIsPinned);
    // The total move is now 12 pixels, past the threshold, so b is pinned; only this drag's 8
    // pixels count: 0.5 + 8 × 0.01 = 0.58.
    f.editor.Drag(x, y - 12.f, 0.f, -8.f);
    EXPECT_TRUE(f.b->mIsPinned);
    EXPECT_NEAR(f.b->mInactiveWeight, 0.58f, 1e-5f) << "every pixel upwards adds 0.01";
    // Ten more moves of 10 pixels up would add 1.0; the weight stops at 0.9.
    for (int i = 0; i < 10; ++i)
        f.editor.Drag(x, y - 12.f - 10.f * i, 0.f, -10.f);
    EXPECT_FLOAT_EQ(f.b->mInactiveWeight, 0.9f);
    // Twenty moves of 10 pixels down would take off 2.0; the weight stops at 0.1.
    for (int i = 0; i < 20; ++i)
        f.editor.Drag(x, y, 0.f, 10.f);
    EXPECT_FLOAT_EQ(f.b->mInactiveWeight, 0.1f);
    f.editor.Release(x, y);
    EXPECT_TRUE(f.b->mIsPinned) << "a drag's release does not toggle the pin";

    f.Click(Target::Pin);
    EXPECT_FALSE(f.b->mIsPinned);
    f.Click(Target::Pin);
    EXPECT_TRUE(f.b->mIsPinned);
    // Toggling the pin off and on keeps the weight the drag set.
    EXPECT_FLOAT_EQ(f.b->mInactiveWeight, 0.1f);
}

TEST(DeviceFramePress, ADragFromAButtonNeverMovesTheRow)
{
    TwoDevices f;
    const IRECT onOff = f.b->EditorFrame()->mOnOffRect;
    f.Press(Target::OnOff);
    // A 30-pixel drag left from the on/off button is past the 10-pixel threshold, yet no row drag
    // starts and the order stays a, b after the idle step.
    f.editor.Drag(onOff.MW() - 30.f, onOff.MH(), -30.f, 0.f);
    EXPECT_FALSE(f.main.mDeviceTable.Dragging);
    f.editor.Release(onOff.MW() - 30.f, onOff.MH());
    f.main.OnIdle();
    EXPECT_EQ(f.main.GetAllDevices(), (std::vector<PelvonarDevice*>{f.a, f.b}));
}

TEST(DeviceFramePress, ABandSplitsBodyCyclesItsBandsAndNeverSelects)
{
    EditorFixture f;
    f.Open();
    PelvonarDevice* first = f.Add<PelvonarDevice::kOscillator>();
    // The test band split comes with two sub chains, as the assertion below checks.
    PelvonarDevice* split = f.main.AddDevice<TestBandSplit>(-1, nullptr, false);
    f.Layout();
    const VarTable::VarPtr row = f.main.GetVariableByDevice(split);
    ASSERT_EQ(row->SubChains.size(), 2u);
    // The index of the split's current sub chain, or -1 when it is neither.
    auto current = [&]
    {
        const auto chain = row->CurrentSubChain.lock();
        return chain == row->SubChains[0] ? 0 : chain == row->SubChains[1] ? 1 : -1;
    };
    const IRECT body = split->EditorFrame()->mBodyRect;
    // A point three quarters across the body.
    const float secondBand = body.L + 0.75f * body.W();
    // Each click there moves the current band on: 1, back to 0, then 1 again.
    for (int expected : {1, 0, 1})
    {
        f.editor.Press(secondBand, body.MH());
        f.editor.Release(secondBand, body.MH());
        EXPECT_EQ(current(), expected);
    }
    // The oscillator keeps the selection; the body clicks never select the split.
    EXPECT_TRUE(first->DeviceIsSelected());
    EXPECT_FALSE(split->DeviceIsSelected());
    EXPECT_TRUE(split->mChanged);
}

TEST(DeviceFrameDrawing, AStoredColourIndexOutOfRangeDrawsTheNearestSwatch)
{
    TwoDevices f;
    DeviceFrame& frame = *f.b->EditorFrame();
    // Above the range, below it, just above it and the last swatch: 99, 5 and 4 all give swatch 4,
    // -7 gives 0.
    for (int stored : {99, -7, 5, 4})
    {
        SCOPED_TRACE(stored);
        f.b->mOSCColorIndex = stored;
        f.b->mOscillogramAdjuster.IsOn = true;
        // Draws the swatch lamp and the colour row; the sanitizers catch a read past the swatches.
        f.Layout();
        frame.ResetColorRowTimer();
        // Every control is marked dirty so the frame drawn next draws them all.
        f.editor.G().SetAllControlsDirty();
        f.editor.Frame();
        const int expected = stored < 0 ? 0 : 4;
        EXPECT_EQ(frame.ClampedColorIndex(), expected);
        // Asked with the raw stored index, the colour function gives the same swatch as the
        // clamped index.
        const ZadrixColor color = frame.mGetOSCColor(stored, IRECT(0.f, 0.f, 10.f, 100.f));
        EXPECT_EQ(color.GetStop(0).mColor,
                  frame.mOSCColors[static_cast<std::size_t>(expected)].GetStop(0).mColor);
    }
}

TEST(DeviceFrameHover, TooltipsNameTheElementUnderThePointer)
{
    TwoDevices f;
    struct Case
    {
        Target target;
        const char* text;
    };
    const Case cases[] = {
        {Target::OnOff, "Turns the device on or off"},
        {Target::Solo, "Turns device solo on or off"},
        {Target::Delete, "Deletes the device on double-click"},
        {Target::Label, "Device Type"},
        {Target::Pin,
         "Pins the controls of this device (controls will be visible when another device is selected)"},
    };
    // Each move lands on the next element's centre; the tip's text and its rect must both match
    // that element.
    for (const Case& c : cases)
    {
        const IRECT r = RectOf(*f.b->EditorFrame(), c.target);
        f.editor.Move(r.MW(), r.MH());
        EXPECT_EQ(f.tipText, c.text);
        EXPECT_EQ(f.tipRect, r);
    }
}

} // namespace
} // namespace ZADRIX::test
