/*
 * Saves and restores the browser's state as tagged storage text: the listen-on-click toggle, root
 * and current folders, the selected file's path and the search text. Paths are XORed with PathKey
 * and base64-encoded when saved; on restore a stored value is used as it stands when it is a valid
 * path, else decoded. Restoring changes a folder only when its path comes back non-empty.
 */
#include <cmath>

#include "browser/file_browser.h"
#include "foundation/base64/base64.h"
#include "foundation/files.h"
#include "foundation/number_text.h"
#include "foundation/storage.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

std::string FileBrowser::xorEncryptDecrypt(const std::string& data, const std::string& key, bool encrypt)
{
    // Empty data or an empty key returns data as given; text that is not valid base64 decodes to
    // an empty string.
    if (data.empty() || key.empty()) return data;
    std::string bytes;
    if (encrypt)
        bytes = data;
    else if (std::optional<std::string> decoded = DecodeBase64(data))
        bytes = std::move(*decoded);
    else
        return {};
    // The key repeats over the bytes: with a 2-byte key, byte 2 uses key[0], since 2 % 2 = 0.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return encrypt ? EncodeBase64(bytes) : bytes;
}

std::string FileBrowser::FileBrowserToStorageString() const
{
    auto scrambled = [this](const fs::path& p) { return xorEncryptDecrypt(p.string(), PathKey, true); };
    const FileItem* selected = GetSelected();
    // A folder row stores an empty path, so only a file selection is kept.
    const fs::path select = selected && !selected->IsFolderRow() ? fs::path(selected->Path) : fs::path();
    std::string text;
    text += MakeStorageString("ListenOnClick", NumToString(SpeakerButton.GetActiveState() != 0));
    text += MakeStorageString("RootFolder", scrambled(RootFolder));
    text += MakeStorageString("CurrentFolder", scrambled(CurrentFolder));
    text += MakeStorageString("SelectPath", scrambled(select));
    text += MakeStorageTextString("Search", SearchField.Changer.GetString());
    return text;
}

void FileBrowser::StorageStringToFileBrowser(const std::string& text, bool requestScan)
{
    const StorageProcessor::StorageItem root(text, "");
    const fs::path oldRoot = RootFolder, oldCurrent = CurrentFolder;

    if (const auto* item = root.GetSIByTag("ListenOnClick", false))
    {
        double value = 0.0;
        // A value that is no number counts as missing.
        if (TryStringToDouble(item->GetValue(text, false, false), value) && std::isfinite(value))
            SpeakerButton.SetActiveState(value != 0.0 ? 1 : 0);
    }

    // A stored folder is taken as it stands when it names something on disk,
    // else unscrambled; a text with a NUL in it names nothing.
    auto restored = [&](const char* tag)
    {
        const auto* item = root.GetSIByTag(tag, false);
        if (!item) return fs::path();
        const std::string value = item->GetValue(text, false, false);
        if (value.empty()) return fs::path();
        if (value.find('\0') == std::string::npos && PathIsValid(value)) return fs::path(value);
        const std::string plain = xorEncryptDecrypt(value, PathKey, false);
        if (!plain.empty() && plain.find('\0') == std::string::npos && PathIsValid(plain))
            return fs::path(plain);
        return fs::path();
    };
    const fs::path rootFolder = restored("RootFolder");
    const fs::path currentFolder = restored("CurrentFolder");
    const fs::path select = restored("SelectPath");

    std::string search;
    // The "Search" tag wins; "FilterFor" is read only when "Search" is absent.
    if (const auto* item = root.GetSIByTag("Search", false))
        search = item->GetValue(text, false, false);
    else if (const auto* filter = root.GetSIByTag("FilterFor", false))
        search = filter->GetValue(text, false, false);

    if (!rootFolder.empty()) RootFolder = rootFolder;
    if (!currentFolder.empty()) CurrentFolder = currentFolder;

    // A scan starts only when asked for and a folder differs from before the restore; otherwise a
    // stored file is looked up among the rows already listed.
    if (requestScan && (RootFolder != oldRoot || CurrentFolder != oldCurrent))
        UpdateFileList(rootFolder, currentFolder, search, select);
    else if (!select.empty())
        SetSelected(GetFileItemByPath(select));
}

} // namespace ZADRIX
