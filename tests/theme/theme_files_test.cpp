/*
 * Checks how ColorManager saves, loads and reports theme files, using a fixture whose engine has
 * one base and one output, "K", bound to member, plus a scratch folder that each path is built in.
 * A save writes the text of engine.api.SaveTheme() and returns a FileStatus that is also kept in
 * LastFileStatus. Dialog choices are only recorded, and files are touched at a later
 * ServeDialogResults or ServeFileRequests pass. A loaded file becomes the code that Reset returns
 * to, and an empty or missing file leaves both the theme and that code as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "foundation/files.h"
#include "framework/graphics/ig_editor_delegate.h"
#include "framework/graphics/igraphics.h"
#include "support/temp_folder.h"
#include "theme/color_manager.h"
#include "theme/color_theme.h"

namespace ZADRIX
{
namespace
{

namespace fs = std::filesystem;

// Builds a one-stop gradient with the colour at offset 0, no name and the given angle, so
// GetStop(0) returns the colour that was passed in.
ZadrixColor Solid(const IColor& c, float angle = 45.f)
{
    IPattern p = IPattern::CreateLinearGradient(0.f, 0.f, 100.f, 0.f);
    p.AddStop(c, 0.f);
    return ZadrixColor("", p, IBlend(), angle);
}

// An engine whose one key "K" is bound to member, and a scratch folder.
struct Files : ::testing::Test
{
    Files()
    {
        // Both lists are cleared first, so "K" is the only base and the only output.
        engine.api.ClearBaseColors();
        engine.api.ClearOutputColors();
        engine.api.AddOutputColor("K", &member);
        *engine.GetBase("K")->Color = Solid({255, 10, 20, 30}, 60.f);
        // Pushes the base into member, which is why the test after Reset can read the angle back
        // from member.
        engine.UpdateAllOutputs();
    }

    std::string In(const std::string& name) const { return (dir / name).string(); }

    const test::TempFolder temp{"theme_files_test"};
    // Declared after temp because it is initialised from temp; members are built in declaration
    // order.
    const fs::path dir = temp.Path();
    ZadrixColor member;
    ColorManager engine;
};

// The third and fourth cases are written under the chosen name unchanged.
TEST_F(Files, SaveAsAppendsTheExtensionUnlessThePathHoldsIt)
{
    struct Case
    {
        const char* extension;
        const char* chosen;
        const char* written;
    } cases[] = {
        {"zskin", "mytheme", "mytheme.zskin"},
        {"ZadrixPelvonarSkin", "mytheme", "mytheme.ZadrixPelvonarSkin"},
        {"zskin", "b.zskin", "b.zskin"},
        {"zskin", "c.zskin.bak", "c.zskin.bak"}, // anywhere in the path counts
    };
    for (const Case& c : cases)
    {
        engine.SkinExtension = c.extension;
        const ColorManager::FileStatus status = engine.SaveThemeFile(In(c.chosen));
        EXPECT_FALSE(status.Failed) << status.Text;
        // The file must hold exactly the engine's current theme text.
        EXPECT_EQ(ReadFile(In(c.written)), engine.api.SaveTheme()) << c.chosen;
    }
}

TEST_F(Files, WriteFailuresAreReported)
{
    // A plain file named "plain" means "plain/inside" can never be made as a folder, so the save
    // must fail.
    std::ofstream(In("plain")) << "x";
    const ColorManager::FileStatus status = engine.SaveThemeFile(In("plain/inside/t"));
    EXPECT_TRUE(status.Failed);
    EXPECT_NE(status.Text.find("Could not save"), std::string::npos);
    EXPECT_TRUE(engine.LastFileStatus.Failed);
}

TEST_F(Files, SaveButtonWritesIntoTheSkinsFolderOnly)
{
    // This path is absolute under the scratch folder, so the first save succeeds.
    const fs::path skins = dir / "Zadrix" / "PelvonarSkins";
    engine.GetSkinFolder = [&] { return skins.string(); };
    EXPECT_FALSE(engine.SaveToSkinsFolder().Failed);
    EXPECT_EQ(ReadFile((skins / "ZadrixColorTheme.zskin").string()), engine.api.SaveTheme());

    // Without a Documents folder the folder would be relative to the host's
    // working folder: nothing is written, and the user is told.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    for (const char* folder : {"Zadrix/PelvonarSkins", ""})
    {
        engine.GetSkinFolder = [folder] { return std::string(folder); };
        EXPECT_TRUE(engine.SaveToSkinsFolder().Failed) << folder;
    }
    EXPECT_FALSE(fs::exists(dir / "ZadrixColorTheme.zskin"));
    // The refusal happens before anything is written, so not even a .tmp file is left.
    EXPECT_FALSE(fs::exists(dir / "Zadrix" / "PelvonarSkins" / "ZadrixColorTheme.zskin.tmp"));

    // Nor does a dialog open for Save As or Load.
    IGEditorDelegate editor(400, 300);
    std::unique_ptr<IGraphics> g = editor.OpenGraphics();
    fs::remove_all(dir / "Zadrix");
    engine.GetSkinFolder = [] { return std::string("Zadrix/PelvonarSkins"); };
    engine.SaveAsRequested = engine.LoadRequested = true;
    engine.ServeFileRequests(*g);
    // Both request flags are cleared even though neither dialog opened.
    EXPECT_FALSE(engine.SaveAsRequested || engine.LoadRequested);
    EXPECT_TRUE(engine.LastFileStatus.Failed);
    EXPECT_NE(engine.LastFileStatus.Text.find("No Documents folder"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "Zadrix"));
    editor.CloseGraphics();
    fs::current_path(cwd);
}

TEST_F(Files, ChosenFilesAreServedAtALaterPass)
{
    // Only recorded here; the file is written, with .zskin appended, by the next
    // ServeDialogResults.
    engine.OnSaveAsChosen(In("later"));
    EXPECT_FALSE(fs::exists(In("later.zskin")));
    engine.ServeDialogResults();
    EXPECT_TRUE(fs::exists(In("later.zskin")));

    // An empty path counts as a cancelled dialog, and it leaves the status unfailed.
    engine.OnLoadChosen(""); // cancelled
    engine.ServeDialogResults();
    EXPECT_FALSE(engine.LastFileStatus.Failed);
}

TEST_F(Files, LoadedFileBecomesWhatResetReturnsTo)
{
    ColorManager::Theme theme;
    // The theme has base "K" at angle 10, so Reset below can be told apart from the fixture's
    // angle of 60.
    theme.SetBaseColor("K", Solid({255, 200, 100, 0}, 10.f), {{"K", 0.f, 0.f}});
    std::ofstream(In("t.zskin")) << theme.ToCode();
    EXPECT_FALSE(engine.LoadThemeFile(In("t.zskin")).Failed);
    EXPECT_EQ(engine.ResetThemeCode(), theme.ToCode());
    EXPECT_EQ(engine.GetBase("K")->Color->GetStop(0).mColor, IColor(255, 200, 100, 0));

    engine.SetBaseAngle("K", 99.f);
    engine.AddBase("Extra", 0.f);
    // Drops "Extra" and the angle of 99, going back to the loaded file's single base.
    engine.Reset();
    EXPECT_EQ(engine.BaseColors().size(), 1u);
    EXPECT_EQ(engine.GetBase("K")->Angle, 10.f);
    EXPECT_EQ(member.Angle, 10.f);
}

TEST_F(Files, UnreadableOrEmptyFilesChangeNothing)
{
    std::ofstream(In("empty.zskin")).flush();
    // The length 17 is given explicitly so that the leading zero byte is kept in the string.
    std::ofstream(In("junk.zskin")) << std::string("\0\x01SetBaseColor(\"\xff", 17);
    const std::string before = engine.api.SaveTheme();
    const std::string reset = engine.ResetThemeCode();
    EXPECT_TRUE(engine.LoadThemeFile(In("empty.zskin")).Failed);
    EXPECT_TRUE(engine.LoadThemeFile(In("missing.zskin")).Failed);
    EXPECT_EQ(engine.api.SaveTheme(), before);
    EXPECT_EQ(engine.ResetThemeCode(), reset);
    // Text that holds no theme line loads nothing, and says it loaded.
    EXPECT_FALSE(engine.LoadThemeFile(In("junk.zskin")).Failed);
    EXPECT_EQ(engine.api.SaveTheme(), before);
}

} // namespace
} // namespace ZADRIX
