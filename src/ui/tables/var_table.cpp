/*
 * Builds and edits a tree of rows for a table of editable values, hosted in a plane with a rounded
 * clip and a vertical scroll bridge. Each row (Var) is a separator, a value row whose Variable's
 * changer points at a caller's bool, int32_t, float or double, a function row, or a row showing
 * some other plane. Rows keep their children in sub-chains, and only the current chain is walked
 * by the list helpers. Adding or deleting rows clears LayoutValid, and the main AddVar overload
 * then repaints and rebuilds the row rects. With TableSettings.PlusRows on, plus rows are kept
 * around content rows by AddVar and DeleteVarImpl.
 */
#include "ui/tables/var_table.h"

#include <algorithm>

#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

// ---------------------------------------------------------------- rows

void VarTable::Var::InitChains()
{
    // Every row starts with exactly one empty child chain, which is also the current one.
    SubChains = {std::make_shared<SubChain>()};
    CurrentSubChain = SubChains.front();
}

VarTable::Var::Var()
{
    InitChains();
    // A row made this way has no plane and no name; the table's Root is one of these.
    IsSeparator = true;
}

template <class T>
void VarTable::Var::MakeValueRow(const std::string& name, T& target, int32_t kind, bool mouseActive,
                                 double min, double max, double def, int decimals)
{
    // The chain is set up before binding, so a value row can hold children like any other row.
    InitChains();
    auto variable = std::make_shared<Variable>(min, max, def, decimals, 100);
    variable->Changer.Kind = kind;
    // The else branch binds a double; each constructor that calls this passes one of the four
    // types, so the right target pointer is the only one set.
    if constexpr (std::is_same_v<T, bool>)
        variable->Changer.BoolTarget = &target;
    else if constexpr (std::is_same_v<T, int32_t>)
        variable->Changer.IntTarget = &target;
    else if constexpr (std::is_same_v<T, float>)
        variable->Changer.FloatTarget = &target;
    else
        variable->Changer.DoubleTarget = &target;
    // Runs after Kind and the target pointer are set.
    variable->RemoteFunctions();
    RowPlane = variable;
    Name = name;
    MouseActive = mouseActive;
    IsVariableRow = true;
    SplitRow = true;
}

VarTable::Var::Var(const std::string& name, bool& target, bool mouseActive, double def)
{
    // A bool is stored as 0 or 1, so its range is fixed at 0 to 1 with 3 decimals.
    MakeValueRow(name, target, VarChanger::kBool, mouseActive, 0.0, 1.0, def, 3);
}

VarTable::Var::Var(const std::string& name, int32_t& target, bool mouseActive, double min, double max,
                   double def, int decimals)
{
    MakeValueRow(name, target, VarChanger::kInt, mouseActive, min, max, def, decimals);
}

VarTable::Var::Var(const std::string& name, float& target, bool mouseActive, double min, double max,
                   double def, int decimals)
{
    MakeValueRow(name, target, VarChanger::kFloat, mouseActive, min, max, def, decimals);
}

VarTable::Var::Var(const std::string& name, double& target, bool mouseActive, double min, double max,
                   double def, int decimals)
{
    MakeValueRow(name, target, VarChanger::kDouble, mouseActive, min, max, def, decimals);
}

VarTable::Var::Var(const std::string& name, std::function<void()>& function)
{
    InitChains();
    auto variable = std::make_shared<Variable>();
    variable->Changer.Kind = VarChanger::kFunction;
    // The changer keeps only the address, so the caller's function object must outlive the row.
    variable->Changer.ChangeFunc = &function;
    variable->RemoteFunctions();
    RowPlane = variable;
    Name = name;
    MouseActive = true;
    IsVariableRow = true;
    SplitRow = true;
}

VarTable::Var::Var(const std::string& name, std::shared_ptr<Plane> plane, bool mouseActive, bool isPlus)
{
    InitChains();
    RowPlane = std::move(plane);
    Name = name;
    MouseActive = mouseActive;
    IsPlus = isPlus;
    // Plus rows are drawn at a tenth of the normal height factor.
    if (isPlus) HeightFactor = 0.1;
}

VarTable::VarList* VarTable::Var::CurrentList() const
{
    // Falls back to the first chain when the current one has expired, and gives null only when the
    // row has no chains at all.
    if (auto chain = CurrentSubChain.lock()) return &chain->Vars;
    if (!SubChains.empty() && SubChains.front()) return &SubChains.front()->Vars;
    return nullptr;
}

int32_t VarTable::Var::BindingKind() const
{
    if (!IsVariableRow) return 0;
    // Value rows are only made by the typed constructors, which put a Variable there.
    const auto* variable = static_cast<const Variable*>(RowPlane.get());
    return variable ? variable->Changer.Kind : 0;
}

