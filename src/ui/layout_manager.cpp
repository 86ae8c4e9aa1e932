/*
 * Maintains the tree of named layout rectangles that place controls. Each node made by Make holds
 * a weak link to itself, parents hold weak links to their children, and each child a weak link to
 * its parent. SetRect moves a node, optionally scaling its subtree in proportion, and passes the
 * result to an attached control and a mirror rectangle. LoadFor overrides a node's rectangle from
 * a shared table of stored layouts indexed by name.
 */
#include "ui/layout_manager.h"

#include <algorithm>

#include "foundation/geometry.h"
#include "framework/graphics/icontrol.h"
#include "ui/hub.h"

namespace ZADRIX
{
namespace
{
// Rectangles count as equal when they agree to two decimals.
bool SameRect(const IRECT& a, const IRECT& b)
{
    return CompareRects(a, b, 2);
}
} // namespace

std::shared_ptr<LayoutRect> LayoutRect::Make(const std::string& name, IRECT rect)
{
    // The constructor is private, so every node is born inside a shared pointer and Self is set
    // before anyone else sees the node.
    std::shared_ptr<LayoutRect> node(new LayoutRect());
    node->Self = node;
    node->Name = name;
    node->Rect = rect;
    return node;
}

LayoutRect::~LayoutRect()
{
    // A dying node removes itself from its parent's list of children.
    UnregisterFromParent();
}

void LayoutRect::MoveControl()
{
    if (!Control) return;
    const IRECT old = Control->GetRECT();
    // Nothing is done when both the draw and the target rectangle already equal Rect; otherwise
    // both are set, the old area is marked for redraw and the control is dirtied.
    if (old == Rect && Control->GetTargetRECT() == Rect) return;
    Control->SetTargetAndDrawRECTs(Rect);
    Control->UpdateDirtyAreaForRectChange(old);
    Control->SetDirty(false, -1);
}

void LayoutRect::SetRect(const IRECT& rect, bool scaleChildren)
{
    // A change under two decimals is ignored entirely: neither the children, the control nor the
    // mirror hears of it.
    if (SameRect(rect, Rect)) return;
    const IRECT old = Rect;
    if (scaleChildren)
    {
        // A zero-width or zero-height old rectangle is widened by a millionth so the division
        // stays finite.
        const double oldW = old.W() == 0 ? old.W() + 0.000001 : old.W();
        const double oldH = old.H() == 0 ? old.H() + 0.000001 : old.H();
        const double newW = rect.W(), newH = rect.H();
        // Copy: a child's SetRect never touches this list, but a destroyed
        // child's destructor might.
        const auto children = Children;
        for (const auto& weak : children)
        {
            auto child = weak.lock();
            if (!child) continue;
            const IRECT c = child->Rect;
            // Each edge keeps its offset from the same edge of the parent, scaled by the size
            // change; example: parent (0,0,100,100) to (0,0,200,100), child (10,10,90,90) gives L
            // 10/100*200 = 20 and R (90-100)/100*200+200 = 180, so (20,10,180,90).
            const IRECT mapped(static_cast<float>((c.L - old.L) / oldW * newW + rect.L),
                               static_cast<float>((c.T - old.T) / oldH * newH + rect.T),
                               static_cast<float>((c.R - old.R) / oldW * newW + rect.R),
                               static_cast<float>((c.B - old.B) / oldH * newH + rect.B));
            // Each child is moved, with scaling, before this node's Rect changes, so the deepest
            // nodes settle first.
            child->SetRect(mapped, true);
        }
    }
    Rect = rect;
    MoveControl();
    // Rect is stored before the control moves, since MoveControl reads it; the mirror receives its
    // copy last.
    if (Mirror) *Mirror = rect;
}

std::shared_ptr<LayoutRect> LayoutRect::AddChildLayoutRect(const std::shared_ptr<LayoutRect>& child,
                                                           bool setParent)
{
    if (!child) return child;
    // A null child, or one whose owning pointer is gone, is returned without being linked.
    auto strong = child->Self.lock();
    if (!strong) return child;
    // Duplicates are not checked: adding the same child twice lists it twice.
    Children.push_back(strong);
    if (setParent)
    {
        // Parent and Depth are set only while this node is itself still owned; otherwise the child
        // is listed but keeps its old parent.
        if (auto self = Self.lock())
        {
            strong->Parent = self;
            strong->Depth = Depth + 1;
        }
    }
    return child;
}

void LayoutRect::UnregisterFromParent()
{
    auto parent = Parent.lock();
    if (!parent) return;
    auto& siblings = parent->Children;
    // Besides this node, any expired entries in the parent's list are pruned in the same pass.
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const std::weak_ptr<LayoutRect>& w)
                                  {
                                      auto node = w.lock();
                                      return !node || node.get() == this;
                                  }),
                   siblings.end());
    Parent.reset();
    Depth = -1;
}

LayoutRect& LayoutRect::Hide(bool hidden)
{
    // The node's own control and hide callback react only when a control is attached; the children
    // are visited either way.
    if (Control)
    {
        Control->Hide(hidden);
        if (HideCallback && *HideCallback) (*HideCallback)(hidden);
    }
    const auto children = Children;
    for (const auto& weak : children)
    {
        auto child = weak.lock();
        // A child with FollowParentHide off keeps its state, and so does its whole subtree; a
        // followed child's HideCallback is also called here, even when that child has no control.
        if (!child || !child->FollowParentHide) continue;
        child->Hide(hidden);
        if (child->HideCallback && *child->HideCallback) (*child->HideCallback)(hidden);
    }
    return *this;
}

// The root starts at the design size (EditorBounds of no hub), not at the hub's current editor
// size.
LayoutManager::LayoutManager(Hub* hub) : HubPtr(hub), Root(LayoutRect::Make("ROOT", EditorBounds(nullptr))) {}

LayoutManager::LayoutTable::LayoutTable(std::vector<ControlLayout> entries) : mEntries(std::move(entries))
{
    // The index is built after mEntries is moved in, so its pointers and name views refer to the
    // table's own storage.
    Index(mEntries);
}

void LayoutManager::LayoutTable::Index(const std::vector<ControlLayout>& entries)
{
    // Each entry before its children, its children before its next sibling; a name seen before
    // keeps its first entry.
    for (const ControlLayout& entry : entries)
    {
        // try_emplace keeps the first entry for a name; the key is a view into that entry's Name,
        // which stays valid because the entries never change after construction.
        mFirst.try_emplace(entry.Name, &entry);
        // Recursing here gives pre-order: with top-level entries A (whose child is named X) and X,
        // Find("X") returns A's child, because it is indexed first.
        Index(entry.Children);
    }
}

const LayoutManager::ControlLayout* LayoutManager::LayoutTable::Find(const std::string& name) const
{
    const auto found = mFirst.find(name);
    return found == mFirst.end() ? nullptr : found->second;
}

bool LayoutManager::LoadFor(LayoutRect& node)
{
    if (!StoredLayouts) return false;
    const ControlLayout* entry = StoredLayouts->Find(node.Name);
    if (!entry) return false;
    // FoundInTable is set even when the stored rectangle matches and nothing moves.
    node.FoundInTable = true;
    if (!SameRect(entry->Rect, node.Rect))
    {
        // Unlike SetRect, only the node's own rectangle is replaced; its children are not scaled.
        node.Rect = entry->Rect;
        // Moving the control tells it of its new size.
        node.MoveControl();
        if (node.Mirror) *node.Mirror = entry->Rect;
    }
    return true;
}

} // namespace ZADRIX
