// The preset store: documents and names, the presets folder, loading, saving, updating and
// deleting presets, the folder operations, the factory presets and the idle step.
#include <algorithm>
#include <map>
#include <system_error>

#include "browser/file_recycle.h"
#include "browser/path_display.h"
#include "foundation/files.h"
#include "foundation/time_text.h"
#include "plugin/engine/host_state_hand_over.h"
#include "presets/preset_document.h"
#include "presets/preset_manager.h"
#include "ui/hub.h"
#include "ui/notice.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{

bool IsFolder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec));
}

bool Exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The state text without its first work-preset element: a preset never carries one.
std::string WithoutWorkPreset(std::string state)
{
    const size_t start = state.find("<WorkPreset>");
    if (start == std::string::npos) return state;
    const std::string close = "</WorkPreset>";
    const size_t end = state.find(close, start);
    if (end == std::string::npos) return state;
    state.erase(start, end + close.size() - start);
    return state;
}

// A folder lies in the tree under root (root itself included), compared by name.
bool InTree(const fs::path& path, const fs::path& root)
{
    if (path.empty() || root.empty()) return false;
    try
    {
        return FileIsInFolder(path, root, true);
    }
    catch (...)
    {
        return false;
    }
}

} // namespace

PresetManager::PresetManager() = default;
PresetManager::~PresetManager() = default;

// ---------------------------------------------------------------- documents and names

std::string PresetManager::MakePreset(const std::string& state, const std::string& author,
                                      const std::string& tags) const
{
    return MakePresetDocument({CurrentVersion, author, tags, GetDateAndTime()}, state);
}

std::string PresetManager::GetPresetData(const std::string& path)
{
    return ReadPresetDocument(path);
}

std::string PresetManager::GetPresetAttribute(const StorageProcessor::StorageItem* tree,
                                              const std::string& text, const std::string& element)
{
    return PresetHeaderValue(tree, text, element);
}

std::string PresetManager::MakePresetFileType() const
{
    return PresetFileType(ProductName);
}

std::string PresetManager::MakePresetFileName(const std::string& name, bool withExtension) const
{
    return withExtension ? name + "." + MakePresetFileType() : name;
}

fs::path PresetManager::MakePresetPath(const std::string& name) const
{
    return Browser.CurrentFolder / MakePresetFileName(name, true);
}

fs::path PresetManager::PresetsFolder() const
{
    const std::string documents = getDocumentsDir();
    if (documents.empty()) return {};
    return fs::path(documents) / "Zadrix" / (ProductName + "Presets");
}

// ---------------------------------------------------------------- folders of the browser

bool PresetManager::EnsurePresetsFolder()
{
    const fs::path folder = PresetsFolder();
    if (folder.empty()) return false;
    if (IsFolder(folder)) return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return !ec && IsFolder(folder);
}

void PresetManager::SetStandardRootFolder(bool refresh)
{
    const fs::path folder = PresetsFolder();
    if (folder.empty() || !IsFolder(folder))
    {
        // Made when a preset is first written or the browser is first shown; until then the
        // browser points at where it will be, and scans have nothing of the disk to list.
        if (!folder.empty()) Browser.RootFolder = Browser.CurrentFolder = folder;
        return;
    }
    Browser.SetRootFolder(folder);
    if (!InTree(Browser.CurrentFolder, folder) || !IsFolder(Browser.CurrentFolder))
        Browser.SetCurrentFolder(folder);
    if (refresh) RequestListing();
}

std::string PresetManager::GetRootFolder() const
{
    return Browser.RootFolder.string();
}

std::string PresetManager::GetCurrentFolder() const
{
    return Browser.CurrentFolder.string();
}

void PresetManager::RestoreFolders(const std::string& root, const std::string& current)
{
    const fs::path presets = PresetsFolder();
    if (presets.empty()) return;
    auto usable = [&presets](const fs::path& p) { return InTree(p, presets) && IsFolder(p); };
    const fs::path newRoot = usable(root) ? fs::path(root) : presets;
    const fs::path newCurrent = usable(current) && InTree(current, newRoot) ? fs::path(current) : newRoot;
    if (!IsFolder(newRoot))
    {
        Browser.RootFolder = Browser.CurrentFolder = presets;
        return;
    }
    Browser.SetRootFolder(newRoot);
    Browser.SetCurrentFolder(newCurrent);
}

