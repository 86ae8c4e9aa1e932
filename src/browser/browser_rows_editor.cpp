// The rows of the file table and the buttons of the folder bar: how they draw
// and what a click, a double click or the resting mouse does on them.
#include <algorithm>
#include <cmath>

#include "browser/browser_drawing_editor.h"
#include "browser/file_browser.h"
#include "browser/path_display.h"
#include "foundation/drawing/file_icons.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/files.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

using namespace BrowserDrawing;
namespace fs = std::filesystem;

namespace
{

// A measured size that is not a finite number of at least 1 is taken as 1.
float UsableSize(float size)
{
    // A NaN or infinite size fails the isfinite test, and anything below 1 (e.g. 0.5) is raised to
    // 1.
    return std::isfinite(size) && size >= 1.f ? size : 1.f;
}

// The row callbacks sit only on rows of their own kind.
template <class Row> Row* As(Plane& p)
{
    // The cast is unchecked; these callbacks may only be registered on planes of the row type they
    // cast to.
    return static_cast<Row*>(&p);
}

} // namespace

void FileBrowser::PostToolTip(const IRECT& rect, const std::string& text)
{
    if (!HubPtr) return;
    // With the hub's tooltip object, the tip is set directly and its still state cleared;
    // otherwise the hub's SetToolTip callback is used, and with neither nothing is shown.
    if (ToolTips* tips = HubPtr->Tips.get())
    {
        tips->Tip.Rect = rect;
        tips->Tip.Text = text;
        tips->Still = false; // the waiting time starts again
    }
    else if (HubPtr->SetToolTip)
        HubPtr->SetToolTip(rect, text);
}

void FileBrowser::MakeRowCallbacks()
{
    // The do-nothing callbacks fill the slots the folder buttons do not use, so each slot
    // AddRowCallbacks pushes holds a callable.
    auto noMouse =
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    auto noDraw = std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {});
    auto noDrag = std::make_shared<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {});

    FolderRowFuncs.Draw = std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane& p, const IRECT& r)
        {
            if (FileFolder* folder = As<FileFolder>(p)) DrawFolderButton(g, *folder, r);
        });
    FolderRowFuncs.Down = std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            FileFolder* folder = As<FileFolder>(p);
            // A click on the folder already shown does not list it again.
            if (!folder || SamePath(folder->Path, CurrentFolder)) return;
            UpdateFileList(RootFolder, folder->Path, "", "");
        });
    FolderRowFuncs.Over = std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT& r, float x, float y, const IMouseMod&)
        {
            FileFolder* folder = As<FileFolder>(p);
            // The tip is only posted while the pointer is inside the button, edges included.
            if (!folder || !r.ContainsEdges(x, y)) return;
            PostToolTip(r, PathDisplayFull(folder->Path) + "<br> - Mouse click: Navigates into this Folder");
        });
    FolderRowFuncs.Out =
        std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane& p, const IRECT&) { p.RePaint(nullptr); });
    FolderRowFuncs.Up = FolderRowFuncs.Double = FolderRowFuncs.OverOnce = noMouse;
    FolderRowFuncs.Drag = noDrag;
    FolderRowFuncs.Resize = FolderRowFuncs.Rescale = noDraw;
}

namespace
{

template <class Callbacks> void AddRowCallbacks(Plane& plane, const Callbacks& f)
{
    // Each call appends, so registering the same plane twice runs every callback twice.
    PlaneFuncs& r = plane.RemoteFuncs;
    r.Draw.push_back(f.Draw);
    r.MouseDown.push_back(f.Down);
    r.MouseDrag.push_back(f.Drag);
    r.MouseUp.push_back(f.Up);
    r.MouseDouble.push_back(f.Double);
    r.MouseOver.push_back(f.Over);
    r.MouseOverOnce.push_back(f.OverOnce);
    r.OnResize.push_back(f.Resize);
    r.OnRescale.push_back(f.Rescale);
    r.MouseOut.push_back(f.Out);
}

} // namespace

