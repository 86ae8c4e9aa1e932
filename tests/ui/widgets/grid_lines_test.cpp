/*
 * Tests GridLines over a DataPixelBridge: how the automatic grid picks its size, the musical and
 * clock label texts, where lines stand, how labels are thinned so they never overlap, how the
 * floating pointer label repaints, and what the grid actually draws. TempoScope sets the global
 * tempo and sample rate for a test and puts the old values back afterwards. GridRig sizes the
 * bridge to the data first and then constructs the grid on it; Calculate must run before Lines are
 * read. Attaching GridPlane and FlyLabelPlane to the editor's graphics is what lets resizes,
 * frames and pixel checks reach them.
 */
#include <gtest/gtest.h>

#include <random>

#include "../headless_editor.h"
#include "curves/data_pixel_bridge.h"
#include "foundation/program_globals.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/grid_lines.h"

namespace ZADRIX::test
{
namespace
{

// 120 beats per minute at 48 kHz: a bar is 96000 samples.
struct TempoScope
{
    // With 24000 samples per beat at 48 kHz, a beat is 0.5 s.
    TempoScope(double perBeat = 24000.0, double rate = 48000.0)
        : oldBeat(SamplesPerBeat.load()), oldRate(SampleRate.load())
    {
        SamplesPerBeat.store(perBeat);
        SampleRate.store(rate);
    }
    // Restores both globals, so one test's tempo never leaks into the next.
    ~TempoScope()
    {
        SamplesPerBeat.store(oldBeat);
        SampleRate.store(oldRate);
    }
    double oldBeat, oldRate;
};

// A grid over a horizontal bridge whose data fills its rectangle (0, 0, w, 100).
struct GridRig
{
    // Zero margins and a rectangle as wide as the view make the data fill it exactly: 10000
    // samples over 1000 px is 10 samples per pixel.
    void Build(int32_t samples, float width = 1000.f)
    {
        dataSize = samples;
        bridge.Construct();
        // The bridge reads the size through this pointer, so dataSize must outlive it; both belong
        // to the rig.
        bridge.DataSize = &dataSize;
        bridge.StartMargin = bridge.EndMargin = 0.f;
        bridge.SetRect(IRECT(0, 0, width, 100));
        bridge.InitView(false, false);
        const IRECT rect(0, 0, width, 100);
        // The grid keeps pointers to the bridge and origin; grid is declared last, so it is
        // destroyed before either.
        grid.Construct(&bridge, &origin, &editor.hub, "Plane:GridLines", -1, &rect, nullptr, nullptr, false,
                       false);
    }

