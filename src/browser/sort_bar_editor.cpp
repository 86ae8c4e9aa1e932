// The sort bar: one header per column, sorting on a click, dividers that
// share the width of two neighbouring columns, and the scan's progress.
#include <cmath>

#include "browser/browser_drawing_editor.h"
#include "browser/file_browser.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/text_utils.h"
#include "theme/color_functions.h"

namespace ZADRIX
{

using namespace BrowserDrawing;

namespace
{

// Non-finite or sub-pixel sizes, NaN included, become 1, so text is never measured below size one.
float UsableSize(float size)
{
    return std::isfinite(size) && size >= 1.f ? size : 1.f;
}

// The pattern with red, green and blue of its first two stops times f.
IPattern Brightened(IPattern pattern, float f)
{
    for (int i = 0; i < std::min(2, pattern.NStops()); ++i)
        pattern.GetStop(i).mColor = Scaled(pattern.GetStop(i).mColor, f);
    return pattern;
}

} // namespace

// Divider k lies at the right edge of column k, pulled left by the visual offset. A k outside 0 to
// columns-2 gives NAN, since the last column has no divider.
float FileBrowser::DividerX(int k, const IRECT& bar) const
{
    const std::vector<IRECT> cells = GetColumnRects(GetRectLRGapped(bar));
    if (k < 0 || k + 1 >= static_cast<int>(cells.size())) return NAN;
    const float offset = GetDividerVisualOffsetPx ? GetDividerVisualOffsetPx() : DividerMinPx;
    return cells[static_cast<size_t>(k)].R - offset;
}

int FileBrowser::DividerAt(float x, const IRECT& bar) const
{
    const std::vector<IRECT> cells = GetColumnRects(GetRectLRGapped(bar));
    // The grab reach is a tenth of the bar height but at least DividerMinPx; the first divider
    // within reach wins.
    const float grab = std::max(0.1f * bar.H(), DividerMinPx);
    for (int k = 0; k + 1 < static_cast<int>(cells.size()); ++k)
        if (std::fabs(x - DividerX(k, bar)) <= grab) return k;
    return -1;
}

void FileBrowser::InstallSortBarCallbacks()
{
    SortBar.ClipMaskFunc = [this](IGraphics& g, const IRECT& r)
    {
        // The radius falls back to half the bar height when no callback is set.
        const float radius = GetClipCornerRadius ? GetClipCornerRadius() : r.H() / 2.f;
        g.FillRoundRect(IPattern(COLOR_BLACK), r, radius, radius, 0.f, 0.f);
    };

    // Background, outline and progress.
    SortBar.OwnFuncs.Draw.insert(
        SortBar.OwnFuncs.Draw.begin(),
        std::make_shared<DrawFunc>(
            [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
            {
                ZadrixColor& bg = BrowserSettings.SortBarBG.Resolve();
                g.PathClear();
                g.PathRect(r);
                g.PathFill(SetGradientRect(bg.Pattern(), r, bg.Angle, false));
                g.DrawRect(IPattern(FirstColor(BrowserSettings.SortBarBorder)), r, nullptr, 1.f);
                // Below 1, the finished share is overlaid in a 1.2 times brighter gradient: 0.25
                // on a 400 px bar lights its left 100 px, and a negative value lights nothing.
                const float progress = Progress.load(std::memory_order_relaxed);
                if (progress < 1.f)
                {
                    const IRECT done(r.L, r.T, r.L + r.W() * std::max(0.f, progress), r.B);
                    g.PathClear();
                    g.PathRect(done);
                    g.PathFill(SetGradientRect(Brightened(bg.Pattern(), 1.2f), done, bg.Angle, false));
                }
            }));

    SortBar.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawSortBarHeaders(g, r); }));

    // Divider grab, before the header click.
    SortBar.OwnFuncs.MouseDown.insert(
        SortBar.OwnFuncs.MouseDown.begin(),
        std::make_shared<MouseFunc>(
            [this](IControl&, Plane& p, const IRECT& r, float x, float, const IMouseMod&)
            {
                HoveredDivider = -1;
                // A divider needs two columns; with fewer, the press is left to the header click.
                if (AttributeProto.size() < 2) return;
                const int k = DividerAt(x, r);
                if (k < 0) return;
                HoveredDivider = DraggedDivider = k;
                DividerDragging = true;
                // The pair's summed width is kept for the whole drag, so moving the divider only
                // shares it between these two columns and leaves the others alone.
                DraggedPairWidth = AttributeProto[static_cast<size_t>(k)].Width +
                                   AttributeProto[static_cast<size_t>(k) + 1].Width;
                // Sets the plane's stop flag for remote mouse-down; the header-click handler also
                // returns while a divider is dragged.
                p.RemoteStop[kMouseDown] = true;
                SortBar.RePaint(nullptr);
            }));

    SortBar.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT& r, float x, float y, const IMouseMod&)
        {
            if (DividerDragging || DraggedDivider >= 0) return;
            const std::vector<IRECT> cells = GetColumnRects(GetRectLRGapped(r));
            for (size_t k = 0; k < cells.size(); ++k)
                if (cells[k].Contains(x, y))
                {
                    const std::string& name = AttributeProto[k].Name;
                    // Clicking the sorted column flips its direction, and another column sorts
                    // ascending. The sort itself waits for the code that reads SortPending.
                    if (name == SortAttribute)
                        SortAscending = !SortAscending;
                    else
                    {
                        SortAttribute = name;
                        SortAscending = true;
                    }
                    SortPending = true;
                    return;
                }
        }));

    SortBar.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT& r, float, float, const IMouseMod&)
        {
            // No hover is shown while dragging, so the dragged divider stays marked. The table
            // repaints only when the hovered divider changes, while the bar repaints on every
            // move.
            const int hovered =
                (DividerDragging || AttributeProto.size() < 2) ? -1 : DividerAt(p.MousePos.x, r);
            if (hovered != HoveredDivider)
            {
                HoveredDivider = hovered;
                FileTable.TablePlane.RePaint(nullptr);
            }
            SortBar.RePaint(nullptr);
        }));

    SortBar.RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane& p, const IRECT& r, float, float, float, float, const IMouseMod&)
        {
            const std::vector<IRECT> cells = GetColumnRects(GetRectLRGapped(r));
            const int k = DraggedDivider;
            if (!DividerDragging || k < 0 || k + 1 >= static_cast<int>(cells.size())) return;
            const float a = cells[static_cast<size_t>(k)].L, b = cells[static_cast<size_t>(k) + 1].R;
            const float m = std::max(1.f, MinColumnWidthPx);
            // Neither column may go below m pixels; when the pair is narrower than 2m, both bounds
            // meet at its middle.
            float lo = a + m, hi = b - m;
            if (lo > hi) lo = hi = (a + b) / 2.f;
            const float x = std::clamp(p.MousePos.x, lo, hi);
            // Written as a negated comparison so that a NaN width is refused too.
            if (!(b - a > 0.f)) return;
            // With a = 100, b = 300 and x = 150, f is 0.25, so a pair width of 0.5 splits into
            // 0.125 and 0.375, in the widths' own units.
            const float f = (x - a) / (b - a);
            AttributeProto[static_cast<size_t>(k)].Width = f * DraggedPairWidth;
            AttributeProto[static_cast<size_t>(k) + 1].Width = (1.f - f) * DraggedPairWidth;
            SortBar.RePaint(nullptr);
            FileTable.TablePlane.RePaint(nullptr);
        }));

    SortBar.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            if (!DividerDragging) return;
            // Both drag fields reset, so the header click works again on the next press.
            DividerDragging = false;
            DraggedDivider = -1;
            DraggedPairWidth = 0.f;
            SortBar.RePaint(nullptr);
            FileTable.TablePlane.RePaint(nullptr);
        }));

    SortBar.RemoteFuncs.MouseOut.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&)
        {
            // While dragging, the divider stays marked; otherwise leaving the bar clears the
            // hover, repainting only if one was shown.
            if (DividerDragging || HoveredDivider == -1) return;
            HoveredDivider = -1;
            SortBar.RePaint(nullptr);
        }));
}

