/*
 * Builds a Button in a headless editor with a chosen number of states, clicks it at its centre,
 * and checks its value, active state, press scaling and drawn colour. The value spreads the states
 * evenly over 0..1, and a click moves to the next state, wrapping after the last. ButtonRig
 * registers a MouseUp callback that records the state an owner would see. Setting a state from
 * code, and disabled or skip-once buttons, are each checked for what they leave alone.
 */
#include <gtest/gtest.h>

#include "../headless_editor.h"
#include "ui/widgets/button.h"

namespace ZADRIX::test
{
namespace
{

// The rectangle's centre (150, 125) is where Click presses and releases.
constexpr IRECT kButtonRect(100, 100, 200, 150);

// A button in a headless editor, clicked at its centre.
struct ButtonRig
{
    void Build(int states, const PlaneStyle* style = nullptr)
    {
        editor.Open();
        button.Construct(&editor.hub, "B:Test", -1, &kButtonRect, style, nullptr, false, false);
        // Construct yields two looks, so any other count is made from copies of the first.
        if (states != 2)
        {
            // look is a copy, because assign replaces the element a reference would point into.
            const PlaneStyle look = button.StateStyles.front();
            button.StateStyles.assign(static_cast<size_t>(states), look);
        }
        // Recording GetActiveState at mouse-up shows the state after the click has moved it.
        button.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
            [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
            { seenByOwner.push_back(button.GetActiveState()); }));
        button.Attach(&editor.G(), -1);
    }

    void Click()
    {
        editor.Press(150, 125);
        editor.Release(150, 125);
    }

    HeadlessEditor editor;
    Button button;
    std::vector<int> seenByOwner;
};

struct ButtonFixture : ::testing::Test, ButtonRig
{
};

TEST_F(ButtonFixture, ClicksCycleThroughTheStatesAndTheValueSpreadsThemOverZeroToOne)
{
    struct Case
    {
        int states;
        std::vector<double> valuesAfterClicks;
    };
    // With n states the value is state / (n - 1): three states give 0.5, 1.0 and then wrap to 0.0;
    // a single state stays at 0.
    const Case cases[] = {
        {3, {0.5, 1.0, 0.0, 0.5}},
        {2, {1.0, 0.0}},
        {1, {0.0, 0.0}}, // the next state of the only one wraps to itself
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.states);
        // A fresh rig per case, since each case needs its own state count.
        ButtonRig f;
        f.Build(c.states);
        for (double expected : c.valuesAfterClicks)
        {
            f.Click();
            EXPECT_DOUBLE_EQ(f.button.GetValue(), expected);
        }
        ASSERT_EQ(f.seenByOwner.size(), c.valuesAfterClicks.size());
        EXPECT_EQ(f.seenByOwner.front(), c.states == 1 ? 0 : 1) << "owners see the new state";
    }
}

TEST_F(ButtonFixture, StateIsTruncatedAfterRoundingToSinglePrecision)
{
    Build(4);
    // As a float, 3 x (1/3) rounds to 1, so truncation yields state 1; 0.66 x 3 = 1.98 also
    // truncates to 1, and 1.0 x 3 gives the last state, 3.
    button.PlaneValue = 1.0 / 3.0; // 3 x 0.333... is just below 1 in double precision
    EXPECT_EQ(button.GetActiveState(), 1);
    button.PlaneValue = 0.66;
    EXPECT_EQ(button.GetActiveState(), 1);
    button.PlaneValue = 1.0;
    EXPECT_EQ(button.GetActiveState(), 3);
}

TEST_F(ButtonFixture, SetActiveStateClampsIntoTheStatesThatExist)
{
    Build(3);
    // Seven is clamped to the last of three states, 2, whose value is 1.0; -4 is clamped to 0
    // below.
    button.SetActiveState(7);
    EXPECT_EQ(button.GetActiveState(), 2);
    EXPECT_DOUBLE_EQ(button.GetValue(), 1.0);
    editor.Frame(); // draws the last look, not one past it
    button.SetActiveState(-4);
    EXPECT_EQ(button.GetActiveState(), 0);
    EXPECT_DOUBLE_EQ(button.GetValue(), 0.0);
}

TEST_F(ButtonFixture, SettingTheCurrentStateRepaintsNothingAndCallsNoOwner)
{
    Build(3);
    int repaints = 0;
    // RePaintFunc counts repaints, so setting the state the button already holds must count none.
    button.RePaintFunc = [&] { ++repaints; };
    button.SetActiveState(0);
    EXPECT_EQ(repaints, 0);
    button.SetActiveState(2);
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(seenByOwner.empty()) << "a state set from code runs no mouse-up callback";
}

TEST_F(ButtonFixture, SkipNextReleaseKeepsTheStateOnceAndThePressShrinkIsUndone)
{
    Build(2);
    // The press shrinks the first look to 0.95; the skipped release restores its scale, keeps
    // state 0 and clears the flag, so the next click toggles normally.
    button.SkipNextRelease = true;
    editor.Press(150, 125);
    EXPECT_FLOAT_EQ(button.StateStyles[0].Scale, 0.95f);
    editor.Release(150, 125);
    EXPECT_EQ(button.GetActiveState(), 0);
    EXPECT_NEAR(button.StateStyles[0].Scale, 1.f, 1e-6);
    EXPECT_FALSE(button.SkipNextRelease);
    Click();
    EXPECT_EQ(button.GetActiveState(), 1);
}

TEST_F(ButtonFixture, WithoutPressEffectNoLookChangesSize)
{
    Build(2);
    button.PressEffect = false;
    editor.Press(150, 125);
    EXPECT_EQ(button.StateStyles[0].Scale, 1.f);
    editor.Release(150, 125);
    EXPECT_EQ(button.StateStyles[0].Scale, 1.f);
    EXPECT_EQ(button.StateStyles[1].Scale, 1.f);
}

TEST_F(ButtonFixture, WithoutAStyleBothStatesShowTheDarkDefault)
{
    Build(2);
    ASSERT_EQ(button.NumStates(), 2);
    for (const PlaneStyle& look : button.StateStyles)
    {
        EXPECT_EQ(look.BGColor.FirstColor(), IColor(255, 50, 50, 50));
        EXPECT_FLOAT_EQ(look.Radius, 0.1f);
    }
    editor.Frame();
    EXPECT_EQ(editor.Pixel(150, 125), IColor(255, 50, 50, 50));
}

TEST_F(ButtonFixture, DisabledButtonIsDrawnAtOneFifthAndIgnoresClicks)
{
    PlaneStyle white(0.f, COLOR_WHITE, IBlend());
    // Enabled is set before Build, and the test expects it to still be false after Construct.
    button.Enabled = false;
    Build(2, &white);
    editor.Frame();
    const IColor seen = editor.Pixel(150, 125);
    EXPECT_NEAR(seen.R, 51, 2); // white at weight 0.2 over the black background
    EXPECT_NEAR(seen.G, 51, 2);
    Click();
    // The ignored click leaves state 0 and never reaches the owner callback.
    EXPECT_EQ(button.GetActiveState(), 0);
    EXPECT_TRUE(seenByOwner.empty());
}

} // namespace
} // namespace ZADRIX::test
