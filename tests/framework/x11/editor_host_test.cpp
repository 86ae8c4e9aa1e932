// The editor inside our host under Xvfb, driven by a script through real X events.
// gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "xvfb_server.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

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
    // The plug-in's scene: a table of values on the right, the title top left.
    const std::string before = (dir / "before.png").string(), after = (dir / "after.png").string();
    ASSERT_EQ(
        RunHost({"--seconds", "0.2", "--screenshot", after, "--script",
                 "shot " + before +
                     "; down 1020 56; up 1020 56; move 950 173; down 950 173; drag 910 173; drag 880 173;"
                     " up 880 173; wheel 900 380 -3; move 300 420; key ctrl+c"}),
        0);
    cairo_surface_t* b = cairo_image_surface_create_from_png(before.c_str());
    cairo_surface_t* a = cairo_image_surface_create_from_png(after.c_str());
    ASSERT_EQ(cairo_surface_status(b), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(a), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(a), 1200);
    EXPECT_EQ(cairo_image_surface_get_height(a), 500);

    // The click flipped the toggle; the drag shortened the bar of its row; rows
    // nobody touched stayed as they were.
    EXPECT_GT(Changed(a, b, 990, 40, 1060, 72), 50) << "the toggle flipped";
    EXPECT_GT(Changed(a, b, 880, 158, 1160, 190), 50) << "the dragged row changed";
    EXPECT_EQ(Changed(a, b, 620, 80, 1160, 115), 0);
    // Text was drawn: the title holds light pixels.
    int light = 0;
    for (int x = 230; x < 370; ++x)
        light += At(a, x, 55).r > 180;
    EXPECT_GT(light, 10);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
}

TEST_F(EditorHostTest, ResizeFromTheHostIsConstrained)
{
    const std::string shot = (dir / "small.png").string();
    ASSERT_EQ(RunHost({"--seconds", "0.1", "--screenshot", shot, "--script", "resize 300 100"}), 0);
    cairo_surface_t* s = cairo_image_surface_create_from_png(shot.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    // The configured limits: at least 400 x 166.
    EXPECT_EQ(cairo_image_surface_get_width(s), 400);
    EXPECT_EQ(cairo_image_surface_get_height(s), 166);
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