void PresetManager::RequestListing(const fs::path& select)
{
    // Until the presets folder is made (a preset written, the page opened), a listing names it:
    // one without folders would fall back to Documents, and the next new preset would land there.
    if (!IsFolder(PresetsFolder()))
        Rescan(select);
    else
        Browser.UpdateFileList("", "", "", select);
}

void PresetManager::Rescan(const fs::path& select)
{
    Browser.UpdateFileList(Browser.RootFolder, Browser.CurrentFolder, "", select);
}

void PresetManager::SelectRowQuietly(const FileItem& row)
{
    if (row.IsRamFile)
    {
        for (const VarTable::VarPtr& var : Browser.FileTable.TopLevel())
            if (const FileItem* item = FileBrowser::ItemOf(var);
                item && item->IsRamFile && item->Name == row.Name)
            {
                Browser.FileTable.SetSelection(var, false);
                Browser.FileTable.MoveSelectedItemInView();
                return;
            }
        return; // the completion of the next listing selects it
    }
    if (Browser.GetFileItemByPath(row.Path))
    {
        Browser.SelectFileItemByPath(row.Path, false);
        return;
    }
    if (Exists(row.Path)) RequestListing(row.Path);
}

// ---------------------------------------------------------------- presets

void PresetManager::LoadPreset(FileItem& row)
{
    if (row.IsFolderRow()) return;
    // A preset is a state text, held to the bound of the host's state texts: a larger file is
    // refused unread; the work preset and the sound stay as they are.
    constexpr std::uintmax_t kMaxBytes = HostStateHandOver::kMaxQueuedBytes;
    std::uintmax_t bytes = 0;
    if (std::error_code ec; !row.IsRamFile && fs::is_regular_file(fs::status(row.Path, ec)))
    {
        bytes = fs::file_size(row.Path, ec);
        if (ec) bytes = 0;
    }
    if (bytes > kMaxBytes) return RefusePick(Refusal::TooLarge, PickOf(row));
    std::string text;
    bool large = false;
    if (row.IsRamFile)
    {
        if (const std::string* data = row.GetRamFileData()) text = *data;
    }
    else
    {
        large = bytes > kLoadInBackgroundBytes;
        // This thread reads no more than a small preset holds: a file that has grown past that
        // since it was measured is left to the worker as a large one is. A FIFO or a device at the
        // path is not read.
        if (!large)
        {
            std::optional<std::string> read =
                ReadRegularFile(row.Path, kLoadInBackgroundBytes, &large,
                                StopCheck(nullptr, &WatchLoadStops).In("read on the idle thread"));
            if (!large && !read) return RefusePick(Refusal::Unreadable, PickOf(row));
            if (read) text = std::move(*read);
        }
        if (large)
        {
            // A newer pick wins over a large preset still being read, and does not wait for that read.
            BackgroundLoad.Drop();
            BindPick(row);
            BackgroundLoad.Start(row.Path, kMaxBytes, WatchLoadStops);
            // An offline block waits for the picked sound while its file is read, too.
            if (HubPtr && HubPtr->Request) ReadAsked = HubPtr->Request->Ask();
            return;
        }
    }
    if (text.empty()) return RefusePick(Refusal::Empty, PickOf(row));
    PresetDocumentParts parts = TakePresetDocumentApart(text);
    if (parts.State.empty()) return RefusePick(Refusal::NoPreset, PickOf(row));
    BackgroundLoad.Drop();
    ReadAsked.LetGo();
    BindPick(row);
    ApplyLoadedDocument(std::move(parts), &row);
}

void PresetManager::BindPick(const FileItem& row)
{
    // A pick over one whose load is still to come keeps the binding the sound was loaded with.
    if (!WorkBeforePick) WorkBeforePick = Work;
    const PickedRow picked = PickOf(row);
    Work.IsRam = picked.IsRam;
    Work.Path = picked.Path;
    Work.IsAltered = false;
    RemoteControl.RePaintName();
}

void PresetManager::UnbindPick()
{
    if (WorkBeforePick) Work = *WorkBeforePick;
    WorkBeforePick.reset();
    RemoteControl.RePaintName();
}

PresetManager::PickedRow PresetManager::PickOf(const FileItem& row) const
{
    if (row.IsRamFile) return {true, fs::path(MakePresetFileName(row.Name, true))};
    return {false, row.Path};
}

