/*
 * Checks the library credits panel: the fixed list of shipped libraries with their licences and
 * pages, and how the panel switches between a strip of a few entries and a full table. It shows
 * that only a press in full mode opens a page, that a still panel stops asking for frames, and how
 * hovering colours a link and reveals the strip's background. Pages open through a helper program
 * found on PATH. A fake one written to a temporary folder records what it was asked to open, and
 * process waits tell whether any was started.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "../headless_editor.h"
#include "support/temp_folder.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/lib_credits.h"

namespace ZADRIX::test
{
namespace
{

// The libraries this build ships, with their licences as Debian's copyright
// files state them, in the panel's order.
TEST(LibCreditsList, NamesTheShippedLibrariesWithTheirPagesAndLicences)
{
    struct Expected
    {
        const char* name;
        const char* license;
    };
    // The last entry stands for the rest: it has no licence and no page, and it is the only entry
    // shown in mini mode but not in full mode.
    const Expected expected[] = {
        {"VST3 SDK", "GPL-3"},
        {"Cairo", "LGPL-2.1 or MPL-1.1"},
        {"FreeType", "FTL"},
        {"HarfBuzz", "MIT"},
        {"ICU", "MIT"},
        {"librsvg", "LGPL-2+"},
        {"kissfft", "BSD-3-clause"},
        {"OpenSSL", "Apache-2.0"},
        {"libFLAC", "BSD-3-clause"},
        {"Roboto", "Apache-2.0"},
        {"Comfortaa", "OFL-1.1"},
        {"[...]", ""},
    };
    const auto& list = LibCredits::ShippedLibraries();
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE(list[i].Name);
        EXPECT_STREQ(list[i].Name, expected[i].name);
        EXPECT_STREQ(list[i].License, expected[i].license);
        const bool more = std::string(list[i].Name) == "[...]";
        EXPECT_EQ(std::string(list[i].Link).rfind("https://", 0) == 0, !more) << list[i].Link;
        EXPECT_EQ(list[i].ShowInMini, i < 2 || more) << "mini mode: the VST3 SDK, Cairo and [...]";
        EXPECT_EQ(list[i].ShowInFull, !more);
    }
}

// A credits panel as the editor sets it up: a strip at the bottom in mini
// mode, a large rectangle in full mode.
struct CreditsFixture : ::testing::Test
{
    void SetUp() override
    {
        editor.Open();
        credits.Construct(&editor.hub, "LibCredits", -1, &kMini, nullptr, nullptr, false, false);
        // Records each switch and resizes the table between the two rectangles, as the editor does
        // on a mode change.
        credits.Func_MiniModeSwitch = [this](bool mini)
        {
            switches.push_back(mini);
            credits.Table.TablePlane.Layout->SetRect(mini ? kMini : kFull, true);
        };
        credits.AddShippedCredits();
        credits.Table.Attach(&editor.G(), -1);
        // Cleared after setup, so the tests count only the switches they cause.
        switches.clear();
    }

    // Each credit is a table variable named after its library, and its Rect is where that row was
    // laid out.
    IRECT RowRect(const std::string& name) { return credits.Table.GetVariableByName(name)->Rect; }
    std::vector<std::string> Visible()
    {
        std::vector<std::string> out;
        for (const auto& row : credits.Table.TopLevel())
            if (!row->Hidden) out.push_back(row->Name);
        return out;
    }
    // Returns how many frames ran before OnFrame first reported nothing to draw, giving up at 10.
    int FramesUntilStill()
    {
        for (int i = 0; i < 10; ++i)
            if (!editor.G().OnFrame()) return i;
        return 10;
    }

    static constexpr IRECT kMini{20, 440, 420, 480};
    static constexpr IRECT kFull{20, 100, 620, 480};
    HeadlessEditor editor;
    LibCredits credits;
    std::vector<bool> switches;
};

// Helper programs are found on PATH; this one only notes the page it was asked for.
struct FakeOpener
{
    FakeOpener()
    {
        const auto script = dir / "xdg-open";
        // The script writes its first argument, with no newline, to a file named opened in the
        // same folder.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (dir / "opened").string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        oldPath = getenv("PATH") ? getenv("PATH") : "";
        // PATH becomes the temporary folder alone, so the panel finds this script; the destructor
        // restores the old value.
        setenv("PATH", dir.c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", oldPath.c_str(), 1); }
    // Waits for the opener to finish and gives what it was asked to open.
    std::string Opened()
    {
        int status = 0;
        // waitpid(-1) waits for any child of the test process, and fails when no child was ever
        // started.
        if (waitpid(-1, &status, 0) < 0) return "<none started>";
        std::string text;
        std::getline(std::ifstream(dir / "opened"), text);
        return text;
    }
    // True when no opener was started at all.
    static bool NoneStarted()
    {
        int status = 0;
        // WNOHANG returns at once, and ECHILD tells "no children at all" apart from a child still
        // running.
        return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
    }
    TempFolder temp{"pelvonar_opener"};
    // dir is initialised from temp, so temp must stay declared above it.
    std::filesystem::path dir = temp.Path();
    std::string oldPath;
};

TEST_F(CreditsFixture, MiniOpensFullOnAPressAndOnlyFullOpensAPage)
{
    FakeOpener opener;
    EXPECT_TRUE(credits.MiniMode);
    // The panel starts in mini mode and shows the three entries marked for it, laid out left to
    // right in the order added.
    EXPECT_EQ(Visible(), (std::vector<std::string>{"VST3 SDK", "Cairo", "[...]"}));
    const IRECT vst = RowRect("VST3 SDK"), cairo = RowRect("Cairo"), more = RowRect("[...]");
    EXPECT_LT(vst.R, cairo.L + 1.f) << "side by side, in the order added";
    EXPECT_LT(cairo.R, more.L + 1.f);

    // A click on the last entry switches to full mode, and the callback sees false once.
    editor.Press(more.MW(), more.MH());
    editor.Release(more.MW(), more.MH());
    EXPECT_FALSE(credits.MiniMode);
    EXPECT_EQ(switches, std::vector<bool>{false});
    EXPECT_TRUE(FakeOpener::NoneStarted()) << "a press in mini mode opens no page";
    const std::vector<std::string> full = Visible();
    // Full mode shows the eleven entries marked for it and hides the last one.
    EXPECT_EQ(full.size(), 11u);
    EXPECT_EQ(std::find(full.begin(), full.end(), "[...]"), full.end());
    EXPECT_FLOAT_EQ(credits.Table.RowHeight, editor.hub.Master->GetTextSize());
    EXPECT_LE(RowRect("VST3 SDK").B, RowRect("Cairo").T + 0.01f) << "rows stacked top to bottom";

    const IRECT row = RowRect("Cairo");
    // In full mode a press on a row starts the opener with that row's page and gives up the mouse
    // capture before the release.
    editor.Press(row.MW(), row.MH());
    EXPECT_FALSE(editor.G().ControlIsCaptured()) << "the press releases the capture";
    EXPECT_EQ(opener.Opened(), "https://www.cairographics.org/");
    editor.Release(row.MW(), row.MH());
    EXPECT_FALSE(credits.MiniMode);

    // The pointer leaving the editor returns the panel to mini mode and shrinks the table back to
    // kMini.
    editor.G().OnMouseOut();
    EXPECT_TRUE(credits.MiniMode);
    EXPECT_EQ(switches, (std::vector<bool>{false, true}));
    EXPECT_EQ(credits.Table.TablePlane.Rect(), kMini);
}

TEST_F(CreditsFixture, AStillPanelCostsNoFramesInEitherMode)
{
    // Hovering over the strip may cost up to two frames; after that, 30 frames in a row must draw
    // nothing.
    editor.Move(300, 460); // over the strip
    EXPECT_LE(FramesUntilStill(), 2);
    for (int i = 0; i < 30; ++i)
        ASSERT_FALSE(editor.G().OnFrame()) << "mini mode, frame " << i;

    const IRECT more = RowRect("[...]");
    editor.Press(more.MW(), more.MH());
    editor.Release(more.MW(), more.MH());
    const IRECT row = RowRect("HarfBuzz");
    editor.Move(row.MW(), row.MH());
    EXPECT_LE(FramesUntilStill(), 2);
    for (int i = 0; i < 30; ++i)
        ASSERT_FALSE(editor.G().OnFrame()) << "full mode, frame " << i;
}

TEST_F(CreditsFixture, ThePageUnderThePointerIsWrittenInAzure)
{
    // Counts pixels near azure inside the link column, skipping its first row and column of
    // pixels.
    auto azurePixels = [&](const std::string& name)
    {
        const IRECT link = LibCredits::Credit::LinkColumn(RowRect(name));
        int n = 0;
        for (int y = static_cast<int>(link.T) + 1; y < static_cast<int>(link.B); ++y)
            for (int x = static_cast<int>(link.L) + 1; x < static_cast<int>(link.R); ++x)
            {
                const IColor c = editor.Pixel(x, y);
                n += c.B > 150 && c.R < 60 && c.G > 60 && c.G < 140;
            }
        return n;
    };
    const IRECT more = RowRect("[...]");
    editor.Press(more.MW(), more.MH());
    editor.Release(more.MW(), more.MH());
    const IRECT icu = RowRect("ICU");
    // Hovering in the ICU row at mid height lights that row's link alone.
    editor.Move(icu.L + 5.f, icu.MH());
    FramesUntilStill();
    EXPECT_GT(azurePixels("ICU"), 10);
    EXPECT_EQ(azurePixels("HarfBuzz"), 0);
    editor.Move(icu.L + 5.f, icu.T + 0.02f * icu.H()); // in the row, above its content
    FramesUntilStill();
    EXPECT_EQ(azurePixels("ICU"), 0);
}

TEST_F(CreditsFixture, TheStripShowsItsBackgroundOnlyUnderThePointer)
{
    // The strip's background colour, drawn only while the pointer is over it.
    const IColor background(255, 50, 50, 50);
    FramesUntilStill();
    EXPECT_NE(editor.Pixel(24, 460), background);
    editor.Move(300, 460);
    FramesUntilStill();
    EXPECT_EQ(editor.Pixel(24, 460), background);
}

TEST_F(CreditsFixture, AnItemShownInNeitherModeIsNeverVisible)
{
    // Both show flags are false, so neither mode may reveal this entry.
    credits.AddCredit("Nowhere", "https://nowhere.invalid/", "none", nullptr, false, false);
    credits.SetMiniMode(true);
    EXPECT_TRUE(credits.Table.GetVariableByName("Nowhere")->Hidden);
    credits.SetMiniMode(false);
    EXPECT_TRUE(credits.Table.GetVariableByName("Nowhere")->Hidden);
}

} // namespace
} // namespace ZADRIX::test
