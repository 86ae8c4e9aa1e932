/*
 * Checks the knob widget in a headless editor: how values set from code are snapped, clamped and
 * reported, and what a double click, control click, drags with either button and typed entry do to
 * the value. It also counts how many times the owner's OnChange runs in each case. Layout, default
 * settings and the drawn arc and pointer are checked separately. The fixture builds the knob
 * before the editor opens, so one test can set a value early. Open then attaches the plane and
 * runs a frame, so the value text has a rectangle to click.
 */
#include <gtest/gtest.h>

#include "../headless_editor.h"
#include "ui/text_entry_helper.h"
#include "ui/widgets/knob.h"

namespace ZADRIX::test
{
namespace
{

// A knob over 0..10 (default 4) on the plane (100, 100, 300, 300) of a
// headless 1200 x 500 editor, counting its OnChange calls.
struct KnobFixture : ::testing::Test
{
    void SetUp() override
    {
        // Typing on the value text goes through this helper, and the entry test drives it
        // directly.
        editor.hub.TextEntry = std::make_unique<TextEntryHelper>(&editor.hub);
        Knob::Settings settings;
        settings.Unit = " ms";
        // Counts calls and keeps the value the knob held at each call, so tests check both how
        // often and with what the owner is told.
        settings.OnChange = [this](Knob* k)
        {
            ++changes;
            lastSeen = k->Value;
        };
        knob.Construct(&editor.hub, "K:Test", -1, &settings, nullptr, nullptr, false);
        // Range 0 to 10 with default 4; the double click and control click tests expect a return
        // to 4.
        knob.SetupKnob(0.0, 10.0, 4.0, 300);
        knob.KnobPlane.Layout->Rect = IRECT(100, 100, 300, 300);
    }

    void Open()
    {
        editor.Open();
        knob.KnobPlane.Attach(&editor.G(), -1);
        editor.Frame(); // lays out the value text
    }

    // A vertical drag of `pixels` upward from the knob's centre.
    void DragUp(float pixels, IMouseMod mod = IMouseMod(true))
    {
        editor.Press(200, 230, mod);
        // Sends one-pixel steps, each as its own drag event with a y delta of -1, as a real upward
        // drag would.
        for (float d = 1; d <= pixels; d += 1)
            editor.Drag(200, 230 - d, 0, -1, mod);
        editor.Release(200, 230 - pixels, mod);
    }

