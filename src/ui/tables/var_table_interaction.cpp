/*
 * Connects the table plane's callbacks to row behaviour. Draw and resize go to DrawTable and
 * OnTableResize. A right-button gesture goes to the scroll bridge plane unless AnyButtonOnRows is
 * set. Other presses are hit-tested against VarRects and passed to the row planes, with Pressed
 * recording which row a later drag, release or double click belongs to. A drag-reorder gesture
 * moves through SetDragTarget while dragging, sets DropPending on release, and the move itself
 * runs later from OnIdle in UpdateDragItem_OnIdle. Plus rows share one VarPLus plane, which turns
 * a press into a PlusClickFunc call carrying the parent and an insertion index.
 */
#include <algorithm>

#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/tables/var_table.h"

namespace ZADRIX
{

namespace
{

// Edges count as inside, so a point on a border two rows share hits both rows.
bool Inside(const IRECT& r, float x, float y)
{
    return r.L <= x && x <= r.R && r.T <= y && y <= r.B;
}

// Release events carry no button flag for the left button; a release that is
// not a right-button release ends a left-button gesture.
bool LeftButton(const IMouseMod& mod)
{
    return mod.L || !mod.R;
}

} // namespace

// The name takes the left share f and the value the rest; for example with f = 0.3 and a rectangle
// from 0 to 100, the value area runs from 30 to 100.
IRECT VarTable::ValueArea(const Var& row, const IRECT& rect) const
{
    const float f = row.UseOwnNameFraction ? row.NameFraction : NameFraction;
    return IRECT(rect.R - rect.W() * (1.f - f), rect.T, rect.R, rect.B);
}

// Rows are searched in layout order, so on a shared edge the earlier row wins.
VarTable::VarPtr VarTable::RowAt(float x, float y) const
{
    for (const VariableAndRect& entry : VarRects)
        if (VarPtr row = entry.Var.lock())
            if (Inside(row->Rect, x, y)) return row;
    return nullptr;
}

void VarTable::RemoteFunctions()
{
    PlaneFuncs& f = TablePlane.RemoteFuncs;
    // Each handler captures this, so the plane's callbacks must not run after the table is gone.
    f.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl& c, Plane&, const IRECT& r)
                                                { DrawTable(g, c, r); }));
    f.OnResize.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl& c, Plane&, const IRECT& r)
                                                    { OnTableResize(g, c, r); }));

    f.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // Cleared on every press, so a press on empty space leaves no row for the following
            // drag, release or double click.
            Pressed.reset();
            const bool any = TableSettings.AnyButtonOnRows;
            // Without AnyButtonOnRows a right press never reaches a row; it scrolls through the
            // bridge.
            if (mod.R && !any)
            {
                BridgePlane().MouseDown(c, BridgePlane(), BridgeRect(), x, y, mod);
                return;
            }
            if (!((mod.L || any) && MouseEnabled)) return;
            // Rects are refreshed first so the hit test matches the current layout and scroll.
            UpdateVarRects();
            // The rows' own callbacks may change the tree (a plus row's owner
            // inserts a row): the rows under the pointer are taken first.
            VarList hits;
            for (const VariableAndRect& entry : VarRects)
                if (VarPtr row = entry.Var.lock())
                    if (row->MouseActive && Inside(row->Rect, x, y)) hits.push_back(row);
            for (const VarPtr& row : hits)
            {
                // When rows overlap, each hit row becomes Pressed in turn and the last one is
                // kept.
                Pressed = row;
                // Only a left press selects, and plus rows are never selected this way.
                if (mod.L && !row->IsPlus && TableSettings.SelectOnClick) SetSelection(row, true);
                if (!row->RowPlane) continue;
                row->RowPlane->HubPtr = TablePlane.HubPtr;
                // A split row's plane gets the press with its value area, not with the whole row.
                const IRECT rect = row->SplitRow ? ValueArea(*row, row->Rect) : row->Rect;
                const std::shared_ptr<Plane> plane = row->RowPlane;
                plane->MouseDown(c, *plane, rect, x, y, mod);
            }
        }));

    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl& c, Plane& p, const IRECT&, float x, float y, float dx, float dy,
               const IMouseMod& mod)
        {
            UpdateVarRects();
            const bool any = TableSettings.AnyButtonOnRows;
            if (mod.R && !any)
                BridgePlane().MouseDrag(c, BridgePlane(), BridgeRect(), x, y, dx, dy, mod);
            else if ((mod.L || any) && MouseEnabled && VarExists(Pressed))
            {
                if (TableSettings.DragReorder)
                {
                    // Dragging latches once the plane reports a started drag and stays set until
                    // release.
                    if (p.DragStarted) Dragging = true;
                    if (Dragging) SetDragTarget(x, y);
                }
                VarPtr pressed = Pressed.lock();
                if (pressed && pressed->MouseActive && pressed->RowPlane)
                {
                    const std::shared_ptr<Plane> plane = pressed->RowPlane;
                    // Unlike a press, the drag reaches the row plane with the full row rectangle.
                    plane->MouseDrag(c, *plane, pressed->Rect, x, y, dx, dy, mod);
                }
            }
            RepaintTable();
        }));

    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane& p, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            UpdateVarRects();
            const bool any = TableSettings.AnyButtonOnRows;
            // A right release goes to the bridge only after a drag; a plain right click falls
            // through so a row can receive it.
            if (mod.R && !any && p.DragStarted)
            {
                BridgePlane().MouseUp(c, BridgePlane(), BridgeRect(), x, y, mod);
                return;
            }
            if ((!LeftButton(mod) && !any && p.DragStarted) || !MouseEnabled) return;
            if (TableSettings.DragReorder && Dragging)
            {
                // The move is not done here; DropPending hands it to UpdateDragItem_OnIdle on the
                // next idle call.
                if (!DropTarget.expired()) DropPending = true;
                Dragging = false;
            }
            // A right press went to the bridge and left Pressed empty, so a right click finds its
            // row here, the first active row under the pointer.
            if (mod.R && Pressed.expired())
                for (const VariableAndRect& entry : VarRects)
                    if (VarPtr row = entry.Var.lock())
                        if (row->MouseActive && Inside(row->Rect, x, y))
                        {
                            Pressed = row;
                            break;
                        }
            VarPtr pressed = Pressed.lock();
            if (pressed && VarExists(pressed) && pressed->MouseActive && pressed->RowPlane)
            {
                const std::shared_ptr<Plane> plane = pressed->RowPlane;
                plane->MouseUp(c, *plane, pressed->Rect, x, y, mod);
            }
        }));

    f.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            const bool any = TableSettings.AnyButtonOnRows;
            if (mod.R && !any)
            {
                BridgePlane().MouseDouble(c, BridgePlane(), BridgeRect(), x, y, mod);
                return;
            }
            // A double click goes only to the row pressed before, not to the row now under the
            // pointer.
            if (!((LeftButton(mod) || any) && MouseEnabled)) return;
            VarPtr pressed = Pressed.lock();
            if (pressed && VarExists(pressed) && pressed->MouseActive && pressed->RowPlane)
            {
                const std::shared_ptr<Plane> plane = pressed->RowPlane;
                plane->MouseDouble(c, *plane, pressed->Rect, x, y, mod);
            }
        }));

    // One factory builds both hover handlers; once chooses MouseOverOnce instead of MouseOver.
    auto over = [this](bool once)
    {
        return std::make_shared<MouseFunc>(
            [this, once](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
            {
                if (!MouseEnabled) return;
                UpdateVarRects();
                bool any = false;
                IGraphics* g = c.GetUI();
                // A copy is walked, so the loop is unaffected if a row's callback rebuilds
                // VarRects.
                const std::vector<VariableAndRect> rows = VarRects;
                for (const VariableAndRect& entry : rows)
                {
                    VarPtr row = entry.Var.lock();
                    if (!row || !row->RowPlane) continue;
                    const std::shared_ptr<Plane> plane = row->RowPlane;
                    // Every row plane hears of each move: rows under the pointer get an over call,
                    // all others a MouseOut.
                    if (Inside(row->Rect, x, y))
                    {
                        any = true;
                        Hovered = row;
                        if (once)
                            plane->MouseOverOnce(c, *plane, row->Rect, x, y, mod);
                        else
                            plane->MouseOver(c, *plane, row->Rect, x, y, mod);
                    }
                    else if (g)
                        plane->MouseOut(*g, c, *plane, row->Rect);
                }
                // Hovered names the last hit row, or nothing when the pointer is over no row
                // plane.
                if (!any) Hovered.reset();
                RepaintTable();
            });
    };
    f.MouseOver.push_back(over(false));
    f.MouseOverOnce.push_back(over(true));

    f.MouseWheel.push_back(std::make_shared<DragFunc>(
        [this](IControl& c, Plane&, const IRECT&, float x, float y, float dx, float dy, const IMouseMod& mod)
        {
            // Any button turns the wheel; any glide is stopped before the step.
            Hovered.reset();
            ScrollBridge.Flying = false;
            // Wheel steps are scaled to pixels: with RowHeight 20 and WheelSpeed 1.5, one unit of
            // dy scrolls 30 pixels.
            const float scale = RowHeight * TableSettings.WheelSpeed;
            BridgePlane().MouseWheel(c, BridgePlane(), BridgeRect(), x, y, dx * scale, dy * scale, mod);
            RepaintTable();
        }));
}

