// The sample browser of the editor's scene inside our host under Xvfb.
// gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "../framework/x11/xvfb_server.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "support/test_paths.h"

namespace ZADRIX::test
{
namespace
{

namespace fs = std::filesystem;

// prefix followed by the number; kept out of line, which spares GCC 12 a
// false alarm about literal + std::to_string.
template <class Number> std::string Numbered(std::string prefix, Number n)
{
    prefix += std::to_string(n);
    return prefix;
}

TEST(BrowserInHost, OpensAndClosesWhileItsScansRun)
{
    static XvfbServer server;
    const fs::path home = fs::temp_directory_path() / (Numbered("pelvonar_browser_host_", ::getpid()));
    for (int i = 0; i < 300; ++i)
    {
        const fs::path folder = home / "Documents" / (Numbered("Folder ", i / 20));
        fs::create_directories(folder);
        std::ofstream(folder / (Numbered("Kick ", i) + ".wav")) << std::string(1000, 'k');
    }
    const char* oldHome = std::getenv("HOME");
    const std::string kept = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    // Every opening builds a browser that scans the Documents folder; every
    // closing stops it. Under the sanitizers a leak, a race or a use after free
    // fails the host's exit status. A press on the search field and a typed
    // word start recursive searches that the next closing cuts short.
    const int status = RunHostEditor(PELVONAR_HOST_EXE, PELVONAR_BUNDLE,
                                     {"--seconds", "0", "--reopen", "20", "--script",
                                      "move 580 104; down 580 104; up 580 104; key k; key Return"});
    if (oldHome)
        ::setenv("HOME", kept.c_str(), 1);
    else
        ::unsetenv("HOME");
    std::error_code ec;
    fs::remove_all(home, ec);
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace ZADRIX::test
