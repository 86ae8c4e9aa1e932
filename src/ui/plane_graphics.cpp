/*
 * The framework control standing for one plane. It copies the plane's value and mouse flags when
 * built, turns each framework input or layout event into a call of the matching plane dispatcher,
 * and then marks itself for repaint. Most handlers return early when Blocked() is true. The
 * destructor unlinks it from the plane and its layout node only where they still point to it.
 * IsDirty keeps asking for frames while a layer redraw is pending on a plane that draws.
 */
#include "ui/plane_graphics.h"

#include "foundation/text_utils.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"

namespace ZADRIX
{

Plane::Graphics::Graphics(Plane* plane, const IRECT& bounds, int paramIdx)
    : IControl(bounds, paramIdx), OwnerPlane(plane), Stack(std::make_shared<LayerStack>())
{
    // The layer set shares this control's stack, which the destructor empties.
    Layers.StackRef = Stack;
    IControl::Hide(plane->Hidden);
    // A plane bound to a parameter takes its value from the control; an unbound plane pushes its
    // stored value into the control.
    if (paramIdx != -1)
        plane->PlaneValue = GetValue(0);
    else
        SetValue(plane->PlaneValue, 0);
    SetIgnoreMouse(plane->IgnoreMouse);
    SetDblAsSingleClick(plane->DblAsSingleClick);
    SetPassDownMouseLeftClick(plane->PassDownMouseLeftClick);
    SetPassDownMouseRightClick(plane->PassDownMouseRightClick);
    SetPassDownMouseScroll(plane->PassDownMouseScroll);
    SetPassDownMouseOver(plane->PassDownMouseOver);
}

Plane::Graphics::~Graphics()
{
    // Removal may be deferred past a re-attach: only clear links that are ours.
    if (OwnerPlane)
    {
        if (OwnerPlane->Control == this) OwnerPlane->Control = nullptr;
        if (OwnerPlane->Layout && OwnerPlane->Layout->Control == this) OwnerPlane->Layout->Control = nullptr;
    }
    Stack->Slots.clear();
}

void Plane::Graphics::MarkDirtyIfAttached()
{
    // Only while attached to a graphics context; a detached control has nothing to repaint.
    if (GetUI()) SetDirty(false, -1);
}

void Plane::Graphics::MarkDirty(const IRECT& area)
{
    if (!GetUI()) return;
    mDirty = true;
    // Only the part of `area` inside the control's bounds is added: an area (0,0,200,200) on a
    // control at (100,100,150,150) adds just (100,100,150,150).
    AddToDirtyArea(area.Intersect(GetRECT()));
}

void Plane::Graphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
    if (Blocked()) return;
    OwnerPlane->MouseMod = mod;
    OwnerPlane->MouseDown(*this, *OwnerPlane, GetRECT(), x, y, mod);
    MarkDirtyIfAttached();
}

void Plane::Graphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
    if (Blocked()) return;
    OwnerPlane->MouseMod = mod;
    OwnerPlane->MouseDouble(*this, *OwnerPlane, GetRECT(), x, y, mod);
    MarkDirtyIfAttached();
}

void Plane::Graphics::OnMouseUp(float x, float y, const IMouseMod&)
{
    if (Blocked()) return;
    // The release carries the modifiers of the press or drag that led to it.
    const IMouseMod recorded = OwnerPlane->MouseMod;
    OwnerPlane->MouseUp(*this, *OwnerPlane, GetRECT(), x, y, recorded);
    MarkDirtyIfAttached();
}

void Plane::Graphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
    if (Blocked())
    {
        // The skip flag is cleared even when blocked, so a later drag is not dropped.
        SkipNextDrag = false;
        return;
    }
    // A wheel event sets this flag, so the first drag event after any wheel step is ignored.
    if (SkipNextDrag)
    {
        SkipNextDrag = false;
        return;
    }
    OwnerPlane->MouseMod = mod;
    OwnerPlane->MouseDrag(*this, *OwnerPlane, GetRECT(), x, y, dX, dY, mod);
    MarkDirtyIfAttached();
}