// ---------------------------------------------------------------- table

VarTable::VarTable() : Root(std::make_shared<Var>()), RootAlias(Root)
{
    Text = IText(14.f, DEFAULT_TEXT_FGCOLOR, "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.f,
                 DEFAULT_TEXTENTRY_BGCOLOR, DEFAULT_TEXTENTRY_FGCOLOR);
    // The sub-item column spans 64 % to 84 % of the row's width: a row from L = 0 with W = 500
    // gives x from 320 to 420.
    GetSubItemRect = [](VarPtr row)
    {
        if (!row) return IRECT(0.f, 0.f, 0.f, 0.f);
        const IRECT& r = row->Rect;
        const float w = r.W();
        return IRECT(r.L + 0.64f * w, r.T, r.L + 0.84f * w, r.B);
    };
}

std::function<void()> VarTable::RepaintHook()
{
    // The hook holds only a weak pointer to Self, so once Self has been released the hook does
    // nothing.
    return [self = std::weak_ptr<VarTable*>(Self)]
    {
        if (auto table = self.lock()) (*table)->RepaintTable();
    };
}

VarTable::~VarTable()
{
    // Self is reset first, so repaint hooks still held by rows can no longer reach this table
    // while it is torn down.
    Self.reset();
    // Rows' planes may sit in an editor; they must not call back into a
    // table that is going away.
    if (ScrollBridgePlane.BridgePlane) BridgePlane().Detach();
    TablePlane.Detach();
}

float VarTable::Radius() const
{
    const PlaneStyle& style = TablePlane.Style;
    const IRECT& r = TablePlane.Layout->Rect;
    // A relative radius scales with the shorter side: Radius 0.1 on a 200 x 50 rect gives 5 px,
    // while an absolute radius is used as is.
    return style.RadiusRelative ? style.Radius * std::min(r.W(), r.H()) : style.Radius;
}

void VarTable::RepaintTable()
{
    // Repaints are skipped while the plane cannot draw.
    if (PlaneDrawable()) TablePlane.RePaint(nullptr);
}

void VarTable::Construct(Hub* hub, const std::string& name, int index, const IRECT* rect,
                         const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved)
{
    TableHub = hub;
    // The table plane has to exist before RemoteFunctions and the clip mask, which read its Style
    // and Layout.
    TablePlane.ConstructAndRegister(hub, name, index, rect, style, parent, registerNode, reserved);
    RemoteFunctions();
    TablePlane.HasClipMask = true;
    TablePlane.ClipMaskFunc = [this](IGraphics& g, const IRECT& r)
    {
        const PlaneStyle& s = TablePlane.Style;
        // Same formula as Radius, but applied to the rect handed to the mask, so the clip follows
        // whatever rect is being drawn.
        const float radius = s.RadiusRelative ? s.Radius * std::min(r.W(), r.H()) : s.Radius;
        g.FillRoundRect(IPattern(COLOR_BLACK), r, radius);
    };

    const IRECT tableRect = TablePlane.Layout->Rect;
    ScrollBridge.Horizontal = false;
    ScrollBridge.Inverted = false;
    ScrollBridge.StartMargin = 0.f;
    ScrollBridge.EndMargin = 0.f;
    ScrollBridge.MinVisible = 0.9f;
    ScrollBridge.WheelScroll = false;
    ScrollBridge.FixedZoom = 1.0;
    // The bridge plane is a child of the table's layout and gets the table's rect; it is not
    // registered as a node.
    ScrollBridgePlane.Construct(hub, name + ":DataPixelBridge", -1, &tableRect, style,
                                TablePlane.Layout.get(), false, false);
    BridgePlane().Layered = true;
    BridgePlane().DrawStyleEnabled = false;
    // Locked is set only after the bridge plane is built and set up.
    ScrollBridge.Locked = true;
    ScrollBridge.Update = [this]
    {
        // Any scroll change forces a new layout before the repaint.
        LayoutValid = false;
        RepaintTable();
    };
}

VarTable::VarPtr VarTable::AddVar(bool mouseActive, const std::string& name, bool* target, double def)
{
    // target is dereferenced, so it must not be null. Unlike the plane overload, this appends
    // straight to the top level without setting Parent, calling BeforeChangeFunc or adding plus
    // rows.
    auto row = std::make_shared<Var>(name, *target, mouseActive, def);
    row->FitsText = true;
    // The hub is handed on only once Construct has set TableHub.
    if (row->RowPlane && TableHub) row->RowPlane->HubPtr = TableHub;
    // The typed constructors always set RowPlane, so this dereference holds for rows made here.
    row->RowPlane->RePaintFunc = RepaintHook();
    TopLevel().push_back(row);
    LayoutValid = false;
    return row;
}

