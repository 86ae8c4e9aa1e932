#include <algorithm>
#include <chrono>
#include <system_error>

#include "browser/file_browser.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

void FileBrowser::UpdateFileList(const fs::path& root, const fs::path& current, const std::string& search,
                                 const fs::path& select)
{
    const UpdateFileListRequest request =
        CompleteFileListRequest({root, current, search, select}, RootFolder, CurrentFolder);
    UsersPick = {};
    FolderTable.TablePlane.DrawEnabled = false; // blank until a result is shown
    {
        std::lock_guard<std::mutex> lock(RequestMutex);
        PendingRequests.push_back(request);
    }
    // A scan still running lists what is no longer asked for (a search while
    // typing): it ends at its next check, and only the newest request runs.
    if (WorkerBusy.load(std::memory_order_acquire) && !ResultReady.load(std::memory_order_acquire))
        CancelWorker.store(true, std::memory_order_release);
}

void FileBrowser::UpdateFileList_OnIdle()
{
    if (WorkerBusy.load(std::memory_order_acquire)) return;
    UpdateFileListRequest request;
    {
        std::lock_guard<std::mutex> lock(RequestMutex);
        if (PendingRequests.empty()) return;
        request = PendingRequests.back();
        PendingRequests.clear();
    }
    if (request.CurrentFolder.empty()) return;
    WorkerBusy.store(true, std::memory_order_release);
    SortBar.AlwaysDirty = true;
    Progress.store(0.f);
    FileTable.ResetSelection();
    FolderTable.ResetSelection();
    StartWorker(request);
}

void FileBrowser::StartWorker(const UpdateFileListRequest& request)
{
    if (Worker.joinable())
    {
        CancelWorker.store(true, std::memory_order_release);
        Worker.join();
    }
    {
        // Nothing a stopped scan handed over reaches the new listing.
        std::lock_guard<std::mutex> lock(RequestMutex);
        Files.clear();
        Folders.clear();
    }
    WorkerBusy.store(true, std::memory_order_release);
    CancelWorker.store(false, std::memory_order_release);
    ScanCancelled.store(false, std::memory_order_release);
    RowsReady.store(false, std::memory_order_release);
    ListingStarted = false;
    SortBar.AlwaysDirty = true;
    Progress.store(0.f);

    // Everything the worker reads is copied here, on the idle thread.
    auto scan = std::make_shared<ScanState>();
    scan->Request = request;
    for (const std::string& extension : FileExtensions)
        scan->Extensions.push_back(LowercaseASCII(extension));
    scan->RamFiles = RamFiles;
    scan->AttributeProto = AttributeProto;
    scan->FileItemSetupFunc = FileItemSetupFunc;
    scan->ShowDiskFiles = ShowDiskFiles;
    scan->ShowRamFiles = ShowRamFiles;
    scan->HandOverInterval = ScanHandOverInterval;
    try
    {
        Worker = std::thread(
            [this, scan, retired = std::move(RetiredRows)]() mutable
            {
                retired.clear();
                WorkerBody(scan);
            });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the tables keep what they show.
        WorkerBusy.store(false, std::memory_order_release);
        SortBar.AlwaysDirty = false;
        Progress.store(1.f);
        FolderTable.TablePlane.DrawEnabled = !SearchActive;
    }
    RetiredRows.clear();
}

bool FileBrowser::ScanShouldStop()
{
    if (!CancelWorker.load(std::memory_order_acquire)) return false;
    ScanCancelled.store(true, std::memory_order_release);
    CancelWorker.store(false, std::memory_order_release);
    ResultReady.store(true, std::memory_order_release);
    return true;
}

