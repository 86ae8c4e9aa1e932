/*
 * Implements the browser's model side: row items built from disk entries or in-memory files,
 * attribute columns kept in the owner's order, default layout functions, folder setters, lookup
 * and selection by path, column layout under the sort bar and arrow-key stepping over file rows.
 * While a scan builds an item, the item reads columns and in-memory files from the scan's copies,
 * and otherwise from the browser. Selection goes through FileTable. SetSelected requests a new
 * listing when the item is not listed, and SelectPick selects the user's pick again in a listing
 * just taken over.
 */
#include "browser/file_browser.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "browser/path_display.h"
#include "foundation/files.h"
#include "ui/hub.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

namespace fs = std::filesystem;

namespace
{

// The scrambling key of stored folder paths; every browser and version uses it.
constexpr const char* kPathKey = "Qm7Vx2LpR9tKc4Wz8NhJ3fYd";

// Any exception from FileIsInFolder counts as not inside, so SetSelected asks for a new listing
// instead of throwing.
bool DirectlyInside(const fs::path& path, const fs::path& folder)
{
    try
    {
        return FileIsInFolder(path, folder, false);
    }
    catch (...)
    {
        return false;
    }
}

bool Exists(const fs::path& p)
{
    std::error_code ec;
    // This status overload never throws. On error its result is not a known existing type, so
    // exists returns false.
    return fs::exists(fs::status(p, ec));
}

// Each FileItem is its own row, so comparing addresses finds the owning pointer. The search is
// O(n), with null when the item is absent.
VarTable::VarPtr RowOf(const VarTable::VarList& rows, const FileBrowser::FileItem* item)
{
    for (const VarTable::VarPtr& row : rows)
        if (row.get() == item) return row;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- settings

FileBrowser::Settings::Settings()
{
    // The five icon colours start opaque white; all other colours keep ZadrixColor's default.
    for (ZadrixColor* white :
         {&FolderIconColor, &SearchIconColor, &CloseIconColor, &SpeakerIconColor, &RamFileIconColor})
        *white = ZadrixColor(IColor(255, 255, 255, 255));
}

// ---------------------------------------------------------------- rows

FileBrowser::FileItem::FileItem()
{
    // A row with a name of its own (empty until Setup), no child rows, taking clicks.
    Name.clear();
    IsSeparator = false;
    MouseActive = true;
    SubChains.clear();
    CurrentSubChain.reset();
}

// A scan's column copy takes precedence, so items built on the worker never read the browser's
// live AttributeProto. With neither a scan nor a browser, a static empty list is used.
const std::vector<FileBrowser::Attribute>& FileBrowser::FileItem::Proto() const
{
    static const std::vector<Attribute> kNone;
    if (Scan) return Scan->AttributeProto;
    return Browser ? Browser->AttributeProto : kNone;
}

bool FileBrowser::FileItem::Setup(const fs::path& path)
{
    Path = path;
    // The stem drops the folder and extension, so "drums/kick.wav" is named "kick".
    Name = path.stem().string();
    IsValid = true;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // IsFolder is set only when the status query succeeded and reports a directory.
    IsFolder = !ec && fs::is_directory(st);
    // For example, an entry deleted since listing reports no_such_file_or_directory, so the call
    // returns true with IsFolder false.
    return !ec || ec == std::errc::no_such_file_or_directory;
}

void FileBrowser::FileItem::SetupAsRAMFile(const fs::path& path)
{
    // No disk query is made. GetRamFileData later finds the content by comparing each RAMFile's
    // Path with this Name.
    Name = path.stem().string();
    Path = path;
    IsFolder = false;
    IsValid = true;
    IsRamFile = true;
}

void FileBrowser::FileItem::CopyFromOther(const FileItem& other)
{
    Attributes = other.Attributes;
    Path = other.Path;
    Name = other.Name;
    IsValid = other.IsValid;
    IsRamFile = other.IsRamFile;
    // An in-memory copy is never a folder, whatever the source says.
    IsFolder = other.IsFolder && !other.IsRamFile;
}

// Nothing is rebuilt when the names already match the columns position by position, and an empty
// column list leaves Attributes untouched. Otherwise each column takes the item's first attribute
// of that name, or an empty value with the column's width and comparer. Attributes naming no
// column are dropped. For example, columns [Name, Size] and attributes [Size=3, Extra=x] give
// [Name="", Size=3].
void FileBrowser::FileItem::NormalizeAttributesToProto()
{
    const std::vector<Attribute>& proto = Proto();
    if (proto.empty()) return;
    bool same = Attributes.size() == proto.size();
    for (size_t i = 0; same && i < proto.size(); ++i)
        same = Attributes[i].Name == proto[i].Name;
    if (same) return;
    std::vector<Attribute> ordered;
    ordered.reserve(proto.size());
    for (const Attribute& column : proto)
    {
        auto own = std::find_if(Attributes.begin(), Attributes.end(),
                                [&](const Attribute& a) { return a.Name == column.Name; });
        if (own != Attributes.end())
            ordered.push_back(*own);
        else
            ordered.push_back({column.Name, "", column.Width, column.Compare, false});
    }
    Attributes = std::move(ordered);
}

std::string FileBrowser::FileItem::GetAttributeValue(const std::string& name) const
{
    // The first match wins. An unknown name returns empty text, which looks the same as an empty
    // value.
    for (const Attribute& a : Attributes)
        if (a.Name == name) return a.Value;
    return {};
}

const std::string* FileBrowser::FileItem::GetRamFileData() const
{
    if (!Scan && !Browser) return nullptr;
    // Uses the scan's in-memory files while a scan owns the item, and the browser's otherwise.
    // Null entries are skipped.
    const auto& files = Scan ? Scan->RamFiles : Browser->RamFiles;
    for (const auto& file : files)
        if (file && file->Path == Name) return file->Data.get();
    return nullptr;
}

void FileBrowser::FileItem::AddAttribute(const std::string& name, const std::string& value)
{
    // Width and comparer come from the column, and a name with no column is ignored. A repeated
    // name is appended again, and lookups return the first.
    for (const Attribute& column : Proto())
        if (column.Name == name)
        {
            Attributes.push_back({name, value, column.Width, column.Compare, false});
            return;
        }
}

void FileBrowser::FileFolder::Setup(const fs::path& path)
{
    Path = path;
    Name = PathDisplayShortForm(path);
}

void FileBrowser::FileFolder::CopyFromOther(const FileFolder& other)
{
    Path = other.Path;
    Name = other.Name;
}

// ---------------------------------------------------------------- browser

FileBrowser::FileBrowser() : PathKey(kPathKey)
{
    // Defaults that owners may replace. For example, the divider offset is 12% of the sort bar's
    // height but at least DividerMinPx, so a 30 px bar gives 6 px instead of 3.6.
    ScrollBarWidthFactorFunc = [] { return 0.05; };
    GetTextSize = [this] { return DefaultTextSize(); };
    // GetTextSize is read at call time, so replacing the text size also moves the default gap.
    GetGap = [this] { return GetTextSize(); };
    GetClipCornerRadius = [this] { return SortBar.Rect().H() / 2.f; };
    GetDividerVisualOffsetPx = [this] { return std::max(0.12f * SortBar.Rect().H(), DividerMinPx); };
    GetFileListLeftGapFactor = [] { return 1.f; };
    GetFileListRightGapFactor = [] { return 1.f; };
    MakeRowCallbacks();
}

FileBrowser::~FileBrowser()
{
    *Alive = nullptr;
    // The worker is stopped and joined in the body, before any member it reads is destroyed.
    StopWorker();
}

void FileBrowser::StopWorker()
{
    // Only a joinable worker is cancelled and joined. Both flags are reset either way, so the next
    // scan starts with them clear.
    if (Worker.joinable())
    {
        CancelWorker.store(true, std::memory_order_release);
        Worker.join();
    }
    WorkerBusy.exchange(false, std::memory_order_acq_rel);
    CancelWorker.store(false, std::memory_order_release);
}

float FileBrowser::DefaultTextSize() const
{
    // Uses the master's text size when there is one. Otherwise it is a quarter of the editor
    // rect's reference length, or of a 1200 by 500 rect without a hub.
    if (HubPtr && HubPtr->Master) return HubPtr->Master->GetTextSize();
    const float w = HubPtr ? HubPtr->EditorWidth() : 1200.f, h = HubPtr ? HubPtr->EditorHeight() : 500.f;
    return ReferenceLength(IRECT(0.f, 0.f, w, h)) * 0.25f;
}

void FileBrowser::SetRootFolder(const fs::path& path)
{
    if (PathIsValid(path))
        RootFolder = path;
    else if (!PathIsValid(RootFolder))
        RootFolder = getDocumentsDir();
}

void FileBrowser::SetCurrentFolder(const fs::path& path)
{
    if (PathIsValid(path))
        CurrentFolder = path;
    else if (!PathIsValid(CurrentFolder))
        CurrentFolder = getDocumentsDir();
}

void FileBrowser::AddRamFile(RAMFile file)
{
    // Kept behind shared_ptr so a scan's copy of the list shares the same RAMFile objects.
    RamFiles.push_back(std::make_shared<RAMFile>(std::move(file)));
}

FileBrowser::FileItem* FileBrowser::GetSelected() const
{
    // Null when nothing is selected or the selected row no longer exists.
    return ItemOf(FileTable.Selected.lock());
}

FileBrowser::FileItem* FileBrowser::GetFileItemByPath(const fs::path& path) const
{
    // Unless the path names a folder, paths compare as written: one status
    // query instead of two per row of a long listing.
    std::error_code ec;
    // If the status query fails, the path is not treated as a directory, so the textual comparison
    // is used.
    if (!fs::is_directory(fs::status(path, ec)))
    {
        for (const VarTable::VarPtr& row : FileTable.TopLevel())
            if (FileItem* item = ItemOf(row); item && item->Path == path) return item;
        return nullptr;
    }
    for (const VarTable::VarPtr& row : FileTable.TopLevel())
        if (FileItem* item = ItemOf(row); item && SamePath(item->Path, path)) return item;
    return nullptr;
}

void FileBrowser::SelectFileItemByPath(const fs::path& path, bool notify)
{
    // A path that is not in the listing changes nothing.
    VarTable::VarPtr row = RowOf(FileTable.TopLevel(), GetFileItemByPath(path));
    if (!row) return;
    FileTable.SetSelection(row, notify);
    FileTable.MoveSelectedItemInView();
    FileTable.TablePlane.RePaint(nullptr);
}

void FileBrowser::NotePick(const FileItem& item)
{
    // Overwrites any earlier pick.
    UsersPick = {true, item.IsRamFile, item.Name, item.Path};
}

void FileBrowser::SelectPick()
{
    if (!FileTable.Selected.expired()) return; // picked in this listing: still selected
    // In-memory picks match by Name and disk picks by SamePath. The first matching row is selected
    // without notification.
    for (const VarTable::VarPtr& row : FileTable.TopLevel())
        if (const FileItem* item = ItemOf(row);
            item && item->IsRamFile == UsersPick.IsRamFile &&
            (UsersPick.IsRamFile ? item->Name == UsersPick.Name : SamePath(item->Path, UsersPick.Path)))
        {
            FileTable.SetSelection(row, false);
            FileTable.MoveSelectedItemInView();
            FileTable.TablePlane.RePaint(nullptr);
            return;
        }
}

void FileBrowser::SetSelected(FileItem* item)
{
    if (!item) return;
    // Selecting the path that is already selected does nothing.
    if (FileItem* selected = GetSelected(); selected && selected->Path == item->Path) return;
    // Exists catches a file deleted since it was listed. In-memory items need only their row.
    const bool listable =
        (DirectlyInside(item->Path, CurrentFolder) && Exists(item->Path)) || item->IsRamFile;
    if (listable)
        if (VarTable::VarPtr row = RowOf(FileTable.TopLevel(), item))
        {
            FileTable.SetSelection(row, true);
            return;
        }
    // An item not found in place causes a new listing to be requested, which selects item->Path.
    UpdateFileList("", "", "", item->Path);
}

void FileBrowser::DefineAttribute(const std::string& name, float width,
                                  std::function<bool(const FileItem&, const FileItem&)> compare)
{
    // Appended, so columns show in the order they are defined.
    AttributeProto.push_back({name, "", width, std::move(compare), false});
}

IRECT FileBrowser::GetRectLRGapped(const IRECT& rect) const
{
    const float gap = Gap();
    const float left = GetFileListLeftGapFactor ? GetFileListLeftGapFactor() : 1.f;
    const float right = GetFileListRightGapFactor ? GetFileListRightGapFactor() : 1.f;
    // For example, gap 12, left factor 1 and right factor 0.5 move L right by 12 and R left by 6.
    return IRECT(rect.L + gap * left, rect.T, rect.R - gap * right, rect.B);
}

// Cells span the sort bar's gapped width, with the row's top and bottom. Each cell takes its Width
// share of the total, with negatives counted as 0, so widths 2, 1 and 1 over 400 px give 200, 100
// and 100. Each cell starts where the last one ended, so the cells tile with no gaps.
std::vector<IRECT> FileBrowser::GetColumnRects(const IRECT& rect) const
{
    std::vector<IRECT> cells;
    if (AttributeProto.empty()) return cells;
    const IRECT& bar = SortBar.Rect();
    const IRECT c = GetRectLRGapped(IRECT(bar.L, rect.T, bar.R, rect.B));
    double sum = 0.0;
    for (const Attribute& column : AttributeProto)
        sum += std::max(0.f, column.Width);
    const auto n = static_cast<double>(AttributeProto.size());
    // Widths that add up to nothing (or to no number) share the row equally.
    const bool equal = !(sum > 0.0) || !std::isfinite(sum);
    double x = c.L;
    cells.reserve(AttributeProto.size());
    for (const Attribute& column : AttributeProto)
    {
        const double share = equal ? 1.0 / n : std::max(0.f, column.Width) / sum;
        const double right = x + share * (c.R - c.L);
        cells.emplace_back(static_cast<float>(x), c.T, static_cast<float>(right), c.B);
        x = right;
    }
    return cells;
}

// Steps the selection over file rows only, in laid-out order. Nothing changes when no file row is
// laid out.
void FileBrowser::SelectNextPrev(bool next)
{
    VarTable& t = FileTable;
    // VarRects is refreshed first so the walk follows the current layout.
    t.UpdateVarRects();
    auto itemOf = [](const VarTable::VarPtr& row) { return ItemOf(row); };
    bool anyFile = false;
    for (const VarTable::VariableAndRect& entry : t.VarRects)
        if (const FileItem* item = itemOf(entry.Var.lock()); item && !item->IsFolderRow())
        {
            anyFile = true;
            break;
        }
    if (!anyFile) return;

    const int step = next ? 1 : -1;
    if (!t.Selected.expired())
        t.MoveSelection(step, true, false);
    else
    {
        t.PreviousSelected = t.Selected;
        // With no selection, the walk starts at the first laid-out row with a zero step. VarRects
        // is not empty here, because a file row was found in it.
        t.Selected = t.VarRects.front().Var;
        t.MoveSelection(0, true, false);
    }
    // A run of folder rows is passed over in the direction of the step; there
    // is a file row, so the walk ends within one round.
    for (size_t guard = 0; guard < t.VarRects.size(); ++guard)
    {
        const FileItem* item = itemOf(t.Selected.lock());
        if (!item || !item->IsFolderRow()) break;
        t.MoveSelection(step, true, false);
    }
    t.MoveSelection(0, true, true);
    if (VarTable::VarPtr row = t.Selected.lock())
    {
        // The step counts as the user's pick before SelectFunc runs with the row.
        NotePick(*ItemOf(row));
        t.SelectFunc(row);
    }
    t.MoveSelectedItemInView();
    t.TablePlane.RePaint(nullptr);
}

FileBrowser::FileItem* FileBrowser::MouseOverFileItem() const
{
    // Null when no row is hovered or the hovered row no longer exists.
    return ItemOf(FileTable.Hovered.lock());
}

} // namespace ZADRIX
