// The presets on the main window in our host's editor under Xvfb: the browser on the options
// panel's presets page, the strip in the menu, and the reset to the initial sound.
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

using PresetsHostTest = HostEditorTest;

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The first work-preset record of a saved state: the instance's own.
std::string WorkPresetOf(const std::string& state)
{
    const std::string open = "<WorkPreset>", close = "</WorkPreset>";
    const size_t a = state.find(open);
    if (a == std::string::npos) return "(none)";
    const size_t b = state.find(close, a);
    return b == std::string::npos ? "(cut)" : state.substr(a + open.size(), b - a - open.size());
}

constexpr const char* kOpenOptions = "; move 107 35; wait 100; down 107 35; up 107 35; wait 300";
constexpr const char* kCloseOptions = "; move 1100 300; wait 100; down 1100 300; up 1100 300; wait 500";

// A click on "808" in the browser loads it and names it in the strip; a chain edit marks it
// changed; "load default config" goes back to the initial sound with no preset worked on, and the
// strip shows "-" as at the start.
TEST_F(PresetsHostTest, AFactoryPresetIsPickedChangedAndLeftByTheReset)
{
    const std::string script = "wait 800; move 600 300; wait 300; shot " + Path("start.png") + kOpenOptions +
                               "; shot " + Path("page.png") + Click(200, 124) + "; wait 1500; state " +
                               Path("picked.txt") + kCloseOptions + "; move 600 300; wait 300; shot " +
                               Path("picked.png") + "; key ctrl+d; wait 1500; move 600 310; wait 300" +
                               "; state " + Path("changed.txt") + "; shot " + Path("changed.png") +
                               kOpenOptions + Click(139, 150) + Click(276, 421) + "; wait 1500" +
                               kCloseOptions + "; move 600 300; wait 300; state " + Path("reset.txt") +
                               "; shot " + Path("reset.png");
    ASSERT_EQ(RunHost({"--seconds", "0", "--script", script}), 0);
    const Shot start(Path("start.png")), page(Path("page.png")), picked(Path("picked.png")),
        changed(Path("changed.png")), reset(Path("reset.png"));
    for (const Shot* s : {&start, &page, &picked, &changed, &reset})
        ASSERT_TRUE(s->Ok());

    // The presets page covers the view with the browser's rows.
    EXPECT_GT(page.Changed(start, 170, 110, 900, 470), 20000) << "the browser's rows";
    EXPECT_EQ(WorkPresetOf(ReadText(Path("picked.txt"))),
              "<Path>808.ZadrixPelvonarPreset</Path><IsAltered>0</IsAltered><IsRam>1</IsRam>"
              "<Author>Zadrix</Author><Tags>basic</Tags>");
    EXPECT_NE(WorkPresetOf(ReadText(Path("changed.txt"))).find("<IsAltered>1</IsAltered>"),
              std::string::npos);
    const std::string afterReset = WorkPresetOf(ReadText(Path("reset.txt")));
    EXPECT_NE(afterReset.find("<Path></Path><IsAltered>0</IsAltered><IsRam>0</IsRam>"), std::string::npos)
        << afterReset;

    // The strip's name field under the undo buttons: "808", then "*808", then "-" again.
    const int l = 12, t = 89, r = 120, b = 105;
    EXPECT_GT(picked.Changed(start, l, t, r, b), 20) << "the strip names the preset";
    EXPECT_GT(changed.Changed(picked, l, t, r, b), 5) << "the strip marks the change";
    EXPECT_LT(reset.Changed(start, l, t, r, b), 5) << "the strip names no preset";
}

} // namespace
} // namespace ZADRIX::test
