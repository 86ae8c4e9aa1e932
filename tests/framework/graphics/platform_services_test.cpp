/*
 * Checks that IGraphics hands URLs and file or folder prompts to outside helper programs, which it
 * finds by name on PATH. The fixture points PATH at a temporary folder and writes shell scripts
 * there with FakeHelper, so each case sees only the helpers it installs. SetUp saves PATH and
 * replaces it, and TearDown puts it back. Prompt answers come through callbacks on later frames,
 * so the tests drive the context with OnTimerTick through TickUntil. The URL case reads back a
 * file that the fake opener writes.
 */
#include "support/temp_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace ZADRIX::test
{
namespace
{

// Runs each case with PATH pointing at a folder of fake helper programs only.
class PlatformServicesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // getenv returns null when PATH is unset; storing an empty string keeps TearDown able to
        // restore something.
        mOldPath = getenv("PATH") ? getenv("PATH") : "";
        // The overwrite flag of 1 replaces the real PATH, so only scripts written into dir can be
        // found by name.
        setenv("PATH", dir.c_str(), 1);
    }
    void TearDown() override { setenv("PATH", mOldPath.c_str(), 1); }
    void FakeHelper(const std::string& name, const std::string& body)
    {
        const auto p = dir / name;
        // The temporary ofstream is flushed and closed at the end of this statement, before the
        // permissions change on the next line.
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        // owner_all gives the owner read, write and execute; without execute the script could not
        // be run as a helper.
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    }
    // Frames until `done` or two seconds.
    void TickUntil(IGraphics& g, const bool& done)
    {
        // The deadline bounds the wait, so a callback that never comes fails the test instead of
        // hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done && std::chrono::steady_clock::now() < end)
        {
            g.OnTimerTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Members are built in declaration order: temp must exist before dir reads its path, and dlg
    // before g, which is built from it.
    TempFolder temp{"pelvonar_helpers"};
    std::filesystem::path dir = temp.Path();
    std::string mOldPath;
    RecordingDelegate dlg;
    IGraphics g{dlg, 10, 10};
};

TEST_F(PlatformServicesTest, OpenUrlPassesTheUrlAsOneArgumentWithoutAShell)
{
    // With PATH holding only the empty temp folder, there is no xdg-open to find, so OpenURL
    // reports failure.
    EXPECT_FALSE(g.OpenURL("https://example.invalid/")) << "no opener installed";
    const auto out = dir / "args.txt";
    // The script writes the argument count and the first argument, each followed by a bar, so one
    // argument gives "1|<url>|".
    FakeHelper("xdg-open", "printf '%s|' \"$#\" \"$1\" > '" + out.string() + "'");
    // The space and semicolon would split the URL or run touch if the command line went through a
    // shell.
    const char* url = "https://example.invalid/a b;touch /tmp/pelvonar_no_shell";
    EXPECT_TRUE(g.OpenURL(url));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The helper runs on its own, so the test polls for its output file for up to two seconds.
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The extra pause gives printf time to finish writing once the file has appeared.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string text;
    std::getline(std::ifstream(out), text);
    EXPECT_EQ(text, std::string("1|") + url + "|");
    // The marker file's absence shows that the text after the semicolon was never run as a
    // command.
    EXPECT_FALSE(std::filesystem::exists("/tmp/pelvonar_no_shell"));
    g.OnTimerTick(); // reaps the helper
}

TEST_F(PlatformServicesTest, FolderChoiceArrivesInALaterFrame)
{
    bool called = false;
    std::string got = "unset";
    auto done = [&](const WDL_String&, const WDL_String& path)
    {
        called = true;
        got = path.Get();
    };
    WDL_String start("/tmp");
    g.PromptForDirectory(start, done);
    EXPECT_FALSE(called) << "never answered inside the call";
    TickUntil(g, called);
    EXPECT_TRUE(called);
    EXPECT_EQ(got, "") << "no dialog helper: the same as a cancel";

    // echo joins its unquoted words with single spaces, so the helper prints the path with its
    // space intact.
    FakeHelper("zenity", "echo /home/user/My Kicks");
    called = false;
    g.PromptForDirectory(start, done);
    TickUntil(g, called);
    EXPECT_EQ(got, "/home/user/My Kicks");

    // A helper that exits non-zero without printing anything stands for a dialog the user
    // dismissed.
    FakeHelper("zenity", "exit 1");
    called = false;
    g.PromptForDirectory(start, done);
    TickUntil(g, called);
    EXPECT_EQ(got, "") << "cancelled";
}

TEST_F(PlatformServicesTest, FileChoiceSplitsIntoNameAndFolder)
{
    // PromptForFile's callback gets the chosen path split into the file's base name and its
    // folder.
    FakeHelper("zenity", "echo /home/user/themes/dark.theme");
    bool called = false;
    std::string name, folder;
    WDL_String file("x.theme"), path("/home/user");
    g.PromptForFile(file, path, EFileAction::Save, "theme",
                    [&](const WDL_String& f, const WDL_String& p)
                    {
                        called = true;
                        name = f.Get();
                        folder = p.Get();
                    });
    TickUntil(g, called);
    EXPECT_EQ(name, "dark.theme");
    EXPECT_EQ(folder, "/home/user/themes");
}

} // namespace
} // namespace ZADRIX::test