// decimals arrives as a double and is truncated toward zero: 2.9 gives 2 decimals.
#define PELVONAR_TYPED_ADDVAR(Type)                                                                          \
    VarTable::VarPtr VarTable::AddVar(bool mouseActive, const std::string& name, Type* target, double min,   \
                                      double max, double def, double decimals)                               \
    {                                                                                                        \
        auto row =                                                                                           \
            std::make_shared<Var>(name, *target, mouseActive, min, max, def, static_cast<int>(decimals));    \
        row->FitsText = true;                                                                                \
        if (row->RowPlane && TableHub) row->RowPlane->HubPtr = TableHub;                                     \
        row->RowPlane->RePaintFunc = RepaintHook();                                                          \
        TopLevel().push_back(row);                                                                           \
        LayoutValid = false;                                                                                 \
        return row;                                                                                          \
    }
PELVONAR_TYPED_ADDVAR(int32_t)
PELVONAR_TYPED_ADDVAR(float)
PELVONAR_TYPED_ADDVAR(double)
#undef PELVONAR_TYPED_ADDVAR

VarTable::VarPtr VarTable::AddVar(bool, const std::string& name, std::function<void()>* function)
{
    // The first argument is ignored: function rows are always mouse active.
    auto row = std::make_shared<Var>(name, *function);
    row->FitsText = true;
    if (row->RowPlane && TableHub) row->RowPlane->HubPtr = TableHub;
    row->RowPlane->RePaintFunc = RepaintHook();
    TopLevel().push_back(row);
    LayoutValid = false;
    return row;
}

VarTable::VarPtr VarTable::AddVar(const std::string& name, std::shared_ptr<Plane> plane, int index,
                                  VarPtr parent, bool select, bool isPlus)
{
    // A temporary row is built and then copied into a shared row by the general overload.
    Var row(name, std::move(plane), true, isPlus);
    return AddVar(row, index, std::move(parent), select, isPlus);
}

VarTable::VarPtr VarTable::AddVar(const Var& row, int index, VarPtr parent, bool select, bool isPlus)
{
    // Runs even when the call then fails for lack of a child list.
    if (BeforeChangeFunc) BeforeChangeFunc();
    // With no parent given, the row goes under Root.
    VarPtr owner = parent ? parent : Root;
    VarList* list = owner->CurrentList();
    if (!list) return nullptr;
    auto added = std::make_shared<Var>(row);
    added->Parent = owner;

    size_t reference = 0;
    // A negative or past-the-end index appends.
    if (index < 0 || static_cast<size_t>(index) >= list->size())
    {
        list->push_back(added);
        reference = list->size();
    }
    else
    {
        auto at = static_cast<size_t>(index);
        // A row never goes in front of the plus row that leads its slot.
        if (!isPlus && TableSettings.PlusRows && (*list)[at] && (*list)[at]->IsPlus) ++at;
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), added);
        reference = at;
    }
    LayoutValid = false;

    // Plus rows never become the selection; the old selection is kept in PreviousSelected.
    if (select && !isPlus)
    {
        PreviousSelected = Selected;
        Selected = added;
    }
    if (TableSettings.PlusRows && !isPlus)
    {
        // When the row was inserted at at, the plus row is asked for at at + 1, directly after it;
        // a list that does not start with a plus row then gets one at 0.
        AddPlus(static_cast<int>(reference + 1), owner);
        if (list->empty() || !list->front() || !list->front()->IsPlus) AddPlus(0, owner);
    }
    RepaintTable();
    UpdateVarRects();
    return added;
}

// Separators go only to the top level and never take mouse input.
void VarTable::AddSeperator(float widthScale, float heightScale)
{
    auto row = std::make_shared<Var>();
    row->MouseActive = false;
    row->WidthScale = widthScale;
    row->HeightScale = heightScale;
    TopLevel().push_back(row);
    LayoutValid = false;
}

void VarTable::DeleteVar(VarPtr row, bool keepFollowingPlus)
{
    DeleteVarImpl(row, keepFollowingPlus, true);
}

