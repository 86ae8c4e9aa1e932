#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

class IControl;
struct Hub;

// The tree of named rectangles that places every plane. Nodes are held by
// shared pointers; the tree's own links are weak, so a node goes away with its
// plane and its parent simply skips it from then on.
class LayoutManager
{
  public:
    class LayoutRect
    {
      public:
        // Creates a node already owned by a shared pointer, so it can be linked.
        static std::shared_ptr<LayoutRect> Make(const std::string& name = "init",
                                                IRECT rect = IRECT(0, 0, 100, 100));
        ~LayoutRect();

        // Moves the node (and its control); with scaleChildren the children
        // follow proportionally, depth first.
        void SetRect(const IRECT& rect, bool scaleChildren);
        std::shared_ptr<LayoutRect> AddChildLayoutRect(const std::shared_ptr<LayoutRect>& child,
                                                       bool setParent);
        void UnregisterFromParent();
        LayoutRect& Hide(bool hidden);

        std::weak_ptr<LayoutRect> Self;
        std::vector<std::weak_ptr<LayoutRect>> Children;
        std::weak_ptr<LayoutRect> Parent;
        std::string Name = "init";
        int Depth = 0;
        IRECT Rect = IRECT(0, 0, 100, 100);
        IControl* Control = nullptr; // the framework owns it
        IRECT* Mirror = nullptr;     // receives a copy of Rect; not owned
        bool FollowParentHide = true;
        bool FoundInTable = false; // the layout table held the node's name when it registered
        std::function<void(bool)>* HideCallback = nullptr; // not owned

      private:
        friend class LayoutManager;
        LayoutRect() = default;
        // Moves the attached control to Rect when it sits elsewhere.
        void MoveControl();
    };

    struct ControlLayout
    {
        std::string Name;
        IRECT Rect;
        std::vector<ControlLayout> Children;
    };

    explicit LayoutManager(Hub* hub);

    // Applies the first stored layout of the node's name (depth first, names compared exactly);
    // false when none. A rectangle equal to two decimals leaves the node and its control alone;
    // otherwise a control on the node is moved and told of its new size.
    bool LoadFor(LayoutRect& node);

    Hub* HubPtr = nullptr;
    std::shared_ptr<LayoutRect> Root;
    // Shows or hides the layout manager's own control; it has none in this program.
    std::function<void()> HideActionFunc = [] {};
    // Stored layouts: the entries and, for each name, the first entry of that name in a depth-first
    // walk. Immutable once made, so every instance shares the same table (the main window's is
    // built once per process).
    class LayoutTable
    {
      public:
        explicit LayoutTable(std::vector<ControlLayout> entries);
        const std::vector<ControlLayout>& Entries() const { return mEntries; }
        // Null when no entry has the name.
        const ControlLayout* Find(const std::string& name) const;

      private:
        void Index(const std::vector<ControlLayout>& entries);
        std::vector<ControlLayout> mEntries;
        std::unordered_map<std::string_view, const ControlLayout*> mFirst; // views of mEntries' names
    };

    // Null: no stored layouts.
    std::shared_ptr<const LayoutTable> StoredLayouts;
};

using LayoutRect = LayoutManager::LayoutRect;

} // namespace ZADRIX
