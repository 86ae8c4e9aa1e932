// The main window in our host's editor under Xvfb, as a DAW drives it: resized by the host and
// reopened, keys sent to it, tool tips, the options page, and every opening attaching it again.
// gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "../support/host_editor_fixture.h"

#include <fstream>
#include <iterator>
#include <string>

namespace ZADRIX::test
{
namespace
{

// A new instance starts from the initial sound: oscillator, equaliser and envelope, the oscillator
// selected.
using MainWindowHostTest = HostEditorTest;

TEST_F(MainWindowHostTest, AResizedEditorReopensAtItsSizeAndTheStateSaysSo)
{
    ASSERT_EQ(RunHost({"--seconds", "0", "--script",
                       "wait 500; resize 800 400; wait 300; reopen; wait 500; shot " + Path("reopened.png") +
                           "; state " + Path("state.txt")}),
              0);
    const Shot s(Path("reopened.png"));
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(s.Width(), 800);
    EXPECT_EQ(s.Height(), 400);
    std::ifstream file(Path("state.txt"));
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<PlugWindowSize>800x400</PlugWindowSize>"), std::string::npos);
}

TEST_F(MainWindowHostTest, KeysFromTheHostActOnTheChain)
{
    const std::string script = "wait 600; move 600 300; wait 300; shot " + Path("three.png") +
                               "; key ctrl+d; wait 300; move 600 310; wait 300; shot " + Path("four.png") +
                               "; key Delete; wait 300; move 600 300; wait 300; shot " + Path("again.png");
    ASSERT_EQ(RunHost({"--seconds", "0", "--script", script}), 0);
    const Shot three(Path("three.png")), four(Path("four.png")), again(Path("again.png"));
    for (const Shot* s : {&three, &four, &again})
        ASSERT_TRUE(s->Ok());
    // Control-D duplicates the selected oscillator next to itself: a fourth tile; Delete takes
    // the selected one away again.
    EXPECT_GT(four.Changed(three, 395, 14, 465, 52), 600) << "a fourth tile";
    EXPECT_LT(again.Changed(three, 395, 14, 465, 52), 40) << "three tiles again";
}

// "Delete all devices" from the table's right-click menu empties the chain; the menu's undo button
// brings the three tiles back and redo takes them away again.
TEST_F(MainWindowHostTest, DeleteAllIsUndoneAndRedoneFromTheMenu)
{
    // The menu opens at a right release in the table's upper third; its one entry is under it.
    const std::string script = "wait 600; move 600 300; wait 300; shot " + Path("three.png") +
                               "; move 600 17; wait 100; down 600 17 3; up 600 17 3; wait 300" +
                               Click(630, 22) + "; move 600 300; wait 400; shot " + Path("deleted.png") +
                               Click(40, 74) + "; move 600 300; wait 600; shot " + Path("undone.png") +
                               Click(88, 74) + "; move 600 300; wait 600; shot " + Path("redone.png");
    ASSERT_EQ(RunHost({"--seconds", "0.2", "--script", script}), 0);
    const Shot three(Path("three.png")), deleted(Path("deleted.png")), undone(Path("undone.png")),
        redone(Path("redone.png"));
    for (const Shot* s : {&three, &deleted, &undone, &redone})
        ASSERT_TRUE(s->Ok());
    for (int left : {137, 222, 308})
    {
        EXPECT_GT(deleted.Changed(three, left, 14, left + 72, 52), 600) << "the tile at " << left << " went";
        EXPECT_LT(undone.Changed(three, left, 14, left + 72, 52), 40) << "the tile at " << left << " is back";
        EXPECT_LT(redone.Changed(deleted, left, 14, left + 72, 52), 40)
            << "the tile at " << left << " went again";
    }
}

TEST_F(MainWindowHostTest, ToolTipsAndTheOptionsPageShow)
{
    const std::string script = "wait 600; move 600 300; wait 300; shot " + Path("start.png") +
                               "; move 92 394; wait 100; move 94 396; wait 6000; shot " + Path("tip.png") +
                               Click(107, 35) + Click(139, 150) + "; move 600 480; wait 300; shot " +
                               Path("options.png");
    ASSERT_EQ(RunHost({"--seconds", "0", "--script", script}), 0);
    const Shot start(Path("start.png")), tip(Path("tip.png")), options(Path("options.png"));
    for (const Shot* s : {&start, &tip, &options})
        ASSERT_TRUE(s->Ok());
    // The key-snap button's tip shows near it, over the view.
    EXPECT_GT(tip.Changed(start, 60, 300, 500, 500), 500);
    // The options page covers the view with its table and the about page.
    EXPECT_GT(options.Changed(start, 185, 70, 570, 400), 20000) << "the options table";
    EXPECT_GT(options.Changed(start, 600, 80, 940, 420), 20000) << "the about page";
}

// Light pixels (text, icons, outlines) inside [l, r) x [t, b).
int Light(const Shot& s, int l, int t, int r, int b)
{
    int n = 0;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
        {
            const Rgb p = s.At(x, y);
            n += p.r + p.g + p.b > 450;
        }
    return n;
}

TEST_F(MainWindowHostTest, TheWindowComesBackAtEveryOpening)
{
    // Under the sanitizers a leak or a use after free fails the host's exit status; the screenshot
    // is taken from the last opening.
    const std::string shot = Path("reopened.png");
    ASSERT_EQ(RunHost({"--seconds", "0.3", "--reopen", "5", "--screenshot", shot}), 0);
    const Shot s(shot);
    ASSERT_TRUE(s.Ok());
    // The whole window, not only its background: the first tile's name, the length fields and the
    // gain read-out.
    EXPECT_GT(Light(s, 137, 14, 210, 30), 10) << "the oscillator's tile";
    EXPECT_GT(Light(s, 14, 452, 118, 488), 10) << "the length fields";
    EXPECT_GT(Light(s, 1100, 36, 1170, 54), 5) << "the gain read-out";
}

} // namespace
} // namespace ZADRIX::test