VarTable::VarPtr PresetManager::ListedRow(const PickedRow& row) const
{
    if (row.Path.empty()) return nullptr;
    const std::string name = row.Path.stem().string();
    for (const VarTable::VarPtr& var : Browser.FileTable.TopLevel())
        if (const FileItem* item = FileBrowser::ItemOf(var);
            item && !item->IsFolderRow() && item->IsRamFile == row.IsRam &&
            (row.IsRam ? item->Name == name : item->Path == row.Path))
            return var;
    return nullptr;
}

void PresetManager::SelectWorkPresetRow()
{
    Browser.UsersPick = {};
    if (const VarTable::VarPtr row = ListedRow({Work.IsRam, Work.Path}))
    {
        Browser.FileTable.SetSelection(row, false);
        UpdatePresetInputFields(*FileBrowser::ItemOf(row));
    }
    else
        Browser.FileTable.ResetSelection();
    Browser.FileTable.TablePlane.RePaint(nullptr);
}

void PresetManager::RefusePick(Refusal why, const PickedRow& row)
{
    struct Reason
    {
        const char* Strip;    // the strip's, before the name: a display too narrow still shows it
        const char* Sentence; // the hub notice's
    };
    static const std::string kLimit = std::to_string(HostStateHandOver::kMaxQueuedBytes >> 20) + " MB";
    const Reason reason = [why]() -> Reason
    {
        switch (why)
        {
        case Refusal::TooLarge:
            return {"Too large to load (over ", "it is larger than "};
        case Refusal::Unreadable:
            return {"Not a file that can be read", "it is no regular file that can be read"};
        case Refusal::Empty:
            return {"An empty file", "the file is empty"};
        case Refusal::NoPreset:
            return {"No preset in the file", "no preset could be read from the file"};
        case Refusal::LoadFailed:
            return {"Could not be loaded", "its load failed"};
        case Refusal::TooManyDevices:
            break;
        }
        return {"Too many devices to load", ""};
    }();
    const bool tooLarge = why == Refusal::TooLarge;
    const std::string name = row.Path.stem().string();
    Notice = {std::string(reason.Strip) + (tooLarge ? kLimit + ")" : "") + ": " + name,
              Work.WorkPresetToString(), row};
    // The click or step that picked the row selected it; left so, the strip's save would write the
    // sound into it.
    SelectWorkPresetRow();
    RemoteControl.RePaintName();
    if (why == Refusal::TooManyDevices || !HubPtr || !HubPtr->Notices) return;
    HubPtr->Notices->Show("The preset \"" + name + "\" was not loaded: " + reason.Sentence +
                          (tooLarge ? kLimit + ", the most a preset holds" : "") +
                          ".<br>The instrument keeps the sound it had.");
}

void PresetManager::StateLoadRefused(bool tooManyDevices)
{
    const PickedRow picked{Work.IsRam, Work.Path};
    UnbindPick();
    RefusePick(tooManyDevices ? Refusal::TooManyDevices : Refusal::LoadFailed, picked);
}

void PresetManager::ApplyLoadedDocument(PresetDocumentParts parts, FileItem* row)
{
    Work.Author = parts.Author.value_or("Author");
    Work.Tags = parts.Tags.value_or("Tags");
    PlugStateText = std::move(parts.State);
    PlugStateTree = std::move(parts.StateTree);
    if (row) UpdatePresetInputFields(*row);
    PlugStateLoadPending = true;
    if (HubPtr && HubPtr->Request) LoadAsked.Join(HubPtr->Request->Ask());
    if (row) Browser.SetSelected(row);
}

void PresetManager::ApplyBackgroundLoad()
{
    std::optional<PresetFileLoad::Result> loaded = BackgroundLoad.Take();
    if (!loaded) return;
    // The read's ask is held until its document is applied (which asks for its load) or refused.
    const RenderRequest::Hold read = std::move(ReadAsked);
    // A load, a save or a restore since the pick has bound the work preset elsewhere: that binding
    // stands.
    if (Work.IsRam || Work.Path != loaded->Path)
    {
        WorkBeforePick.reset();
        return;
    }
    const Refusal why = loaded->Larger ? Refusal::TooLarge : Refusal::Unreadable;
    if (!loaded->Read || loaded->Parts.State.empty())
    {
        UnbindPick();
        return RefusePick(loaded->Read ? Refusal::NoPreset : why, {false, loaded->Path});
    }
    ApplyLoadedDocument(std::move(loaded->Parts), Browser.GetFileItemByPath(loaded->Path));
}

