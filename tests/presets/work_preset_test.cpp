// The work preset as the state stores and restores it.
#include "presets_fixture.h"

namespace ZADRIX::test
{
namespace
{

struct WorkPresetTest : PresetsTest
{
    // The browser selects the in-memory row of the factory preset 808, or the row of the file at
    // path (none when path is empty).
    void ExpectSelected(bool factory808, const fs::path& path)
    {
        const FileBrowser::FileItem* selected = presets->Browser.GetSelected();
        if (!factory808)
        {
            EXPECT_EQ(selected ? fs::path(selected->Path) : fs::path(), path);
            return;
        }
        ASSERT_NE(selected, nullptr);
        EXPECT_TRUE(selected->IsRamFile);
        EXPECT_EQ(selected->Name, "808");
    }
};

TEST_F(WorkPresetTest, StoredTextRoundTripsInItsOrder)
{
    Build();
    WorkPreset& w = presets->Work;
    w.Path = Root() / "a.ZadrixPelvonarPreset";
    w.IsAltered = true;
    w.Author = "Ann";
    w.Tags = "deep <dark>";
    const std::string text = w.WorkPresetToString();
    EXPECT_EQ(text, "<Path>" + (Root() / "a.ZadrixPelvonarPreset").string() +
                        "</Path><IsAltered>1</IsAltered><IsRam>0</IsRam><Author>Ann</Author><Tags>deep "
                        "\u2039dark\u203a</Tags>");

    // A preset bound to nothing says so, and is restored bound to nothing.
    w.Detach();
    const std::string detached = w.WorkPresetToString();
    EXPECT_EQ(detached.rfind("<Path>-</Path><IsAltered>0</IsAltered><IsRam>0</IsRam>", 0), 0u) << detached;
    w.StringToWorkPreset(detached);
    EXPECT_EQ(w.WorkPresetToString(), detached);
}

TEST_F(WorkPresetTest, RestoreBindsToWhatExists)
{
    Build({{"808", "<ZadrixPreset></ZadrixPreset>"}});
    const fs::path kick = Root() / "a" / "b" / "kick.ZadrixPelvonarPreset";
    const std::string userText = "<Path>" + kick.string() + "</Path><IsRam>0</IsRam>";
    WorkPreset& w = presets->Work;

    w.StringToWorkPreset(userText);
    EXPECT_EQ(w.GetName(), "-") << "no file there";
    Write(kick, "x");
    w.StringToWorkPreset(userText);
    EXPECT_EQ(w.GetName(), "kick");
    EXPECT_FALSE(w.IsAltered) << "a restore without the flag";

    // A factory work preset with the factory presets hidden brings them back and selects its row.
    presets->SetShowFactoryPresets(PresetManager::kFactoryOff, true);
    Settle();
    w.StringToWorkPreset("<Path>808.ZadrixPelvonarPreset</Path><IsRam>1</IsRam>");
    EXPECT_EQ(presets->FactoryPresetMode, PresetManager::kFactoryMixed);
    EXPECT_EQ(w.GetName(), "808");
    Settle();
    const FileBrowser::FileItem* selected = presets->Browser.GetSelected();
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->IsRamFile);
    EXPECT_EQ(selected->Name, "808");
    EXPECT_FALSE(presets->PlugStateLoadPending) << "selected, not loaded";

    w.StringToWorkPreset("<Author></Author><IsAltered>1</IsAltered>");
    EXPECT_TRUE(w.IsAltered);
    EXPECT_EQ(w.Author, "Author") << "an empty element leaves the field";
    // A text that names no preset is bound to the selected row.
    EXPECT_EQ(w.Path, selected->Path);

    w.IsRam = true;
    w.Path.clear();
    EXPECT_EQ(w.GetName(), "-");
    // A relative path names no preset, whatever the host's working folder holds.
    w.IsRam = false;
    w.Path = "-";
    EXPECT_FALSE(w.DoesExist());
}

// A restored text that names a preset (an undo step, a compare slot, a host state) binds that preset
// whichever row the browser has selected, and the browser then selects that preset's row, or none
// when it lists none: the strip's save writes into the selected row. Only a text that names no
// preset is bound to the selected row.
TEST_F(WorkPresetTest, ARestoreBindsThePresetItNamesAndSelectsItsRow)
{
    Build({{"808", "<ZadrixPreset></ZadrixPreset>"}});
    const fs::path a = Root() / "a.ZadrixPelvonarPreset", b = Root() / "b.ZadrixPelvonarPreset";
    Write(a, "x");
    Write(b, "x");
    presets->Browser.UpdateFileList("", "", "", "");
    Settle();
    WorkPreset& w = presets->Work;
    struct Case
    {
        const char* what;
        std::string text;
        fs::path path; // bound to
        bool isRam;
        fs::path selected; // the selected row's path; empty: none
        std::string name;  // the strip's
    };
    const fs::path gone = Root() / "gone.ZadrixPelvonarPreset";
    const Case cases[] = {
        {"another user preset", "<Path>" + a.string() + "</Path><IsRam>0</IsRam>", a, false, a, "a"},
        {"a factory preset", "<Path>808.ZadrixPelvonarPreset</Path><IsRam>1</IsRam>",
         "808.ZadrixPelvonarPreset", true, "", "808"},
        {"a preset whose file is gone", "<Path>" + gone.string() + "</Path><IsRam>0</IsRam>", gone, false, "",
         "-"},
        {"no preset", "<Path>-</Path><IsRam>0</IsRam>", "-", false, "", "-"},
        {"a text without a path", "<IsRam>0</IsRam>", b, false, b, "b"},
        {"a text with an empty path", "<Path></Path><IsRam>0</IsRam>", b, false, b, "b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        presets->Browser.SelectFileItemByPath(b, false);
        ASSERT_NE(presets->Browser.GetSelected(), nullptr);
        w.StringToWorkPreset(c.text);
        Settle();
        EXPECT_EQ(w.Path, c.path);
        EXPECT_EQ(w.IsRam, c.isRam);
        EXPECT_EQ(w.GetName(), c.name);
        ExpectSelected(c.isRam, c.selected);
        EXPECT_FALSE(presets->PlugStateLoadPending) << "selected, not loaded";
    }
}

// A listing asked to select a row (as a save asks for the file it wrote) and read while a restore
// binds the work preset elsewhere ends on the work preset's row.
TEST_F(WorkPresetTest, AListingEndsOnTheRowOfThePresetARestoreBound)
{
    Build({{"808", "<ZadrixPreset></ZadrixPreset>"}});
    const fs::path a = Root() / "a.ZadrixPelvonarPreset", b = Root() / "b.ZadrixPelvonarPreset";
    const fs::path elsewhere = Root() / "elsewhere" / "c.ZadrixPelvonarPreset";
    for (const fs::path& file : {a, b, elsewhere})
        Write(file, "x");
    struct Case
    {
        const char* what;
        std::string text;
        bool isRam;
        fs::path selected; // the selected row's path; empty: none
    };
    const Case cases[] = {
        {"a user preset listed", "<Path>" + a.string() + "</Path><IsRam>0</IsRam>", false, a},
        {"a factory preset", "<Path>808.ZadrixPelvonarPreset</Path><IsRam>1</IsRam>", true, ""},
        {"a user preset in another folder, whose listing follows",
         "<Path>" + elsewhere.string() + "</Path><IsRam>0</IsRam>", false, elsewhere},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        presets->Browser.UpdateFileList("", "", "", b);
        presets->Work.StringToWorkPreset(c.text);
        Settle();
        ExpectSelected(c.isRam, c.selected);
    }
}

} // namespace
} // namespace ZADRIX::test