void FileBrowser::FileFolder::RemoteFunctions()
{
    // A folder without a browser gets no callbacks.
    if (Browser) AddRowCallbacks(*this, Browser->FolderRowFuncs);
}

VarTable::VarPtr FileBrowser::FileRowAt(float x, float y) const
{
    // The rows lie one below the other in their order.
    const VarTable::VarList& rows = FileTable.TopLevel();
    // A binary search over rows ordered top to bottom: the first row whose bottom is not above y;
    // with bottoms 20, 40 and 60 and y = 35, the second row.
    const auto below = std::partition_point(
        rows.begin(), rows.end(), [y](const VarTable::VarPtr& row) { return !row || row->Rect.B < y; });
    // The row found must also be visible and hold the point, x included, or there is no row.
    if (below == rows.end() || !*below || (*below)->Hidden || !(*below)->Rect.ContainsEdges(x, y))
        return nullptr;
    return *below;
}

void FileBrowser::InstallFileRowCallbacks()
{
    // The file rows have no planes: they are drawn, hovered and clicked through the table's plane,
    // after the table itself has laid them out and taken the press.
    PlaneFuncs& remote = FileTable.TablePlane.RemoteFuncs;
    // Appended to the table plane's remote draw, so the rows are painted over the table's own
    // drawing.
    remote.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl& c, Plane&, const IRECT& r)
                                                     { DrawFileRows(g, c, r); }));
    remote.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            // The table's press has just selected the row under the pointer (if any) as pressed.
            if (FileItem* item = ItemOf(FileTable.Pressed.lock())) ClickFileRow(*item);
        }));
    remote.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            VarTable::VarPtr pressed = FileTable.Pressed.lock();
            VarTable::VarPtr row = FileTable.Selected.lock();
            // Runs the select callback only when both presses of the double click hit the selected
            // row.
            if (pressed && row && pressed == row) FileTable.SelectFunc(row);
        }));
    auto over = std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            if (!FileTable.MouseEnabled) return;
            // The table, which has repainted itself, finds no row: they have no planes.
            VarTable::VarPtr row = FileRowAt(x, y);
            // Set even when no row is found, so hovering between rows clears the hover.
            FileTable.Hovered = row;
            FileItem* item = ItemOf(row);
            if (!item) return;
            const std::vector<IRECT> cells = GetColumnRects(GetRectLRGapped(row->Rect));
            // Only a cell whose text was clipped when last drawn gets a tooltip with its full
            // value; the first such cell under the pointer wins.
            for (size_t i = 0; i < cells.size() && i < item->Attributes.size(); ++i)
                if (cells[i].ContainsEdges(x, y) && item->Attributes[i].TextClipped)
                {
                    PostToolTip(cells[i], item->Attributes[i].Value);
                    return;
                }
        });
    remote.MouseOver.push_back(over);
    remote.MouseOverOnce.push_back(over);
}

void FileBrowser::DrawFileRows(IGraphics& g, IControl& c, const IRECT& table)
{
    for (const VarTable::VarPtr& row : FileTable.TopLevel())
        if (row && !row->Hidden && row->Rect.Intersects(table)) DrawFileRow(g, c, *ItemOf(row), row->Rect);
}

void FileBrowser::ClickFileRow(FileItem& item)
{
    if (item.IsFolder)
    {
        // A click on a folder during a search clears the search text, then switches the search off
        // or on by whether the field is now empty, before navigating.
        if (SearchActive)
        {
            if (SearchField.Changer.Kind == VarChanger::kText && SearchField.Changer.StringTarget)
                SearchField.Changer.StringTarget->clear();
            if (SearchField.Changer.GetString().empty())
                SetSearchInActive();
            else
                SetSearchActive();
        }
        UpdateFileList(RootFolder, item.Path, "", "");
        return;
    }
    NotePick(item);
    // The table's own press has just selected the row and, when that changed
    // the selection, run the callback; a press on the row that was selected
    // already runs it again (to play the file once more).
    VarTable::VarPtr row = FileTable.Selected.lock();
    // Replays only when this item is the selected row and the selection was unchanged by the
    // press.
    if (row && row.get() == &item && FileTable.PreviousSelected.lock() == row) FileTable.SelectFunc(row);
}

