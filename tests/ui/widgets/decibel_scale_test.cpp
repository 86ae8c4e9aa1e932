/*
 * Checks how DecibelScale and DecibelScaleLinear place dB lines over a rectangle and choose which
 * carry labels. FillDBLines fills UpperLines and LowerLines with a Y and a dB value each, outward
 * from the centre, and records where 0 dB falls in each list. PlanMarks turns those into marks,
 * each with a line, a label, or both, and Draw paints them through the hub. ExpectLines compares
 * line lists, and Summary reduces marks to rounded Y and label text for comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../headless_editor.h"
#include "ui/widgets/decibel_scale.h"

namespace ZADRIX::test
{
namespace
{

struct Row
{
    float y;
    float db;
};

// Counts must match, Y within 0.1 px and dB exactly.
void ExpectLines(const std::vector<DecibelScale::DBLine>& lines, const std::vector<Row>& rows)
{
    ASSERT_EQ(lines.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_NEAR(lines[i].Y, rows[i].y, 0.1) << i;
        EXPECT_EQ(lines[i].DB, rows[i].db) << i;
    }
}

// (Y, label) of each mark; a line without a label has an empty one.
std::vector<std::pair<int, std::string>> Summary(const std::vector<DecibelMark>& marks)
{
    std::vector<std::pair<int, std::string>> out;
    for (const DecibelMark& m : marks)
        out.emplace_back(static_cast<int>(std::lround(m.Y)), m.Label);
    return out;
}

// 400 x 400, centre 0.5, zoom 2, a label column of 200 (labels 77.25 high).
DecibelScale Fixture()
{
    DecibelScale scale;
    // Only Rect is set; the centre, zoom and label column named above come from DecibelScale
    // itself.
    scale.Rect = IRECT(0, 0, 400, 400);
    return scale;
}

TEST(DecibelScale, LinesRunOutwardEveryTwoDecibelsFromOneLabelBeyondTheCentre)
{
    DecibelScale scale = Fixture();
    EXPECT_NEAR(scale.LabelHeight(), 77.25, 0.01);
    const DecibelScale::DBLine lowest = scale.GetLowestDBLine(true);
    EXPECT_EQ(lowest.DB, -12.f);
    scale.FillDBLines();
    // Upper lines run from -12 dB upward in 2 dB steps, and Y keeps falling past the top of the
    // rectangle; 0 dB is at index 6.
    ExpectLines(scale.UpperLines, {{99.5f, -12},
                                   {73.5f, -10},
                                   {40.8f, -8},
                                   {-0.5f, -6},
                                   {-52.4f, -4},
                                   {-117.7f, -2},
                                   {-200.f, 0},
                                   {-303.6f, 2}});
    EXPECT_EQ(scale.UpperZeroIndex, 6);
    ASSERT_EQ(scale.LowerLines.size(), 8u);
    // The lower list mirrors the upper about y 200: 200 + (200 - 99.5) = 300.5.
    EXPECT_NEAR(scale.LowerLines.front().Y, 300.5, 0.1);
    EXPECT_EQ(scale.LowerZeroIndex, 6);
}

TEST(DecibelScale, OnlyTheLabelNearestZeroInsideTheRectangleIsWritten)
{
    DecibelScale scale = Fixture();
    // Only marks inside the rectangle appear, so -6 dB at y -0.5 is dropped, and the -8 dB mark
    // nearest zero is the only one labelled on each side.
    const auto marks = scale.PlanMarks(true, true);
    const std::vector<std::pair<int, std::string>> expected{
        {41, "-8.00"},  {74, ""},  {100, ""}, // above the centre: -8 wins, -10 and -12 are lines only
        {359, "-8.00"}, {326, ""}, {300, ""},
    };
    EXPECT_EQ(Summary(marks), expected);

    // Lines only (under a waveform) or labels only (over it): the same choice.
    const auto lines = scale.PlanMarks(false, true);
    ASSERT_EQ(lines.size(), 6u);
    for (const DecibelMark& m : lines)
        EXPECT_TRUE(m.Line && m.Label.empty());
    const auto labels = scale.PlanMarks(true, false);
    EXPECT_EQ(labels.size(), 2u);
}

TEST(DecibelScale, DegenerateInputsDrawNothingAndHoldNoLines)
{
    DecibelScale scale = Fixture();
    // A 1 px wide rectangle yields no marks and leaves the line lists empty.
    scale.Rect = IRECT(0, 0, 1, 400);
    EXPECT_TRUE(scale.PlanMarks(true, true).empty());
    scale.FillDBLines();
    EXPECT_TRUE(scale.UpperLines.empty());

    scale = Fixture();
    // FillDBLines replaces a NaN zoom with 2.
    scale.Zoom = std::numeric_limits<float>::quiet_NaN();
    scale.FillDBLines();
    EXPECT_EQ(scale.Zoom, 2.f);
    scale.Zoom = 0.f; // clamped to a tiny zoom: the list ends at its bound
    scale.FillDBLines();
    EXPECT_LE(scale.UpperLines.size(), 1001u);
    EXPECT_FALSE(scale.UpperLines.empty());
}

TEST(DecibelScaleLinear, TheStepFollowsTheZoomAndLabelsSkipCollisions)
{
    struct Case
    {
        float zoom;
        double step;
    };
    // The step grows with the zoom, from 1 dB through 3 dB to 6 dB; the change happens between 0.3
    // and 1 and again between 1.5 and 1.6.
    const Case cases[] = {{0.3f, 1}, {1.f, 3}, {1.5f, 3}, {1.6f, 6}, {10.f, 6}};
    for (const Case& c : cases)
    {
        DecibelScaleLinear scale;
        scale.Zoom = c.zoom;
        EXPECT_DOUBLE_EQ(scale.Step(), c.step) << c.zoom;
    }

    DecibelScaleLinear scale;
    scale.Rect = IRECT(0, 0, 400, 400);
    const auto marks = scale.PlanMarks();
    // A 3 dB step 60 px apart, from 10 dB at the top edge; the lower list mirrors it down from the
    // bottom edge.
    ExpectLines(scale.UpperLines, {{0, 10}, {60, 7}, {120, 4}});
    ExpectLines(scale.LowerLines, {{400, -10}, {340, -7}, {280, -4}});
    const std::vector<std::pair<int, std::string>> expected{
        {120, "4.00"}, {60, ""}, {0, "10.00"}, {280, "-4.00"}, {340, ""}, {400, "-10.00"},
    };
    EXPECT_EQ(Summary(marks), expected);

    DecibelScaleLinear small; // 100 x 100: one label height exceeds the 10 dB over the centre
    EXPECT_TRUE(small.PlanMarks().empty());
}

TEST(DecibelScalePicture, LinesStopAtTheLabelColumn)
{
    HeadlessEditor editor;
    IGraphics& g = editor.Open();
    DecibelScale scale = Fixture();
    // Draw paints through the hub, so the scale needs one.
    scale.ScaleHub = &editor.hub;
    scale.LineWidth = 2.f;
    auto control = std::make_unique<FuncControl>(IRECT(0, 0, 400, 400), [&](IGraphics& gg, const IRECT&)
                                                 { scale.Draw(gg, true, true); });
    // The control is released because AttachControl gives its ownership to the graphics.
    g.AttachControl(control.release());
    editor.Frame();
    // At x 100 the -10 dB line at y 73.5 is drawn without a label, while x 300 falls inside the
    // 200 px label column, where no line is drawn.
    EXPECT_GT(editor.Pixel(100, 74).R, 60) << "a line without its label";
    EXPECT_EQ(editor.Pixel(300, 74).R, 0) << "no line under the label column";
}

} // namespace
} // namespace ZADRIX::test
