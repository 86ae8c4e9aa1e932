/*
 * Holds one Menu at a time and shows it through an overlay plane whose handlers, registered in
 * RemoteFunctions, send drawing to DrawMenu, presses to Press and releases, Escape and outside
 * clicks to CloseMenu. SetContextMenu opens a menu and CloseMenu empties it; both bump MenuSerial,
 * which lets Press tell whether an entry's action already opened or closed a menu. Entry rows are
 * recomputed from the menu rectangle before each press, hover and draw, so they follow any change
 * to Menu::Rect. Construct must run before any menu is set, since it builds the overlay the other
 * methods use.
 */
#include "ui/context_menu.h"

#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

ContextMenu::MenuPoint::MenuPoint(std::string text, std::function<void()> action, EntryDrawFunc drawEntry,
                                  IBlend blend, bool keepOpen, bool hideWhileHeld, PressFunc onMouseDown,
                                  DragMoveFunc onMouseDrag, PressFunc onMouseUp, PressFunc onMouseOver,
                                  bool customDraw)
    : Text(std::move(text)), CustomDraw(customDraw), Action(std::move(action)),
      OnMouseDown(std::move(onMouseDown)), OnMouseDrag(std::move(onMouseDrag)),
      OnMouseUp(std::move(onMouseUp)), OnMouseOver(std::move(onMouseOver)), DrawEntry(std::move(drawEntry)),
      Blend(blend), HideWhileHeld(hideWhileHeld), KeepOpen(keepOpen)
{
}

ContextMenu::Menu::Menu() : Style(DefaultPlaneStyle()) {}

ContextMenu::ContextMenu(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                         const PlaneStyle* style, LayoutRect*, bool, bool)
{
    Construct(hub, name, paramIdx, rect, style);
}

IRECT ContextMenu::EditorRect() const
{
    return EditorArea(HubPtr);
}

void ContextMenu::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                            const PlaneStyle* style)
{
    // The overlay is built before RemoteFunctions pushes handlers onto it, and it starts hidden,
    // so nothing shows until SetContextMenu.
    HubPtr = hub;
    ConstructOverlay(Overlay, hub, name, paramIdx, rect, style);
    RemoteFunctions();
    Overlay.Hide(true);
}

void ContextMenu::SetContextMenu(Menu menu)
{
    CurrentMenu = std::move(menu);
    ++MenuSerial;
    ActiveIndex = -1;
    // Protection by a KeepOpen entry lasts for the menu it was pressed in.
    KeepOpen = false;
    Overlay.Hide(false);
    // A covering menu spans the whole editor so that a click outside the entries still reaches the
    // overlay and closes the menu on release.
    Overlay.Layout->SetRect(CurrentMenu.CoversEditor ? EditorRect() : CurrentMenu.Rect, true);
    Overlay.IgnoreMouse = false;
    if (Overlay.Control) Overlay.Control->SetIgnoreMouse(false);
    LayoutEntries();
    // The tip of what lies under the menu no longer applies; the menu's own entries post theirs.
    if (HubPtr && HubPtr->Tips) HubPtr->Tips->Tip = ToolTips::ToolTip{};
}

void ContextMenu::CloseMenu(float x, float y)
{
    // A press on a KeepOpen entry keeps the menu open for clicks on or inside its rectangle's
    // edges; a click outside still closes it.
    if (KeepOpen && CurrentMenu.Rect.ContainsEdges(x, y)) return;
    // Taken out first: OnClose may open the next menu.
    Menu closing = std::move(CurrentMenu);
    CurrentMenu = Menu();
    ++MenuSerial;
    ActiveIndex = -1;
    KeepOpen = false;
    Overlay.Hide(true);
    // Hidden, the overlay returns to the editor rectangle that covering menus use.
    Overlay.Layout->SetRect(EditorRect(), true);
    // OnClose runs last, on the moved-out menu, so a menu it opens becomes CurrentMenu and is not
    // wiped by the reset above.
    if (closing.OnClose) closing.OnClose(x, y);
}

