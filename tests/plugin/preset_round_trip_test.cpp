// The instrument's own preset manager: a preset saved from the sound brings that sound's chain
// back after the sound was changed, and a host's state carries the preset the instrument stands on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "presets/factory_preset_table.h"
#include "presets/factory_presets.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"

namespace ZADRIX::Testing
{
namespace
{

struct PresetRoundTrip : ::testing::Test
{
    PresetRoundTrip()
    {
        setenv("HOME", home.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::create_directories(home.Path() / "Documents");
    }

    ZadrixPelvonar& Main() { return rig.Main(); }

    void Settle()
    {
        Processor& p = Main().MainChain.mProcessor;
        for (int pass = 0; pass < 50; ++pass)
        {
            Main().OnIdle();
            if (!p.mRendering && !p.mRenderRequested && !Main().Presets.PlugStateLoadPending) return;
            p.WaitForRender();
        }
        ADD_FAILURE() << "the chain kept rendering";
    }

    test::TempFolder home{"pelvonar_preset_trip"};
    ITimeInfo timeInfo; // outlives the instance, which keeps a pointer to it
    PelvonarRig rig{Hosting::kUnhosted};
};

TEST_F(PresetRoundTrip, ASavedPresetBringsItsSoundBack)
{
    Settle();
    PresetManager& presets = Main().Presets;
    ASSERT_TRUE(presets.EnsurePresetsFolder());
    presets.SetStandardRootFolder(true);
    const std::string saved = Main().MainChain.DevicesToString();

    FileBrowser::FileItem row;
    row.Browser = &presets.Browser;
    row.Setup(presets.MakePresetPath("mine"));
    row.AddAttribute("Name", "mine");
    row.AddAttribute("Author", "me");
    row.AddAttribute("Tags", "kick");
    const UndoRedo& history = Main().State.UndoRedoSlots[0];
    const std::size_t steps = history.History.size();
    ASSERT_TRUE(presets.SavePreset(row, "", false));
    Settle();
    EXPECT_EQ(presets.RemoteControl.DisplayText(), "mine");
    // The save loads the state it wrote once, as one undo step.
    EXPECT_FALSE(presets.PlugStateLoadPending);
    EXPECT_EQ(history.History.size(), steps + 1);
    EXPECT_EQ(Main().MainChain.DevicesToString(), saved);

    // Another sound: the factory "808".
    ASSERT_EQ(std::string(kFactoryPresetTable[0].Name), "808");
    Main().State.LoadState(std::string(FactoryPresetDocument(0)), kPresetLoad,
                           InstrumentState::LoadTiming::Now, false);
    Settle();
    ASSERT_NE(Main().MainChain.DevicesToString(), saved);

    presets.LoadPreset(row);
    Settle();
    EXPECT_EQ(Main().MainChain.DevicesToString(), saved);
    EXPECT_EQ(presets.Work.GetName(), "mine");
    // What a host saves now names the preset and the folder it lies in.
    const std::string text = Main().State.PublishedText();
    EXPECT_NE(text.find("mine.ZadrixPelvonarPreset</Path>"), std::string::npos);
    EXPECT_NE(text.find("<PresetsCurrentFolder>" + presets.GetCurrentFolder()), std::string::npos);
}

} // namespace
} // namespace ZADRIX::Testing
