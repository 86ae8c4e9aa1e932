// A preset manager built on a headless editor, with a temporary HOME (so Documents, the presets
// folder and the trash are the test's own) and a fake instrument state.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_settle.h"
#include "foundation/files.h"
#include "plugin/engine/sync_engine.h"
#include "presets/preset_document.h"
#include "presets/preset_manager.h"
#include "support/temp_folder.h"
#include "ui/headless_editor.h"
#include "ui/text_entry_helper.h"
#include "ui/tool_tips.h"

namespace ZADRIX::test
{

namespace fs = std::filesystem;

// A small state in the order an instrument writes one: the work preset first.
inline std::string FakeState(const std::string& sound, const std::string& workPreset = "")
{
    return MakeStorageString("WorkPreset", workPreset) + MakeStorageString("RootNote", "F#1 ") +
           MakeStorageString("ViewLoopLength", "<SLMOD>350 ms|2</SLMOD>") + MakeStorageString("Sound", sound);
}

class PresetsTest : public ::testing::Test
{
  protected:
    PresetsTest()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
        ::setenv("HOME", home.Path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        fs::create_directories(home / "Documents");
        editor.hub.Tips = std::make_unique<ToolTips>(&editor.hub, "ToolTips");
        editor.hub.TextEntry = std::make_unique<TextEntryHelper>(&editor.hub);
        // As after the host has played: 48 kHz at 120 beats per minute.
        sync.SetProcessor(&processor);
        editor.hub.Sync = &sync;
    }
    ~PresetsTest() override
    {
        presets.reset();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            ::unsetenv(name);
        for (const auto& [name, value] : saved)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    // The manager as the instrument sets it up; factory: the in-memory presets it lists.
    // makeFolder: the presets folder exists beforehand, as after an earlier session.
    void Build(std::vector<PresetManager::HardcodePreset> factory = {}, bool makeFolder = true)
    {
        presets = std::make_unique<PresetManager>();
        PresetManager& p = *presets;
        p.SendPlugState = [this]
        { presets->PlugStateText = FakeState(sound, presets->Work.WorkPresetToString()); };
        p.AddHardcodedPresets = [factory] { return factory; };
        p.AttributeStopTag = "ViewLoopLength";
        p.AddPresetAttributes = LengthAndNoteReader(p.LengthSelectors);
        p.LengthSelectors.Set({}, sync.Timing(), 440.0);
        p.Construct(&editor.hub, "PresetManager", -1, nullptr, &style, &editor.hub.Master->Node(), true,
                    false);
        if (makeFolder) p.EnsurePresetsFolder();
        p.SetStandardRootFolder(true);
        Settle();
    }

    // Idle passes until the browser's scans are shown.
    void Settle()
    {
        test::Settle(presets->Browser, [this] { presets->OnIdle(); });
    }

    fs::path Root() const { return presets->PresetsFolder(); }

    // Opens a folder of the browser and shows it.
    void Open(const fs::path& folder)
    {
        presets->Browser.UpdateFileList(Root(), folder, "", "");
        Settle();
    }

    // A listed row by its shown name.
    FileBrowser::FileItem* Row(const std::string& name, bool inMemory = false)
    {
        for (const VarTable::VarPtr& row : presets->Browser.FileTable.TopLevel())
            if (auto* item = FileBrowser::ItemOf(row))
                if (item->Name == name && item->IsRamFile == inMemory) return item;
        return nullptr;
    }
    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        for (const VarTable::VarPtr& row : presets->Browser.FileTable.TopLevel())
            if (auto* item = FileBrowser::ItemOf(row)) names.push_back(item->Name);
        return names;
    }

    // A row for a save: its path and the attributes the panel would give it.
    FileBrowser::FileItem NewRow(const std::string& name, const std::string& author = "me",
                                 const std::string& tags = "kick")
    {
        FileBrowser::FileItem row;
        row.Browser = &presets->Browser;
        row.Setup(presets->MakePresetPath(name));
        row.AddAttribute("Name", name);
        row.AddAttribute("Author", author);
        row.AddAttribute("Tags", tags);
        return row;
    }

    fs::path TrashFolder() const { return home / ".local/share/Trash/files"; }

    static void Write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // The host's set-up the instance's follower reads.
    struct At48k : IPlugProcessor
    {
        At48k() { mSampleRate = 48000.0; }
    };

    std::vector<std::pair<std::string, std::string>> saved;
    TempFolder home{"pelvonar_presets"};
    At48k processor;
    SyncEngine sync;
    HeadlessEditor editor;
    PlaneStyle style = DefaultPlaneStyle();
    std::string sound = "first";
    std::unique_ptr<PresetManager> presets;
};

} // namespace ZADRIX::test
