// The work preset as the state stores and restores it.
#include "presets_fixture.h"

namespace ZADRIX::test
{
namespace
{

using WorkPresetTest = PresetsTest;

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
    // With a row selected, that row's path wins over the stored one.
    EXPECT_EQ(w.Path, selected->Path);

    w.IsRam = true;
    w.Path.clear();
    EXPECT_EQ(w.GetName(), "-");
    // A relative path names no preset, whatever the host's working folder holds.
    w.IsRam = false;
    w.Path = "-";
    EXPECT_FALSE(w.DoesExist());
}

} // namespace
} // namespace ZADRIX::test