IRECT ContextMenu::EntryRect(size_t i) const
{
    const IRECT& r = CurrentMenu.Rect;
    // Rows share the height equally: a rectangle with T 100 and H 60 holding 3 entries gives h 20,
    // so entry 1 spans 120 to 140.
    const float h = r.H() / static_cast<float>(CurrentMenu.Points.size());
    return IRECT(r.L, r.T + i * h, r.R, r.T + (i + 1) * h);
}

void ContextMenu::LayoutEntries()
{
    for (size_t i = 0; i < CurrentMenu.Points.size(); ++i)
        CurrentMenu.Points[i].Rect = EntryRect(i);
}

IRECT ContextMenu::ShownBox() const
{
    IRECT box;
    bool any = false;
    for (size_t i = 0; i < CurrentMenu.Points.size(); ++i)
    {
        if (CurrentMenu.Points[i].Hidden) continue;
        const IRECT row = EntryRect(i);
        // The union spans from the first shown row to the last, so hidden rows between two shown
        // ones stay inside the box.
        box = any ? box.Union(row) : row;
        any = true;
    }
    return box;
}

void ContextMenu::Press(float x, float y, const IMouseMod& mod)
{
    ActiveIndex = -1;
    LayoutEntries();
    // Exactly one entry: rows share their edges, so a press on a boundary would
    // hit two, and the first action may replace the menu being walked.
    for (size_t i = 0; i < CurrentMenu.Points.size(); ++i)
    {
        const MenuPoint& entry = CurrentMenu.Points[i];
        if (entry.Hidden || !entry.Rect.ContainsEdges(x, y)) continue;
        if (entry.KeepOpen) KeepOpen = true;
        ActiveIndex = static_cast<int>(i);
        if (entry.OnMouseDown)
        {
            // The handler is copied before the call, so it stays alive if the call replaces
            // CurrentMenu and destroys this entry.
            auto onDown = entry.OnMouseDown;
            onDown(x, y, mod);
        }
        else
        {
            auto action = entry.Action;
            const uint64_t serial = MenuSerial;
            if (action) action();
            // An action that opened (or closed) a menu itself keeps its result.
            if (serial == MenuSerial) CloseMenu(x, y);
        }
        return;
    }
}

void ContextMenu::RemoteFunctions()
{
    auto& remote = Overlay.RemoteFuncs;
    // Every handler captures this and reads CurrentMenu when it runs, so it always acts on the
    // menu open at that moment.
    remote.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl& c, Plane& p, const IRECT& r) { DrawMenu(g, c, p, r); }));
    remote.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { Press(x, y, mod); }));
    remote.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float dX, float dY, const IMouseMod& mod)
        {
            if (ActiveIndex < 0 || ActiveIndex >= static_cast<int>(CurrentMenu.Points.size())) return;
            // Copied for the same reason as in Press: the callback may replace the menu.
            auto onDrag = CurrentMenu.Points[static_cast<size_t>(ActiveIndex)].OnMouseDrag;
            if (onDrag) onDrag(x, y, dX, dY, mod);
        }));
    remote.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            if (ActiveIndex >= 0 && ActiveIndex < static_cast<int>(CurrentMenu.Points.size()))
            {
                auto onUp = CurrentMenu.Points[static_cast<size_t>(ActiveIndex)].OnMouseUp;
                if (onUp) onUp(x, y, mod);
            }
            // Every release ends in CloseMenu, so a press outside all entries closes the menu
            // here, and a press handled only by OnMouseDown closes it on release.
            CloseMenu(x, y);
        }));
    remote.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // Hover callbacks run only while no button is held.
            if (mod.L || mod.R) return;
            LayoutEntries();
            // Matching callbacks are collected first and called afterwards, so a callback that
            // changes the entries cannot disturb the loop.
            std::vector<MenuPoint::PressFunc> hovered;
            for (const MenuPoint& entry : CurrentMenu.Points)
                if (entry.OnMouseOver && entry.Rect.ContainsEdges(x, y)) hovered.push_back(entry.OnMouseOver);
            for (auto& f : hovered)
                f(x, y, mod);
        }));
    remote.OnResize.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&)
        {
            if (CurrentMenu.CoversEditor)
            {
                // A covering menu is emptied on resize, which makes IsOpen false; any other menu
                // is only repainted.
                CurrentMenu.Points.clear();
                ActiveIndex = -1;
                Overlay.Hide(true);
            }
            Overlay.RePaint(nullptr);
        }));
    // Escape leaves an open menu as a click outside it would.
    remote.OnKeyDown.push_back(std::make_shared<KeyFunc>(
        [this](IGraphics&, IControl&, Plane& p, float, float, const IKeyPress& key)
        {
            if (key.VK != kVK_ESCAPE || !IsOpen()) return;
            const IRECT& r = CurrentMenu.Rect;
            // The point lies one pixel above and left of the menu, so a KeepOpen press cannot hold
            // the menu open and OnClose sees a point outside it.
            CloseMenu(r.L - 1.f, r.T - 1.f);
            p.KeyHandled = true;
        }));
    // Empty handlers are registered for double clicks, the first hover and mouse-out.
    auto nothing =
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    remote.MouseDouble.push_back(nothing);
    remote.MouseOverOnce.push_back(nothing);
    remote.MouseOut.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
}

