// The editor inside our host under Xvfb, driven by a script through real X events.
// gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "xvfb_server.h"

#include <cairo.h>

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
        args.insert(args.begin(), {PELVONAR_HOST_EXE, "editor", PELVONAR_BUNDLE});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pelvonar_editor_" + std::to_string(getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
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

TEST_F(EditorHostTest, ScriptedClicksDragsWheelAndKeysShowInTheScreenshot)
{
    const std::string before = (dir / "before.png").string(), after = (dir / "after.png").string();
    ASSERT_EQ(RunHost({"--seconds", "0.2", "--screenshot", after, "--script",
                       "shot " + before +
                           "; down 230 180; up 230 180; move 90 190; down 90 190; drag 140 150; up 140 150;"
                           " wheel 400 200 -3; down 400 160; up 400 160; move 230 235; key ctrl+c"}),
              0);
    cairo_surface_t* b = cairo_image_surface_create_from_png(before.c_str());
    cairo_surface_t* a = cairo_image_surface_create_from_png(after.c_str());
    ASSERT_EQ(cairo_surface_status(b), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(a), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(a), 1200);
    EXPECT_EQ(cairo_image_surface_get_height(a), 500);

    // The button turned on (accent fill), the list scrolled and selected a row.
    const Rgb off = At(b, 195, 170), on = At(a, 195, 170);
    EXPECT_LT(off.r, 100);
    EXPECT_EQ(on.r, 255);
    EXPECT_EQ(on.g, 0xB3);
    const Rgb rowBefore = At(b, 500, 160), rowAfter = At(a, 500, 160);
    EXPECT_NE(rowBefore.b, rowAfter.b) << "the selected row moved";
    // Text was drawn: the title area holds light pixels.
    int light = 0;
    for (int x = 280; x < 600; ++x)
        light += At(a, x, 40).r > 200;
    EXPECT_GT(light, 10);
    // The knob's arc reached the top right after the drag: accent colour there.
    const Rgb arc = At(a, 122, 163);
    EXPECT_GT(arc.r, 200);
    EXPECT_GT(arc.g, 120);
    EXPECT_LT(arc.b, 80);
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

TEST_F(EditorHostTest, OpensAndClosesFiftyTimes)
{
    // Under the sanitizers a leak or a use after free fails the host's exit status.
    EXPECT_EQ(RunHost({"--seconds", "0", "--reopen", "50"}), 0);
}

} // namespace
} // namespace ZADRIX::test