void VarTable::DeleteVarImpl(const VarPtr& row, bool keepFollowingPlus, bool emptyOtherChains)
{
    // Runs even for a null row, and runs again for each plus row deleted through the recursive
    // call below.
    if (BeforeChangeFunc) BeforeChangeFunc();
    if (!row) return;
    if (Hovered.lock() == row) Hovered.reset();
    VarPtr parent = row->Parent.lock();
    if (!parent) return;
    VarList* list = parent->CurrentList();
    if (list)
    {
        // i is not advanced after an erase, so the row that moved into slot i is checked next and
        // duplicates of row are all removed.
        for (size_t i = 0; i < list->size();)
        {
            if ((*list)[i] != row)
            {
                ++i;
                continue;
            }
            if (Pressed.lock() == row) Pressed.reset();
            if (emptyOtherChains)
            {
                // Only the chain being shown keeps its rows; the other chains are emptied when
                // emptyOtherChains is set.
                const auto current = row->CurrentSubChain.lock();
                for (auto& chain : row->SubChains)
                    if (chain && chain != current) chain->Vars.clear();
            }
            row->RowPlane.reset();
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            LayoutValid = false;
            if (TableSettings.PlusRows)
            {
                if (!keepFollowingPlus && i < list->size() && (*list)[i] && (*list)[i]->IsPlus)
                {
                    const VarPtr plus = (*list)[i];
                    // Passing true for keepFollowingPlus stops this call from removing a second
                    // plus row after the first.
                    DeleteVarImpl(plus, true, emptyOtherChains);
                }
                // A lone plus row left over is removed so that an emptied list stays empty.
                if (list->size() == 1 && (*list)[0] && (*list)[0]->IsPlus) list->clear();
            }
        }
    }
    // Runs after the erase, so the selection is checked again now that rows may be gone.
    SetOneSelectedOrFirstOrLast(Selected.lock(), true);
    Changed = true;
}

void VarTable::Clear()
{
    // The selection is reset before the rows go, so it cannot point at removed rows; only the top
    // level is cleared.
    ResetSelection();
    TopLevel().clear();
    VarRects.clear();
    LayoutValid = false;
    UpdateVarRects();
}

// Depth-first, parent before children, through current chains only: top rows A(B) and C give A, B,
// C. Null rows are appended too but not descended into.
void VarTable::GetAllChildren(VarList* out, const VarList* rows) const
{
    if (!out || !rows) return;
    for (const VarPtr& row : *rows)
    {
        out->push_back(row);
        if (row) GetAllChildren(out, row->CurrentList());
    }
}

void VarTable::GetAllParents(VarList* out, const VarPtr& row) const
{
    if (!out) return;
    // The row itself comes first; the walk stops before Root or at a parent that has expired.
    for (VarPtr r = row; r && r != Root; r = r->Parent.lock())
        out->push_back(r);
}

bool VarTable::IsChildOf(const VarPtr& ancestor, const VarPtr& candidate) const
{
    if (!ancestor || !candidate) return false;
    // Starts at the parent, so a row is never its own child.
    for (VarPtr p = candidate->Parent.lock(); p; p = p->Parent.lock())
        if (p == ancestor) return true;
    return false;
}

bool VarTable::IsChildOfHidden(const VarPtr& row) const
{
    // The row's own Hidden flag counts, but Root's does not.
    for (VarPtr r = row; r && r != Root; r = r->Parent.lock())
        if (r->Hidden) return true;
    return false;
}

bool VarTable::VarExists(const std::weak_ptr<Var>& row) const
{
    if (row.expired()) return false;
    for (const VariableAndRect& entry : VarRects)
        if (!entry.Var.owner_before(row) && !row.owner_before(entry.Var)) return true;
    return false;
}

// Searches depth-first through current chains and returns the first row showing plane, or null.
VarTable::VarPtr VarTable::PlaneToVar(const Plane* plane, const VarList* rows) const
{
    const VarList& list = rows ? *rows : TopLevel();
    for (const VarPtr& row : list)
    {
        if (!row) continue;
        if (row->RowPlane.get() == plane) return row;
        if (const VarList* children = row->CurrentList())
            if (VarPtr found = PlaneToVar(plane, children)) return found;
    }
    return nullptr;
}

VarTable::Var* VarTable::GetVariableByName(const std::string& name) const
{
    // A missing name gives no row: handing back some other row would let the
    // caller edit the wrong value.
    for (const VarPtr& row : TopLevel())
        if (row && row->Name == name) return row.get();
    return nullptr;
}

// Points Parent of every row below row back at its owner, following every chain of each
// descendant.
void VarTable::RepairParentsOfVar(const VarPtr& row, VarList* rows)
{
    if (!row) return;
    auto repair = [&row, this](VarList& list)
    {
        for (VarPtr& entry : list)
        {
            if (!entry) continue;
            entry->Parent = row;
            RepairParentsOfVar(entry, nullptr);
        }
    };
    if (rows)
    {
        repair(*rows);
        return;
    }
    // The rows of the child lists not shown belong to the row as much as those shown.
    for (const auto& chain : row->SubChains)
        if (chain) repair(chain->Vars);
}

void VarTable::Hide(bool hide)
{
    // The bridge plane is hidden only if it has been built.
    if (ScrollBridgePlane.BridgePlane) BridgePlane().Hide(hide);
    TablePlane.Hide(hide);
}

} // namespace ZADRIX