void PresetManager::MarkAltered()
{
    // A pick whose load is still to come brings a sound of its own, unchanged.
    (WorkBeforePick ? *WorkBeforePick : Work).IsAltered = true;
    RemoteControl.RePaintName();
}

void PresetManager::StopWorkers()
{
    Browser.StopWorker();
    BackgroundLoad.Stop();
}

std::string PresetManager::LoadNoticeText() const
{
    if (Notice.Text.empty() || Work.WorkPresetToString() != Notice.WorkPresetWhenRefused) return {};
    return Notice.Text;
}

void PresetManager::EndLoadNotice()
{
    Notice = {};
    RemoteControl.RePaintName();
}

bool PresetManager::SavePreset(FileItem& row, const std::string& state, bool overwrite)
{
    if (row.IsRamFile) return false;
    std::map<std::string, std::string> attributes;
    for (const FileBrowser::Attribute& a : row.Attributes)
        attributes.emplace(a.Name, a.Value);
    const std::string name = attributes["Name"];
    if (!IsSinglePathComponent(name)) return false;
    const fs::path target = MakePresetPath(name);

    // Only a preset file is ever replaced; a folder or anything else in the way refuses the save.
    std::error_code ec;
    const fs::file_status there = fs::symlink_status(target, ec);
    if (fs::exists(there))
    {
        if (!fs::is_regular_file(fs::status(target, ec)) || !overwrite) return false;
    }

    // The state captured for the document also carries the new binding, which the reload of the
    // next idle step restores; a failed write puts the old one back.
    const WorkPreset before = Work;
    Work.Path = target;
    Work.IsRam = false;
    Work.IsAltered = false;
    PlugStateText.clear();
    PlugStateTree.reset();
    SendPlugState();
    const std::string document = MakePreset(WithoutWorkPreset(state.empty() ? PlugStateText : state),
                                            attributes["Author"], attributes["Tags"]);
    if (!WritePresetFile(target, document))
    {
        Work = before;
        return false;
    }

    // The save has bound the work preset anew: a pick whose load is still to come is not gone back to.
    WorkBeforePick.reset();
    Browser.FileTable.ResetSelection();
    RequestListing(target);
    PlugStateLoadPending = true;
    if (HubPtr && HubPtr->Request) LoadAsked.Join(HubPtr->Request->Ask());
    return true;
}

bool PresetManager::WritePresetFile(const fs::path& target, const std::string& document)
{
    // The new document is complete on disk before anything is replaced: a full disk or a
    // refused folder leaves the old preset where it was.
    const fs::path folder = target.parent_path();
    std::string hidden = target.filename().string();
    hidden.insert(hidden.begin(), '.');
    hidden.append(".part");
    const fs::path part = folder / hidden;
    try
    {
        fs::create_directories(folder);
        WriteFileAtomically(part.string(), document + "\n");
    }
    catch (...)
    {
        std::error_code ec;
        fs::remove(part, ec);
        return false;
    }
    std::error_code ec;
    // A replaced preset can be had back from the trash; where there is none, the rename below
    // replaces it in one step.
    if (fs::exists(fs::symlink_status(target, ec))) TrashFile(target);
    fs::rename(part, target, ec);
    if (ec)
    {
        fs::remove(part, ec);
        return false;
    }
    HeadCache.Forget(target);
    return true;
}

bool PresetManager::TrashFile(const fs::path& path)
{
    HeadCache.Forget(path);
    return FileRecycle(path);
}

void PresetManager::DeletePreset(FileItem& row, bool refresh)
{
    if (row.IsRamFile || row.IsFolderRow()) return;
    if (!TrashFile(row.Path)) return;
    Work.Detach();
    RemoteControl.RePaintName();
    if (refresh) Rescan({});
}