    // As the first member, tempo is set before the editor and grid are built and restored only
    // after they are gone.
    TempoScope tempo;
    HeadlessEditor editor;
    DataPixelBridge bridge;
    int32_t dataSize = 0;
    double origin = 0.0;
    GridLines grid;
};

struct GridFixture : ::testing::Test, GridRig
{
};

TEST_F(GridFixture, TheAutomaticGridIsTheFinestPowerOfTwoThatKeepsTheSpacing)
{
    struct Case
    {
        int32_t samples; // over 1000 px with a spacing of 20 px
        double numerator, denominator, length;
    };
    // GridLength is the 96000-sample bar times the fraction: 96000 / 256 = 375, and 96000 / 4 =
    // 24000 for a beat.
    const Case cases[] = {
        {10000, 1, 256, 375},             // 200 samples per 20 px: x = 17, the grid 32/8192
        {100, 1, 4096, 96000.0 / 4096},   // x = 0: two of the finest steps
        {586, 1, 8192, 96000.0 / 8192},   // x = 1: the finest
        {1000000, 1, 4, 24000},           // a beat
        {100000000, 32, 1, 32 * 96000.0}, // beyond a bar: whole bars
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samples);
        GridRig f;
        f.Build(c.samples);
        // The returned fraction is GridNumerator / GridDenominator.
        const double fraction = f.grid.SetCurrentSmallestGrid();
        EXPECT_DOUBLE_EQ(f.grid.GridNumerator, c.numerator);
        EXPECT_DOUBLE_EQ(f.grid.GridDenominator, c.denominator);
        EXPECT_DOUBLE_EQ(f.grid.GridLength, c.length);
        EXPECT_DOUBLE_EQ(fraction, c.numerator / c.denominator);
    }
}

TEST(GridTexts, MusicalPositionsAndTimes)
{
    struct Case
    {
        double sixteenths;
        bool full;
        const char* text;
    };
    // Sixteenths become bar.beat.sixteenth counted from 1, 4 to a beat and 16 to a bar, with
    // trailing ones dropped: 17 is bar 2 plus one sixteenth, "2.1.2"; 35 is bar 3 plus three
    // sixteenths, "3.1.4". With full false only the bar remains.
    const Case cases[] = {
        {0, true, "1"},  {4, true, "1.2"}, {5, true, "1.2.2"},  {17, true, "2.1.2"},
        {16, true, "2"}, {5, false, "1"},  {35, true, "3.1.4"}, {36, true, "3.2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridLines::GridNum1_16ToGridNum1_1(c.sixteenths, c.full), c.text) << c.sixteenths;

    TempoScope tempo;
    GridLines grid;
    grid.GridSettings.ClockLabels = false;
    // 48000 samples at 48 kHz is one second, written in milliseconds when clock labels are off.
    EXPECT_EQ(grid.LineTimeText(48000.0), "1000 ms");
    grid.GridSettings.ClockLabels = true;
    grid.GridSettings.LargestClockUnit = Minutes;
    grid.GridSettings.SmallestClockUnit = Milliseconds;
    // 65.5 s, written as minutes, seconds and milliseconds.
    EXPECT_EQ(grid.LineTimeText(48000.0 * 65.5), "01:05.500");
}

TEST_F(GridFixture, LinesStandOnConsecutiveGridPointsAcrossThePlane)
{
    Build(10000);
    // With 10 samples per pixel this is the 1/256 grid from the first case, so lines stand 375
    // samples apart from 0 to within one step of the end.
    grid.Calculate(false);
    ASSERT_GE(grid.Lines.size(), 2u);
    EXPECT_DOUBLE_EQ(grid.Lines.front().Position, 0.0);
    for (size_t i = 1; i < grid.Lines.size(); ++i)
        EXPECT_DOUBLE_EQ(grid.Lines[i].Position - grid.Lines[i - 1].Position, 375.0);
    EXPECT_GE(grid.Lines.back().Position, 10000.0 - 375.0);
    EXPECT_DOUBLE_EQ(grid.Lines[16].Pixel, 600.0); // 6000 samples, a sixteenth, at 10 samples per pixel
    EXPECT_TRUE(grid.Lines[16].OnSixteenth);
    EXPECT_DOUBLE_EQ(grid.Lines[16].Sixteenths, 1.0);
}

TEST_F(GridFixture, WithoutATempoNothingIsCalculated)
{
    // This overwrites the tempo the fixture set; TempoScope still restores the value from before
    // the test.
    SamplesPerBeat.store(0.0);
    Build(10000);
    grid.Calculate(true);
    EXPECT_TRUE(grid.Lines.empty());
}

TEST_F(GridFixture, FinerThanASixteenthTheLabelsKeepToSixteenthsOrCoarser)
{
    Build(10000);
    grid.Calculate(false);
    // The grid is finer than a sixteenth, yet the label step is not, so every labelled line falls
    // on a sixteenth.
    ASSERT_LT(grid.GridNumerator / grid.GridDenominator, 1.0 / 16.0);
    EXPECT_GE(grid.LabelNumerator / grid.LabelDenominator, 1.0 / 16.0);
    for (const GridLines::GridLine& line : grid.Lines)
    {
        if (line.Labelled)
        {
            EXPECT_TRUE(line.OnSixteenth) << line.Position;
        }
    }
}

TEST_F(GridFixture, WithTooFewLinesToCountOnTheLabelWidthSetsTheLabelStep)
{
    // Two sixteenths 600 px apart would each carry a label 800 px wide.
    Build(10000);
    grid.GridSettings.LabelHeight = 400.f;
    grid.Calculate(false);
    // A 2/16 step is 1200 px, so only the line at 0 gets a label within the 1000 px plane.
    EXPECT_DOUBLE_EQ(grid.LabelNumerator / grid.LabelDenominator, 2.0 / 16.0);
    int labelled = 0;
    for (const GridLines::GridLine& line : grid.Lines)
        labelled += line.Labelled;
    EXPECT_EQ(labelled, 1);
}

TEST_F(GridFixture, LabelsNeverOverlapAtRandomZooms)
{
    // A fixed seed keeps all 500 rounds repeatable: 0.01 to about 31600 samples per pixel, widths
    // 60..1500 px, whole-sample origins up to 1e6.
    std::mt19937 random(14);
    std::uniform_real_distribution<double> logSpp(-2.0, 4.5), width(60.0, 1500.0), offset(0.0, 1e6);
    for (int round = 0; round < 500; ++round)
    {
        GridRig f;
        const double spp = std::pow(10.0, logSpp(random));
        const float w = static_cast<float>(width(random));
        f.origin = std::floor(offset(random));
        f.Build(static_cast<int32_t>(std::max(1.0, spp * w)), w);
        // Label heights cycle through 20, 30, 40, 50 and 60.
        f.grid.GridSettings.LabelHeight = 20.f + static_cast<float>(round % 5) * 10.f;
        f.grid.Calculate(false);
        const GridLines::GridLine* previous = nullptr;
        for (const GridLines::GridLine& line : f.grid.Lines)
        {
            if (!line.Labelled) continue;
            if (previous)
            {
                // Each label must start at or after the right edge of the previous one.
                EXPECT_FALSE(line.LabelRect.L < previous->LabelRect.R)
                    << "samples per pixel " << spp << ", width " << w << ", at " << line.Position;
            }
            previous = &line;
        }
    }
}

TEST_F(GridFixture, AResizeMakesTheGridInForceTheSmallestSpacing)
{
    Build(10000);
    editor.Open();
    grid.GridPlane.Attach(&editor.G(), -1);
    grid.GridSettings.Automatic = false;
    grid.GridNumerator = 1.0;
    // 1/16 of the 96000-sample bar is 6000 samples, 600 px at 10 samples per pixel.
    grid.GridDenominator = 16.0; // 6000 samples, 600 px
    // OnResize takes the spacing of the manual grid, 600 px, and the automatic calculation after
    // it keeps that spacing instead of the 20 px one.
    grid.GridPlane.OnResize(editor.G(), *grid.GridPlane.Control, grid.GridPlane, grid.GridPlane.Rect());
    EXPECT_DOUBLE_EQ(grid.GridSpacing, 600.0);
    grid.GridSettings.Automatic = true;
    grid.Calculate(false);
    EXPECT_DOUBLE_EQ(grid.GridDenominator, 16.0) << "not the 1/256 that 20 px would allow";
}

// Frames until one paints nothing; the number of frames that painted.
int FramesUntilStill(HeadlessEditor& editor, int limit = 10)
{
    for (int i = 0; i < limit; ++i)
        if (!editor.G().OnFrame()) return i;
    return limit;
}

// The grid drawn invisibly, so that only the floating label shows: its box is
// 25 px high at y 25 to 50, left-aligned at the pointer.
struct FlyLabelFixture : GridFixture
{
    void SetUp() override
    {
        Build(10000);
        editor.Open();
        grid.GridSettings.ClockLabels = false;
        // A zero first component makes lines and labels transparent, leaving only the floating
        // label's opaque box visible.
        grid.GridSettings.LineColor = IColor(0, 255, 255, 255);
        grid.GridSettings.LabelColor = IColor(0, 255, 255, 255);
        grid.Calculate(false);
        grid.GridPlane.Attach(&editor.G(), -1);
        grid.FlyLabelPlane.Attach(&editor.G(), -1);
        grid.FlyLabelPlane.Hide(false);
    }
    bool IsBox(int x, int y) { return editor.Pixel(x, y) == IColor(255, 0x14, 0x11, 0x3A); }
};

TEST_F(FlyLabelFixture, AStillPointerOverTheGridCostsNoFrames)
{
    editor.G().SetMouseLocation(300, 60);
    EXPECT_LE(FramesUntilStill(editor), 2);
    // Pointer x 300 is 3000 samples, 3000 / 48000 = 62.5 ms.
    EXPECT_EQ(grid.FlyLabelText(300), "62.5 ms");
    EXPECT_TRUE(IsBox(302, 37));
    for (int i = 0; i < 30; ++i)
        ASSERT_FALSE(editor.G().OnFrame()) << "frame " << i << " painted while nothing changed";

    // The view below repaints as the pointer moves: the label follows, and the old one is gone.
    editor.G().SetMouseLocation(700, 60);
    // Moving the pointer is followed by a repaint of the area under it, as the view below would
    // cause; after that the box redraws at x 700 and clears at x 300.
    editor.G().AddPendingRepaint(IRECT(690, 55, 710, 65));
    EXPECT_LE(FramesUntilStill(editor), 2);
    EXPECT_TRUE(IsBox(702, 37));
    EXPECT_FALSE(IsBox(302, 37));
    EXPECT_FALSE(editor.G().OnFrame());
}

TEST_F(FlyLabelFixture, TheBoxStaysInsideTheGridAndHidesWithIt)
{
    editor.G().SetMouseLocation(990, 60);
    FramesUntilStill(editor);
    // At x 990 the box would pass the 1000 px edge, so it is shifted left until it ends there.
    EXPECT_TRUE(IsBox(998, 37)) << "moved left so that it ends at the right edge";
    EXPECT_FALSE(IsBox(1001, 37));

    grid.GridPlane.Hide(true);
    editor.G().AddPendingRepaint(IRECT(980, 55, 999, 65));
    FramesUntilStill(editor);
    // Hiding the grid plane hides the floating label once frames have run.
    EXPECT_TRUE(grid.FlyLabelPlane.Hidden) << "the label takes the grid's hidden state";
    EXPECT_FALSE(IsBox(998, 37));
    EXPECT_FALSE(editor.G().OnFrame());
}

TEST_F(GridFixture, OnlyLabelledLinesCrossTheLabelBand)
{
    Build(10000);
    editor.Open();
    grid.GridSettings.LabelHeight = 40.f;
    // A transparent label colour leaves only lines lit inside the 40 px label band.
    grid.GridSettings.LabelColor = IColor(0, 0, 0, 0);
    grid.Calculate(false);
    grid.GridPlane.Attach(&editor.G(), -1);
    editor.Frame();
    const GridLines::GridLine* labelled = nullptr;
    const GridLines::GridLine* unlabelled = nullptr;
    for (const GridLines::GridLine& line : grid.Lines)
    {
        // Lines within 10 px of either edge are skipped.
        if (line.Pixel < 10 || line.Pixel > 990) continue;
        if (line.Labelled && !labelled) labelled = &line;
        if (!line.Labelled && !unlabelled) unlabelled = &line;
    }
    ASSERT_TRUE(labelled && unlabelled);
    auto lit = [&](double x, int y) { return editor.Pixel(static_cast<int>(x), y).R > 0; };
    EXPECT_TRUE(lit(labelled->Pixel, 20)) << "a labelled line runs through the band";
    EXPECT_TRUE(lit(labelled->Pixel, 70));
    EXPECT_FALSE(lit(unlabelled->Pixel, 20)) << "an unlabelled one leaves it free";
    EXPECT_TRUE(lit(unlabelled->Pixel, 70));
}

// A label that would run past the plane's right edge is left out; the others are drawn whole.
TEST_F(GridFixture, ALabelCutAtTheRightEdgeIsLeftOut)
{
    // 6383 samples over 1000 px is about 6.38 samples per pixel, so 6000 samples falls near x 940.
    Build(6383); // the first sixteenth (6000 samples) at about 940 px of 1000
    editor.Open();
    grid.GridSettings.ClockLabels = false;
    grid.GridSettings.LineColor = IColor(0, 0, 0, 0); // only the white labels show
    grid.Calculate(false);
    grid.GridPlane.Attach(&editor.G(), -1);
    editor.Frame();
    const GridLines::GridLine* first = nullptr;
    const GridLines::GridLine* last = nullptr;
    for (const GridLines::GridLine& line : grid.Lines)
        if (line.Labelled && line.Pixel >= 0.0 && line.Pixel < 1000.0)
        {
            if (!first) first = &line;
            last = &line;
        }
    ASSERT_TRUE(first && last && first != last);
    ASSERT_GT(last->LabelRect.R, 1000.f);
    ASSERT_LT(last->LabelRect.L, 960.f);
    auto litPixels = [&](const IRECT& r)
    {
        int lit = 0;
        // Only columns left of x 1000 are counted, since the cut label's rectangle runs past the
        // plane.
        for (int y = static_cast<int>(r.T); y < static_cast<int>(r.B); ++y)
            for (int x = static_cast<int>(r.L); x < std::min(static_cast<int>(r.R), 1000); ++x)
                lit += editor.Pixel(x, y).R > 0 ? 1 : 0;
        return lit;
    };
    EXPECT_GT(litPixels(first->LabelRect), 0) << "a label inside the plane is drawn";
    EXPECT_EQ(litPixels(last->LabelRect), 0) << "the cut label is not";
}

} // namespace
} // namespace ZADRIX::test