void FileBrowser::DrawFileRow(IGraphics& g, IControl& c, FileItem& item, const IRECT& r)
{
    if (!item.IsValid) return;
    const IRECT inner = r.GetScaledAboutCentre(1.f, 0.9f);
    const IRECT band = GetRectLRGapped(inner);
    const std::vector<IRECT> cells = GetColumnRects(band);
    // Without columns the name alone is shown, from the band's left edge.
    const float left0 = cells.empty() ? band.L : cells.front().L;

    IRECT highlight = GetRectLRGapped(r);
    // The highlight starts a tenth of the row's height left of the first column, and its rectangle
    // is stored on the item.
    highlight.L = left0 - r.H() / 10.f;
    item.RowRect = {highlight.L, highlight.T, highlight.R, highlight.B};
    const bool selected = GetSelected() == &item;
    const bool hovered = FileTable.TablePlane.MouseIsOver && FileTable.Hovered.lock().get() == &item;
    const float radius = 0.2f * std::min(highlight.W(), highlight.H());
    if (hovered || selected) g.FillRoundRect(PatternOf(BrowserSettings.FileListHoverBG), highlight, radius);
    // Hover and selection share the fill; only a selected row that is not a folder row also gets
    // the gradient border.
    if (selected && !item.IsFolderRow())
    {
        ZadrixColor& border = BrowserSettings.FileListSelectedBorder.Resolve();
        g.DrawRoundRect(SetGradientRect(border.Pattern(), highlight, border.Angle, false), highlight, radius,
                        nullptr, 0.05f * DefaultTextSize());
    }

    IText style(0.8f * TextSize(), FirstColor(BrowserSettings.FileListText), "Roboto-Regular", EAlign::Near,
                EVAlign::Middle, 0.f);
    const IRECT text = band.GetScaledAboutCentre(1.f, 0.8f);
    const float T = text.T, B = text.B, R = text.R, H = B - T, mid = (T + B) / 2.f;

    if (item.IsFolder || cells.empty())
    {
        float W = 0.f;
        if (item.IsFolder)
        {
            const ISVG svg =
                LoadIcon(g, "b_folder", SVGStr_Folder(FirstColor(BrowserSettings.FolderIconColor)));
            const float w = svg.W() * 0.7f, h = svg.H() * 0.7f;
            // The icon, at 70% of its size, is scaled to fit both the width left and the text
            // height; a zero-size icon keeps scale 1. It is then drawn in a box of 80% of that
            // width and height around its centre.
            const float s = (w == 0.f || h == 0.f) ? 1.f : std::min((R - left0) / w, H / h);
            W = s * w;
            const IRECT box(left0 + W / 2.f - 0.4f * W, mid - 0.4f * H, left0 + W / 2.f + 0.4f * W,
                            mid + 0.4f * H);
            const IBlend blend(EBlend::Default, 0.85f);
            if (svg.IsValid()) DrawSVGScaledAndPositioned(g, box, svg, &blend, 1.f, 0.f, 0.5f);
        }
        // Folder names get a gap of a fifth of the text height on both sides.
        const float pad = item.IsFolder ? 0.2f * H : 0.f;
        const IRECT name(left0 + W + pad, mid - style.mSize / 2.f, R - pad, mid + style.mSize / 2.f);
        DrawTextInsideRect(g, name, item.Name, style, nullptr, 0.8f);
        return;
    }

    for (size_t i = 0; i < item.Attributes.size() && i < cells.size(); ++i)
    {
        FileItem::Attribute& a = item.Attributes[i];
        const IRECT& cell = cells[i];
        const bool date = a.Name == "Date";
        if (date && item.IsRamFile)
        {
            const ISVG chip =
                LoadIcon(g, "b_chip", SVGStr_Chip(FirstColor(BrowserSettings.RamFileIconColor)));
            if (chip.IsValid()) DrawSVGScaledAndPositioned(g, cell, chip, nullptr, 0.5f, 0.5f, 0.5f);
            continue;
        }
        // Cleared before the skip below, so a cell left undrawn never shows a tooltip; drawing
        // sets it again when the text is clipped.
        a.TextClipped = false;
        if (a.Value == a.Name) continue;
        const IRECT area(cell.L, cell.T + 0.05f * cell.H(), cell.L + 0.95f * cell.W(),
                         cell.T + 0.95f * cell.H());
        DrawTextInsideRect(g, area, a.Value, style, nullptr, 0.8f, false, "", date ? 0.2 : 0.8, 1.0, &c,
                           false, &a.TextClipped);
    }
}