void VarTable::SetSelection(const VarPtr& row, bool notify)
{
    const VarPtr previous = Selected.lock();
    // PreviousSelected is overwritten even when the same row is selected again.
    PreviousSelected = Selected;
    Selected = row;
    // SelectFunc fires only for a new, non-null row with notify set; clearing or re-selecting is
    // silent.
    if (row != previous && notify && row) SelectFunc(row);
}

void VarTable::ResetSelection()
{
    Selected.reset();
    PreviousSelected.reset();
    Hovered.reset();
    Pressed.reset();
    RepaintTable();
}

void VarTable::SetOneSelectedOrFirstOrLast(const VarPtr& row, bool fromFirst)
{
    UpdateVarRects();
    // Selection is set directly here, so SelectFunc is not called.
    PreviousSelected.reset();
    VarPtr chosen;
    // A living row given by the caller wins; otherwise a non-plus row is looked for from the
    // chosen end of the layout.
    if (row && VarExists(row))
        chosen = row;
    else if (fromFirst)
    {
        for (size_t i = 0; i + 1 < VarRects.size() && !chosen; ++i)
            if (VarPtr v = VarRects[i].Var.lock(); v && !v->IsPlus) chosen = v;
    }
    else
    {
        // Scans backwards from the last laid-out row.
        for (size_t i = VarRects.size(); i-- > 0 && !chosen;)
            if (VarPtr v = VarRects[i].Var.lock(); v && !v->IsPlus) chosen = v;
    }
    if (chosen)
    {
        Selected = chosen;
        MoveSelectedItemInView();
    }
    else
        ResetSelection();
}

