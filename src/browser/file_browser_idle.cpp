#include <algorithm>
#include <utility>

#include "browser/file_browser.h"
#include "browser/path_display.h"
#include "foundation/files.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{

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
    if (ResultReady.load(std::memory_order_acquire))
        TakeOverResult();
    else if (RowsReady.load(std::memory_order_acquire) && !ScanStopping())
        TakeOverRows();
    FolderTable.OnIdle();
    FileTable.OnIdle();
}

namespace
{

// The order of the file table: folder rows first, then by the sort column's
// comparator (its items swapped for a descending order), else by the names'
// bytes. a and b are the rows' attributes of the sort column, or null.
bool Ordered(const FileBrowser::FileItem& x, const FileBrowser::Attribute* a, const FileBrowser::FileItem& y,
             const FileBrowser::Attribute* b, bool ascending)
{
    const bool xFolder = x.IsFolderRow(), yFolder = y.IsFolderRow();
    if (xFolder != yFolder) return xFolder;
    // A column without a comparator cannot sort; the names decide then.
    if (a && b && a->Compare && b->Compare) return ascending ? a->Compare(x, y) : b->Compare(y, x);
    return ascending ? x.Name < y.Name : y.Name < x.Name;
}

} // namespace

bool FileBrowser::SortsBefore(const FileItem& a, const FileItem& b) const
{
    return Ordered(a, FindAttribute(a, SortAttribute), b, FindAttribute(b, SortAttribute), SortAscending);
}

void FileBrowser::SortFileList_OnIdle()
{
    if (!SortPending) return;
    SortPending = false;
    struct Keyed
    {
        const FileItem* Item;
        const Attribute* SortBy;
        VarTable::VarPtr Row;
    };
    VarTable::VarList& rows = FileTable.TopLevel();
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (VarTable::VarPtr& row : rows)
    {
        const FileItem* item = ItemOf(row);
        keyed.push_back({item, item ? FindAttribute(*item, SortAttribute) : nullptr, std::move(row)});
    }
    // A merge sort stays within bounds whatever an owner's comparator answers;
    // rows that compare equal keep no order the user may rely on.
    const bool ascending = SortAscending;
    const auto before = [ascending](const Keyed& x, const Keyed& y)
    {
        if (!x.Item || !y.Item) return x.Item != nullptr && y.Item == nullptr;
        return Ordered(*x.Item, x.SortBy, *y.Item, y.SortBy, ascending);
    };
    // Rows appended to rows in order are sorted alone and merged in (a scan hands its rows over in
    // parts); anything else, such as a new sort column, sorts them all.
    const std::size_t from = std::exchange(MergeFrom, 0);
    const auto middle = keyed.begin() + static_cast<std::ptrdiff_t>(std::min(from, keyed.size()));
    const bool merge = from > 0 && from < keyed.size() && std::is_sorted(keyed.begin(), middle, before);
    if (merge)
    {
        std::stable_sort(middle, keyed.end(), before);
        std::inplace_merge(keyed.begin(), middle, keyed.end(), before);
    }
    else
        std::stable_sort(keyed.begin(), keyed.end(), before);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].Row);
    // Rows merged into a listing that is being read leave the view where the user scrolled it.
    if (!merge) FileTable.ScrollBridge.InitView(true, false);
    FileTable.TablePlane.RePaint(nullptr);
    FileTable.MoveSelectedItemInView();
    FolderTable.MoveSelectedItemInView();
}

void FileBrowser::RetireFileRows()
{
    VarTable::VarList& top = FileTable.TopLevel();
    RetiredRows.insert(RetiredRows.end(), std::make_move_iterator(top.begin()),
                       std::make_move_iterator(top.end()));
    top.clear();
}

void FileBrowser::AppendFileRows(VarTable::VarList rows)
{
    VarTable::VarList& top = FileTable.TopLevel();
    // The rows sorted so far stay in order: the next sort merges the new ones in (it checks).
    if (!SortPending) MergeFrom = top.size();
    top.reserve(top.size() + rows.size());
    for (VarTable::VarPtr& row : rows)
    {
        row->Parent = FileTable.Root;
        FileItem* item = ItemOf(row);
        item->Scan.reset();
        item->NormalizeAttributesToProto(); // the columns may have changed during the scan
        top.push_back(std::move(row));
    }
    FileTable.UpdateVarRects();
    SortPending = true;
}