    HeadlessEditor editor;
    Knob knob;
    int changes = 0;
    double lastSeen = -1.0;
};

TEST_F(KnobFixture, ValuesFromCodeAreSnappedClampedAndQuietWhenUnchanged)
{
    struct Case
    {
        double min, max, step;
        bool snap;
        double in, stored;
    };
    // Worked cases: 2.3 on a 0.5 grid is 4.6 steps and snaps to 2.5. In 0..2 that 2.5 clamps to
    // 2.0, and -0.2 ends at 0. Without snapping 2.3 stays, and 12 clamps to 10. -3 on a 2.0 grid
    // is one and a half steps below zero and lands on -4.
    const Case cases[] = {
        {0, 10, 0.5, true, 2.3, 2.5},  {0, 2, 0.5, true, 2.3, 2.0},     {0, 10, 0.5, true, -0.2, 0.0},
        {0, 10, 0.5, false, 2.3, 2.3}, {0, 10, 1.0, false, 12.0, 10.0}, {-5, 5, 2.0, true, -3.0, -4.0},
    };
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        knob.KnobSettings.SnapToStep = c.snap;
        knob.KnobSettings.Step = c.step;
        // Each case sets its own range with the middle as default, then resets the counter, so
        // only the update's own call is counted.
        knob.SetupKnob(c.min, c.max, (c.min + c.max) / 2.0, 300);
        changes = 0;
        knob.UpdateControlValue(c.in, true);
        EXPECT_DOUBLE_EQ(knob.Value, c.stored);
        EXPECT_EQ(changes, 1);
        EXPECT_DOUBLE_EQ(lastSeen, c.stored);
        knob.UpdateControlValue(c.in, true);
        EXPECT_EQ(changes, 1) << "the same value again calls nothing";
    }
}

TEST_F(KnobFixture, AValueSetBeforeTheEditorOpensIsKeptWithoutCallingAnyone)
{
    int repaints = 0;
    // Counts repaint requests, to show that an update made before the editor opens asks for none.
    knob.KnobPlane.RePaintFunc = [&] { ++repaints; };
    knob.UpdateControlValue(7.0, true);
    EXPECT_DOUBLE_EQ(knob.Value, 7.0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(repaints, 0);
    Open();
    EXPECT_DOUBLE_EQ(knob.Value, 7.0);
    // Two decimals by default, then the unit with its leading space.
    EXPECT_EQ(knob.ValueText(), "7.00 ms");
}

TEST_F(KnobFixture, DoubleClickResetsToTheDefaultAndTellsTheOwnerOnce)
{
    Open();
    knob.UpdateControlValue(9.0, false);
    changes = 0;
    // The double click at the knob's centre goes straight to the graphics, since the fixture has
    // no helper for it.
    editor.G().OnMouseDblClick(200, 230, IMouseMod(true));
    EXPECT_DOUBLE_EQ(knob.Value, 4.0);
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(lastSeen, 4.0);
}

TEST_F(KnobFixture, ADragOverOneHundredFiftyPixelsCoversTheRangeAndTheRightButtonATenth)
{
    Open();
    knob.UpdateControlValue(0.0, false);
    // 75 px is half the 150 px that span the range, so the value ends near 5 from 0. The tolerance
    // covers the pixels spent before the axis locks.
    DragUp(75);
    // The axis locks after a few pixels; the travel from there covers the rest.
    EXPECT_NEAR(knob.Value, 5.0, 0.5);
    EXPECT_GT(changes, 1) << "each locked drag step runs the change step";

    knob.UpdateControlValue(0.0, false);
    // 200 px is more than the range needs, so the value stops at the maximum.
    DragUp(200);
    EXPECT_DOUBLE_EQ(knob.Value, 10.0) << "clamped at the end of the range";

    knob.UpdateControlValue(0.0, false);
    // With the right button the same 75 px move a tenth as far, to about 0.5.
    const IMouseMod right(false, true);
    DragUp(75, right);
    EXPECT_NEAR(knob.Value, 0.5, 0.05);
}

TEST_F(KnobFixture, AClickOnTheValueTextOpensTypingAndAClickElsewhereRunsTheChangeOnce)
{
    Open();
    ASSERT_GT(knob.ValueTextRect.H(), 0.f);
    knob.UpdateControlValue(3.0, false);
    // Clicks the middle of the value text rectangle that the first frame laid out.
    const float tx = knob.ValueTextRect.MW(), ty = knob.ValueTextRect.MH();
    editor.Press(tx, ty);
    editor.Release(tx, ty);
    ASSERT_TRUE(editor.hub.TextEntry->IsOpen());
    EXPECT_EQ(editor.hub.TextEntry->Text, "3.00") << "the value without its unit";
    EXPECT_EQ(changes, 0);
    // Feeds the completion straight to the facilitator, as if 6.5 had been typed and confirmed;
    // this accounts for the single OnChange call.
    editor.hub.TextEntry->Facilitator->OnTextEntryCompletion("6.5", 0);
    EXPECT_DOUBLE_EQ(knob.Value, 6.5);
    EXPECT_EQ(changes, 1);

    editor.hub.TextEntry->OnIdle(); // the idle step takes the finished entry away
    changes = 0;
    // Once the entry is gone, a press and release on the knob body runs the change step exactly
    // once.
    editor.Press(200, 250);
    editor.Release(200, 250);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(editor.hub.TextEntry->IsOpen());
}

TEST_F(KnobFixture, ControlClickResetsAndTheReleaseTellsTheOwner)
{
    Open();
    knob.UpdateControlValue(8.0, false);
    changes = 0;
    // With this modifier the press resets to the default 4, and the owner is told once by the time
    // of the release.
    const IMouseMod control(true, false, false, true);
    editor.Press(200, 250, control);
    editor.Release(200, 250, control);
    EXPECT_DOUBLE_EQ(knob.Value, 4.0);
    EXPECT_EQ(changes, 1);
}

TEST(KnobLayout, TheKnobSquareAndTheValueTextFollowTheTextPosition)
{
    struct Case
    {
        int position;
        IRECT plane, knob, text;
    };
    // With text above (1), the 60 px tall plane gives its top 18 px to the text band. The knob
    // keeps 42 px, and the text, 0.7 of the band tall, sits just above it; position 2 mirrors this
    // below. With no text (0) the knob is the largest square centred in the plane: 20..80 across,
    // or 40..80 down in a 40 x 100 plane.
    const Case cases[] = {
        {1, IRECT(0, 0, 100, 60), IRECT(20, 18, 80, 60), IRECT(20, 18 - 18 * 0.7f, 80, 18)},
        {2, IRECT(0, 0, 100, 60), IRECT(20, 0, 80, 42), IRECT(20, 42, 80, 42 + 18 * 0.7f)},
        {0, IRECT(0, 0, 100, 60), IRECT(20, 0, 80, 60), IRECT::MakeNone()},
        {0, IRECT(10, 10, 50, 110), IRECT(10, 40, 50, 80), IRECT::MakeNone()},
    };
    for (const Case& c : cases)
    {
        Knob knob;
        knob.KnobSettings.TextPosition = c.position;
        IRECT k, t;
        knob.Layout(c.plane, k, t);
        EXPECT_NEAR(k.L, c.knob.L, 1e-4);
        EXPECT_NEAR(k.T, c.knob.T, 1e-4);
        EXPECT_NEAR(k.R, c.knob.R, 1e-4);
        EXPECT_NEAR(k.B, c.knob.B, 1e-4);
        // With no text the rectangle comes back as none; otherwise only its vertical span and left
        // edge are compared.
        if (c.text.IsNone())
            EXPECT_TRUE(t.IsNone());
        else
        {
            EXPECT_NEAR(t.T, c.text.T, 1e-4);
            EXPECT_NEAR(t.B, c.text.B, 1e-4);
            EXPECT_NEAR(t.L, c.text.L, 1e-4);
        }
    }
}

TEST(KnobSettingsDefaults, AreTheDocumentedLook)
{
    const Knob::Settings s;
    EXPECT_EQ(s.TextPosition, 1);
    EXPECT_FLOAT_EQ(s.TextHeight, 0.7f);
    EXPECT_EQ(s.Decimals, 2);
    EXPECT_DOUBLE_EQ(s.RingWidth, 0.2);
    EXPECT_DOUBLE_EQ(s.ArcThinning, 0.5);
    EXPECT_EQ(s.Image, "none");
    EXPECT_EQ(s.TextEntryBGColor.FirstColor(), IColor(255, 25, 27, 33));
    EXPECT_EQ(s.ArcColor.FirstColor(), IColor(255, 255, 127, 0));
    EXPECT_EQ(s.TextStyle.mSize, 12.f);
    EXPECT_EQ(s.TextStyle.mFGColor, IColor(255, 240, 240, 240));
}

// The arc ends where the pointer points: straight up at the middle of the range.
TEST(KnobPicture, AtTheMiddleTheArcEndsAndThePointerPointsStraightUp)
{
    HeadlessEditor editor;
    editor.Open();
    Knob::Settings settings;
    settings.TextPosition = 0;
    settings.Shadow = false;
    settings.OutlineWidth = 0.f;
    Knob knob;
    knob.Construct(&editor.hub, "K:Picture", -1, &settings, nullptr, nullptr, false);
    // Range 0..1 at its middle, so the arc should end straight up.
    knob.SetupKnob(0.0, 1.0, 0.5, 300);
    knob.KnobPlane.Layout->Rect = IRECT(0, 0, 200, 200);
    knob.KnobPlane.Attach(&editor.G(), -1);
    editor.Frame();

    // Loosely matches the default arc colour, allowing for antialiased edges.
    auto isArc = [](const IColor& c) { return c.R > 200 && c.G > 90 && c.G < 160 && c.B < 50; };
    // The arc is 10 px thick on a radius of 95 around (100, 100).
    EXPECT_TRUE(isArc(editor.Pixel(85, 5))) << "left of straight up: inside the arc";
    EXPECT_FALSE(isArc(editor.Pixel(115, 5))) << "right of straight up: past the end";
    // (8, 100) is 92 px left of the centre, inside the arc's band from 90 to 100 px.
    EXPECT_TRUE(isArc(editor.Pixel(8, 100))) << "the arc passes nine o'clock";
    EXPECT_FALSE(isArc(editor.Pixel(192, 100)));
    // The pointer: white, upright, at the top of the body.
    const IColor pointer = editor.Pixel(100, 38);
    EXPECT_GT(pointer.R, 230);
    EXPECT_GT(pointer.B, 230);
    // 30 px right of the pointer lies the knob body, whose red channel is far below the pointer's.
    const IColor body = editor.Pixel(130, 38);
    EXPECT_NEAR(body.R, 127, 3);
}

} // namespace
} // namespace ZADRIX::test