void VarTable::MoveSelection(int step, bool wrap, bool notify)
{
    UpdateVarRects();
    const auto n = static_cast<int>(VarRects.size());
    if (n == 0) return;
    // Kept so a walk that ends on a plus row can be undone.
    const std::weak_ptr<Var> original = Selected;
    const std::weak_ptr<Var> originalPrevious = PreviousSelected;

    auto stepOnce = [&](int s)
    {
        int i = -1;
        if (VarPtr sel = Selected.lock())
            for (int k = 0; k < n; ++k)
                if (VarRects[static_cast<size_t>(k)].Var.lock() == sel)
                {
                    i = k;
                    break;
                }
        // With no selection a step s lands on index s - 1: with n = 5, a step of 1 picks row 0,
        // and a step of -1 with wrap gives -2 + 5 = 3.
        int target = i >= 0 ? i + s : s - 1;
        if (wrap)
        {
            if (target < 0) target += n;
            if (target >= n) target -= n;
        }
        // Wrap adds or subtracts n only once, so larger steps are clamped: with n = 3, i = 0 and
        // step 7, wrap gives 4, clamped to 2.
        target = std::clamp(target, 0, n - 1);
        SetSelection(VarRects[static_cast<size_t>(target)].Var.lock(), notify);
    };

    stepOnce(step);
    // A zero step re-selects without skipping plus rows.
    if (step == 0) return;
    // Plus rows are stepped over; a list of nothing but plus rows must not
    // keep the walk going, so after one pass the selection stays where it was.
    const int direction = step < 0 ? -1 : 1;
    for (int attempts = 0; attempts < n; ++attempts)
    {
        VarPtr sel = Selected.lock();
        if (!sel || !sel->IsPlus) return;
        stepOnce(direction);
    }
    if (VarPtr sel = Selected.lock(); sel && sel->IsPlus)
    {
        // Restored directly, with no SelectFunc call for the restore.
        Selected = original;
        PreviousSelected = originalPrevious;
    }
}