void FileBrowser::BuildFolderRows(std::vector<FileFolder> folders)
{
    for (const FileFolder& folder : folders)
    {
        auto button = std::make_shared<FileFolder>();
        button->ConstructAndRegister(HubPtr, folder.Name, -1, nullptr, nullptr, nullptr, false, false);
        button->Browser = this;
        button->RemoteFunctions();
        button->DrawStyleEnabled = false;
        button->CopyFromOther(folder);
        button->Row = FolderTable.AddVar(button->Name, button, -1, nullptr, false, false);
    }
}

void FileBrowser::StartListing(std::vector<FileFolder> folders)
{
    ListingStarted = true;
    RootFolder = LastRequest.RootFolder;
    CurrentFolder = LastRequest.CurrentFolder;

    RetireFileRows();
    FileTable.Clear();
    FileTable.RowHeight = TextSize();
    MergeFrom = 0;

    FolderTable.Clear();
    FolderTable.RowHeight = FolderTable.TablePlane.Rect().H() / 3.f;
    BuildFolderRows(std::move(folders));
    FolderTable.UpdateRectsOnIdle = true;
    for (const VarTable::VarPtr& row : FolderTable.TopLevel())
        if (auto* folder = row ? static_cast<FileFolder*>(row->RowPlane.get()) : nullptr)
            if (SamePath(folder->Path, CurrentFolder))
            {
                FolderTable.SetSelection(row, true);
                FolderTable.UpdateRectsOnIdle = true;
            }
    // The folder bar shows the new folders at once, unless a search result is coming or only
    // in-memory files are listed.
    FolderTable.TablePlane.DrawEnabled = LastRequest.Search.empty() && !(!ShowDiskFiles && ShowRamFiles);
    FolderTable.TablePlane.RePaint(nullptr);
    FileTable.ScrollBridge.InitView(true, false);
}

void FileBrowser::TakeOverRows()
{
    VarTable::VarList rows;
    std::vector<FileFolder> folders;
    {
        std::lock_guard<std::mutex> lock(RequestMutex);
        RowsReady.store(false, std::memory_order_release);
        rows = std::move(Files);
        Files.clear();
        folders = std::move(Folders);
        Folders.clear();
    }
    if (!ListingStarted) StartListing(std::move(folders));
    AppendFileRows(std::move(rows));
}

void FileBrowser::TakeOverResult()
{
    if (ScanCancelled.load(std::memory_order_acquire))
    {
        // Stopped for a newer request: what it handed over last is dropped, the tables keep what
        // they show.
        {
            std::lock_guard<std::mutex> lock(RequestMutex);
            Files.clear();
            Folders.clear();
            RowsReady.store(false, std::memory_order_release);
        }
        ScanCancelled.store(false, std::memory_order_release);
        ListingStarted = false;
        Progress.store(1.f);
        SortBar.AlwaysDirty = false;
        SortBar.RePaint(nullptr);
        ResultReady.store(false, std::memory_order_release);
        WorkerBusy.store(false, std::memory_order_release);
        return;
    }

    TakeOverRows(); // the last rows; an empty listing replaces the table all the same
    ListingStarted = false;

    Progress.store(1.f);
    SortBar.AlwaysDirty = false;
    SortBar.RePaint(nullptr);

    if (UsersPick.Made)
        SelectPick();
    else if (!LastRequest.SelectPath.empty())
        SelectFileItemByPath(LastRequest.SelectPath, false);
    LastRequest.SelectPath.clear();

    if (!SearchField.Changer.GetString().empty())
        SetSearchActive();
    else
        SetSearchInActive();
    FolderTable.TablePlane.DrawEnabled = !SearchActive;

    // In-memory files only: there are no folders to show or click; with files on disk listed
    // again, the folder bar takes clicks again.
    const bool noFolders = !ShowDiskFiles && ShowRamFiles;
    if (noFolders) FolderTable.TablePlane.DrawEnabled = false;
    FolderTable.TablePlane.IgnoreMouse = noFolders;
    if (FolderTable.TablePlane.Control) FolderTable.TablePlane.Control->SetIgnoreMouse(noFolders);
    if (noFolders) FolderTable.TablePlane.RePaint(nullptr);

    FileListUpdateCompleteFunc();

    ResultReady.store(false, std::memory_order_release);
    WorkerBusy.store(false, std::memory_order_release);

    FolderTable.UpdateVarRects();
    FolderTable.TablePlane.RePaint(nullptr);
    RelayoutPending = true;
}

} // namespace ZADRIX
