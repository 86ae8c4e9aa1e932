// The instance's life as a DAW drives it, in our host under Xvfb: the editor opened and closed
// fifty times with the menu, a device and the options page touched in each opening, and an
// instance destroyed while its editor is still open. Under the sanitizers a leak or a use after
// free fails the host's exit status.
// gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "support/host_editor_fixture.h"

#include <string>

namespace ZADRIX::test
{
namespace
{

using InstanceLifecycleHostTest = HostEditorTest;

// A quick click: fifty openings under the sanitizers must stay within a test's time.
std::string QuickClick(int x, int y)
{
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "; move " + at + "; wait 30; down " + at + "; up " + at + "; wait 100";
}

TEST_F(InstanceLifecycleHostTest, FiftyOpeningsWithTheMenuADeviceAndTheOptionsPage)
{
    // A factory preset restored first; then each opening: a picture once the window is there and
    // drawn, the oscillator's tile, the menu and the options page.
    const std::string script = "still; move 600 480; still; shot " + Path("open-%d.png") +
                               QuickClick(170, 22) + QuickClick(107, 35) + QuickClick(139, 150);
    ASSERT_EQ(RunHost({"--preset", PELVONAR_PRESET, "--seconds", "0", "--reopen", "50", "--every-round",
                       "--script", script}),
              0);
    // The options page may toggle with each opening: openings of the same parity look alike.
    const Shot first(Path("open-0.png")), late(Path("open-48.png"));
    ASSERT_TRUE(first.Ok());
    ASSERT_TRUE(late.Ok());
    ASSERT_EQ(late.Width(), first.Width());
    ASSERT_EQ(late.Height(), first.Height());
    const int area = first.Width() * first.Height();
    EXPECT_LT(late.Changed(first, 0, 0, first.Width(), first.Height()), area / 200)
        << "the 49th opening shows what the first showed";
}

TEST_F(InstanceLifecycleHostTest, AnInstanceDestroyedWithItsEditorOpenClosesTheEditorFirst)
{
    ASSERT_EQ(RunHost({"--seconds", "0.3", "--script", "wait 300" + Click(107, 35), "--destroy-open"}), 0);
}

} // namespace
} // namespace ZADRIX::test