void VarTable::MoveSelectedItemInView()
{
    VarPtr sel = Selected.lock();
    // Without a living selection, or with an empty top level, nothing scrolls.
    if (!sel || !VarExists(sel) || TopLevel().empty()) return;
    UpdateVarRects();
    const IRECT& t = TablePlane.Layout->Rect;
    const IRECT b = BridgeRect();
    const bool horizontal = IsHorizontal();
    // The visible band is the table rect shrunk by the bridge's start and end margins, as
    // fractions of the bridge length; with length 400 and StartMargin 0.05, start lies 20 pixels
    // inside the table.
    const float length = horizontal ? b.W() : b.H();
    const float start = (horizontal ? t.L : t.T) + ScrollBridge.StartMargin * length;
    const float end = (horizontal ? t.R : t.B) - ScrollBridge.EndMargin * length;
    const IRECT& r = sel->Rect;
    // A row already wholly inside the band causes no scroll.
    if (horizontal ? (r.L >= start && r.R <= end) : (r.T >= start && r.B <= end)) return;

    ScrollBridge.Flying = false;
    float shift = 0.f;
    if (!horizontal)
    {
        const float c = r.MH();
        // Vertically the row centre is moved past the band edge by k: for a 300 by 400 table,
        // ScrollMargin 0.1 and a 20-pixel row, k = 30 + 10 = 40, so a centre 10 pixels above the
        // band shifts by 50.
        const float k = std::min(t.W(), t.H()) * ScrollMargin + r.H() / 2.f;
        if (c < start)
            shift = (start - c) + k;
        else if (c > end)
            shift = -((c - end) + k);
    }
    else
    {
        // Horizontally the shift only brings the overhanging edge to the band edge.
        if (r.R > end)
            shift = -(r.R - end);
        else if (r.L < start)
            shift = start - r.L;
    }
    if (shift != 0.f) ScrollBridge.MoveCurrentView(shift, shift, true);
    // The cached layout is marked stale so the next UpdateVarRects lays out the scrolled rows
    // again.
    LayoutValid = false;
    RepaintTable();
}

void VarTable::SetDragTarget(float x, float y)
{
    // The dragged row is the selection; with none selected nothing is targeted.
    if (Selected.expired()) return;
    UpdateVarRects();
    DropTarget.reset();
    DropMode = 0;
    DropIndex = -1;

    if (IsHorizontal())
    {
        const IRECT& t = TablePlane.Layout->Rect;
        // z, a twentieth of the table width, is the edge zone that scrolls a horizontal table
        // during a drag.
        const float l = t.L, r = t.R, z = (r - l) / 20.f;
        const bool leftHalf = x < t.MW();
        // While gliding, speed grows with depth into the zone: at the left edge 0.5 + 0.1 = 0.6,
        // at l + z only 0.1; leaving both zones stops the glide.
        if (ScrollBridge.Flying)
        {
            if (leftHalf && x < l + z + 5.f)
                ScrollBridge.GlideVelocityX = (l + z - x) / z * 0.5 + 0.1;
            else if (!leftHalf && x > r - z)
                ScrollBridge.GlideVelocityX = (x - (r - z)) / z * -0.5 - 0.1;
            else
                ScrollBridge.Flying = false;
        }
        else if (x < l + z && ScrollBridge.DataStartPixel() < l)
        {
            ScrollBridge.Hold = true;
            ScrollBridge.MakeDragFly(x, y, 0.1, 0.0, true);
        }
        else if (x > r - z && ScrollBridge.DataEndPixel() > r)
        {
            ScrollBridge.Hold = true;
            ScrollBridge.MakeDragFly(x, y, -0.1, 0.0, true);
        }
    }

    // The first row in layout order wins: a plus row under the pointer means dropping between
    // rows, a sub item rect means dropping onto that row.
    for (size_t i = 0; i < VarRects.size(); ++i)
    {
        VarPtr row = VarRects[i].Var.lock();
        if (!row) continue;
        if (row->IsPlus && Inside(row->Rect, x, y))
            DropMode = 1;
        else if (Inside(GetSubItemRect(row), x, y))
            DropMode = 2;
        else
            continue;
        DropTarget = row;
        DropIndex = static_cast<int>(i);
        break;
    }
    // Past the right edge of the last row, the drop goes after that row.
    if (DropTarget.expired() && !VarRects.empty())
        if (VarPtr last = VarRects.back().Var.lock(); last && x > last->Rect.R)
        {
            DropTarget = last;
            DropMode = 1;
            DropIndex = static_cast<int>(VarRects.size()) - 1;
        }
    if (DropTarget.expired()) return;
    RepaintTable();
    // A target that would leave the row in place, or put it inside itself, is dropped again.
    if (IsDraggedOnItself())
    {
        DropTarget.reset();
        DropMode = 0;
        DropIndex = -1;
    }
}

