// The main window in our host's editor under Xvfb: the fixture of the host-driven editor tests (a
// test that needs a larger screen gives its own SetUpTestSuite). gtest first in the including
// file: the X11 headers define macros its headers use as names.
#pragma once

#include "../framework/x11/xvfb_server.h"
#include "png_shot.h"
#include "temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "support/test_paths.h"

namespace ZADRIX::test
{

class HostEditorTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { static XvfbServer server; }
    int RunHost(std::vector<std::string> args)
    {
        return RunHostEditor(PELVONAR_HOST_EXE, PELVONAR_BUNDLE, std::move(args));
    }
    std::string Path(const char* name) const { return (temp.Path() / name).string(); }
    void SetUp() override
    {
        // PELVONAR_KEEP_SHOTS keeps the pictures for a look.
        if (std::getenv("PELVONAR_KEEP_SHOTS")) temp.Keep();
        // A home of the test's own: no options file of the user's decides the first sound.
        setenv("HOME", temp.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    // The options file of the test's home, which gives a new instance its first sound.
    void StartWith(const std::string& sound) const
    {
        std::filesystem::create_directories(temp.Path() / "Documents" / "Zadrix");
        std::ofstream(temp.Path() / "Documents" / "Zadrix" / "Pelvonar.Zadrix") << sound << "\n";
    }
    TempFolder temp{"pelvonar_host_editor"};
};

// A click as a user makes it: the pointer arrives, rests, presses and lets go.
inline std::string Click(int x, int y)
{
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "; move " + at + "; wait 100; down " + at + "; up " + at + "; wait 300";
}

} // namespace ZADRIX::test
