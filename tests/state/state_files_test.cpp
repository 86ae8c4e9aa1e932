// The options file and the load dumps, in a temporary home folder.
#include "state_rig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "foundation/files.h"
#include "plugin/engine/initial_preset.h"
#include "state/load_dumps.h"
#include "support/child_process.h"

namespace ZADRIX::test
{
namespace
{

namespace fs = std::filesystem;

// Each test gets its own TempHome, and File() is where the tests expect the options file: one
// fixed file name in a subfolder of home.Documents().
struct OptionsFileTest : ::testing::Test
{
    TempHome home;
    fs::path File() const { return home.Documents() / "Zadrix" / "Pelvonar.Zadrix"; }
};

// Constructing a state only computes the path; the check below finds not even the documents folder
// on disk, so construction alone creates nothing.
TEST_F(OptionsFileTest, LivesInTheDocumentsFolderAndIsNotCreatedBeforeASave)
{
    StateRig rig;
    EXPECT_EQ(rig.state.OptionsFile.FilePath, File().string());
    EXPECT_FALSE(fs::exists(home.Documents()));
}

// Only the second save's text, plus one newline, may be on disk. So a save replaces the file
// rather than appending, and it writes what Whole() gives at that moment.
TEST_F(OptionsFileTest, TwoSavesLeaveOneTextTheSecond)
{
    StateRig rig;
    ASSERT_TRUE(rig.state.SaveOptionFile());
    // The setting changes between the saves so that the two texts differ and a leftover first text
    // would show.
    rig.settings.ShowGrid = false;
    ASSERT_TRUE(rig.state.SaveOptionFile());
    EXPECT_EQ(ReadFile(File().string()), rig.Whole() + "\n");
}

// A folder with content sits where the file belongs. The save must report false with a message,
// and the folder and keep.txt must stay as they were.
TEST_F(OptionsFileTest, AFolderAtItsPathStaysAndTheSaveFails)
{
    fs::create_directories(File() / "inside");
    std::ofstream(File() / "inside" / "keep.txt") << "mine";
    StateRig rig;
    std::string error;
    EXPECT_FALSE(rig.state.SaveOptionFile(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile((File() / "inside" / "keep.txt").string()), "mine");
}

TEST_F(OptionsFileTest, ADocumentsFolderThatCannotBeWrittenFailsTheSaveWithoutRaising)
{
    // As an ordinary user: permissions do not bind root.
    auto asUser = [&]
    {
        // With read and execute only, the folder can be listed but nothing can be created in it,
        // so the save cannot make its subfolder.
        fs::create_directories(home.Documents());
        fs::permissions(home.Documents(), fs::perms::owner_read | fs::perms::owner_exec);
        StateRig rig;
        std::string error;
        EXPECT_FALSE(rig.state.SaveOptionFile(&error));
        EXPECT_FALSE(error.empty());
        // Write permission comes back before the child leaves, so the remove_all below can clear
        // the folder.
        fs::permissions(home.Documents(), fs::perms::owner_all);
    };
    // The lambda runs in a child process as an unprivileged user in home.Path; the test needs
    // RunInChild to report true.
    EXPECT_TRUE(RunInChild({.unprivileged = true, .folder = home.Path}, asUser));

    // The second way to fail runs in this process: a plain file stands where the documents folder
    // should be, so no folder can be made beneath it.
    fs::remove_all(home.Documents());
    std::ofstream(home.Documents()) << "a file where the folder should be";
    StateRig rig;
    std::string error;
    EXPECT_FALSE(rig.state.SaveOptionFile(&error));
    EXPECT_FALSE(error.empty());
}

TEST_F(OptionsFileTest, WithoutAHomeFolderThereIsNoFileAndNoFolder)
{
    // With HOME unset the state has no path and the save fails; the last check makes sure no
    // relative folder appeared in the working directory.
    unsetenv("HOME");
    StateRig rig;
    EXPECT_TRUE(rig.state.OptionsFile.FilePath.empty());
    std::string error;
    EXPECT_FALSE(rig.state.SaveOptionFile(&error));
    EXPECT_FALSE(fs::exists("Zadrix"));
}

TEST_F(OptionsFileTest, ANewInstanceStartsFromTheSavedDefault)
{
    StateRig first;
    // Both the devices and the settings change, so the default that the second instance loads must
    // carry the sound and the interface alike.
    first.chain.Devices = "<QX-SAT>default</QX-SAT>";
    first.settings.ShowGrid = false;
    first.settings.MouseWheelZoomSpeed = 12;
    ASSERT_TRUE(first.state.SaveOptionFile());

    StateRig second;
    // The second rig reads the file the first one wrote; equal Whole() texts show that nothing was
    // lost on the way.
    second.state.LoadDefaultConfig();
    EXPECT_EQ(second.Whole(), first.Whole());
    // The loaded default is an undo step of its own.
    EXPECT_EQ(*second.state.UndoRedoSlots[0].History.back(), second.state.SaveState(kWorkStateText));
}

TEST_F(OptionsFileTest, WithoutAUsableFileANewInstanceStartsFromTheInitialSound)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> prepare;
    } cases[] = {
        {"no file", [](const fs::path&) {}},
        {"an empty file", [](const fs::path& f) { std::ofstream(f) << ""; }},
        {"a foreign file", [](const fs::path& f) { std::ofstream(f) << "<Something>else</Something>\n"; }},
        {"a folder", [](const fs::path& f) { fs::create_directories(f); }},
        // Read at every new instance: nothing that would block it or fill its memory.
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        {"a link to a device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
        {"a file larger than any default",
         [](const fs::path& f)
         {
             // The file starts as a valid initial text, and resize_file pads it with zero bytes to
             // one byte past the limit, so only its size makes it unusable.
             std::ofstream(f) << InitialPresetText();
             fs::resize_file(f, SaveOptions::kMaxOptionFileBytes + 1);
         }},
    };
    for (const Case& c : cases)
    {
        // The folder is rebuilt for each case, so nothing left by the previous case stays behind,
        // such as a FIFO, a link or a folder. prepare then only has to put its own thing at
        // File().
        fs::remove_all(home.Documents());
        fs::create_directories(File().parent_path());
        c.prepare(File());
        StateRig fresh, reference;
        fresh.state.LoadDefaultConfig();
        // The reference is the state after ResetToInit. The fallback must match it exactly and
        // must hold a nonempty chain.
        reference.state.ResetToInit();
        EXPECT_EQ(fresh.Whole(), reference.Whole()) << c.name;
        EXPECT_FALSE(fresh.chain.Devices.empty()) << c.name;
    }
}

// ---- load dumps

struct LoadDumpsTest : ::testing::Test
{
    // The variable is cleared before and after each test, so neither the outer environment nor an
    // earlier test can turn dumps on.
    LoadDumpsTest() { unsetenv("PELVONAR_LOAD_DUMPS"); }
    ~LoadDumpsTest() override { unsetenv("PELVONAR_LOAD_DUMPS"); }
    // Lists whatever the dump folder holds, or nothing when the folder does not exist.
    std::vector<fs::path> Dumps() const
    {
        std::vector<fs::path> files;
        const fs::path folder = home.Documents() / "Zadrix" / "PelvonarLoadStateDumps";
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder))
                files.push_back(e.path());
        return files;
    }
    TempHome home;
};