bool VarTable::IsDraggedOnItself() const
{
    VarPtr sel = Selected.lock();
    if (!sel) return false;
    VarPtr target = DropTarget.lock();
    // The row may not be dropped onto itself or onto anything in its own subtree.
    if (target && (target == sel || IsChildOf(sel, target))) return true;
    // A between-rows drop right next to the dragged row changes nothing; with the row at index 3
    // and the plus row at 4, the row at index 4 - 1 is the dragged one.
    if (DropMode == 1 && !VarRects.empty())
    {
        const int last = static_cast<int>(VarRects.size()) - 1;
        const auto before = static_cast<size_t>(std::clamp(DropIndex - 1, 0, last));
        const auto after = static_cast<size_t>(std::clamp(DropIndex + 1, 0, last));
        if (VarRects[before].Var.lock() == sel || VarRects[after].Var.lock() == sel) return true;
    }
    return false;
}

void VarTable::UpdateDragItem_OnIdle()
{
    // With one laid-out row or fewer there is nothing to reorder; a pending drop stays pending.
    if (!DropPending || VarRects.size() <= 1) return;
    // Row addresses in layout order, only compared afterwards, to learn whether the order changed.
    std::vector<Var*> remembered;
    remembered.reserve(VarRects.size());
    for (const VariableAndRect& entry : VarRects)
        remembered.push_back(entry.Var.lock().get());
    DropPending = false;

    VarPtr sel = Selected.lock();
    VarPtr target = DropTarget.lock();
    // Between rows the row joins the target's list, onto a row that row's own.
    VarPtr owner = target && DropMode == 1 ? target->Parent.lock() : target;
    // A target without a parent hands the row to the root's list.
    if (target && !owner) owner = Root;
    // A veto clears the drop and leaves every row where it was.
    if (sel && target && AcceptMoveFunc && !AcceptMoveFunc(sel, owner))
    {
        DropTarget.reset();
        DropMode = 0;
        DropIndex = -1;
        RepaintTable();
        return;
    }
    if (sel)
    {
        if (BeforeChangeFunc) BeforeChangeFunc();
        const Var copy = *sel;
        if (target)
        {
            if (DropMode == 1)
            {
                // Between rows the row goes one past the target's position, so it follows that
                // plus row; a target not found in the list gives index 0.
                int index = 0;
                if (VarList* list = owner->CurrentList())
                {
                    auto it = std::find(list->begin(), list->end(), target);
                    if (it != list->end()) index = static_cast<int>(it - list->begin()) + 1;
                }
                AddVar(copy, index, owner, true, false);
            }
            else
                AddVar(copy, -1, owner, true, false);
            // The copy shares the moved row's child lists: the old entry goes
            // without emptying them.
            DeleteVarImpl(sel, false, false);
            RepairParentsOfVar(Selected.lock(), nullptr);
            RepaintTable();
            DropTarget.reset();
            DropMode = 0;
            DropIndex = -1;
            UpdateVarRects();
        }
    }

    // Changed and AfterReorderFunc follow any change of layout order or row count, not only a
    // successful move.
    bool differs = remembered.size() != VarRects.size();
    for (size_t i = 0; !differs && i < VarRects.size(); ++i)
        differs = VarRects[i].Var.lock().get() != remembered[i];
    if (differs)
    {
        Changed = true;
        if (AfterReorderFunc) AfterReorderFunc();
    }
}

