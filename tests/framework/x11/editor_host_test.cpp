// The editor inside our host under Xvfb, driven by a script through real X events.
// gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "xvfb_server.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include "support/test_paths.h"

namespace ZADRIX::test
{
namespace
{

class EditorHostTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { static XvfbServer server; }

    // Runs pelvonar-host with the arguments; returns its exit status.
    int RunHost(std::vector<std::string> args)
    {
        return RunHostEditor(PELVONAR_HOST_EXE, PELVONAR_BUNDLE, std::move(args));
    }

    // A home of the test's own: no options file of the user's decides the first sound.
    void SetUp() override
    {
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }

    TempFolder temp{"pelvonar_editor"};
    std::filesystem::path dir = temp.Path();
};

struct Rgb
{
    int r, g, b;
};

Rgb At(cairo_surface_t* s, int x, int y)
{
    const unsigned char* d = cairo_image_surface_get_data(s);
    const uint32_t v = reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s))[x];
    return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
}

// Pixels of [l, r) x [t, b) that differ clearly between two pictures.
int Changed(cairo_surface_t* a, cairo_surface_t* b, int l, int t, int r, int bottom)
{
    int n = 0;
    for (int y = t; y < bottom; ++y)
        for (int x = l; x < r; ++x)
        {
            const Rgb p = At(a, x, y), q = At(b, x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
        }
    return n;
}

TEST_F(EditorHostTest, ScriptedClicksDragsWheelAndKeysShowInTheScreenshot)
{
    // The instrument's main window: the tags button and the length fields in the menu on the left,
    // the pitch curve's tags over the view.
    const std::string before = (dir / "before.png").string(), after = (dir / "after.png").string();
    ASSERT_EQ(RunHost({"--seconds", "0.2", "--screenshot", after, "--script",
                       "wait 600; shot " + before +
                           "; move 40 395; wait 100; down 40 395; up 40 395; wait 200; move 66 479; wait 100;"
                           " down 66 479; drag 66 470; drag 66 450; drag 66 430; up 66 430; wheel 600 250 -3;"
                           " move 600 300; key ctrl+c"}),
              0);
    cairo_surface_t* b = cairo_image_surface_create_from_png(before.c_str());
    cairo_surface_t* a = cairo_image_surface_create_from_png(after.c_str());
    ASSERT_EQ(cairo_surface_status(b), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(a), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(a), 1200);
    EXPECT_EQ(cairo_image_surface_get_height(a), 500);

    // The click switched the tags off: the curve's first tag is gone; the drag lengthened the kick:
    // the length fields show other values; the master-out block nobody touched stayed as it was.
    EXPECT_GT(Changed(a, b, 180, 80, 320, 96), 50) << "the tag went";
    EXPECT_GT(Changed(a, b, 14, 452, 118, 488), 50) << "the dragged length changed";
    EXPECT_EQ(Changed(a, b, 1050, 10, 1100, 55), 0);
    // Text was drawn: the length field holds light pixels.
    int light = 0;
    for (int x = 30; x < 100; ++x)
        for (int y = 455; y < 468; ++y)
        {
            const Rgb p = At(a, x, y);
            light += p.r + p.g + p.b > 540;
        }
    EXPECT_GT(light, 5);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
}

TEST_F(EditorHostTest, ResizeFromTheHostIsConstrained)
{
    const std::string shot = (dir / "small.png").string();
    ASSERT_EQ(RunHost({"--seconds", "0.1", "--screenshot", shot, "--script", "resize 300 100"}), 0);
    cairo_surface_t* s = cairo_image_surface_create_from_png(shot.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    // The instrument's limits: at least 600 x 250, never taller than wide.
    EXPECT_EQ(cairo_image_surface_get_width(s), 600);
    EXPECT_EQ(cairo_image_surface_get_height(s), 250);
    cairo_surface_destroy(s);
}

TEST_F(EditorHostTest, AScreenshotThatCannotBeSavedFailsTheRun)
{
    EXPECT_NE(RunHost({"--seconds", "0", "--script", "shot /nonexistent-folder/a.png"}), 0);
    EXPECT_NE(RunHost({"--seconds", "0", "--screenshot", "/nonexistent-folder/b.png"}), 0);
}

TEST_F(EditorHostTest, OpensAndClosesFiftyTimes)
{
    // Under the sanitizers a leak or a use after free fails the host's exit status.
    EXPECT_EQ(RunHost({"--seconds", "0", "--reopen", "50"}), 0);
}

} // namespace
} // namespace ZADRIX::test