void FileBrowser::DrawFolderButton(IGraphics& g, FileFolder& folder, const IRECT& r)
{
    // Until a scan's first rows come, the bar still holds the folders it is replacing.
    if (WorkerBusy.load(std::memory_order_acquire) && !ListingStarted) return;
    const std::string label = folder.Name + " ";
    const float e = r.H() / 8.f;
    const IRECT inner = r.GetScaledAboutCentre(0.9f);

    const float rowHeight = FileTable.RowHeight;
    // The label size follows the default text size in proportion to the row height; without a row
    // height, 40% of the button height. E.g. r.H() = 30, default 12 and row height 30 give 4.8.
    const float size = rowHeight > 0.f ? r.H() * 0.4f * DefaultTextSize() / rowHeight : 0.4f * r.H();
    IText style(size, FirstColor(BrowserSettings.FolderText), "Roboto-Regular", EAlign::Center,
                EVAlign::Middle);
    IText measuring = style;
    // Measurement uses a size of at least 1 and never NaN.
    measuring.mSize = UsableSize(size);
    IRECT bounds;
    const float labelWidth = g.MeasureText(measuring, label.c_str(), bounds);

    if (VarTable::VarPtr row = folder.Row.lock(); row && FolderTable.RowHeight > 0.f)
    {
        // The button's length factor is the label width plus four edge units, over the row height;
        // a label of 80 with e = 3 and row height 24 gives 92 / 24, about 3.83.
        const double wanted = (labelWidth + 4.f * e) / FolderTable.RowHeight;
        if (std::isfinite(wanted) && row->HeightFactor != wanted)
        {
            // The button widens to its label; it shows at the next drawing.
            row->HeightFactor = wanted;
            FolderTable.UpdateVarRects();
            FolderTable.TablePlane.RePaint(nullptr);
            FolderTable.MoveSelectedItemInView();
            folder.RePaint(nullptr);
            // Nothing is drawn this time; the next drawing finds the factor already equal and
            // paints the button.
            return;
        }
    }

    const bool current = SamePath(CurrentFolder, folder.Path);
    PlaneStyle look(0.1f, IColor(255, 50, 50, 50), IBlend());
    look.BGColor.Alias = current ? &BrowserSettings.FolderSelectedBG : &BrowserSettings.FolderBG;
    look.BorderColor.Alias = current ? &BrowserSettings.FolderSelectedBorder : &BrowserSettings.FolderBorder;
    look.Radius = 0.2f;
    look.RadiusRelative = true;
    look.BorderOn = true;
    look.BorderWidth = 1.f;
    // The background spans the folder bar's row height less 2.5% at top and bottom, not the
    // button's own height, inset horizontally by half an edge unit.
    const float rowT = FolderBarRowRect.T, rowB = FolderBarRowRect.B, band = 0.025f * (rowB - rowT);
    look.DrawStyle(g, IRECT(r.L + e / 2.f, rowT + band, r.R - e / 2.f, rowB - band));

    style.mFGColor = current ? FirstColor(BrowserSettings.FolderSelectedText)
                             : Scaled(FirstColor(BrowserSettings.FolderText), 0.8f);
    style.mSize = UsableSize(size);
    IRECT place = inner.GetScaledAboutCentre(0.9f);
    // The label is shifted right by one edge unit within its area.
    place.L += e;
    g.DrawText(style, label.c_str(), place);
}

} // namespace ZADRIX
