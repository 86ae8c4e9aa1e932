#include "presets/work_preset.h"

#include <cmath>
#include <system_error>

#include "foundation/number_text.h"
#include "foundation/storage.h"
#include "presets/preset_manager.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

std::string WorkPreset::WorkPresetToString() const
{
    std::string text;
    // A preset bound to nothing says so: an empty path would be read as naming none, and a restore
    // would bind the row the browser happens to have selected.
    text += MakeStorageTextString("Path", Path.empty() ? std::string(kNoPath) : Path.string());
    text += MakeStorageString("IsAltered", NumToString(IsAltered));
    text += MakeStorageString("IsRam", NumToString(IsRam));
    text += MakeStorageTextString("Author", Author);
    text += MakeStorageTextString("Tags", Tags);
    return text;
}

void WorkPreset::StringToWorkPreset(const std::string& text)
{
    const StorageProcessor::StorageItem root(text, "");
    FileBrowser* browser = Owner ? &Owner->Browser : nullptr;
    const FileBrowser::FileItem* selected = browser ? browser->GetSelected() : nullptr;

    IsAltered = false;
    auto value = [&](const char* tag) -> const StorageProcessor::StorageItem*
    { return root.GetSIByTag(tag, false); };
    auto flag = [&](const StorageProcessor::StorageItem* item, bool& target)
    {
        double number = 0.0;
        // A value that is no number counts as missing.
        if (item && TryStringToDouble(item->GetValue(text, false, false), number) && std::isfinite(number))
            target = number != 0.0;
    };
    // A text that names no preset is bound to the row the browser has selected, if any.
    const StorageProcessor::StorageItem* named = value("Path");
    if (named)
        Path = named->GetValue(text, false, false);
    else
        Path = selected ? fs::path(selected->Path) : fs::path(kNoPath);
    flag(value("IsAltered"), IsAltered);
    flag(value("IsRam"), IsRam);
    if (const auto* item = value("Author")) Author = item->GetValue(text, false, false);
    if (const auto* item = value("Tags")) Tags = item->GetValue(text, false, false);

    if (!Owner) return;
    Owner->RemoteControl.RePaintName();

    FileBrowser::FileItem row;
    row.Browser = browser;
    std::error_code ec;
    const bool fileThere = Path.is_absolute() && fs::exists(fs::status(Path, ec));
    if (fileThere || !IsRam)
        row.Setup(Path);
    else
    {
        // A factory preset is listed only while in-memory rows are; the listing that shows them
        // selects it.
        if (Owner->FactoryPresetMode == PresetManager::kFactoryOff)
            Owner->SetShowFactoryPresets(PresetManager::kFactoryMixed, true);
        else
            Owner->AddHardCodePresets();
        row.SetupAsRAMFile(Path);
    }
    // The restored sound is the one this binding came with, not the one a pick still being read
    // would go back to.
    Owner->WorkBeforePick.reset();
    if (selected && !named) return; // its row is selected already
    // The binding the text holds wins over the browser's selection, and the selection follows it:
    // the strip's save writes the sound into the selected row, and it must write into the preset
    // the sound came from (an undo after two picks would otherwise write the first preset's sound
    // into the second's file). A preset not listed now is selected by the listing that lists it.
    Owner->SelectWorkPresetRow();
    if (!browser->GetSelected() && DoesExist()) Owner->SelectRowQuietly(row);
}

std::string WorkPreset::GetName() const
{
    if (IsRam) return Path.empty() ? "-" : Path.stem().string();
    return DoesExist() ? Path.stem().string() : "-";
}

bool WorkPreset::DoesExist() const
{
    if (IsRam) return true;
    if (Path.empty() || !Path.is_absolute()) return false;
    std::error_code ec;
    return fs::exists(fs::status(Path, ec));
}

void WorkPreset::Detach()
{
    Path.clear();
    IsRam = false;
    IsAltered = false;
}

} // namespace ZADRIX