void FileBrowser::DrawSortBarHeaders(IGraphics& g, const IRECT& r)
{
    const std::vector<IRECT> cells = GetColumnRects(GetRectLRGapped(r));
    // Labels are measured at 0.6 times the text size but drawn at 0.8 of that, so the measured box
    // keeps a tenth above and below for the sort triangles.
    const float N = 0.6f * TextSize();
    IText style = MainPlane.Style.TextStyle;
    style.mFGColor = FirstColor(BrowserSettings.SortBarText);
    style.mAlign = EAlign::Near;
    style.mVAlign = EVAlign::Middle;
    const bool dragging = DividerDragging || DraggedDivider >= 0;
    const IBlend full(EBlend::Default, 1.f);

    for (size_t k = 0; k < cells.size(); ++k)
    {
        const IRECT& cell = cells[k];
        const std::string label = ToUTF8(AttributeProto[k].Name);
        IText measuring = style;
        measuring.mSize = UsableSize(N);
        IRECT box;
        const float wl = label.empty() ? 0.f : g.MeasureText(measuring, label.c_str(), box);
        const float hl = label.empty() ? 0.f : box.H();
        const float yl = (cell.T + cell.B) / 2.f - hl / 2.f;
        // cx is the middle of the near-aligned label, where the triangle, a fifth of the label's
        // width, is centred.
        const float cx = cell.L + wl / 2.f;

        // The hint shows only while the mouse is over the bar, so leaving it
        // leaves no header marked.
        const bool hovered =
            !dragging && SortBar.MouseIsOver && cell.ContainsEdges(SortBar.MousePos.x, SortBar.MousePos.y);
        const bool sortColumn = AttributeProto[k].Name == SortAttribute;
        auto triangle = [&](float top, float bottom, const IColor& color, float angle)
        {
            const IRECT t(cx - 0.1f * wl, top, cx + 0.1f * wl, bottom);
            DrawTriangleInRectV2(g, t, IPattern(color), &full, angle, 0.f);
        };
        // Ascending puts a white triangle, turned 180 degrees, in the bottom tenth, and descending
        // puts an unturned one in the top tenth. A hovered other column previews ascending in
        // orange.
        if (sortColumn && SortAscending)
            triangle(yl + 0.9f * hl, yl + hl, COLOR_WHITE, 180.f);
        else if (sortColumn)
            triangle(yl, yl + 0.1f * hl, COLOR_WHITE, 0.f);
        else if (hovered)
            triangle(yl + 0.9f * hl, yl + hl, COLOR_ORANGE, 180.f);

        // An empty label is not drawn; its wl was 0, so any triangle was zero wide.
        if (label.empty()) continue;
        IText drawn = style;
        drawn.mSize = UsableSize(0.8f * N);
        IRECT drawnBox;
        const float w = g.MeasureText(drawn, label.c_str(), drawnBox);
        // The text fills the band between the two triangle strips.
        g.DrawText(drawn, label.c_str(), IRECT(cell.L, yl + 0.1f * hl, cell.L + w, yl + 0.9f * hl));
    }

    // A dragged divider is shown before a hovered one, as a 2 px white bar over the middle 70
    // percent of the gapped height.
    const int k = DraggedDivider >= 0 ? DraggedDivider : HoveredDivider;
    if (k >= 0 && k + 1 < static_cast<int>(cells.size()))
    {
        const float x = DividerX(k, r);
        const IRECT gapped = GetRectLRGapped(r);
        const float top = gapped.T + 0.15f * gapped.H(), bottom = gapped.T + 0.85f * gapped.H();
        g.FillRoundRect(IPattern(COLOR_WHITE), IRECT(x - 1.f, top, x + 1.f, bottom),
                        0.15f * std::min(gapped.H(), 2.f));
    }
}

} // namespace ZADRIX
