#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/plane.h"

namespace ZADRIX
{

// The editor's own popup menu: one Menu at a time, drawn by an overlay plane
// that covers the editor while it is open and routes clicks to the entries.
class ContextMenu
{
  public:
    struct MenuPoint
    {
        using PressFunc = std::function<void(float x, float y, const IMouseMod&)>;
        using DragMoveFunc = std::function<void(float x, float y, float dX, float dY, const IMouseMod&)>;
        using EntryDrawFunc = std::function<void(IGraphics&, const IRECT&, const IBlend&)>;

        MenuPoint(
            std::string text = "", std::function<void()> action = [] {}, EntryDrawFunc drawEntry = nullptr,
            IBlend blend = IBlend(), bool keepOpen = false, bool hideWhileHeld = false,
            PressFunc onMouseDown = nullptr, DragMoveFunc onMouseDrag = nullptr,
            PressFunc onMouseUp = nullptr, PressFunc onMouseOver = nullptr, bool customDraw = false);

        IRECT Rect;
        std::string Text;
        bool CustomDraw = false;
        std::function<void()> Action;
        PressFunc OnMouseDown;
        DragMoveFunc OnMouseDrag;
        PressFunc OnMouseUp;
        PressFunc OnMouseOver;
        EntryDrawFunc DrawEntry;
        IBlend Blend;
        bool HideWhileHeld = false;
        bool KeepOpen = false;
        bool Hidden = false; // keeps its row, but is neither drawn nor pressed
    };

    struct Menu
    {
        Menu();
        std::vector<MenuPoint> Points; // top to bottom
        IRECT Rect;                    // editor coordinates
        PlaneStyle Style;
        bool CoversEditor = true;
        ZADRIX::DrawFunc DrawFunc;
        std::function<void(float x, float y)> OnClose;
    };

    ContextMenu(Hub* hub, const std::string& name, int paramIdx = -1, const IRECT* rect = nullptr,
                const PlaneStyle* style = nullptr, LayoutRect* parent = nullptr, bool registerNode = false,
                bool reserved = false);

    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style);
    void SetContextMenu(Menu menu);
    void CloseMenu(float x, float y);
    void RemoteFunctions();
    void Attach(IGraphics* g, int z);
    bool IsOpen() const { return !CurrentMenu.Points.empty(); }

    // The entry rows of the current menu: n equal rows of its rectangle.
    void LayoutEntries();
    // What the menu shows: the rows of its entries that are not hidden; all-zero when none is.
    IRECT ShownBox() const;
    // Entry i's row of the menu's rectangle (the menu has entries).
    IRECT EntryRect(size_t i) const;

    Hub* HubPtr = nullptr;
    Plane Overlay;
    Menu CurrentMenu;
    float MouseX = 0.f;
    float MouseY = 0.f;
    int ActiveIndex = -1;
    bool KeepOpen = false;
    uint64_t MenuSerial = 0; // counts openings and closings

  private:
    void DrawMenu(IGraphics& g, IControl& c, Plane& p, const IRECT& r);
    void Press(float x, float y, const IMouseMod& mod);
    IRECT EditorRect() const;
};

} // namespace ZADRIX