TEST_F(LoadDumpsTest, LoadsWriteNoFilesUnlessAskedTo)
{
    // Without the variable, even a reset and a host restore leave the documents folder unmade.
    StateRig rig;
    rig.state.ResetToInit();
    rig.state.LoadHostState(rig.state.PublishedText(), true);
    EXPECT_FALSE(fs::exists(home.Documents()));
}

TEST_F(LoadDumpsTest, WhenAskedEachLoadIsRecordedWithoutItsSampleData)
{
    setenv("PELVONAR_LOAD_DUMPS", "1", 1);
    StateRig rig;
    // The sample goes into the library and the chain names its id, so the published text carries
    // the sample's data, which the assertion below finds as a C0 element.
    const std::string id = AddSample(rig.samples, 4000, 0.9);
    rig.chain.Devices = "<QX-SMPLR>" + id + "</QX-SMPLR>";
    rig.state.AddUndoState(nullptr);
    const std::string published = rig.state.PublishedText();
    ASSERT_NE(published.find("<C0>"), std::string::npos);

    StateRig other;
    other.state.LoadHostState(published, true);
    const std::vector<fs::path> files = Dumps();
    int raw = 0, loads = 0;
    for (const fs::path& f : files)
    {
        const std::string text = ReadFile(f.string());
        EXPECT_EQ(text.find("<C0>"), std::string::npos) << f;
        // rfind with position 0 tests whether the file name starts with the prefix.
        if (f.filename().string().rfind("STATE_LoadFunc_RawStorage_", 0) == 0)
        {
            ++raw;
            EXPECT_EQ(text.rfind("=== STATE.LoadFunc Raw Storage ===\nTimestamp: ", 0), 0u);
            // The recorded length is that of the whole published text, even though the dump's own
            // text holds no C0 element.
            EXPECT_NE(text.find("\nHostStateRestore: true\nStorage Length: " +
                                std::to_string(published.size()) + "\n"),
                      std::string::npos);
        }
        else
        {
            ++loads;
            // Every other dump starts with its own header and records the base frequency, the
            // restore flags and the stored content.
            EXPECT_EQ(text.rfind("=== LoadState_Now Dump ===\nTimestamp: ", 0), 0u) << f;
            EXPECT_NE(text.find("\nBaseHz: 440.000000\n"), std::string::npos);
            EXPECT_NE(text.find("\nHostStateRestore: true\nComingFromUndoRedo: false\nSI Tag: <"),
                      std::string::npos);
            EXPECT_NE(text.find("\n\n=== LS.Storage Content ===\n"), std::string::npos);
        }
    }
    // The library, the active slot and the interface.
    EXPECT_EQ(raw, 1);
    EXPECT_EQ(loads, 3);
}

TEST_F(LoadDumpsTest, OnlyTheNewestDumpsAreKept)
{
    setenv("PELVONAR_LOAD_DUMPS", "1", 1);
    StateRig rig;
    for (int i = 0; i < 30; ++i)
        rig.state.ResetToInit();
    // Thirty resets write more dumps than the limit allows; only the count is checked, and it must
    // equal LoadDumps::kMaxFiles.
    EXPECT_EQ(static_cast<int>(Dumps().size()), LoadDumps::kMaxFiles);
}

} // namespace
} // namespace ZADRIX::test
