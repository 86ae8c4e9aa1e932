/*
 * Lays out and paints a table of nested variable rows inside a scrollable bridge area.
 * UpdateVarRects prunes null rows and fingerprints the tree with PruneAndHash. It reruns
 * WalkLayout only when that fingerprint, the table rectangle, the row height, the pitch, the inset
 * or the orientation changed, and it stores each row's rectangle both in VarRects and on the row
 * itself. UpdateDPB then fits the scroll bridge's view to the laid-out span and clears LayoutValid
 * if the view moved, so the next update lays out again. DrawTable runs that update on every draw,
 * fits a shared text size, and paints rows depth-first through PaintRow, which places row planes,
 * draws child connectors and, while dragging, a ghost copy and a drop marker.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/tables/var_table.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

namespace
{

// Folds value into hash with a shift-and-add combine; the result depends on order, so the same
// values mixed in another order give a different fingerprint.
void Mix(uint64_t& hash, uint64_t value)
{
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
}

// Returns the raw bit pattern of a double so it can be mixed into the hash; memcpy reads it
// without breaking aliasing rules, and 0.0 and -0.0 give different bits.
uint64_t Bits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Multiplies each colour channel by f, truncates and clamps to 0..255, keeping alpha: R 200 with f
// 1.3 gives 260, clamped to 255; with f 0.3 it gives 60.
IColor Scaled(const IColor& c, double f)
{
    auto channel = [f](int v) { return std::clamp(static_cast<int>(v * f), 0, 255); };
    return IColor(c.A, channel(c.R), channel(c.G), channel(c.B));
}

// Resolve is called on a copy, so the const argument itself is never passed to it; only the first
// colour of the result is kept.
IColor ResolvedColor(const ZadrixColor& color)
{
    ZadrixColor copy = color;
    return copy.Resolve().FirstColor();
}

// Like ResolvedColor, but keeps the whole resolved pattern rather than only its first colour.
IPattern ResolvedPattern(const ZadrixColor& color)
{
    ZadrixColor copy = color;
    return copy.Resolve().Pattern();
}

} // namespace

// The whole tree is walked on every draw and mouse event; the walk also drops
// empty entries and fingerprints what the rectangles depend on, so an
// unchanged tree in an unchanged view keeps its rectangles.
size_t VarTable::PruneAndHash(VarList& rows, uint64_t& hash)
{
    // Null entries are erased from the real list in place, so later walks and the paint loop see
    // only live rows.
    rows.erase(std::remove(rows.begin(), rows.end(), nullptr), rows.end());
    size_t count = 0;
    for (const VarPtr& row : rows)
    {
        // Every row at every depth is counted, hidden ones too, matching the entries WalkLayout
        // pushes, so the reserve in UpdateVarRects fits exactly.
        ++count;
        // Rows are identified by address: replacing a row with another object changes the
        // fingerprint even when every field is equal.
        Mix(hash, reinterpret_cast<uintptr_t>(row.get()));
        Mix(hash, row->Hidden ? 1u : 2u);
        Mix(hash, Bits(row->HeightFactor));
        Mix(hash, Bits(row->WidthScale));
        Mix(hash, Bits(row->HeightScale));
        // The child list pointer is mixed as well as walked, so switching a row to another list
        // changes the fingerprint even when both lists hold the same rows; a null list mixes in as
        // zero.
        VarList* children = row->CurrentList();
        Mix(hash, reinterpret_cast<uintptr_t>(children));
        if (children) count += PruneAndHash(*children, hash);
    }
    Mix(hash, 0xffu); // closes the list, so that nesting changes the fingerprint
    return count;
}

// Maps the view's start and end fractions PSP and PEP onto the bridge rectangle along the scroll
// axis. For example, a bridge with T 0 and H 400, PSP 0 and PEP 2 gives a content rectangle 800
// tall.
IRECT VarTable::GetTableRect() const
{
    const IRECT b = BridgeRect();
    const double s = ScrollBridge.CurrentView.PSP;
    const double e = ScrollBridge.CurrentView.PEP;
    IRECT c;
    if (ScrollBridge.Horizontal)
        c = IRECT(static_cast<float>(b.L + b.W() * s), b.T, static_cast<float>(b.L + b.W() * e), b.B);
    else if (!ScrollBridge.Inverted)
        c = IRECT(b.L, static_cast<float>(b.T + b.H() * s), b.R, static_cast<float>(b.T + b.H() * e));
    else
        c = IRECT(b.L, static_cast<float>(b.B - b.H() * s), b.R, static_cast<float>(b.B - b.H() * e));
    // An inverted view measures from the bottom and yields T below B; normalizing swaps the edges
    // back.
    c = c.GetNormalized();
    // The content is inset on every side by Radius()/π, so a radius of 6.28 gives about 2 pixels;
    // the result is normalized again in case the inset exceeds half the size.
    const float inset = Radius() / std::numbers::pi_v<float>;
    return IRECT(c.L + inset, c.T + inset, c.R - inset, c.B - inset).GetNormalized();
}

// Places rows depth-first along the scroll axis from the running position p, which is shared by
// reference across the recursion, so children follow their parent and later siblings follow those
// children.
void VarTable::WalkLayout(const IRECT& c, VarList& rows, std::vector<VariableAndRect>& out, double& p)
{
    const bool horizontal = IsHorizontal();
    for (const VarPtr& row : rows)
    {
        if (!row) continue;
        // Hidden rows get zero extent but still receive a rectangle and an entry, which keeps
        // VarRects in step with the count from PruneAndHash.
        const double extent = row->Hidden ? 0.0 : RowHeight * row->HeightFactor;
        // The pitch adds a gap before every row, hidden ones included: with RowHeight 20 and
        // RowPitch 1.1, p moves 2 before each row, and a pitch below 1 pulls rows into overlap.
        p += (TableSettings.RowPitch - 1.0) * RowHeight;
        IRECT rect;
        if (horizontal)
            rect = IRECT(static_cast<float>(p), c.T + (c.B - c.T) * TableSettings.CrossInset,
                         static_cast<float>(p + extent), c.B);
        else
            rect = IRECT(c.L + (c.R - c.L) * TableSettings.CrossInset, static_cast<float>(p), c.R,
                         static_cast<float>(p + extent));
        // The row's own Rect is written unscaled here; UpdateVarRects overwrites it with the
        // scaled rectangle afterwards.
        out.push_back({rect, row});
        row->Rect = rect;
        if (!row->Hidden) p += extent;
        // Children of a hidden row are still walked and given rectangles.
        if (VarList* children = row->CurrentList()) WalkLayout(c, *children, out, p);
    }
}

// Runs a layout without touching the cache. Results go to out if it is given, otherwise to a local
// vector. The rows laid out are rows, else top, else TopLevel(). When position is given, it
// supplies the start and holds the end on return, so calls can chain. Unlike UpdateVarRects, no
// per-row scale is applied, and target is returned by value.
std::vector<VarTable::VariableAndRect> VarTable::GetVariableRects(const IRECT& content, VarList* top,
                                                                  std::vector<VariableAndRect>* out,
                                                                  VarList* rows, double* position)
{
    std::vector<VariableAndRect> local;
    std::vector<VariableAndRect>& target = out ? *out : local;
    VarList& list = rows ? *rows : (top ? *top : TopLevel());
    double start = IsHorizontal() ? content.L : content.T;
    double& p = position ? *position : start;
    WalkLayout(content, list, target, p);
    return target;
}

// Called from DrawTable on every draw; the cost stays low because a matching LayoutKey skips the
// walk.
void VarTable::UpdateVarRects()
{
    const IRECT c = GetTableRect();
    // Fixed seed for the fingerprint; UpdateTextStyle starts from the same seed.
    uint64_t hash = 1469598103934665603ull;
    VarList& top = TopLevel();
    // Pruning comes before the empty check, so a list holding only nulls counts as empty.
    const size_t count = PruneAndHash(top, hash);
    // With no rows the cache is dropped and the change callback still runs, so listeners also see
    // an empty table.
    if (top.empty())
    {
        VarRects.clear();
        LayoutValid = false;
        UpdateDPB();
        VarRectUpdateFunc();
        return;
    }
    // Row height follows the table when it is unset or fitting is on: 400 pixels tall with 5
    // top-level rows gives 80 each. Only top-level rows are counted, so children extend the layout
    // past the table.
    if (RowHeight == 0.f || TableSettings.FitRowsToTable)
        RowHeight = (IsHorizontal() ? c.W() : c.H()) / static_cast<float>(top.size());

    // Everything the rectangles depend on; a change in any field forces a fresh layout.
    const LayoutKey key{c,     RowHeight, TableSettings.RowPitch, TableSettings.CrossInset, IsHorizontal(),
                        count, hash};
    // LayoutValid is also cleared by Attach, OnTableResize, a view change in UpdateDPB and a moved
    // plane in PlaceAndDrawPlane.
    if (!LayoutValid || !(key == CachedLayout))
    {
        VarRects.clear();
        VarRects.reserve(count);
        double p = IsHorizontal() ? c.L : c.T;
        WalkLayout(c, top, VarRects, p);
        for (VariableAndRect& entry : VarRects)
        {
            VarPtr row = entry.Var.lock();
            // Scaling about the centre comes after the walk, so a scaled row never moves its
            // neighbours: WidthScale 0.5 on a 100-wide row keeps the middle 50, leaving 25 on each
            // side.
            entry.Rect = entry.Rect.GetScaledAboutCentre(static_cast<float>(row->WidthScale),
                                                         static_cast<float>(row->HeightScale));
            row->Rect = entry.Rect;
        }
        CachedLayout = key;
        LayoutValid = true;
    }
    // Runs on a cache hit too, so the bridge keeps tracking the span; if it moves the view, the
    // next call lays out afresh.
    UpdateDPB();
    VarRectUpdateFunc();
}

// Fits the scroll bridge's view so the data range 0..n spans the laid-out rows, starting at the
// current view start, then pins the zoom at the result.
void VarTable::UpdateDPB()
{
    if (VarRects.empty() || !ScrollBridgePlane.BridgePlane) return;
    // Zoom floors are cleared so the fit below is not clamped by them.
    ScrollBridge.MinZoom = 0.f;
    ScrollBridge.MinSamplesPerPixel = 0.f;
    const IRECT b = BridgeRect();
    const IRECT& first = VarRects.front().Rect;
    const IRECT& last = VarRects.back().Rect;
    const double psp = ScrollBridge.CurrentView.PSP;
    double length = 0.0, start = 0.0;
    if (ScrollBridge.Horizontal)
    {
        // The span runs from the first row's leading edge to the last row's trailing edge,
        // measured on the scaled rectangles.
        length = last.R - first.L;
        start = b.L + b.W() * psp;
    }
    else
    {
        length = last.B - first.T;
        // Uses the same start mapping as GetTableRect, so the fitted span begins where the content
        // already does.
        start = ScrollBridge.Inverted ? b.B - b.H() * psp : b.T + b.H() * psp;
    }
    const int32_t n = ScrollBridge.GetDataSize();
    if (n > 0)
    {
        const double r = Radius();
        const DataPixelBridge::View before = ScrollBridge.CurrentView;
        // The span is padded by 2r/π, the inset GetTableRect takes off both ends; a radius of 3.14
        // adds 2 pixels.
        ScrollBridge.ShowDataFromToIn(0.0, n, start, start + length + 2.0 * r / std::numbers::pi, false,
                                      true);
        const DataPixelBridge::View& after = ScrollBridge.CurrentView;
        // A moved view changes GetTableRect, so the layout just built is stale; it is redone on
        // the next UpdateVarRects call.
        if (after.PSP != before.PSP || after.PEP != before.PEP) LayoutValid = false;
    }
    // The zoom is pinned to whatever the view holds now, including when n is 0 and no fit ran.
    ScrollBridge.FixedZoom = ScrollBridge.CurrentView.Z;
}

void VarTable::UpdateTextStyle(IGraphics& g, const IRECT& nameArea)
{
    const IText& styleText = TablePlane.Style.TextStyle;
    // Only the listed fields are copied from the plane style; the other fields of Text keep their
    // previous values.
    Text.mFont = styleText.mFont;
    Text.mSize = styleText.mSize;
    Text.mFGColor = styleText.mFGColor;
    Text.mTextEntryBGColor = styleText.mTextEntryBGColor;
    Text.mTextEntryFGColor = styleText.mTextEntryFGColor;
    Text.mAngle = styleText.mAngle;
    Text.mAlign = styleText.mAlign;
    Text.mVAlign = styleText.mVAlign;
    const IColor textColor = ResolvedColor(TablePlane.Style.TextColor);
    // A text colour with all four channels zero counts as unset and leaves the style's foreground
    // colour in place.
    if (textColor.A != 0 || textColor.R != 0 || textColor.G != 0 || textColor.B != 0)
        Text.mFGColor = textColor;
    if (!TableSettings.FitTextSize) return;

    // Names are fitted into the middle 90% of the name area.
    const IRECT area = nameArea.GetScaledAboutCentre(0.9f, 0.9f);
    // Measuring every name on every draw is what makes a long list slow: the
    // fitted size is kept for as long as the names and the area stay.
    uint64_t hash = 1469598103934665603ull;
    bool any = false;
    for (const VarPtr& row : TopLevel())
    {
        // Only visible, non-plus, fitting top-level rows take part; children are neither measured
        // nor fingerprinted.
        if (!row || row->Hidden || row->IsPlus || !row->FitsText) continue;
        any = true;
        // Only the names go into the hash; the area and the font are compared as separate key
        // fields.
        Mix(hash, std::hash<std::string>{}(row->Name));
    }
    // With no candidates, Text keeps the style's size and the cache is left as it was.
    if (!any) return;
    const TextKey key{area, Text.mFont, 0.f, hash};
    if (TextValid && key == CachedText)
    {
        Text.mSize = CachedTextSize;
        return;
    }
    float smallest = std::numeric_limits<float>::max();
    for (const VarPtr& row : TopLevel())
    {
        if (!row || row->Hidden || row->IsPlus || !row->FitsText) continue;
        // Each name is fitted on its own and the smallest size wins, so all names fit at one
        // common size: fitted sizes of 14, 11 and 12 give 11.
        smallest = std::min(smallest, GetTextStyleFitInRect(g, area, row->Name, nullptr, 1.f).mSize);
    }
    Text.mSize = smallest;
    CachedText = key;
    CachedTextSize = smallest;
    TextValid = true;
}

void VarTable::Attach(IGraphics* g, int z)
{
    // Without a bridge plane, neither plane is attached.
    if (!g || !ScrollBridgePlane.BridgePlane) return;
    // Both planes are detached first, so calling Attach again places them anew at the requested
    // depth.
    BridgePlane().Detach();
    TablePlane.Detach();
    if (z < 0)
    {
        // On top means both at the end, the table above its bridge.
        BridgePlane().Attach(g, -1);
        TablePlane.Attach(g, -1);
    }
    else
    {
        BridgePlane().Attach(g, z);
        // The table goes at z+1, directly above its bridge.
        TablePlane.Attach(g, z + 1);
    }
    // The bridge view is re-initialised and the cached layout dropped, so the next update lays out
    // from the new view.
    ScrollBridge.InitView(true, false);
    LayoutValid = false;
}

void VarTable::OnTableResize(IGraphics& g, IControl& c, const IRECT& r)
{
    if (ScrollBridgePlane.BridgePlane) BridgePlane().Layout->Rect = r;
    // Row planes are resized to their current rectangles; the new rectangles come with the next
    // layout.
    for (const VariableAndRect& entry : VarRects)
        if (VarPtr row = entry.Var.lock())
            if (row->RowPlane) row->RowPlane->OnResize(g, c, *row->RowPlane, entry.Rect);
    const IRECT& previous = TablePlane.ResizeRect;
    // With a previous size on record, the row height scales with the table along the scroll axis,
    // so going from 400 to 600 tall turns 20 into 30. A zero previous size skips the scaling and
    // so never divides by zero.
    if (previous.W() != 0.f && previous.H() != 0.f)
    {
        const float before = IsHorizontal() ? previous.W() : previous.H();
        const float now = IsHorizontal() ? r.W() : r.H();
        RowHeight *= now / before;
    }
    LayoutValid = false;
}

void VarTable::DrawTable(IGraphics& g, IControl& c, const IRECT& r)
{
    VarList& top = TopLevel();
    if (top.empty()) return;
    // When the number of top-level rows changes and a row height exists, one extra update runs
    // first; the update below then lays out again if that first one moved the view.
    if (static_cast<int>(top.size()) != CachedTopCount)
    {
        if (RowHeight != 0.f) UpdateVarRects();
        CachedTopCount = static_cast<int>(top.size());
    }
    UpdateVarRects();
    // UpdateVarRects prunes nulls, so the list may be empty by now.
    if (top.empty()) return;

    const VarPtr& first = top.front();
    // The first row's name fraction sets the area that the shared text size is fitted to, for
    // every row.
    const float f = first->UseOwnNameFraction ? first->NameFraction : NameFraction;
    const IRECT& fr = first->Rect;
    UpdateTextStyle(g, IRECT(fr.L, fr.T, fr.L + fr.W() * f, fr.B));

    // PaintState carries the graphics, the selection and the running row cursor through the
    // depth-first paint.
    PaintState state{g, c, r, Selected.lock()};
    for (const VarPtr& row : top)
        PaintRow(state, row, false, 1.0);

    // The ghost is drawn only while drag reordering is enabled, a drag is running and a row is
    // selected.
    if (!(TableSettings.DragReorder && Dragging && state.Selected)) return;
    g.GetMouseLocation(state.MouseX, state.MouseY);
    state.Ghost = true;
    // Painting the selection again with Ghost set draws it and its children at the mouse.
    PaintRow(state, state.Selected, false, 1.0);

    VarPtr target = DropTarget.lock();
    // DropMode 1 marks an insertion point with a 3-pixel bar at the target's horizontal centre;
    // any other nonzero mode fills the target's sub-item area.
    if (DropMode == 0 || !target) return;
    if (DropMode == 1)
    {
        const IRECT& t = target->Rect;
        const float mid = t.L + t.W() / 2.f;
        g.FillRoundRect(IPattern(COLOR_ORANGE), IRECT(mid - 1.5f, t.T, mid + 1.5f, t.B), 1.5f);
    }
    else
        g.FillRoundRect(IPattern(COLOR_ORANGE), GetSubItemRect(target), 5.f);
}

void VarTable::PaintRow(PaintState& s, const VarPtr& row, bool child, double depth)
{
    if (!row) return;
    // The cursor counts rows in the same depth-first order WalkLayout used for VarRects, so index
    // locates this row's entry for DrawConnector; ghost passes leave the cursor alone.
    const size_t index = s.Ghost ? 0 : s.Cursor++;
    IRECT position = row->Rect;
    const bool childOfHidden = IsChildOfHidden(row);
    // The drag group is the selected row together with the rows IsChildOf relates to it.
    const bool dragGroup = Dragging && s.Selected && (row == s.Selected || IsChildOf(s.Selected, row));
    if (dragGroup && s.Ghost)
    {
        const float w = position.W(), h = position.H();
        // The ghost keeps each row's offset from the selected row, sits 20 pixels right of the
        // mouse, and is centred on it vertically.
        const float left = row->Rect.L - s.Selected->Rect.L + s.MouseX + 20.f;
        const float topEdge = s.MouseY - h / 2.f;
        position = IRECT(left, topEdge, left + w, topEdge + h);
    }

    const IRECT& rr = row->Rect;
    // The background uses the row's laid-out rectangle, not the ghost position, and starts 10%
    // down the row, leaving a gap above each row.
    const IRECT background(rr.L, rr.T + 0.1f * rr.H(), rr.R, rr.B);
    const float radius = std::min(background.W(), background.H()) * 0.2f;
    // Shade factor by depth: depth 1 gives 1.15, depth 2 gives 1.0 and depth 3 gives 0.85.
    const double m = 1.0 - 0.15 * (depth - 2.0);
    // Rows left behind by a drag get a faint wash. A hovered plus row is lit, more strongly under
    // a parent (0.35) than at top level (0.1). Other child rows get a depth-shaded fill, and
    // top-level rows get none.
    if (dragGroup && !s.Ghost && !row->IsPlus)
    {
        const IBlend blend(EBlend::Default, 0.3f);
        s.G.FillRoundRect(IPattern(Scaled(IColor(255, 0x87, 0x59, 0xe2), 0.3)), background, radius, &blend);
    }
    else if (row->IsPlus && TablePlane.MousePos.x >= rr.L && TablePlane.MousePos.x <= rr.R &&
             TablePlane.MousePos.y >= rr.T && TablePlane.MousePos.y <= rr.B)
    {
        const IBlend blend(EBlend::Default, child ? 0.35f : 0.1f);
        s.G.FillRoundRect(IPattern(Scaled(ResolvedColor(TableSettings.RowColor), m * 1.3)), background,
                          radius, &blend);
    }
    else if (child)
        s.G.FillRoundRect(IPattern(Scaled(ResolvedColor(TableSettings.RowColor), m)), background, radius);

    if (row->RowPlane)
    {
        row->RowPlane->HubPtr = TableHub;
        // While dragging, rows in the drag group are drawn only as the ghost.
        if (DrawRowPlanes && (!dragGroup || s.Ghost)) PlaceAndDrawPlane(s, *row, position);
    }

    // Connectors are drawn on the normal pass for visible child rows outside the drag group.
    if (child && !s.Ghost && !row->IsPlus && !row->Hidden && !childOfHidden && !dragGroup)
        DrawConnector(s, row, index, m);

    // Children are painted even under hidden rows, one level deeper.
    if (VarList* children = row->CurrentList())
        for (const VarPtr& kid : *children)
            PaintRow(s, kid, true, depth + 1.0);
}

void VarTable::PlaceAndDrawPlane(PaintState& s, Var& row, IRECT p)
{
    Plane& plane = *row.RowPlane;
    if (!plane.Constructed)
    {
        // Registered lazily under the row's name; the table places it, so it
        // joins no layout parent that could move it.
        plane.ConstructAndRegister(TableHub, row.Name, -1, nullptr, nullptr, nullptr, false);
        // The table style is copied only at construction; later changes to the table's style do
        // not reach a plane that already exists.
        plane.Style = TablePlane.Style;
    }
    plane.HubPtr = TableHub;
    plane.Layout->Rect = p;
    plane.Layered = false;
    // Planes outside the table rectangle are still placed but not drawn.
    const bool visible = p.Intersects(s.TableRect);

    // An unsplit row draws its whole plane over p; a split row gives the plane the value part and
    // draws the name as text in the rest.
    if (!row.SplitRow || row.Hidden)
    {
        if (!row.Hidden && visible) plane.Draw(s.G, s.Control, plane, p);
    }
    else
    {
        // A fraction of 0.4 on a 200-wide row gives the name the left 80 and the value the right
        // 120.
        const float f = row.UseOwnNameFraction ? row.NameFraction : NameFraction;
        const float w = p.W();
        IRECT nameArea(p.L, p.T, p.L + w * f, p.B);
        IRECT valueArea(p.R - w * (1.f - f), p.T, p.R, p.B);
        const bool function = row.BindingKind() == VarChanger::kFunction;
        // Function rows draw both their plane and a centred name across the full rectangle.
        if (function) nameArea = valueArea = p;
        // The plane's own style drawing is switched off for split rows, so only the value area and
        // the name text show.
        plane.DrawStyleEnabled = false;
        plane.Layout->Rect = valueArea;
        if (visible) plane.Draw(s.G, s.Control, plane, valueArea);
        // Names are skipped when the shared size is below 1.
        if (visible && Text.mSize >= 1.f)
        {
            IText text = Text;
            if (function)
            {
                text.mAlign = EAlign::Center;
                text.mVAlign = EVAlign::Middle;
            }
            s.G.DrawText(text, row.Name.c_str(), nameArea);
        }
    }
    if (!(row.Rect == p)) LayoutValid = false; // a floating copy holds its place until the next layout
    row.Rect = p;
}

// Draws a bracket that ties a child row to its sibling group along the table's leading edge, after
// first clearing the bracket's lane with a DstOut fill.
void VarTable::DrawConnector(PaintState& s, const VarPtr& row, size_t index, double m)
{
    VarPtr parent = row->Parent.lock();
    if (!parent) return;
    VarList* siblings = parent->CurrentList();
    if (!siblings || siblings->empty()) return;
    // Null siblings are skipped when finding the two ends of the group.
    VarPtr firstSibling, lastSibling;
    for (const VarPtr& v : *siblings)
        if (v)
        {
            if (!firstSibling) firstSibling = v;
            lastSibling = v;
        }
    if (!firstSibling) return;
    const IRECT& r = s.TableRect;
    float x1 = firstSibling->Rect.L + LineWidth;
    const float x2 = lastSibling->Rect.R - LineWidth;
    bool firstLeg = true;
    float continuedStart = 0.f;
    // Walks VarRects backwards from this row's index toward the parent. If a row in between has
    // children, the bracket continues from where that subtree's last child ended, and no first leg
    // is drawn. The min keeps an index past the end inside the vector.
    for (size_t j = std::min(index, VarRects.size()); j-- > 0;)
    {
        VarPtr v = VarRects[j].Var.lock();
        if (!v) continue;
        if (v == parent) break;
        VarList* kids = v->CurrentList();
        if (!kids || kids->empty()) continue;
        // The bracket continues the one drawn for that subtree.
        if (kids->back())
        {
            x1 = kids->back()->Rect.R + LineWidth;
            continuedStart = kids->back()->Rect.B + LineWidth;
        }
        firstLeg = false;
        break;
    }
    const IRECT& rr = row->Rect;
    IPattern pattern(Scaled(ResolvedColor(TableSettings.LineColor), m));
    // Children of the selected row take the selected-line pattern, siblings of the selected row a
    // fixed colour, and all others the depth-shaded line colour.
    if (parent == s.Selected)
        pattern = ResolvedPattern(TableSettings.SelectedLineColor);
    else if (s.Selected && std::find(siblings->begin(), siblings->end(), s.Selected) != siblings->end())
        pattern = IPattern(IColor(255, 0x2a, 0x00, 0xff));
    // DstOut at full alpha removes what was drawn in the bracket's lane before the new path is
    // stroked.
    const IBlend erase(EBlend::DstOut, 1.f);
    s.G.PathClear();
    if (IsHorizontal())
    {
        // The start is clamped into the table, so a first sibling scrolled out of view still gives
        // a bracket ending at the edge.
        x1 = std::clamp(x1, r.L, r.R);
        s.G.FillRect(IPattern(COLOR_BLACK), IRECT(x1 - LineWidth, r.T - 10.f, x2 + LineWidth, rr.T - 1.f),
                     &erase);
        if (firstLeg)
        {
            // The first leg runs from 4 pixels before the row out to the edge line; a continued
            // bracket starts on that line instead.
            s.G.PathMoveTo(x1, rr.T - 4.f);
            s.G.PathLineTo(x1, r.T + LineWidth);
        }
        else
            s.G.PathMoveTo(x1, r.T + LineWidth);
        s.G.PathLineTo(x2, r.T + LineWidth);
        s.G.PathLineTo(x2, rr.T - 4.f);
    }
    else
    {
        // Rows stacked top to bottom: the same bracket turned onto the leading
        // (left) edge, beside the rows rather than over every row above them.
        float y1 = firstSibling->Rect.T + LineWidth;
        const float y2 = lastSibling->Rect.B - LineWidth;
        y1 = firstLeg ? y1 : continuedStart;
        // The same clamp keeps the vertical start inside the table.
        y1 = std::clamp(y1, r.T, r.B);
        s.G.FillRect(IPattern(COLOR_BLACK), IRECT(r.L - 10.f, y1 - LineWidth, rr.L - 1.f, y2 + LineWidth),
                     &erase);
        if (firstLeg)
        {
            s.G.PathMoveTo(rr.L - 4.f, y1);
            s.G.PathLineTo(r.L + LineWidth, y1);
        }
        else
            s.G.PathMoveTo(r.L + LineWidth, y1);
        s.G.PathLineTo(r.L + LineWidth, y2);
        s.G.PathLineTo(rr.L - 4.f, y2);
    }
    IStrokeOptions options;
    options.mCapOption = ELineCap::Round;
    options.mJoinOption = ELineJoin::Round;
    // Round caps and joins soften the bracket's ends and corners.
    s.G.PathStroke(pattern, LineWidth, options);
}

} // namespace ZADRIX
