/*
 * Tests the range selector panel inside a headless editor. Each test builds a Panel, which opens
 * the editor, constructs the selector, gives it a 48000-frame ramp and attaches it. Tests then
 * drive it with mouse events, direct selection writes or button callbacks, and check layout,
 * selection, length text and requests. Anything that may start a load or cut task needs Settle
 * afterwards, so the checks that follow see the settled state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/range_selector.h"
#include "analysis_fixture.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"

namespace ZADRIX
{
namespace
{

// An open selector over 48000 frames of data, attached to a headless editor.
struct Panel : test::AnalysisFixture
{
    // The editor is opened before Attach, which needs its graphics. The sample is set before
    // Attach, and Settle waits for whatever work that starts, so every test begins with FrameCount
    // at 48000.
    Panel()
    {
        editor.Open();
        selector.Construct(&host, &editor.hub, "RangeSelector");
        sample.UniqueID = "panel";
        sample.SampleRate = kRate;
        sample.Channels = {test::Ramp(48000)};
        selector.CurrentSample = &sample;
        selector.Attach(&editor.G(), &main, -1);
        Settle();
    }

    // Each round waits on both tasks and then calls OnIdle, which takes their results and may
    // start a pending cut, so a single wait is not enough. The cap of ten rounds keeps a stuck
    // task from hanging the test.
    void Settle()
    {
        for (int step = 0; step < 10 && (selector.LoadRunning || selector.SelectRunning); ++step)
        {
            if (selector.LoadTask.valid()) selector.LoadTask.wait();
            if (selector.SelectTask.valid()) selector.SelectTask.wait();
            selector.OnIdle();
        }
    }

    float X(double frame) const { return static_cast<float>(selector.FrameToPixel(frame)); }
    // A height a quarter of the waveform's height above its vertical middle, so presses land
    // inside the waveform.
    float Y() const { return selector.WaveformRect().MH() - 0.25f * selector.WaveformRect().H(); }

    SampleLibrary::Sample sample;
    RangeSelector selector;
};

TEST(RangeSelectorPanel, LaysOutInTheFreeAreaWithTheWaveformInside)
{
    Panel p;
    ASSERT_TRUE(p.selector.IsAttached());
    EXPECT_EQ(p.selector.FrameCount, 48000);
    const IRECT panel = p.selector.Panel.Rect();
    const IRECT wave = p.selector.WaveformRect();
    EXPECT_GE(panel.L, p.host.SidePanel.R);
    EXPECT_GT(panel.T, p.host.ChainPanel.B);
    // The waveform spans 10% to 90% of the panel's height.
    EXPECT_NEAR(wave.T, panel.T + 0.1f * panel.H(), 1e-3);
    EXPECT_NEAR(wave.B, panel.T + 0.9f * panel.H(), 1e-3);
    EXPECT_TRUE(panel.Contains(wave));
    EXPECT_GT(wave.L, panel.L); // inset by the panel's border
    // The initial view: the data begins at an eighth of the width and ends a twentieth before the end.
    EXPECT_NEAR(p.X(0), wave.L + 0.125f * wave.W(), 0.5);
    EXPECT_NEAR(p.X(48000), wave.R - 0.05f * wave.W(), 0.5);
}

TEST(RangeSelectorPanel, ARightToLeftDragIsOrderedOnRelease)
{
    Panel p;
    const float y = p.Y();
    p.editor.Move(p.X(30000), y);
    p.editor.Press(p.X(30000), y);
    p.editor.Drag(p.X(10000), y, p.X(10000) - p.X(30000), 0.f);
    // While the button is held the end lies before the start.
    EXPECT_GT(p.selector.SelectionStart, p.selector.SelectionEnd);
    p.editor.Release(p.X(10000), y);
    // A tolerance of 100 frames covers the rounding of pixel positions back to frames.
    EXPECT_NEAR(p.selector.SelectionStart, 10000.0, 100.0);
    EXPECT_NEAR(p.selector.SelectionEnd, 30000.0, 100.0);
    // The release asks for a cut of the new range.
    EXPECT_TRUE(p.selector.SelectRunning);
    p.Settle();
}

TEST(RangeSelectorPanel, HandlesKeepWithinTheirLimits)
{
    Panel p;
    const float side = ReferenceLength(EditorBounds(&p.editor.hub));
    // The move flag says whether a move handle of positive width is expected; 20000 to 20001 is a
    // one-frame range.
    const struct
    {
        double start, end;
        bool move;
    } cases[] = {{0.0, 48000.0, true},
                 {10000.0, 12000.0, true},
                 {20000.0, 20001.0, true},
                 {0.0, 0.0, false},
                 {300.0, 300.0, false}};
    for (const auto& c : cases)
    {
        p.selector.SelectionStart = c.start;
        p.selector.SelectionEnd = c.end;
        const IRECT range = p.selector.GetRangeRect();
        for (const IRECT& handle : {p.selector.GetLeftAdjusterRect(), p.selector.GetRightAdjusterRect()})
        {
            // Each handle is capped both by the range and by the editor's reference length. For
            // 10000 to 12000, neither may exceed a fifth of that range's pixel width.
            EXPECT_LE(handle.W(), 0.2f * range.W() + 1e-3f) << c.start;
            EXPECT_LE(handle.W(), 0.5f * side + 1e-3f) << c.start;
        }
        // The move handle lies between the two; it shrinks with the range, far below a pixel for a
        // frame or two, and an empty range has none.
        const IRECT move = p.selector.GetMoveAdjusterRect();
        EXPECT_EQ(move.W() > 0.f, c.move) << c.start;
        if (c.end - c.start < 2.0)
        {
            EXPECT_LT(move.W(), 1.f) << c.start;
        }
        if (!c.move)
        {
            // A point low in the middle of an empty range must not hit a move handle.
            EXPECT_FALSE(move.Contains(range.MW(), range.B - 0.3f * range.H())) << c.start;
        }
    }
}

TEST(RangeSelectorPanel, NoDataMeansAnEmptyRange)
{
    test::AnalysisFixture f;
    f.editor.Open();
    RangeSelector selector;
    selector.Construct(&f.host, &f.editor.hub, "RangeSelector");
    selector.Attach(&f.editor.G(), &f.main, -1);
    selector.ClampSelection();
    EXPECT_EQ(selector.SelectionStart, 0.0);
    EXPECT_EQ(selector.SelectionEnd, 0.0);
    EXPECT_EQ(selector.GetRangeRect().W(), 0.f);
    // With no data the length reads zero, not an empty string.
    EXPECT_EQ(selector.Control.LengthText(), "0.000 ms");
}

TEST(RangeSelectorPanel, DoubleClickSelectsTheWholeFileWithoutACut)
{
    Panel p;
    p.selector.SelectionStart = 100.0;
    p.selector.SelectionEnd = 200.0;
    Plane& wave = *p.selector.WaveformPlane.BridgePlane;
    for (const auto& f : wave.OwnFuncs.MouseDouble)
        (*f)(*wave.Control, wave, wave.Rect(), p.X(5000), p.Y(), IMouseMod(true));
    EXPECT_EQ(p.selector.SelectionStart, 0.0);
    EXPECT_EQ(p.selector.SelectionEnd, 48000.0);
    EXPECT_FALSE(p.selector.SelectRunning);
}

TEST(RangeSelectorPanel, LengthShowsMillisecondsWithThreeDecimals)
{
    Panel p;
    // Start is after end here, and the length still comes out positive: 480 frames at 48000 Hz is
    // 10 ms.
    p.selector.SelectionStart = 480.0;
    p.selector.SelectionEnd = 0.0;
    EXPECT_EQ(p.selector.Control.LengthText(), "10.000 ms");
    // 48000/7 frames is 1000/7 ms, which is 142.857 at three decimals.
    p.selector.SelectionEnd = 480.0 + 48000.0 / 7.0;
    EXPECT_EQ(p.selector.Control.LengthText(), "142.857 ms");
}

TEST(RangeSelectorPanel, ButtonsAskForFinishAnalyseAndClose)
{
    Panel p;
    auto up = [&](Button& b)
    {
        for (const auto& f : b.RemoteFuncs.MouseUp)
            (*f)(*b.Control, b, b.Rect(), b.Rect().MW(), b.Rect().MH(), IMouseMod(true));
    };
    // While the options view is shown, the analyse button does nothing.
    p.host.Options = true;
    up(p.selector.Control.AnalyseButton);
    EXPECT_FALSE(p.selector.FinishRequested); // the options view covers the window
    p.host.Options = false;
    up(p.selector.Control.AnalyseButton);
    EXPECT_TRUE(p.selector.FinishRequested);
    EXPECT_TRUE(p.selector.AnalyseAfterFinish);
    up(p.selector.Control.CloseButton);
    EXPECT_TRUE(p.selector.RemoveRequested);
    // Clearing the finish request leaves OnIdle only the remove request, which detaches both the
    // selector and its control.
    p.selector.FinishRequested = false;
    p.selector.OnIdle();
    EXPECT_FALSE(p.selector.IsAttached());
    EXPECT_FALSE(p.selector.Control.IsAttached());
}

TEST(RangeSelectorPanel, DeletingItsSamplerClosesThePanel)
{
    Panel p;
    PelvonarDevice* sampler = p.main.AddDevice<PelvonarSampler>(-1, nullptr, false);
    p.selector.LoadSample(&p.sample, sampler, &p.main, false, false);
    p.Settle();
    ASSERT_TRUE(p.selector.IsAttached());
    // The deletion takes effect in DeleteDeviceOnIdle; the selector's next OnIdle then sees its
    // sampler gone and detaches.
    p.main.DeleteDevice(sampler);
    p.main.DeleteDeviceOnIdle();
    p.selector.OnIdle();
    EXPECT_FALSE(p.selector.IsAttached());
}

} // namespace
} // namespace ZADRIX