void VarTable::OnIdle()
{
    // With plus rows enabled an empty table gets one, so there is always a place to insert.
    if (TableSettings.PlusRows && VarRects.empty())
    {
        AddPlus(0, nullptr);
        UpdateVarRects();
    }
    // Drops are carried out here, after the release, not inside the mouse handler.
    UpdateDragItem_OnIdle();
    ScrollBridge.OnIdle();
    if (ScrollBridge.Flying) RepaintTable();
    // A requested relayout also resets the bridge view and stops any glide.
    if (UpdateRectsOnIdle)
    {
        UpdateVarRects();
        ScrollBridge.InitView(true, false);
        ScrollBridge.Flying = false;
        UpdateRectsOnIdle = false;
        LayoutValid = false;
    }
}

void VarTable::AddPlus(int index, const VarPtr& parent)
{
    // One plus plane per table, made on the first call and shared by every plus row.
    if (!mPlusPlane)
    {
        mPlusPlane = std::make_shared<VarPLus>();
        mPlusPlane->Construct(TableHub, "Var-Plus", -1, nullptr, nullptr, nullptr, false, false, this);
        mPlusPlane->DrawStyleEnabled = false;
        mPlusPlane->Layered = false;
        mPlusPlane->RemoteFunctions();
    }
    // The tooltip is copied on each call, so a changed PlusToolTip reaches the shared plane with
    // the next plus row.
    mPlusPlane->ToolTip = TableSettings.PlusToolTip;
    // Plus rows default to the root's list and never take the selection when added.
    AddVar("Var-Plus", mPlusPlane, index, parent ? parent : Root, false, true);
}

void VarTable::VarPLus::Construct(Hub* hub, const std::string& name, int index, const IRECT* rect,
                                  const PlaneStyle* style, LayoutRect* parent, bool registerNode,
                                  bool reserved, VarTable* owner)
{
    PlusHub = hub;
    OwnerTable = owner;
    // A weak copy of the table's Self lets the plane's callbacks tell that the table is gone.
    if (owner) OwnerAlive = owner->Self;
    ConstructAndRegister(hub, name, index, rect, style, parent, registerNode, reserved);
}

void VarTable::VarPLus::RemoteFunctions()
{
    RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
        {
            if (OwnerTable && !OwnerAlive.expired()) OwnerTable->PlusDrawFunc(g, r);
        }));
    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            if (!OwnerTable || OwnerAlive.expired()) return;
            // Which plus row was hit is known only from the table's Pressed, which the table sets
            // before forwarding the press.
            VarPtr row = OwnerTable->Pressed.lock();
            if (!row || !row->IsPlus) return;
            VarPtr parent = row->Parent.lock();
            if (!parent) return;
            VarList* list = parent->CurrentList();
            if (!list) return;
            auto it = std::find(list->begin(), list->end(), row);
            if (it == list->end()) return;
            // The index is one past the plus row's position, so a plus row at position 2 asks for
            // insertion at 3.
            OwnerTable->PlusClickFunc(x, y, parent, static_cast<int>(it - list->begin()) + 1);
        }));
    // Every other event gets a handler that does nothing.
    auto nothing =
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    RemoteFuncs.MouseUp.push_back(nothing);
    RemoteFuncs.MouseDouble.push_back(nothing);
    RemoteFuncs.MouseOver.push_back(nothing);
    RemoteFuncs.MouseOverOnce.push_back(nothing);
    auto nothingDrag = std::make_shared<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {});
    RemoteFuncs.MouseDrag.push_back(nothingDrag);
    auto nothingDraw = std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {});
    RemoteFuncs.OnResize.push_back(nothingDraw);
    RemoteFuncs.OnRescale.push_back(nothingDraw);
    RemoteFuncs.MouseOut.push_back(nothingDraw);
}

} // namespace ZADRIX
