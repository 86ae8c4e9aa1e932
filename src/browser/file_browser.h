// The browser of folders and files that the preset manager and the sampler
// embed: a folder bar, a sort bar with attribute columns, a file table, a
// search field and three buttons. Folders are read only on a worker of the
// browser's own; the idle step takes a finished scan over and rebuilds the
// tables from it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/folder_scan.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/tables/var_table.h"
#include "ui/tables/variable.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;

class FileBrowser
{
  public:
    using UpdateFileListRequest = ZADRIX::UpdateFileListRequest;
    using FileListType = ZADRIX::FileListType;
    struct ScanState;

    // An in-memory file listed beside the files on disk.
    struct RAMFile
    {
        RAMFile(std::string path, std::string data)
            : Path(std::move(path)), Data(std::make_shared<const std::string>(std::move(data)))
        {
        }
        // Content shared with its source: factory presets are the same in every instance.
        RAMFile(std::string path, std::shared_ptr<const std::string> data)
            : Path(std::move(path)), Data(data ? std::move(data) : std::make_shared<const std::string>())
        {
        }
        std::string Path;                        // a plain name, such as a factory preset's
        std::shared_ptr<const std::string> Data; // the file's content, never null
    };

    // One row of the file table: the table's row is the item itself, and it keeps only what the
    // row shows (its path, its name, which is the row's name, and its column values). Rows have no
    // plane of their own: the browser draws them and takes their clicks through the table's plane,
    // so a listing of 100,000 files holds well under a kilobyte a file.
    class FileItem : public VarTable::Var
    {
      public:
        // One column value of an item, or a column definition.
        struct Attribute
        {
            std::string Name;
            std::string Value;
            float Width = 1.f; // relative to the other columns
            std::function<bool(const FileItem&, const FileItem&)> Compare;
            bool TextClipped = false; // the last drawing had to shorten the value
        };

        FileItem();
        FileItem(const FileItem& other) = default;
        FileItem& operator=(const FileItem&) = delete;

        // From a disk entry. False, leaving the item a plain file, when the
        // entry's status cannot be had for another reason than its absence.
        bool Setup(const std::filesystem::path& path);
        void SetupAsRAMFile(const std::filesystem::path& path);
        // The item's fields only; its place in a table and Browser stay.
        void CopyFromOther(const FileItem& other);
        // Brings Attributes into the order and set of the owner's columns.
        void NormalizeAttributesToProto();
        std::string GetAttributeValue(const std::string& name) const;
        // The content of the in-memory file the item stands for; null when none.
        const std::string* GetRamFileData() const;
        // A value for one of the owner's columns; nothing for an unknown name.
        void AddAttribute(const std::string& name, const std::string& value);

        // Folder rows open on a click and are passed over by the selection steps.
        bool IsFolderRow() const { return IsFolder && !IsRamFile; }

        // Name (the row's name): the stem of Path, as shown. Path is kept as its text: a
        // std::filesystem::path holds a list of its components beside it, three times its size.
        std::string Path;
        bool IsFolder = false;
        std::vector<Attribute> Attributes;
        FileBrowser* Browser = nullptr;
        bool IsValid = true;
        bool IsRamFile = false;
        std::array<float, 4> RowRect{0.f, 0.f, 0.f, 0.f}; // left, top, right, bottom of the last highlight

      private:
        friend class FileBrowser;
        const std::vector<Attribute>& Proto() const;
        // While the item is built on the scan worker, the scan's copies of the
        // columns and in-memory files stand in for the browser's.
        std::shared_ptr<const ScanState> Scan;
    };
    using Attribute = FileItem::Attribute;

    // One button of the folder bar.
    class FileFolder : public Plane
    {
      public:
        FileFolder() = default;
        FileFolder(const FileFolder& other) = default;
        FileFolder& operator=(const FileFolder&) = delete;

        void Setup(const std::filesystem::path& path);
        void CopyFromOther(const FileFolder& other);
        void RemoteFunctions();

        std::filesystem::path Path;
        std::string Name; // the short display text of Path
        FileBrowser* Browser = nullptr;
        std::weak_ptr<VarTable::Var> Row; // the folder bar's row that shows this button
    };