namespace
{

void AddProgress(std::atomic<float>& progress, float step)
{
    progress.store(progress.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
}

} // namespace

void FileBrowser::WorkerBody(std::shared_ptr<ScanState> scan)
{
    UpdateFileListRequest request;
    {
        std::lock_guard<std::mutex> lock(RequestMutex);
        request = scan->Request;
    }
    const std::vector<std::string> words = SearchWords(request.Search);
    const std::shared_ptr<const ScanState> shared = scan;
    if (ScanShouldStop()) return;

    std::vector<fs::path> chainPaths;
    if (!FolderChain(request.RootFolder, request.CurrentFolder, CancelWorker, chainPaths))
    {
        ScanShouldStop();
        return;
    }
    std::vector<FileFolder> chain(chainPaths.size());
    for (size_t i = 0; i < chainPaths.size(); ++i)
    {
        chain[i].Browser = this;
        chain[i].Setup(chainPaths[i]);
    }
    if (ScanShouldStop()) return;

    // Rows are built here, off the idle thread, with the owner's attributes; they are handed over
    // in parts while the scan runs, and the take-over only moves them into the table.
    VarTable::VarList rows;
    bool folderBarSent = false;
    auto handOver = [&](bool last)
    {
        std::lock_guard<std::mutex> lock(RequestMutex);
        if (!folderBarSent)
        {
            Folders = std::move(chain);
            LastRequest = request;
            folderBarSent = true;
        }
        Files.insert(Files.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        rows.clear();
        (last ? ResultReady : RowsReady).store(true, std::memory_order_release);
    };
    auto lastHandOver = std::chrono::steady_clock::now();
    auto handOverWhenDue = [&]
    {
        const auto now = std::chrono::steady_clock::now();
        if (rows.empty() || now - lastHandOver < scan->HandOverInterval) return;
        handOver(false);
        lastHandOver = now;
    };

    auto passes = [&](const FileItem& item)
    {
        if (words.empty() || ContainsAnyWord(item.Name, words)) return true;
        return std::any_of(item.Attributes.begin(), item.Attributes.end(),
                           [&](const Attribute& a) { return ContainsAnyWord(a.Value, words); });
    };
    auto complete = [&](FileItem& item)
    {
        if (!scan->FileItemSetupFunc) return;
        try
        {
            scan->FileItemSetupFunc(item);
        }
        catch (...)
        {
        }
        item.NormalizeAttributesToProto();
    };
    auto makeRow = [&]
    {
        auto item = std::make_shared<FileItem>();
        item->Browser = this;
        item->Scan = shared;
        return item;
    };

    // In-memory rows are ready at once: they go first, handed over before the folder is listed
    // and read, so that they show while the files on disk are still coming.
    if (scan->ShowRamFiles)
        for (const auto& file : scan->RamFiles)
        {
            if (ScanShouldStop()) return;
            if (!file) continue;
            auto item = makeRow();
            item->SetupAsRAMFile(file->Path);
            // In-memory files are found by their names only.
            if (words.empty() || ContainsAnyWord(item->Name, words))
            {
                complete(*item);
                rows.push_back(std::move(item));
            }
        }
    if (ScanShouldStop()) return;
    if (!scan->ShowDiskFiles)
    {
        Progress.store(1.f, std::memory_order_relaxed);
        handOver(true);
        return;
    }
    if (!rows.empty())
    {
        handOver(false);
        lastHandOver = std::chrono::steady_clock::now();
    }

    std::vector<FileListType> listing;
    ListFolder(request.CurrentFolder, !request.Search.empty(), scan->Extensions, CancelWorker, listing);
    if (ScanShouldStop()) return;
    const float step = listing.empty() ? 0.f : 1.f / static_cast<float>(listing.size());
    for (const FileListType& entry : listing)
    {
        if (ScanShouldStop()) return;
        auto item = makeRow();
        // An entry whose status fails now (a file replaced meanwhile) is left out.
        if (item->Setup(entry.Path))
        {
            complete(*item);
            // A completion told to stop may have read only part of the file: the row is not kept.
            if (ScanShouldStop()) return;
            if (passes(*item)) rows.push_back(std::move(item));
        }
        AddProgress(Progress, step);
        handOverWhenDue();
    }
    if (ScanShouldStop()) return;
    Progress.store(1.f, std::memory_order_relaxed);
    handOver(true);
}

} // namespace ZADRIX
