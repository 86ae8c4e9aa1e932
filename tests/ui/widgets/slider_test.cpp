/*
 * Checks the slider widget in a headless editor. It tests how a pointer position maps to a value
 * along the longer side, and that a press and its drag report each value through the owner's
 * callback while a stray drag does not. It also tests that a double click reports the middle, that
 * an empty rectangle reports nothing, and that the slider draws only while its MouseOverFunc
 * answers yes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../headless_editor.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/slider_ui.h"

namespace ZADRIX::test
{
namespace
{

// A slider in a headless editor recording every reported value.
struct SliderFixture : ::testing::Test
{
    void Build(const IRECT& rect)
    {
        editor.Open();
        // The callback records every reported value, and the tests compare the whole list.
        slider.Construct(&editor.hub, "W:CopiesSlider", COLOR_BLUE,
                         [this](double v) { reports.push_back(v); });
        // Several tests call the handlers in RemoteFuncs directly after this.
        slider.InitCallbacks();
        slider.Layout->Rect = rect;
        slider.Attach(&editor.G(), -1);
    }

    HeadlessEditor editor;
    SliderUI slider;
    std::vector<double> reports;
};

TEST_F(SliderFixture, ThePointerSetsTheValueAlongTheLongerSide)
{
    struct Case
    {
        IRECT rect;
        float x, y;
        double value;
    };
    // The value is the pointer's share of the longer side, clamped to 0..1. x 125 on the 100 px
    // bar from x 100 gives 0.25. On the vertical bar y 190 gives 0.9, counted from the top. In the
    // 50 px square x 140 gives 40 / 50 = 0.8.
    const Case cases[] = {
        {IRECT(100, 100, 200, 110), 125, 105, 0.25}, // horizontal
        {IRECT(100, 100, 200, 110), 90, 105, 0.0},   // left of the bar
        {IRECT(100, 100, 200, 110), 250, 105, 1.0},  // right of it
        {IRECT(100, 100, 110, 200), 105, 190, 0.9},  // vertical: the top is 0
        {IRECT(100, 100, 110, 200), 105, 80, 0.0},
        {IRECT(100, 100, 150, 150), 140, 101, 0.8}, // a square counts as horizontal
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        double v = -1.0;
        slider.Layout->Rect = c.rect;
        // ValueAt is called here without Build or an open editor.
        ASSERT_TRUE(slider.ValueAt(c.x, c.y, v));
        EXPECT_DOUBLE_EQ(v, c.value);
    }
}

TEST_F(SliderFixture, APressAndItsDragReportEachValueAndADragAloneNothing)
{
    Build(IRECT(100, 100, 200, 110));
    editor.Press(125, 105);
    editor.Drag(150, 105, 25, 0);
    editor.Release(150, 105);
    // x 125 and x 150 on the 100 px bar report 0.25 and 0.5, and the release adds nothing.
    EXPECT_EQ(reports, (std::vector<double>{0.25, 0.5}));
    EXPECT_FALSE(slider.Pressed);

    // A drag that did not start with a press on this slider changes nothing.
    reports.clear();
    // The drag handler is invoked directly, with no press on this slider before it.
    slider.RemoteFuncs.MouseDrag.front()->operator()(*slider.Control, slider, slider.Rect(), 180, 105, 30, 0,
                                                     IMouseMod(true));
    EXPECT_TRUE(reports.empty());
    EXPECT_DOUBLE_EQ(slider.Value, 0.5);
}

TEST_F(SliderFixture, ADoubleClickReportsTheMiddle)
{
    Build(IRECT(100, 100, 200, 110));
    slider.Value = 0.1;
    editor.G().OnMouseDblClick(130, 105, IMouseMod(true));
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.back(), 0.5);
    EXPECT_DOUBLE_EQ(slider.Value, 0.5);
}

TEST_F(SliderFixture, AnEmptyRectangleReportsNothingRatherThanANonNumber)
{
    Build(IRECT(100, 100, 200, 110));
    // A zero-size rectangle has no length to divide by, so ValueAt returns false and the press
    // handler reports nothing.
    slider.Layout->Rect = IRECT(100, 100, 100, 100);
    double v = -1.0;
    EXPECT_FALSE(slider.ValueAt(100, 100, v));
    slider.RemoteFuncs.MouseDown.front()->operator()(*slider.Control, slider, slider.Rect(), 100, 100,
                                                     IMouseMod(true));
    EXPECT_TRUE(reports.empty());
    EXPECT_DOUBLE_EQ(slider.Value, 0.5);
    EXPECT_TRUE(std::isfinite(slider.Value));
}

TEST_F(SliderFixture, ItDrawsOnlyWhileTheOwnerSaysSo)
{
    Build(IRECT(100, 100, 300, 120));
    editor.Frame();
    EXPECT_EQ(editor.Pixel(150, 110), IColor(255, 0, 0, 0)) << "the default answer is no";

    // Once the owner answers yes and a repaint is requested, the frame draws the bar. The white
    // line sits at the value: 0.5 of 100..300 is x 200.
    slider.MouseOverFunc = [] { return true; };
    slider.Value = 0.5;
    slider.RePaint(nullptr);
    editor.Frame();
    EXPECT_EQ(editor.Pixel(150, 110), IColor(255, 0, 0, 255)) << "the bar";
    const IColor line = editor.Pixel(200, 110);
    EXPECT_GT(line.R, 200) << "the white line at the value";
    EXPECT_EQ(editor.Pixel(100, 100), IColor(255, 0, 0, 0)) << "outside the rounded corner";
}

} // namespace
} // namespace ZADRIX::test