void ContextMenu::DrawMenu(IGraphics& g, IControl& c, Plane& p, const IRECT& r)
{
    if (CurrentMenu.Points.empty()) return;
    // The menu's own DrawFunc draws first, beneath the entries, and still draws while a held entry
    // hides the rest.
    if (CurrentMenu.DrawFunc) CurrentMenu.DrawFunc(g, c, p, r);
    if (!CurrentMenu.CoversEditor) Overlay.Layout->SetRect(CurrentMenu.Rect, true);
    // While a HideWhileHeld entry is active and a button is down, only the DrawFunc is drawn.
    if (ActiveIndex >= 0 && ActiveIndex < static_cast<int>(CurrentMenu.Points.size()) &&
        CurrentMenu.Points[static_cast<size_t>(ActiveIndex)].HideWhileHeld &&
        (Overlay.MouseMod.L || Overlay.MouseMod.R))
        return;
    g.GetMouseLocation(MouseX, MouseY);
    LayoutEntries();
    const IRECT box = ShownBox();
    if (box.Empty()) return;

    PlaneStyle& style = CurrentMenu.Style;
    g.StartLayer(nullptr, box);
    const bool bgOn = style.BGOn;
    // The style is drawn with its background forced on beneath the entries, then again without
    // background over them, and BGOn is restored afterwards.
    style.BGOn = true;
    style.DrawStyle(g, box);
    for (size_t k = 0; k < CurrentMenu.Points.size(); ++k)
    {
        MenuPoint& entry = CurrentMenu.Points[k];
        if (entry.Hidden) continue;
        // The entry under the mouse is highlighted only while no entry is active; once one is
        // pressed, only the active entry is.
        if ((entry.Rect.ContainsEdges(MouseX, MouseY) && ActiveIndex == -1) ||
            static_cast<int>(k) == ActiveIndex)
            g.FillRect(style.Shades[0].Resolve().GetStop(0).mColor, entry.Rect);
        if (entry.Text.empty() || entry.CustomDraw)
        {
            if (entry.DrawEntry) entry.DrawEntry(g, entry.Rect, entry.Blend);
        }
        else
            DrawTextInsideRect(g, entry.Rect, entry.Text, style.TextStyle, nullptr, 0.9f);
    }
    style.BGOn = false;
    style.DrawStyle(g, box);
    style.BGOn = bgOn;
    ILayerPtr menuLayer = g.EndLayer();

    g.StartLayer(nullptr, box);
    g.PathClear();
    g.PathRoundRect(box, style.RadiusFor(box));
    // The mask holds the box's rounded rectangle, and the menu layer is clipped to it, which
    // rounds the menu's corners.
    g.PathFill(IPattern(COLOR_BLACK));
    ILayerPtr mask = g.EndLayer();
    ClipLayerMask(g, menuLayer, mask, nullptr, nullptr);
}

void ContextMenu::Attach(IGraphics* g, int z)
{
    // Any negative z becomes -1.
    Overlay.Attach(g, z < 0 ? -1 : z);
}

} // namespace ZADRIX
