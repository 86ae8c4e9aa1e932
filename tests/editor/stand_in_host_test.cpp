// The editor's scene inside our host under Xvfb, driven by a script of real X events.
// gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "../framework/x11/xvfb_server.h"
#include "support/temp_folder.h"

#include "support/png_shot.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace ZADRIX::test
{
namespace
{

class StandInHostTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { static XvfbServer server; }

    // Runs pelvonar-host's editor mode with the arguments; returns its exit status.
    int RunHost(std::vector<std::string> args)
    {
        return RunHostEditor(PELVONAR_HOST_EXE, PELVONAR_BUNDLE, std::move(args));
    }

    std::string Path(const char* name) const { return (dir / name).string(); }

    TempFolder temp{"pelvonar_stand_in"};
    std::filesystem::path dir = temp.Path();
    void SetUp() override
    {
        // PELVONAR_KEEP_SHOTS keeps the pictures for a look.
        if (std::getenv("PELVONAR_KEEP_SHOTS")) temp.Keep();
    }
};

TEST_F(StandInHostTest, TooltipMenuAndTableDragShowInTheScreenshots)
{
    const std::string script =
        "shot " + Path("start.png") +
        // the pointer rests on the pad: its tooltip appears
        "; move 300 220; wait 4000; shot " + Path("tip.png") +
        // a right click opens the pad's menu at the pointer; the third entry recolours it
        "; down 300 220 3; up 300 220 3; shot " + Path("menu.png") +
        "; move 400 320; down 400 320; up 400 320; move 150 150; shot " + Path("recoloured.png") +
        // a drag to the right on the Drive row
        "; move 900 150; down 900 150; drag 960 150; drag 1060 150; up 1060 150; shot " + Path("dragged.png");
    ASSERT_EQ(RunHost({"--seconds", "0.2", "--script", script}), 0);

    const Shot start(Path("start.png")), tip(Path("tip.png")), menu(Path("menu.png")),
        recoloured(Path("recoloured.png")), dragged(Path("dragged.png"));
    for (const Shot* s : {&start, &tip, &menu, &recoloured, &dragged})
        ASSERT_TRUE(s->Ok());

    // The pad starts amber.
    const Rgb pad = start.At(100, 300);
    EXPECT_GT(pad.r, 200);
    EXPECT_LT(pad.b, 80);
    // The tooltip is drawn near the pointer, over the pad and its surroundings.
    EXPECT_GT(tip.Changed(start, 150, 120, 560, 330), 500);
    // The menu covers the area right and below the pointer.
    EXPECT_GT(menu.Changed(start, 300, 220, 500, 340), 5000);
    // After the third entry the pad is violet, and the menu is gone.
    const Rgb violet = recoloured.At(100, 300);
    EXPECT_LT(violet.r, 150);
    EXPECT_GT(violet.b, 150);
    // The drag changed the Drive row only.
    EXPECT_GT(dragged.Changed(recoloured, 620, 110, 1160, 190), 100);
    EXPECT_EQ(dragged.Changed(recoloured, 620, 250, 1160, 470), 0);
}

TEST_F(StandInHostTest, DoubleClickOnTheTitleOpensATextEntry)
{
    const std::string before = Path("title.png"), after = Path("entry.png");
    ASSERT_EQ(RunHost({"--seconds", "0.1", "--script",
                       "move 200 55; wait 300; shot " + before + "; dbl 200 55; wait 300; shot " + after}),
              0);
    const Shot b(before), a(after);
    ASSERT_TRUE(b.Ok() && a.Ok());
    // The entry's white field with the text in it covers the title.
    EXPECT_GT(a.Changed(b, 40, 30, 560, 80), 5000);
    EXPECT_GT(a.At(60, 55).r, 200);
    EXPECT_GT(a.At(60, 55).b, 200);
}

// The host resizes the editor, closes it and opens it again: the new editor
// has the last size, and the scene is laid out for it.
TEST_F(StandInHostTest, AResizedEditorReopensAtItsLastSize)
{
    const std::string shot = Path("reopened_resized.png");
    ASSERT_EQ(RunHost({"--seconds", "0", "--script", "resize 900 400; wait 200; reopen; shot " + shot}), 0);
    const Shot s(shot);
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(s.Width(), 900);
    EXPECT_EQ(s.Height(), 400);
    // The table ends 40 pixels from the right edge of the 900-pixel editor.
    const Rgb table = s.At(850, 100), beside = s.At(880, 100);
    EXPECT_GT(std::abs(table.r - beside.r) + std::abs(table.g - beside.g) + std::abs(table.b - beside.b), 20);
}

TEST_F(StandInHostTest, SceneComesBackAtEveryOpening)
{
    // Under the sanitizers a leak or a use after free fails the host's exit status;
    // the screenshot is taken from the last opening.
    const std::string shot = Path("reopened.png");
    ASSERT_EQ(RunHost({"--seconds", "0", "--reopen", "5", "--screenshot", shot}), 0);
    const Shot s(shot);
    ASSERT_TRUE(s.Ok());
    const Rgb pad = s.At(100, 300);
    EXPECT_GT(pad.r, 200);
    EXPECT_LT(pad.b, 80);
}

} // namespace
} // namespace ZADRIX::test