void PresetManager::UpdatePreset(FileItem& row)
{
    FileItem copy;
    copy.Browser = &Browser;
    copy.CopyFromOther(row);
    const fs::path target = MakePresetPath(copy.Name);
    if (row.IsRamFile) copy.Setup(target);
    copy.IsRamFile = false;
    const fs::path old = row.IsRamFile ? fs::path() : fs::path(row.Path);
    if (!SavePreset(copy, "", true)) return;
    // A preset written under another path than its old file's replaces that file too.
    if (!old.empty() && !SamePath(old, target)) TrashFile(old);
}

// ---------------------------------------------------------------- folders

bool PresetManager::MakeFolder(const std::string& name)
{
    if (!IsSinglePathComponent(name)) return false;
    if (SamePath(Browser.CurrentFolder, PresetsFolder())) EnsurePresetsFolder();
    const fs::path path = Browser.CurrentFolder / name;
    if (Exists(path)) return false;
    std::error_code ec;
    if (!fs::create_directory(path, ec) || ec) return false;
    Rescan({});
    return true;
}

bool PresetManager::RenameFolder(const std::string& newName, const fs::path& folder)
{
    if (!IsSinglePathComponent(newName) || SamePath(folder, Browser.RootFolder) ||
        !InTree(folder, Browser.RootFolder) || !IsFolder(folder))
        return false;
    const fs::path path = folder.parent_path() / newName;
    if (Exists(path)) return false;
    std::error_code ec;
    fs::rename(folder, path, ec);
    if (ec) return false;
    HeadCache.Clear();
    Rescan({});
    return true;
}

bool PresetManager::DeleteFolder(const fs::path& folder)
{
    if (folder.empty() || SamePath(folder, Browser.RootFolder) || !InTree(folder, Browser.RootFolder))
        return false;
    if (!FileRecycle(folder)) return false;
    HeadCache.Clear();
    Rescan({});
    return true;
}

// ---------------------------------------------------------------- factory presets

void PresetManager::AddHardCodePresets()
{
    Browser.RamFiles.clear();
    for (HardcodePreset& preset : AddHardcodedPresets())
        Browser.AddRamFile({std::move(preset.Name), std::move(preset.Text)});
}

void PresetManager::ApplyFactoryPresetMode(int mode)
{
    FactoryPresetMode = std::clamp(mode, static_cast<int>(kFactoryOff), static_cast<int>(kFactoryOnly));
    Browser.ShowRamFiles = FactoryPresetMode != kFactoryOff;
    Browser.ShowDiskFiles = FactoryPresetMode != kFactoryOnly;
    FactoryPresetsButton.PlaneValue = FactoryPresetMode / 2.0;
}

void PresetManager::SetShowFactoryPresets(int mode, bool refresh)
{
    ApplyFactoryPresetMode(mode);
    AddHardCodePresets();
    if (refresh) RequestListing();
}

// ---------------------------------------------------------------- idle step

bool PresetManager::IsListed(const FileItem* item) const
{
    if (!item) return false;
    for (const VarTable::VarPtr& var : Browser.FileTable.TopLevel())
        if (var && var.get() == item) return true;
    return false;
}

void PresetManager::SelectAdjacent(bool next)
{
    // A step goes on from a refused preset, although the list shows the work preset's row again.
    if (!LoadNoticeText().empty())
        if (const VarTable::VarPtr refused = ListedRow(Notice.Row))
            Browser.FileTable.SetSelection(refused, false);
    Browser.SelectNextPrev(next);
    if (ListenOnClickActive) AuditionRequested = true;
}

void PresetManager::OnIdle()
{
    ApplyBackgroundLoad();
    if (StripStep != -1)
    {
        SelectAdjacent(StripStep == 1);
        StripStep = -1;
    }
    if (FileItem* row = PendingUpdateRow)
    {
        PendingUpdateRow = nullptr;
        if (IsListed(row)) UpdatePreset(*row);
    }
    IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr;
    if (PanelRemovalPending && g)
    {
        PanelRemovalPending = false;
        Panel.Remove(g);
    }
    ListenOnClickActive = Browser.SpeakerButton.GetActiveState() != 0;
    CloseAbandonedFolderInputs();
    Browser.OnIdle();
    if (g && !IsHidden()) UpdateInlineOptions(g);
    RemoteControl.HasName = Work.GetName() != "-";
    // A change of the sound marks the work preset altered from outside: the star shows at once.
    if (RemoteControl.DisplayText() != RemoteControl.ShownText) RemoteControl.RePaintName();
}

} // namespace ZADRIX