void Plane::Graphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
    if (Blocked()) return;
    // Wheel steps are not dispatched while a text entry is open.
    if (GetUI() && GetUI()->IsInTextEntry()) return;
    SkipNextDrag = true;
    OwnerPlane->MouseMod = mod;
    // A wheel step with a button held clears L and R from the recorded modifiers and is dropped
    // without dispatch; the drag skip stays set.
    if (mod.L || mod.R)
    {
        OwnerPlane->MouseMod.L = false;
        OwnerPlane->MouseMod.R = false;
        return;
    }
    // The single wheel delta is passed as both dX and dY.
    OwnerPlane->MouseWheel(*this, *OwnerPlane, GetRECT(), x, y, d, d, mod);
    MarkDirtyIfAttached();
}

bool Plane::Graphics::OnKeyDown(float x, float y, const IKeyPress& key)
{
    if (!OwnerPlane) return false;
    if (OwnerPlane->Disabled)
    {
        OwnerPlane->KeyHandled = false;
        return true; // a disabled plane swallows keys
    }
    // Reset so the plane's key callbacks can set it; if none does, the key goes on to the hub's
    // handler, and without one it counts as unhandled.
    OwnerPlane->KeyHandled = false;
    if (IGraphics* g = GetUI()) OwnerPlane->OnKeyDown(*g, *this, *OwnerPlane, x, y, key);
    if (!OwnerPlane || OwnerPlane->KeyHandled) return true; // handled, or the plane went away meanwhile
    Hub* hub = OwnerPlane->HubPtr;
    return hub && hub->OnKeyPressFunc ? hub->OnKeyPressFunc(OwnerPlane, x, y, key) : false;
}

void Plane::Graphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
    if (Blocked()) return;
    OwnerPlane->MouseMod = mod;
    OwnerPlane->MouseOver(*this, *OwnerPlane, GetRECT(), x, y, mod);
    // A repaint is asked for only on entering, not on every move over the plane.
    const bool wasOver = mMouseIsOver;
    mMouseIsOver = true;
    if (!wasOver) MarkDirtyIfAttached();
}

void Plane::Graphics::OnMouseOut()
{
    if (Blocked()) return;
    if (IGraphics* g = GetUI()) OwnerPlane->MouseOut(*g, *this, *OwnerPlane, GetRECT());
}

void Plane::Graphics::OnDrop(const char* str)
{
    if (Blocked() || !str) return;
    const auto paths = GetFilePathsFromText(std::string(str));
    // The dropped text is split into paths; the drop is ignored when the hub has no file-drop
    // handler.
    if (Hub* hub = OwnerPlane->HubPtr; hub && hub->OnFileDrop) hub->OnFileDrop(OwnerPlane, paths);
}

void Plane::Graphics::OnDropMultiple(const std::vector<const char*>& texts)
{
    if (Blocked()) return;
    std::vector<std::filesystem::path> paths;
    for (const char* text : texts)
        if (text) paths.emplace_back(std::string(text));
    if (Hub* hub = OwnerPlane->HubPtr; hub && hub->OnFileDrop) hub->OnFileDrop(OwnerPlane, paths);
}

void Plane::Graphics::OnRescale()
{
    if (!OwnerPlane) return;
    if (IGraphics* g = GetUI()) OwnerPlane->OnRescale(*g, *this, *OwnerPlane, GetRECT());
}

void Plane::Graphics::OnResize()
{
    if (!OwnerPlane) return;
    if (IGraphics* g = GetUI()) OwnerPlane->OnResize(*g, *this, *OwnerPlane, GetRECT());
}

void Plane::Graphics::Draw(IGraphics& g)
{
    if (OwnerPlane) OwnerPlane->Draw(g, *this, *OwnerPlane, GetRECT());
}

bool Plane::Graphics::IsDirty()
{
    // A plane that draws nothing (hidden, its drawing off, no area, a cached layer at no
    // opacity) keeps a pending redraw until it draws again; only the framework's own mark
    // (which clears its area) asks for a frame. Asking would repaint its area on every frame.
    const Plane* p = OwnerPlane;
    const bool draws = p && !IsHidden() && p->DrawEnabled && p->Rect().W() > 0.f && p->Rect().H() > 0.f &&
                       !(p->Layered && p->Alpha == 0.f);
    if (draws && (p->AlwaysDirty || Layers.RedrawPending))
    {
        mDirty = true;
        return true;
    }
    // Otherwise the framework's own dirty mark decides.
    return IControl::IsDirty();
}

} // namespace ZADRIX
