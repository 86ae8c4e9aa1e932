// The main window in our host's editor, resized by the host after opening to 2400 x 1000, 600 x 250
// and 1200 x 500: at each size the window is covered edge to edge and the menu, the master-out block
// and the menu's buttons stand where the layout puts them at that size. gtest first: the X11
// headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "../../framework/x11/xvfb_server.h"
#include "../../support/png_shot.h"
#include "../../support/temp_folder.h"

#include "editor/main_window/window_layout.h"

#include "support/test_paths.h"
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace ZADRIX::test
{
namespace
{

constexpr IRECT kDesignMenu(7.2949f, 7.2949f, 125.f, 492.7051f); // "Plane:MenuBorder" at 1200 x 500
constexpr IRECT kDesignUndo(18.5212f, 66.f, 61.1199f, 82.f);     // "B:Undo", a child of the menu

class MainWindowHostTest : public ::testing::Test
{
  protected:
    // A screen on which 2400 x 1000 fits within the editor's limit of 95 % of the display.
    static void SetUpTestSuite() { static XvfbServer server("2560x1440x24"); }
    void SetUp() override
    {
        // PELVONAR_KEEP_SHOTS keeps the pictures for a look.
        if (std::getenv("PELVONAR_KEEP_SHOTS")) temp.Keep();
    }
    std::string Path(const std::string& name) const { return (temp.Path() / name).string(); }
    TempFolder temp{"pelvonar_main_window_host"};
    OwnHome home{"pelvonar_main_window_home"};
};

int Sum(const Rgb& c)
{
    return c.r + c.g + c.b;
}

// A child of the menu's node, scaled with the menu from its design rectangle.
IRECT InMenu(const IRECT& design, const IRECT& menu)
{
    auto x = [&](float v) { return menu.L + (v - kDesignMenu.L) / kDesignMenu.W() * menu.W(); };
    auto y = [&](float v) { return menu.T + (v - kDesignMenu.T) / kDesignMenu.H() * menu.H(); };
    return IRECT(x(design.L), y(design.T), x(design.R), y(design.B));
}

TEST_F(MainWindowHostTest, EverySizeIsCoveredAndLaidOut)
{
    struct Size
    {
        int w, h;
        const char* name;
    } sizes[] = {{2400, 1000, "large.png"}, {600, 250, "small.png"}, {1200, 500, "design.png"}};
    std::string script = "wait 800";
    for (const Size& s : sizes)
        script += "; resize " + std::to_string(s.w) + " " + std::to_string(s.h) + "; wait 500; shot " +
                  Path(s.name);
    // A host that gives the editor one device pixel a point: the sizes are the layout's own.
    ASSERT_EQ(RunHostEditor(PELVONAR_HOST_EXE, PELVONAR_BUNDLE,
                            {"--seconds", "0.1", "--scale", "1", "--script", script}),
              0);

    for (const Size& s : sizes)
    {
        SCOPED_TRACE(s.name);
        const Shot shot(Path(s.name));
        ASSERT_TRUE(shot.Ok());
        ASSERT_EQ(shot.Width(), s.w);
        ASSERT_EQ(shot.Height(), s.h);
        const IRECT window(0.f, 0.f, static_cast<float>(s.w), static_cast<float>(s.h));

        // Edge to edge: the right and the bottom band are the window's background, not black.
        for (int k = 1; k < 10; ++k)
        {
            EXPECT_GT(Sum(shot.At(s.w - 2, s.h * k / 10)), 40) << "right edge at " << s.h * k / 10;
            EXPECT_GT(Sum(shot.At(s.w * k / 10, s.h - 2)), 40) << "bottom edge at " << s.w * k / 10;
        }

        // The menu ends where the layout puts it: lighter inside its right edge than right of it.
        const IRECT menu = WindowLayout::MenuRect(window);
        const int y = static_cast<int>(menu.MH());
        const Rgb inside = shot.At(static_cast<int>(menu.R - 0.03f * menu.W()), y);
        const Rgb outside = shot.At(static_cast<int>(menu.R + 0.01f * window.W()), y);
        EXPECT_GT(inside.b, outside.b + 30) << "the menu's right edge at " << menu.R;

        // The master-out panel in the top right corner, above the data area.
        const float unit = 0.25f * std::min(window.W() / 100.f, window.H() / 618.034f) * 100.f;
        const WindowLayout::MasterOut out =
            WindowLayout::MasterOutRects(window, 1.25f, {0.8f, 0.12f, 1.5f, 2.2f}, 0.2f * unit);
        const int oy = static_cast<int>(out.Outer.MH());
        const Rgb panel = shot.At(static_cast<int>(out.Outer.L + 0.015f * out.Outer.W()), oy);
        const Rgb left = shot.At(static_cast<int>(out.Outer.L - 0.01f * window.W()), oy);
        const Rgb below =
            shot.At(static_cast<int>(out.Outer.MW()), static_cast<int>(out.Outer.B + 0.02f * window.H()));
        EXPECT_GT(panel.b, left.b + 30) << "the master-out panel's left edge at " << out.Outer.L;
        EXPECT_GT(panel.b, below.b + 30) << "the master-out panel's bottom at " << out.Outer.B;

        // The undo button stands at its place in the menu, lighter than the menu beside it.
        const IRECT undo = InMenu(kDesignUndo, menu);
        const Rgb button = shot.At(static_cast<int>(undo.L + 0.2f * undo.W()), static_cast<int>(undo.MH()));
        const Rgb beside =
            shot.At(static_cast<int>(undo.R + 0.4f * (InMenu(IRECT(66.6763f, 0, 0, 0), menu).L - undo.R)),
                    static_cast<int>(undo.MH()));
        EXPECT_GT(Sum(button), Sum(beside) + 25) << "the undo button at " << undo.L << ", " << undo.T;
    }
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A screen that reports no scale of its own: the editor takes one from the screen's size, so that the
// first opening is legible (2000 x 834 pixels for 1200 x 500 points on 2560 x 1440). The state keeps
// points; a size the user drags to is kept in points and reopened at the same pixels.
TEST_F(MainWindowHostTest, TheFirstOpeningTakesTheScaleOfItsScreen)
{
    const std::string script = "state " + Path("first.txt") + "; shot " + Path("first.png") +
                               "; resize 2400 1000; wait 300; state " + Path("dragged.txt") +
                               "; reopen; shot " + Path("reopened.png");
    ASSERT_EQ(RunHostEditor(PELVONAR_HOST_EXE, PELVONAR_BUNDLE, {"--seconds", "0.1", "--script", script}), 0);

    const Shot first(Path("first.png"));
    ASSERT_TRUE(first.Ok());
    EXPECT_EQ(first.Width(), 2000);
    EXPECT_EQ(first.Height(), 834);
    // Drawn at that scale, edge to edge: the right and the bottom band are the window's background.
    for (int k = 1; k < 10; ++k)
    {
        EXPECT_GT(Sum(first.At(2000 - 2, 834 * k / 10)), 40) << "right edge at " << 834 * k / 10;
        EXPECT_GT(Sum(first.At(2000 * k / 10, 834 - 2)), 40) << "bottom edge at " << 2000 * k / 10;
    }
    // The menu ends where the layout puts it at 1200 x 500 points, in pixels.
    const float s = 2000.f / 1200.f;
    const IRECT menu = WindowLayout::MenuRect(IRECT(0.f, 0.f, 1200.f, 500.f));
    const int y = static_cast<int>(s * menu.MH());
    EXPECT_GT(first.At(static_cast<int>(s * (menu.R - 0.03f * menu.W())), y).b,
              first.At(static_cast<int>(s * (menu.R + 12.f)), y).b + 30)
        << "the menu's right edge at " << s * menu.R;
    EXPECT_NE(ReadText(Path("first.txt")).find("<PlugWindowSize>1200x500</PlugWindowSize>"),
              std::string::npos);
    EXPECT_NE(ReadText(Path("dragged.txt")).find("<PlugWindowSize>1440x600</PlugWindowSize>"),
              std::string::npos);
    const Shot reopened(Path("reopened.png"));
    ASSERT_TRUE(reopened.Ok());
    EXPECT_EQ(reopened.Width(), 2400);
    EXPECT_EQ(reopened.Height(), 1000);
}

} // namespace
} // namespace ZADRIX::test
