#include <algorithm>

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
    else if (WorkerBusy.load(std::memory_order_acquire))
        TakeOverReadyRows();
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
        const auto* item = row ? static_cast<const FileItem*>(row->RowPlane.get()) : nullptr;
        keyed.push_back({item, item ? FindAttribute(*item, SortAttribute) : nullptr, std::move(row)});
    }
    // A merge sort stays within bounds whatever an owner's comparator answers;
    // rows that compare equal keep no order the user may rely on.
    const bool ascending = SortAscending;
    std::stable_sort(keyed.begin(), keyed.end(),
                     [ascending](const Keyed& x, const Keyed& y)
                     {
                         if (!x.Item || !y.Item) return x.Item != nullptr && y.Item == nullptr;
                         return Ordered(*x.Item, x.SortBy, *y.Item, y.SortBy, ascending);
                     });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].Row);
    FileTable.ScrollBridge.InitView(true, false);
    FileTable.TablePlane.RePaint(nullptr);
    FileTable.MoveSelectedItemInView();
    FolderTable.MoveSelectedItemInView();
}

void FileBrowser::RetireFileRows()
{
    VarTable::VarList& top = FileTable.TopLevel();
    for (const VarTable::VarPtr& row : top)
        if (row && row->RowPlane)
        {
            Plane& plane = *row->RowPlane;
            if (HubPtr && HubPtr->MouseOverPlane == &plane) HubPtr->MouseOverPlane = nullptr;
            // Released on the next worker: the row must not reach the hub then.
            plane.HubPtr = nullptr;
        }
    RetiredRows.insert(RetiredRows.end(), std::make_move_iterator(top.begin()),
                       std::make_move_iterator(top.end()));
    top.clear();
}

void FileBrowser::BuildFileRows(VarTable::VarList rows)
{
    VarTable::VarList& top = FileTable.TopLevel();
    top.reserve(top.size() + rows.size());
    for (VarTable::VarPtr& row : rows)
    {
        row->Parent = FileTable.Root;
        auto* item = static_cast<FileItem*>(row->RowPlane.get());
        item->HubPtr = HubPtr;
        item->Scan.reset();
        item->NormalizeAttributesToProto(); // the columns may have changed during the scan
        top.push_back(std::move(row));
    }
    FileTable.UpdateVarRects();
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

void FileBrowser::DropHandedOverRows()
{
    {
        std::lock_guard<std::mutex> lock(RequestMutex);
        // Released with the replaced rows, on the next worker.
        RetiredRows.insert(RetiredRows.end(), std::make_move_iterator(Files.begin()),
                           std::make_move_iterator(Files.end()));
        Files.clear();
        Folders.clear();
    }
    ShowingScan = false;
    ScanRowsShown = 0;
}

void FileBrowser::ShowScan(const UpdateFileListRequest& request, std::vector<FileFolder> folders)
{
    RootFolder = request.RootFolder;
    CurrentFolder = request.CurrentFolder;

    RetireFileRows();
    FileTable.Clear();
    FileTable.RowHeight = TextSize();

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
    FolderTable.TablePlane.RePaint(nullptr);
    FileTable.ScrollBridge.InitView(true, false);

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
    ShowingScan = true;
}

void FileBrowser::TakeOverReadyRows()
{
    // A scan that is being stopped shows nothing more; the tables keep what they show.
    if (CancelWorker.load(std::memory_order_acquire)) return;
    VarTable::VarList rows;
    std::vector<FileFolder> folders;
    UpdateFileListRequest request;
    {
        std::lock_guard<std::mutex> lock(RequestMutex);
        // Every idle step shows what is ready while the table is short; a long listing comes in
        // batches at least as large as what is on show, so it is sorted a few times, not at
        // every step.
        if (Files.empty() || (ScanRowsShown >= kRowsShownAtEveryStep && Files.size() < ScanRowsShown)) return;
        rows.swap(Files);
        if (!ShowingScan)
        {
            folders.swap(Folders);
            request = LastRequest;
        }
    }
    if (!ShowingScan) ShowScan(request, std::move(folders));
    ScanRowsShown += rows.size();
    BuildFileRows(std::move(rows));
    SortPending = true;
    FileTable.TablePlane.RePaint(nullptr);
}

void FileBrowser::TakeOverResult()
{
    if (ScanCancelled.load(std::memory_order_acquire))
    {
        // Stopped for a newer request: the tables keep what they show.
        DropHandedOverRows();
        ScanCancelled.store(false, std::memory_order_release);
        Progress.store(1.f);
        SortBar.AlwaysDirty = false;
        SortBar.RePaint(nullptr);
        ResultReady.store(false, std::memory_order_release);
        WorkerBusy.store(false, std::memory_order_release);
        return;
    }

    VarTable::VarList rows;
    std::vector<FileFolder> folders;
    {
        std::lock_guard<std::mutex> lock(RequestMutex);
        rows.swap(Files);
        folders.swap(Folders);
    }
    if (!ShowingScan) ShowScan(LastRequest, std::move(folders));
    BuildFileRows(std::move(rows));
    ShowingScan = false;
    ScanRowsShown = 0;
    SortPending = true;

    Progress.store(1.f);
    SortBar.AlwaysDirty = false;
    SortBar.RePaint(nullptr);

    if (!LastRequest.SelectPath.empty())
    {
        SelectFileItemByPath(LastRequest.SelectPath, false);
        LastRequest.SelectPath.clear();
    }

    FileListUpdateCompleteFunc();

    ResultReady.store(false, std::memory_order_release);
    WorkerBusy.store(false, std::memory_order_release);

    FolderTable.UpdateVarRects();
    FolderTable.TablePlane.RePaint(nullptr);
    RelayoutPending = true;
}

} // namespace ZADRIX