    // The look of one browser: 41 themeable colours and two switches. Owners
    // point colours at palette colours through their alias links before the
    // browser is first drawn; drawing reads them through those links.
    struct Settings
    {
        Settings();

        ZadrixColor BG, Border, FolderIconText, FolderIconBG, FolderIconBorder;
        ZadrixColor FolderText, FolderBG, FolderBorder, FolderSelectedText, FolderSelectedBG,
            FolderSelectedBorder;
        ZadrixColor SearchFieldText, SearchFieldBG, SearchFieldBorder, SearchEntryText, SearchEntryBG,
            SearchEntryBorder;
        ZadrixColor SortBarBG, SortBarBorder, SortBarText, SortBarArrow, SortBarArrowHighlight;
        ZadrixColor FileListText, FileListBG, FileListHoverBG, FileListSelectedBG, FileListSelectedBorder,
            FileListSelectedText;
        ZadrixColor SelectButtonsBG, SelectButtonsBorder, SpeakerBG, SpeakerBorder;
        ZadrixColor NextButtonBG, NextButtonBorder, PrevButtonBG, PrevButtonBorder;
        ZadrixColor FolderIconColor, SearchIconColor, CloseIconColor, SpeakerIconColor, RamFileIconColor;
        bool FadeFolderBarEdge = false;
        bool ShowSpeakerButton = true; // listen on click starts on; the button is shown
    };

    // What one scan reads of the browser, copied on the idle thread when it
    // starts, so the owner may change the browser while the worker runs.
    struct ScanState
    {
        UpdateFileListRequest Request;
        std::vector<std::string> Extensions; // lowercased
        std::vector<std::shared_ptr<RAMFile>> RamFiles;
        std::vector<Attribute> AttributeProto;
        std::function<void(FileItem&)> FileItemSetupFunc;
        bool ShowDiskFiles = true;
        bool ShowRamFiles = false;
        std::chrono::milliseconds HandOverInterval{0};
    };

    FileBrowser();
    // Stops a running scan and waits for its worker.
    ~FileBrowser();
    FileBrowser(const FileBrowser&) = delete;
    FileBrowser& operator=(const FileBrowser&) = delete;

    // ---- model and selection (idle thread)
    // A path that is no valid file or folder is ignored, or replaced by the
    // Documents folder when the present value is not valid either. No scan.
    void SetRootFolder(const std::filesystem::path& path);
    void SetCurrentFolder(const std::filesystem::path& path);
    void AddRamFile(RAMFile file);
    FileItem* GetSelected() const;
    // The item a row of the file table is (every row of that table is one); null for none.
    static FileItem* ItemOf(const VarTable::VarPtr& row) { return static_cast<FileItem*>(row.get()); }
    // Selects the item's row, or scans the item's folder and selects it there.
    void SetSelected(FileItem* item);
    FileItem* GetFileItemByPath(const std::filesystem::path& path) const;
    void SelectFileItemByPath(const std::filesystem::path& path, bool notify);

    // ---- scans (idle thread; the worker runs WorkerBody)
    void UpdateFileList(const std::filesystem::path& root, const std::filesystem::path& current,
                        const std::string& search, const std::filesystem::path& select);
    void UpdateFileList_OnIdle();
    void StartWorker(const UpdateFileListRequest& request);
    // Stops a running scan and waits for its worker; the tables keep what they show. Afterwards no
    // thread but the caller's touches the browser.
    void StopWorker();

    // ---- the idle step: starts scans, sorts, takes results over
    void OnIdle();
    void SortFileList_OnIdle();
    // Whether row a comes before row b in the file table's order.
    bool SortsBefore(const FileItem& a, const FileItem& b) const;

    // ---- stored state
    std::string FileBrowserToStorageString() const;
    void StorageStringToFileBrowser(const std::string& text, bool requestScan);
    // Exclusive or with the key, then base64 (encrypt), or the reverse. Text
    // that is no strict base64 unscrambles to the empty text.
    static std::string xorEncryptDecrypt(const std::string& data, const std::string& key, bool encrypt);

