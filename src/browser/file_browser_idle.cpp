#include <algorithm>

#include "browser/file_browser.h"
#include "foundation/files.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{

bool SamePath(const fs::path& a, const fs::path& b)
{
    try
    {
        return PathsAreEqualAndValid(a, b);
    }
    catch (...)
    {
        return false;
    }
}

const FileBrowser::Attribute* FindAttribute(const FileBrowser::FileItem& item, const std::string& name)
{
    for (const FileBrowser::Attribute& a : item.Attributes)
        if (a.Name == name) return &a;
    return nullptr;
}

} // namespace

void FileBrowser::OnIdle()
{
    if (RelayoutPending)
    {
        RelayoutPending = false;
        FolderTable.UpdateVarRects();
        FolderTable.ScrollBridge.InitView(true, false);
        FolderTable.MoveSelectedItemInView();
        FolderTable.TablePlane.RePaint(nullptr);
        if (!FileTable.Selected.expired()) FileTable.MoveSelectedItemInView();
    }
    UpdateFileList_OnIdle();
    SortFileList_OnIdle();
    if (ResultReady.load(std::memory_order_acquire)) TakeOverResult();
    FolderTable.OnIdle();
    FileTable.OnIdle();
}

bool FileBrowser::SortsBefore(const FileItem& a, const FileItem& b) const
{
    const bool aFolder = a.IsFolderRow(), bFolder = b.IsFolderRow();
    if (aFolder != bFolder) return aFolder;
    const Attribute* aa = FindAttribute(a, SortAttribute);
    const Attribute* ba = FindAttribute(b, SortAttribute);
    // A column without a comparator cannot sort; the names decide then.
    if (aa && ba && aa->Compare && ba->Compare) return SortAscending ? aa->Compare(a, b) : ba->Compare(b, a);
    return SortAscending ? a.Name < b.Name : b.Name < a.Name;
}

void FileBrowser::SortFileList_OnIdle()
{
    if (!SortPending) return;
    SortPending = false;
    VarTable::VarList& rows = FileTable.TopLevel();
    std::vector<std::pair<const FileItem*, VarTable::VarPtr>> keyed;
    keyed.reserve(rows.size());
    for (VarTable::VarPtr& row : rows)
        keyed.emplace_back(row ? static_cast<const FileItem*>(row->RowPlane.get()) : nullptr, std::move(row));
    // A merge sort stays within bounds whatever an owner's comparator answers;
    // rows that compare equal keep no order the user may rely on.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [this](const auto& x, const auto& y)
                     {
                         if (!x.first || !y.first) return x.first != nullptr && y.first == nullptr;
                         return SortsBefore(*x.first, *y.first);
                     });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].second);
    FileTable.ScrollBridge.InitView(true, false);
    FileTable.TablePlane.RePaint(nullptr);
    FileTable.MoveSelectedItemInView();
    FolderTable.MoveSelectedItemInView();
}

void FileBrowser::BuildFileRows()
{
    VarTable::VarList& top = FileTable.TopLevel();
    top.reserve(Files.size());
    for (std::shared_ptr<FileItem>& item : Files)
    {
        item->Scan.reset();
        item->ConstructAndRegister(HubPtr, item->Name, -1, nullptr, nullptr, nullptr, false, false);
        item->Browser = this;
        item->RemoteFunctions();
        item->DrawStyleEnabled = false;
        item->NormalizeAttributesToProto(); // the columns may have changed during the scan
        auto row = std::make_shared<VarTable::Var>(item->Name, item, true, false);
        row->Parent = FileTable.Root;
        top.push_back(std::move(row));
    }
    Files.clear();
    FileTable.UpdateVarRects();
}

void FileBrowser::BuildFolderRows()
{
    for (const FileFolder& folder : Folders)
    {
        auto button = std::make_shared<FileFolder>();
        button->ConstructAndRegister(HubPtr, folder.Name, -1, nullptr, nullptr, nullptr, false, false);
        button->Browser = this;
        button->RemoteFunctions();
        button->DrawStyleEnabled = false;
        button->CopyFromOther(folder);
        button->Row = FolderTable.AddVar(button->Name, button, -1, nullptr, false, false);
    }
    Folders.clear();
}

void FileBrowser::TakeOverResult()
{
    if (ScanCancelled.load(std::memory_order_acquire))
    {
        // Stopped for a newer request: the tables keep what they show.
        ScanCancelled.store(false, std::memory_order_release);
        Progress.store(1.f);
        SortBar.AlwaysDirty = false;
        SortBar.RePaint(nullptr);
        ResultReady.store(false, std::memory_order_release);
        WorkerBusy.store(false, std::memory_order_release);
        return;
    }

    RootFolder = LastRequest.RootFolder;
    CurrentFolder = LastRequest.CurrentFolder;

    FileTable.Clear();
    FileTable.RowHeight = TextSize();
    BuildFileRows();
    SortPending = true;

    FolderTable.Clear();
    FolderTable.RowHeight = FolderTable.TablePlane.Rect().H() / 3.f;
    BuildFolderRows();
    FolderTable.UpdateRectsOnIdle = true;
    for (const VarTable::VarPtr& row : FolderTable.TopLevel())
        if (auto* folder = row ? static_cast<FileFolder*>(row->RowPlane.get()) : nullptr)
            if (SamePath(folder->Path, CurrentFolder))
            {
                FolderTable.SetSelection(row, true);
                FolderTable.UpdateRectsOnIdle = true;
            }
    FolderTable.TablePlane.RePaint(nullptr);
    FileTable.ScrollBridge.InitView(true, false);

    Progress.store(1.f);
    SortBar.AlwaysDirty = false;
    SortBar.RePaint(nullptr);

    if (!LastRequest.SelectPath.empty())
    {
        SelectFileItemByPath(LastRequest.SelectPath, false);
        LastRequest.SelectPath.clear();
    }

    if (!SearchField.Changer.GetString().empty())
        SetSearchActive();
    else
        SetSearchInActive();
    FolderTable.TablePlane.DrawEnabled = !SearchActive;

    if (!ShowDiskFiles && ShowRamFiles)
    {
        // In-memory files only: there are no folders to show.
        FolderTable.TablePlane.DrawEnabled = false;
        FolderTable.TablePlane.IgnoreMouse = true;
        if (FolderTable.TablePlane.Control) FolderTable.TablePlane.Control->SetIgnoreMouse(true);
        FolderTable.TablePlane.RePaint(nullptr);
    }

    FileListUpdateCompleteFunc();

    ResultReady.store(false, std::memory_order_release);
    WorkerBusy.store(false, std::memory_order_release);

    FolderTable.UpdateVarRects();
    FolderTable.TablePlane.RePaint(nullptr);
    RelayoutPending = true;
}

} // namespace ZADRIX
