// The presets on the main window in our host's editor under Xvfb: the browser on the options
// panel's presets page, the strip in the menu, and the reset to the initial sound.
// gtest first: the X11 headers define macros its headers use as names.
#include <gtest/gtest.h>

#include "../support/host_editor_fixture.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "support/test_paths.h"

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
    EXPECT_NE(afterReset.find("<Path>-</Path><IsAltered>0</IsAltered><IsRam>0</IsRam>"), std::string::npos)
        << afterReset;

    // The strip's name field under the undo buttons: "808", then "*808", then "-" again.
    const int l = 12, t = 89, r = 120, b = 105;
    EXPECT_GT(picked.Changed(start, l, t, r, b), 20) << "the strip names the preset";
    EXPECT_GT(changed.Changed(picked, l, t, r, b), 5) << "the strip marks the change";
    EXPECT_LT(reset.Changed(start, l, t, r, b), 5) << "the strip names no preset";
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A preset saved in the panel, the sound changed (its oscillator deleted), the preset clicked in
// the browser: the sound comes back bit for bit. Each sound is rendered by our host in a fresh
// instance: the state at the save, the state after the load and the preset file itself.
TEST_F(PresetsHostTest, ASavedPresetLoadsBackTheSoundItWasSavedWith)
{
    std::filesystem::create_directories(temp.Path() / "Documents");
    const std::string script = std::string("wait 800") + kOpenOptions + Click(185, 25) + Click(260, 25) +
                               "; key m; key i; key n; key e; key Return; wait 300" + Click(742, 25) +
                               "; wait 1500; state " + Path("saved.txt") + kCloseOptions +
                               "; move 600 300; wait 200; key Delete; wait 1500; state " +
                               Path("changed.txt") + kOpenOptions + Click(858, 25) + "; wait 500" +
                               Click(250, 124) + "; wait 1500; state " + Path("loaded.txt");
    ASSERT_EQ(RunHost({"--seconds", "0", "--script", script}), 0);
    const std::string preset =
        (temp.Path() / "Documents" / "Zadrix" / "PelvonarPresets" / "mine.ZadrixPelvonarPreset").string();
    ASSERT_TRUE(std::filesystem::is_regular_file(preset));
    EXPECT_NE(WorkPresetOf(ReadText(Path("changed.txt"))).find("<IsAltered>1</IsAltered>"),
              std::string::npos);

    // Each state text in the chunk our host saves, the parameters of a fresh instance behind it.
    ASSERT_EQ(
        RunHostCommand(PELVONAR_HOST_EXE, {"state", "save", PELVONAR_BUNDLE, "--out", Path("base.chunk")}),
        0);
    const std::string base = ReadBytes(Path("base.chunk"));
    int32_t length = 0;
    ASSERT_GE(base.size(), sizeof length);
    std::memcpy(&length, base.data(), sizeof length);
    ASSERT_LE(static_cast<size_t>(length) + sizeof length, base.size());
    const auto render = [&](const std::string& name, std::vector<std::string> source)
    {
        std::vector<std::string> args{"render",       PELVONAR_BUNDLE, "--notes",
                                      "0:36:100:0.5", "--out",         Path((name + ".wav").c_str())};
        args.insert(args.end(), source.begin(), source.end());
        EXPECT_EQ(RunHostCommand(PELVONAR_HOST_EXE, args), 0) << name;
        return ReadBytes(Path((name + ".wav").c_str()));
    };
    const auto renderState = [&](const std::string& name)
    {
        const std::string text = ReadText(Path((name + ".txt").c_str()));
        const auto n = static_cast<int32_t>(text.size());
        std::string chunk(reinterpret_cast<const char*>(&n), sizeof n);
        chunk += text + base.substr(sizeof length + static_cast<size_t>(length));
        std::ofstream(Path((name + ".chunk").c_str()), std::ios::binary) << chunk;
        return render(name, {"--state", Path((name + ".chunk").c_str())});
    };
    const std::string saved = renderState("saved"), changed = renderState("changed"),
                      loaded = renderState("loaded"), file = render("preset", {"--preset", preset});
    ASSERT_GT(saved.size(), 1000u);
    EXPECT_TRUE(changed != saved) << "the change is heard";
    EXPECT_TRUE(loaded == saved) << "the loaded preset sounds as the sound it was saved from";
    EXPECT_TRUE(file == saved) << "the preset file sounds as the sound it was saved from";
}

} // namespace
} // namespace ZADRIX::test