    // ---- columns
    void DefineAttribute(const std::string& name, float width,
                         std::function<bool(const FileItem&, const FileItem&)> compare);
    IRECT GetRectLRGapped(const IRECT& rect) const;
    // The column cells for a row at rect, lined up under the sort bar's headers.
    std::vector<IRECT> GetColumnRects(const IRECT& rect) const;
    FileItem* MouseOverFileItem() const;

    // ---- construction, layout and navigation (user-interface thread)
    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved);
    void UpdateBounds();
    void Hide(bool hide);
    // Attaches the controls from z on; returns the last index used.
    int Attach(IGraphics* g, int z);
    void Remove(IGraphics* g);
    void SetSearchActive();
    void SetSearchInActive();
    void RemoteFunctions();
    void SelectNextPrev(bool next);

    // The sort bar's divider k lies at DividerX (between columns k and k + 1);
    // DividerAt is the first divider within grabbing distance of x, or -1.
    int DividerAt(float x, const IRECT& bar) const;
    float DividerX(int k, const IRECT& bar) const;

    // ---- members, in the order owners and the other parts rely on
    Hub* HubPtr = nullptr;
    // Completes a freshly listed item, as a rule with its attribute values. Runs
    // on the scan worker: it must not touch the user interface.
    std::function<void(FileItem&)> FileItemSetupFunc;
    std::thread Worker;
    // The rows a scan has handed over (its FileItems), until the idle step moves them into the
    // file table; a scan hands its rows over in parts while it runs, so that the first rows
    // show at once. Written and taken under RequestMutex.
    VarTable::VarList Files;
    std::vector<FileFolder> Folders; // its folder chain, root first
    std::atomic<float> Progress{0.f};
    std::filesystem::path RootFolder;
    std::filesystem::path CurrentFolder;
    std::atomic<bool> ResultReady{false};
    std::atomic<bool> WorkerBusy{false};
    // A running scan handed rows over (ResultReady follows with its last ones).
    std::atomic<bool> RowsReady{false};
    Settings BrowserSettings;
    std::vector<std::shared_ptr<RAMFile>> RamFiles;
    bool ShowRamFiles = false;
    bool ShowDiskFiles = true;

    Plane MainPlane;
    VarTable FolderTable;
    VarTable FileTable;
    Variable SearchField;
    Plane SortBar;
    Plane FolderIcon;

    std::string SearchText;
    std::function<void()> SearchChangedFunc = [] {};
    std::vector<std::string> FileExtensions; // each with its dot; empty: folders only
    // How often a running scan hands over the rows it has made: the first rows of a long listing
    // show at once, and each part costs the idle step one merge into the sorted rows.
    std::chrono::milliseconds ScanHandOverInterval{150};

    bool ThumbDragging = false;
    bool DividerDragging = false;
    int HoveredDivider = -1;
    int DraggedDivider = -1;
    float DraggedPairWidth = 0.f;
    float MinColumnWidthPx = 50.f;
    float DividerMinPx = 6.f;

    std::string SortAttribute = "Name";
    bool SortAscending = true;

    Button SpeakerButton;
    Button NextButton; // steps to the previous file row
    Button PrevButton; // steps to the next file row

    std::vector<Attribute> AttributeProto; // the columns, in order
    bool SearchActive = false;
    bool RelayoutPending = false;
    std::atomic<bool> CancelWorker{false};
    // Set by the worker with ResultReady when it stopped early: no result.
    std::atomic<bool> ScanCancelled{false};

    // The folder icon's cell; its top and bottom bound the folder buttons.
    IRECT FolderBarRowRect{0.f, 0.f, 0.f, 0.f};

    const std::string PathKey;

    std::function<double()> ScrollBarWidthFactorFunc;
    std::function<float()> GetTextSize;
    std::function<float()> GetGap;
    std::function<float()> GetClipCornerRadius;
    std::function<float()> GetDividerVisualOffsetPx;
    std::function<float()> GetFileListLeftGapFactor;
    std::function<float()> GetFileListRightGapFactor;

    std::vector<UpdateFileListRequest> PendingRequests;
    UpdateFileListRequest LastRequest;
    // The file the user picked (a click or a step) since the last request, if any (idle thread).
    // It is newer than the path the request asked to select: the listing keeps it selected, or
    // selects it again when the listing replaced its row, and selects no other. An owner that acts
    // on the selection (the preset strip's save) would otherwise act on a file the user left.
    struct Pick
    {
        bool Made = false;
        bool IsRamFile = false;
        std::string Name;
        std::filesystem::path Path;
    } UsersPick;
    std::mutex RequestMutex;
    std::function<void()> FileListUpdateCompleteFunc = [] {};
    bool SortPending = false;
    // The rows a take-over replaced; the next scan's worker releases them, so
    // freeing a long listing never holds up the idle step.
    VarTable::VarList RetiredRows;

  private:
    void WorkerBody(std::shared_ptr<ScanState> scan);
    // A cancel check of the worker: true when the scan must end.
    bool ScanShouldStop();
    // The running scan has been told to stop (idle thread): it shows nothing more, and what it
    // handed over is dropped with its result. The worker notes its stop before it clears the
    // request, so one of the two is seen.
    bool ScanStopping() const
    {
        return CancelWorker.load(std::memory_order_acquire) || ScanCancelled.load(std::memory_order_acquire);
    }
    // Moves the rows a scan handed over into the file table; the first part of a scan replaces
    // the listing and the folder bar.
    void TakeOverRows();
    void TakeOverResult();
    void StartListing(std::vector<FileFolder> folders);
    void AppendFileRows(VarTable::VarList rows);
    void BuildFolderRows(std::vector<FileFolder> folders);
    void RetireFileRows();
    // The row of the file table under a point, found in its laid-out order.
    VarTable::VarPtr FileRowAt(float x, float y) const;

    // The text size GetTextSize gives by default, whatever it is set to now.
    float DefaultTextSize() const;
    float TextSize() const { return GetTextSize ? GetTextSize() : DefaultTextSize(); }
    float Gap() const { return GetGap ? GetGap() : TextSize(); }
    void ShowFolderBar(bool shown);
    void PostToolTip(const IRECT& rect, const std::string& text);

    // The callbacks of the controls, installed by Construct.
    void InstallMainPlaneCallbacks();
    void InstallFolderIconCallbacks();
    void InstallSearchFieldCallbacks();
    void InstallButtonCallbacks(Button& button, ZadrixColor& bg, ZadrixColor& border, int kind);
    void InstallSortBarCallbacks();
    void InstallFileTableCallbacks();
    void InstallFileRowCallbacks();
    void InstallFolderTableCallbacks();
    void MakeRowCallbacks();

    void DrawFileRows(IGraphics& g, IControl& c, const IRECT& table);
    void DrawFileRow(IGraphics& g, IControl& c, FileItem& item, const IRECT& r);
    void DrawFolderButton(IGraphics& g, FileFolder& folder, const IRECT& r);
    void ClickFileRow(FileItem& item);
    void NotePick(const FileItem& item);
    // Selects the user's pick in the listing just taken over (without the callback).
    void SelectPick();
    void DrawSortBarHeaders(IGraphics& g, const IRECT& r);
    // The file table's scroll thumb: whether the rows overflow, the zone that
    // grabs it and the thumb itself.
    bool RowsOverflow() const;
    IRECT ThumbZone() const;
    IRECT ThumbRect() const;

    // The ten callbacks that every folder button shares.
    struct RowCallbacks
    {
        std::shared_ptr<DrawFunc> Draw, Resize, Rescale, Out;
        std::shared_ptr<MouseFunc> Down, Up, Double, Over, OverOnce;
        std::shared_ptr<DragFunc> Drag;
    };
    RowCallbacks FolderRowFuncs;
    // Rows of the running scan are in the file table (its folder bar built).
    bool ListingStarted = false;
    // Rows before this index were in order when the last rows were appended: the next sort
    // merges the new rows in.
    std::size_t MergeFrom = 0;
    // Asynchronous answers (the folder dialog) reach the browser only while it lives.
    std::shared_ptr<FileBrowser*> Alive = std::make_shared<FileBrowser*>(this);
};

} // namespace ZADRIX
