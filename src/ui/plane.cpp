/*
 * Implements Plane, which owns one layout node and, while an editor is open, one framework control
 * that forwards its events here. Each event dispatcher updates the plane's mouse, drag, wheel or
 * resize state, then walks the own callback list and then the remote one, either of which a stop
 * flag can cut short; most then ask for a repaint. Draw samples the pointer, derives wheel-end and
 * resize-freeze timing from the hub's clock, and draws the callbacks either directly or through
 * the control's cached layer, optionally masked. Copies share the layout node, and the node's hide
 * hook follows the newest copy.
 */
#include "ui/plane.h"

#include <algorithm>
#include <cmath>

#include "foundation/drawing/image_drawing.h"
#include "foundation/interpolation.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{
namespace
{

// Walks one list: the stop flag is tested before each entry; when found set it
// is cleared and ends the walk. Entries appended meanwhile are not called.
template <class F, class... Args> void WalkList(FuncList<F>& list, bool& stop, size_t count, Args&... args)
{
    // count caps the walk (0: no cap); checking list.size() again at each step ends the walk if a
    // callback shrinks the list.
    const size_t n = count == 0 ? list.size() : std::min(count, list.size());
    for (size_t i = 0; i < n && i < list.size(); ++i)
    {
        // The flag is consumed as it is honoured, so the stop applies to the current event only.
        if (stop)
        {
            stop = false;
            return;
        }
        // Hold the function object: a callback may grow the list it sits in.
        std::shared_ptr<F> f = list[i];
        if (f) (*f)(args...);
    }
}

template <class F, class... Args>
void Walk(FuncList<F>& own, FuncList<F>& remote, bool& ownStop, bool& remoteStop, Args&... args)
{
    // Own callbacks run first; any of them can set remoteStop to skip the whole remote list for
    // this event, and the flag is cleared as it is honoured.
    WalkList(own, ownStop, 0, args...);
    if (remoteStop)
    {
        remoteStop = false;
        return;
    }
    WalkList(remote, remoteStop, 0, args...);
}

int64_t WholeMsSince(int64_t now, int64_t then)
{
    // Truncates toward zero: 1,999,999 ns gives 1 ms.
    return (now - then) / 1'000'000;
}

} // namespace

// A walk in progress survives a clear: it holds the entry it is calling and checks the size again
// before the next one.
void PlaneFuncs::Clear()
{
    Draw.clear();
    MouseDown.clear();
    MouseUp.clear();
    MouseDouble.clear();
    MouseOver.clear();
    MouseOverOnce.clear();
    MouseDrag.clear();
    MouseWheelStart.clear();
    MouseWheel.clear();
    MouseWheelEnd.clear();
    OnResize.clear();
    OnRescale.clear();
    MouseOut.clear();
    OnKeyDown.clear();
}

PlaneStyle DefaultPlaneStyle()
{
    return PlaneStyle(0.1f, IColor(255, 50, 50, 50), IBlend());
}

// Each default-made plane starts with a fresh layout node of its own; copies share theirs instead.
Plane::Plane() : Layout(LayoutRect::Make()), Style(DefaultPlaneStyle()) {}

// Member by member: the copy shares Layout and Control with the source, and its callback lists
// hold the same shared function objects, so both planes call the same callbacks.
Plane::Plane(const Plane& other)
    : Control(other.Control), HubPtr(other.HubPtr), Layout(other.Layout), Alpha(other.Alpha),
      ParamIdx(other.ParamIdx), PlaneValue(other.PlaneValue), HasClipMask(other.HasClipMask),
      ClipMaskFunc(other.ClipMaskFunc), ExtraClipMaskFuncs(other.ExtraClipMaskFuncs),
      IgnoreMouse(other.IgnoreMouse), PassDownMouseLeftClick(other.PassDownMouseLeftClick),
      PassDownMouseRightClick(other.PassDownMouseRightClick), PassDownMouseScroll(other.PassDownMouseScroll),
      PassDownMouseOver(other.PassDownMouseOver), MouseIsOver(other.MouseIsOver),
      WheelActive(other.WheelActive), WheelEndMs(other.WheelEndMs), LastWheelTime(other.LastWheelTime),
      WheelEnded(other.WheelEnded), Dragging(other.Dragging), MouseIsDown(other.MouseIsDown),
      DragStarted(other.DragStarted), DragDistance(other.DragDistance), DragThreshold(other.DragThreshold),
      MouseMod(other.MouseMod), MousePos(other.MousePos), PrevMousePos(other.PrevMousePos),
      MouseDelta(other.MouseDelta), MouseDownPos(other.MouseDownPos), DragExtent(other.DragExtent),
      LastMoveTime(other.LastMoveTime), MoveSum(other.MoveSum), MoveCount(other.MoveCount),
      ReversalDistance(other.ReversalDistance), ReversalPos(other.ReversalPos), Velocity(other.Velocity),
      ResizeRect(other.ResizeRect), ResizeFrozen(other.ResizeFrozen), ResizeEnded(other.ResizeEnded),
      FreezeOnResize(other.FreezeOnResize), ResizeRefreshMs(other.ResizeRefreshMs),
      LastResizeRefresh(other.LastResizeRefresh), ToolTip(other.ToolTip), Disabled(other.Disabled),
      MouseOverWatch(other.MouseOverWatch), WheelWatch(other.WheelWatch),
      DblAsSingleClick(other.DblAsSingleClick), DrawStyleEnabled(other.DrawStyleEnabled),
      StyleScale(other.StyleScale), DrawEnabled(other.DrawEnabled), Hidden(other.Hidden),
      Layered(other.Layered), AlwaysDirty(other.AlwaysDirty), Constructed(other.Constructed),
      Style(other.Style), RePaintFunc(other.RePaintFunc), OwnFuncs(other.OwnFuncs),
      RemoteFuncs(other.RemoteFuncs), OwnStop(other.OwnStop), RemoteStop(other.RemoteStop),
      HideFunc(other.HideFunc), KeyHandled(other.KeyHandled)
{
    AdoptLayoutHooks(other);
}

Plane& Plane::operator=(const Plane& other)
{
    if (this == &other) return *this;
    // Before taking the other's node, the old node drops its hide hook if it points here, so that
    // node never calls into this plane afterwards.
    if (Layout && Layout != other.Layout && Layout->HideCallback == &HideFunc) Layout->HideCallback = nullptr;
    Control = other.Control;
    HubPtr = other.HubPtr;
    Layout = other.Layout;
    Alpha = other.Alpha;
    ParamIdx = other.ParamIdx;
    PlaneValue = other.PlaneValue;
    HasClipMask = other.HasClipMask;
    ClipMaskFunc = other.ClipMaskFunc;
    ExtraClipMaskFuncs = other.ExtraClipMaskFuncs;
    IgnoreMouse = other.IgnoreMouse;
    PassDownMouseLeftClick = other.PassDownMouseLeftClick;
    PassDownMouseRightClick = other.PassDownMouseRightClick;
    PassDownMouseScroll = other.PassDownMouseScroll;
    PassDownMouseOver = other.PassDownMouseOver;
    MouseIsOver = other.MouseIsOver;
    WheelActive = other.WheelActive;
    WheelEndMs = other.WheelEndMs;
    LastWheelTime = other.LastWheelTime;
    WheelEnded = other.WheelEnded;
    Dragging = other.Dragging;
    MouseIsDown = other.MouseIsDown;
    DragStarted = other.DragStarted;
    DragDistance = other.DragDistance;
    DragThreshold = other.DragThreshold;
    MouseMod = other.MouseMod;
    MousePos = other.MousePos;
    PrevMousePos = other.PrevMousePos;
    MouseDelta = other.MouseDelta;
    MouseDownPos = other.MouseDownPos;
    DragExtent = other.DragExtent;
    LastMoveTime = other.LastMoveTime;
    MoveSum = other.MoveSum;
    MoveCount = other.MoveCount;
    ReversalDistance = other.ReversalDistance;
    ReversalPos = other.ReversalPos;
    Velocity = other.Velocity;
    ResizeRect = other.ResizeRect;
    ResizeFrozen = other.ResizeFrozen;
    ResizeEnded = other.ResizeEnded;
    FreezeOnResize = other.FreezeOnResize;
    ResizeRefreshMs = other.ResizeRefreshMs;
    LastResizeRefresh = other.LastResizeRefresh;
    ToolTip = other.ToolTip;
    Disabled = other.Disabled;
    MouseOverWatch = other.MouseOverWatch;
    WheelWatch = other.WheelWatch;
    DblAsSingleClick = other.DblAsSingleClick;
    DrawStyleEnabled = other.DrawStyleEnabled;
    StyleScale = other.StyleScale;
    DrawEnabled = other.DrawEnabled;
    Hidden = other.Hidden;
    Layered = other.Layered;
    AlwaysDirty = other.AlwaysDirty;
    Constructed = other.Constructed;
    Style = other.Style;
    RePaintFunc = other.RePaintFunc;
    OwnFuncs = other.OwnFuncs;
    RemoteFuncs = other.RemoteFuncs;
    OwnStop = other.OwnStop;
    RemoteStop = other.RemoteStop;
    HideFunc = other.HideFunc;
    KeyHandled = other.KeyHandled;
    AdoptLayoutHooks(other);
    return *this;
}

void Plane::AdoptLayoutHooks(const Plane& other)
{
    // The shared node's hide hook follows the newest copy, so it never points
    // into a plane that is gone (a temporary, an element of a moved vector).
    if (Layout && Layout->HideCallback == &other.HideFunc) Layout->HideCallback = &HideFunc;
}

Plane::~Plane()
{
    ClearAllRemoteFunctions();
    if (Layout)
    {
        // The node is unlinked from its parent only when its hook points at this plane or this
        // plane is its last holder; example: a plane and its copy share a node whose hook points
        // at the newest copy, so destroying the older one leaves the node in the tree.
        const bool ours = Layout->HideCallback == &HideFunc || Layout.use_count() == 1;
        if (Layout->HideCallback == &HideFunc) Layout->HideCallback = nullptr;
        if (ours) Layout->UnregisterFromParent();
    }
    // Detach returns at once when there is no control.
    Detach();
    // The hub stops naming this plane as the one under the mouse.
    if (HubPtr && HubPtr->MouseOverPlane == this) HubPtr->MouseOverPlane = nullptr;
    HubPtr = nullptr;
}

int64_t Plane::Now() const
{
    return HubPtr ? HubPtr->NowNs() : SystemNowNs();
}

void Plane::ConstructAndRegister(Hub* hub, std::string name, int paramIdx, const IRECT* rect,
                                 const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool)
{
    HubPtr = hub;
    Layout->Name = std::move(name);
    Layout->HideCallback = &HideFunc;
    ParamIdx = paramIdx;

    // The rectangle comes from the given rect, else the parent's rectangle, else the editor
    // bounds.
    if (rect)
        Layout->Rect = *rect;
    else if (parent)
    {
        Layout->Rect = parent->Rect;
        Layout->Parent = std::shared_ptr<LayoutRect>(parent->Self); // throws on an unowned parent
    }
    else
        Layout->Rect = EditorBounds(hub);

    if (style)
        Style = *style;
    else
        Style = DefaultPlaneStyle();
    // The watch flags start in step with the state, so the first real change, the pointer entering
    // or the wheel turning, triggers MouseOverOnce or MouseWheelStart.
    MouseOverWatch = MouseIsOver;
    WheelWatch = WheelActive;

    LayoutManager* layouts = hub ? hub->LayoutMan.get() : nullptr;
    // With registerNode the node goes under parent or else the hub's root, then takes any stored
    // layout of its name, which may replace the rectangle set above; without it, only a given
    // parent links it and no stored layout applies.
    if (registerNode)
    {
        LayoutRect* target = parent ? parent : (layouts ? layouts->Root.get() : nullptr);
        if (target) target->AddChildLayoutRect(Layout, true);
        if (layouts) layouts->LoadFor(*Layout);
    }
    else if (parent)
        parent->AddChildLayoutRect(Layout, true);

    Constructed = true;
}

void Plane::Attach(IGraphics* g, int z)
{
    if (!g) return; // no editor: the plane lives on without a control
    // Attaching again first removes the old control, so a plane holds at most one control.
    Detach();
    // The control starts at the node's current rectangle and is handed to the graphics context; a
    // negative z becomes -1.
    auto* control = new Graphics(this, Layout->Rect, ParamIdx);
    Control = control;
    Layout->Control = control;
    g->AttachControl(control, kNoTag, "", z < 0 ? -1 : z);
}

void Plane::Detach()
{
    Graphics* control = Control;
    if (!control) return;
    Control = nullptr;
    // The node forgets the control only if it still holds this one.
    if (Layout && Layout->Control == control) Layout->Control = nullptr;
    // The context may delete the control later (after the event it handles):
    // it must not reach back into this plane then.
    control->ReleaseOwner();
    if (IGraphics* g = control->GetUI()) g->RemoveControl(control);
}

void Plane::Hide(bool hide)
{
    Hidden = hide;
    Layout->Hide(hide);
    // HideFunc is also called directly, so it runs even when the node has no control to trigger
    // its hook.
    HideFunc(hide);
    RePaint(nullptr);
}

void Plane::SetActive(bool active, float inactiveAlpha, bool affectMouse)
{
    // The plane is always shown first; an inactive alpha of zero or less hides it again; example:
    // SetActive(false, 0.3f, true) leaves it visible at 30% alpha and ignoring the mouse.
    Hidden = false;
    Layout->Hide(false);
    HideFunc(false);
    RePaint(nullptr);
    if (active)
        Alpha = 1.f;
    else
    {
        Alpha = inactiveAlpha;
        if (inactiveAlpha <= 0.f)
        {
            Hidden = true;
            Layout->Hide(true);
            HideFunc(true);
            RePaint(nullptr);
        }
    }
    if (affectMouse)
    {
        // Only with affectMouse does activity change mouse handling; an inactive plane then
        // ignores the mouse.
        IgnoreMouse = !active;
        if (Control) Control->SetIgnoreMouse(!active);
    }
}

void Plane::RePaint(IGraphics* g)
{
    // RePaintFunc runs even without a control, so its hook runs while no editor is open.
    RePaintFunc();
    if (!Control) return;
    // The whole cached layer is invalidated; the control is dirtied only while it belongs to a
    // graphics context.
    Invalidate(g);
    if (Control->GetUI()) Control->SetDirty(false, -1);
}

void Plane::RePaintArea(const IRECT& area)
{
    RePaintFunc();
    if (!Control) return;
    // Only the part inside the plane counts; a request wholly outside runs RePaintFunc and nothing
    // more. Successive parts merge into their bounding rectangle: (0,0,10,10) and (20,0,30,10)
    // give (0,0,30,10).
    const IRECT part = area.Intersect(Rect());
    if (part.Empty()) return;
    LayerSystem& layers = Control->Layers;
    // A whole redraw already waiting covers the part.
    if (!layers.RedrawPending)
        layers.PendingArea = layers.PendingArea.Empty() ? part : layers.PendingArea.Union(part);
    Control->MarkDirty(part);
}

void Plane::Invalidate(IGraphics* g)
{
    if (Control) Control->Layers.Invalidate(g);
}

void Plane::ClearAllRemoteFunctions()
{
    OwnFuncs.Clear();
    RemoteFuncs.Clear();
}

// ---------------------------------------------------------------- tracking

void Plane::SetHubState(const IMouseMod& mod, bool withPosition, float x, float y)
{
    // The position is stored only with withPosition; wheel events pass false and leave the hub's
    // last position alone.
    if (!HubPtr) return;
    HubPtr->LastMouseMod = mod;
    if (withPosition)
    {
        HubPtr->LastMouseX = x;
        HubPtr->LastMouseY = y;
    }
}

void Plane::TrackPosition(float x, float y)
{
    PrevMousePos = MousePos;
    // Draw also tracks the pointer each frame, so MouseDelta is the motion since the last event or
    // frame, whichever came later.
    MouseDelta = {x - MousePos.x, y - MousePos.y};
    MousePos = {x, y};
}

void Plane::TrackDrag(float x, float y, float dx, float dy)
{
    // Reversal arrays are ordered y then x; a change of direction moves that axis's anchor to the
    // current position; example: moving down from anchor 50 to y 80 gives ReversalDistance[0] 30,
    // then a step up (dy < 0) sets the anchor to the current y and the distance restarts at 0.
    if ((dy < 0 && ReversalDistance[0] > 0) || (dy > 0 && ReversalDistance[0] < 0)) ReversalPos[0] = y;
    if ((dx < 0 && ReversalDistance[1] > 0) || (dx > 0 && ReversalDistance[1] < 0)) ReversalPos[1] = x;
    ReversalDistance = {y - ReversalPos[0], x - ReversalPos[1]};

    const int64_t now = Now();
    // Milliseconds since the last move, at least 1; with no time recorded (0) the gap also counts
    // as 1.
    const double t = LastMoveTime == 0 ? 0.0 : static_cast<double>(now - LastMoveTime) / 1'000'000.0;
    const double d = std::max(1.0, t);
    // Velocity is an exponential moving average in pixels per millisecond whose weight grows with
    // the gap: a 1 ms gap weights the new sample at 1/121, a 120 ms gap at one half.
    const double alpha = std::clamp(d / (d + 120.0), 0.0, 1.0);
    Velocity[0] = (1.0 - alpha) * Velocity[0] + alpha * (dx / d);
    Velocity[1] = (1.0 - alpha) * Velocity[1] + alpha * (dy / d);

    // MoveSum keeps the same y-then-x order and, with MoveCount, totals every drag step since the
    // press.
    MoveSum[0] += dy;
    MoveSum[1] += dx;
    MoveCount += 1;
    LastMoveTime = now;
}

void Plane::ResetDragExtent()
{
    // Inverted extents, so the first drag position sets all four: [0] min x, [1] max x, [2] min y,
    // [3] max y.
    DragExtent = {FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX};
}

// ---------------------------------------------------------------- dispatchers

void Plane::MouseDown(IControl& c, Plane& p, const IRECT& r, float x, float y, const IMouseMod& mod)
{
    SetHubState(mod, true, x, y);
    Dragging = false;
    MouseIsDown = true;
    DragStarted = false;
    MouseMod = mod;
    MouseDownPos = {x, y};
    ResetDragExtent();
    ReversalDistance = {0.f, 0.f};
    // The reversal anchor takes the last tracked position, before TrackPosition records the press
    // point.
    ReversalPos = {MousePos.y, MousePos.x};
    MoveSum = {0.f, 0.f};
    MoveCount = 0;
    Velocity = {0.0, 0.0};
    LastMoveTime = Now();
    TrackPosition(x, y);
    Walk(OwnFuncs.MouseDown, RemoteFuncs.MouseDown, OwnStop[kMouseDown], RemoteStop[kMouseDown], c, p, r, x,
         y, mod);
    RePaint(nullptr);
}

void Plane::MouseUp(IControl& c, Plane& p, const IRECT& r, float x, float y, const IMouseMod& mod)
{
    SetHubState(mod, true, x, y);
    MouseMod = mod;
    TrackPosition(x, y);
    ResetDragExtent();
    Dragging = false;
    Walk(OwnFuncs.MouseUp, RemoteFuncs.MouseUp, OwnStop[kMouseUp], RemoteStop[kMouseUp], c, p, r, x, y, mod);
    RePaint(nullptr);
    // MouseIsDown is cleared only after the callbacks and the repaint, so the up handlers still
    // see the button down.
    MouseIsDown = false;
}

void Plane::MouseDouble(IControl& c, Plane& p, const IRECT& r, float x, float y, const IMouseMod& mod)
{
    // A double click counts as held only while its callbacks and repaint run.
    Dragging = false;
    MouseIsDown = true;
    MouseMod = mod;
    SetHubState(mod, true, x, y);
    TrackPosition(x, y);
    Walk(OwnFuncs.MouseDouble, RemoteFuncs.MouseDouble, OwnStop[kMouseDouble], RemoteStop[kMouseDouble], c, p,
         r, x, y, mod);
    RePaint(nullptr);
    MouseIsDown = false;
}

void Plane::MouseOver(IControl& c, Plane& p, const IRECT& r, float x, float y, const IMouseMod& mod)
{
    SetHubState(mod, true, x, y);
    MouseMod = mod;
    Dragging = false;
    TrackPosition(x, y);
    // The tooltip is sent on every move over the plane, with the rectangle the event carries.
    if (!ToolTip.empty() && HubPtr && HubPtr->SetToolTip) HubPtr->SetToolTip(r, ToolTip);
    MouseIsOver = true;
    if (HubPtr) HubPtr->MouseOverPlane = this;
    // MouseOverOnce fires on the first move after entering, before the ordinary MouseOver
    // callbacks; MouseOut resets the watch for the next entry.
    if (MouseOverWatch != MouseIsOver) MouseOverOnce(c, p, r, x, y, mod);
    MouseOverWatch = MouseIsOver;
    Walk(OwnFuncs.MouseOver, RemoteFuncs.MouseOver, OwnStop[kMouseOver], RemoteStop[kMouseOver], c, p, r, x,
         y, mod);
}

void Plane::MouseOverOnce(IControl& c, Plane& p, const IRECT& r, float x, float y, const IMouseMod& mod)
{
    MouseMod = mod;
    SetHubState(mod, true, x, y);
    MouseIsOver = true;
    Walk(OwnFuncs.MouseOverOnce, RemoteFuncs.MouseOverOnce, OwnStop[kMouseOverOnce],
         RemoteStop[kMouseOverOnce], c, p, r, x, y, mod);
}

void Plane::MouseDrag(IControl& c, Plane& p, const IRECT& r, float x, float y, float dX, float dY,
                      const IMouseMod& mod)
{
    SetHubState(mod, true, x, y);
    MouseIsDown = true;
    MouseMod = mod;
    Dragging = true;
    TrackPosition(x, y);
    TrackDrag(x, y, dX, dY);
    // DragDistance is the straight distance from the press point, not the path length: 30 right
    // and then 30 back gives 0.
    const double ddx = static_cast<double>(MouseDownPos.x) - x;
    const double ddy = static_cast<double>(MouseDownPos.y) - y;
    DragDistance = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
    DragExtent[0] = std::min(DragExtent[0], x);
    DragExtent[1] = std::max(DragExtent[1], x);
    DragExtent[2] = std::min(DragExtent[2], y);
    DragExtent[3] = std::max(DragExtent[3], y);
    // Once the distance has exceeded DragThreshold, DragStarted stays true until the next press,
    // even if the pointer returns.
    if (!DragStarted) DragStarted = DragDistance > static_cast<float>(DragThreshold);
    Walk(OwnFuncs.MouseDrag, RemoteFuncs.MouseDrag, OwnStop[kMouseDrag], RemoteStop[kMouseDrag], c, p, r, x,
         y, dX, dY, mod);
    RePaint(nullptr);
}

void Plane::MouseWheelStart(IControl& c, Plane& p, const IRECT& r, float x, float y, float dX, float dY,
                            const IMouseMod& mod)
{
    MouseMod = mod;
    SetHubState(mod, false, x, y);
    TrackPosition(x, y);
    Walk(OwnFuncs.MouseWheelStart, RemoteFuncs.MouseWheelStart, OwnStop[kMouseWheelStart],
         RemoteStop[kMouseWheelStart], c, p, r, x, y, dX, dY, mod);
}

void Plane::MouseWheel(IControl& c, Plane& p, const IRECT& r, float x, float y, float dX, float dY,
                       const IMouseMod& mod)
{
    MouseMod = mod;
    SetHubState(mod, false, x, y);
    // Each wheel step re-arms a 500 ms quiet period; Draw ends the gesture with MouseWheelEnd at
    // the first frame that finds 500 whole ms since the last step.
    WheelEndMs = 500;
    WheelEnded = false;
    LastWheelTime = Now();
    WheelActive = true;
    TrackPosition(x, y);
    // The first step after an end (WheelWatch false) runs MouseWheelStart before the wheel
    // callbacks.
    if (WheelWatch != WheelActive)
    {
        WheelWatch = WheelActive;
        MouseWheelStart(c, p, r, x, y, dX, dY, mod);
    }
    Walk(OwnFuncs.MouseWheel, RemoteFuncs.MouseWheel, OwnStop[kMouseWheel], RemoteStop[kMouseWheel], c, p, r,
         x, y, dX, dY, mod);
    RePaint(nullptr);
}

void Plane::MouseWheelEnd(IControl& c, Plane& p, const IRECT& r, float x, float y, float dX, float dY,
                          const IMouseMod& mod)
{
    MouseMod = mod;
    SetHubState(mod, false, x, y);
    // Clearing both flags lets the next wheel step count as a new start.
    WheelActive = false;
    WheelWatch = false;
    Walk(OwnFuncs.MouseWheelEnd, RemoteFuncs.MouseWheelEnd, OwnStop[kMouseWheelEnd],
         RemoteStop[kMouseWheelEnd], c, p, r, x, y, dX, dY, mod);
}

void Plane::MouseOut(IGraphics& g, IControl& c, Plane& p, const IRECT& r)
{
    MouseIsOver = false;
    MouseOverWatch = false;
    Walk(OwnFuncs.MouseOut, RemoteFuncs.MouseOut, OwnStop[kMouseOut], RemoteStop[kMouseOut], g, c, p, r);
    RePaint(nullptr);
}

void Plane::OnResize(IGraphics& g, IControl& c, Plane& p, const IRECT& r)
{
    // The callbacks run before ResizeRect takes the new rectangle, so they can still read the
    // previous one.
    Walk(OwnFuncs.OnResize, RemoteFuncs.OnResize, OwnStop[kOnResize], RemoteStop[kOnResize], g, c, p, r);
    ResizeRect = r;
    RePaint(nullptr);
}

void Plane::OnRescale(IGraphics& g, IControl& c, Plane& p, const IRECT& r)
{
    Walk(OwnFuncs.OnRescale, RemoteFuncs.OnRescale, OwnStop[kOnRescale], RemoteStop[kOnRescale], g, c, p, r);
    RePaint(nullptr);
}

void Plane::OnKeyDown(IGraphics& g, IControl& c, Plane& p, float x, float y, const IKeyPress& key)
{
    Walk(OwnFuncs.OnKeyDown, RemoteFuncs.OnKeyDown, OwnStop[kOnKeyDown], RemoteStop[kOnKeyDown], g, c, p, x,
         y, key);
}

void Plane::CallRemoteMouseDownFuncs(IControl& c, Plane& p, const IRECT& r, float x, float y,
                                     const IMouseMod& mod, int, int count)
{
    // Walks the remote list alone; a negative count becomes 0, which means all entries, and the
    // unnamed int is ignored.
    WalkList(RemoteFuncs.MouseDown, RemoteStop[kMouseDown], static_cast<size_t>(std::max(count, 0)), c, p, r,
             x, y, mod);
}

void Plane::CallRemoteMouseDragFuncs(IControl& c, Plane& p, const IRECT& r, float x, float y, float dX,
                                     float dY, const IMouseMod& mod, int, int count)
{
    WalkList(RemoteFuncs.MouseDrag, RemoteStop[kMouseDrag], static_cast<size_t>(std::max(count, 0)), c, p, r,
             x, y, dX, dY, mod);
}

void Plane::CallRemoteDrawFuncs(IGraphics& g, IControl& c, Plane& p, const IRECT& r, int, int count)
{
    WalkList(RemoteFuncs.Draw, RemoteStop[kDraw], static_cast<size_t>(std::max(count, 0)), g, c, p, r);
}

// ---------------------------------------------------------------- drawing

void Plane::UpdateResizeState(IGraphics& g)
{
    // Only planes with FreezeOnResize take part.
    if (!FreezeOnResize) return;
    if (g.GetResizingInProcess())
    {
        // On the first frame of a resize the plane freezes, picks a refresh period of 100 to 300
        // ms rounded to whole ms, starts its clock and repaints.
        if (!ResizeFrozen)
        {
            ResizeFrozen = true;
            ResizeRefreshMs = std::llround(GetRandomDouble(100.0, 300.0));
            LastResizeRefresh = Now();
            RePaint(nullptr);
        }
        ResizeEnded = false;
    }
    else
    {
        // The first frame after the resize ends unfreezes and repaints once.
        if (ResizeFrozen) ResizeEnded = true;
        ResizeFrozen = false;
    }
    if (ResizeEnded)
    {
        RePaint(nullptr);
        ResizeEnded = false;
    }
    if (ResizeFrozen && LastResizeRefresh != 0 && ResizeRefreshMs > 0)
    {
        const int64_t now = Now();
        // While frozen, a repaint follows once the whole elapsed milliseconds reach the period;
        // example: with 150 ms a frame at 149 ms waits, one at 150 ms repaints and restarts the
        // count.
        if (WholeMsSince(now, LastResizeRefresh) / ResizeRefreshMs >= 1)
        {
            RePaint(nullptr);
            LastResizeRefresh = now;
        }
    }
}

void Plane::Draw(IGraphics& g, IControl& c, Plane& p, const IRECT& rect)
{
    // The node's rectangle is clipped to the context's size; an empty event rectangle or a plane
    // wholly off the context draws nothing and skips all the timing work below.
    const float width = static_cast<float>(g.Width());
    const float height = static_cast<float>(g.Height());
    const IRECT& own = Layout->Rect;
    const IRECT clipped(std::max(0.f, own.L), std::max(0.f, own.T), std::min(width, own.R),
                        std::min(height, own.B));
    if (rect.W() <= 0 || rect.H() <= 0 || clipped.W() <= 0 || clipped.H() <= 0) return;

    // While dragging, the control is dirtied every frame so it is drawn again on the next one.
    if (Dragging && c.GetUI()) c.SetDirty(false, -1);

    float mx = 0.f, my = 0.f;
    // The pointer is sampled every frame, so MousePos and MouseDelta move even without mouse
    // events.
    g.GetMouseLocation(mx, my);
    TrackPosition(mx, my);

    // Once WheelEndMs whole milliseconds have passed since the last wheel step, MouseWheelEnd
    // fires once with the current pointer and delta; WheelEnded holds it off until the next step.
    if (!WheelEnded && LastWheelTime != 0 && WheelEndMs > 0 &&
        WholeMsSince(Now(), LastWheelTime) / static_cast<double>(WheelEndMs) >= 1.0)
    {
        WheelEnded = true;
        MouseWheelEnd(c, p, rect, MousePos.x, MousePos.y, MouseDelta.x, MouseDelta.y, MouseMod);
    }

    // While dragging, each frame also feeds a drag sample, so the velocity decays toward zero
    // while the pointer rests.
    if (Dragging) TrackDrag(MousePos.x, MousePos.y, MouseDelta.x, MouseDelta.y);

    UpdateResizeState(g);

    // A layered plane at zero alpha is skipped only after the timing work, so wheel end and resize
    // state still advance.
    if (Layered && Alpha == 0.f) return;
    if (!DrawEnabled)
    {
        // Nothing to draw, so nothing waits to be drawn: the plane asks for no further frame.
        if (Control) Control->Layers.RedrawPending = false;
        return;
    }
    const IRECT whole(0.f, 0.f, width, height);
    // A partial redraw area must overlap the context; an area covering the whole context always
    // passes.
    if (rect != whole && !(rect.L < width && rect.T < height && rect.R > 0 && rect.B > 0)) return;

    // AlwaysDirty layered planes redraw their layer every frame, except while a resize freezes
    // them and the cached layer is reused.
    if (Layered && AlwaysDirty && !ResizeFrozen) Invalidate(&g);

    // The blit target, snapped outwards to whole device pixels; the layer is
    // made on it so that a cached layer is copied one to one.
    const float s = g.GetDrawScale() * g.GetScreenScale();
    // Example: scale 2, L 10.3 gives floor(20.6)/2 = 10.0 and R 50.2 gives ceil(100.4)/2 = 50.5.
    const IRECT snapped(std::floor(clipped.L * s) / s, std::floor(clipped.T * s) / s,
                        std::ceil(clipped.R * s) / s, std::ceil(clipped.B * s) / s);

    bool layeredPath = false;
    bool drawContent = true;
    if (Control)
    {
        Control->Layers.StackRef = Control->Stack;
        // The layer path is taken for layered planes, and for others only while a resize freeze
        // has a stack to cache into.
        if (Layered || (ResizeFrozen && Control->Stack))
        {
            layeredPath = true;
            drawContent = Control->Layers.StartLayer(g, snapped);
        }
        else
        {
            // Drawn afresh right now: a redraw asked for before this draw is done
            // (one asked for by the callbacks below still counts).
            Control->Layers.RedrawPending = false;
        }
    }
    else
        Layered = false;

    if (drawContent)
    {
        WalkList(OwnFuncs.Draw, OwnStop[kDraw], 0, g, c, p, rect);
        // A remote stop set by the own draw callbacks skips both the style background and the
        // remote callbacks, and is consumed.
        if (RemoteStop[kDraw])
            RemoteStop[kDraw] = false;
        else
        {
            // The style is drawn scaled about the centre by StyleScale, beneath whatever the
            // remote callbacks draw.
            if (DrawStyleEnabled) Style.DrawStyle(g, rect.GetScaledAboutCentre(StyleScale));
            CallRemoteDrawFuncs(g, c, p, rect, 0, 0);
        }
    }

    if (!layeredPath) return;
    LayerSystem& layers = Control->Layers;
    layers.EndLayer(g);
    IBlend blend = Style.Blend;
    // Alpha scales the style's blend weight: weight 0.8 at Alpha 0.5 blits at 0.4.
    blend.mWeight *= Alpha;
    if (HasClipMask)
    {
        // With a mask, the clip functions draw into a second layer over the same snapped rectangle
        // and the cached layer is composited through it; without a usable cached layer nothing is
        // drawn.
        if (!layers.Usable(g)) return;
        g.StartLayer(nullptr, snapped);
        ClipMaskFunc(g, rect);
        for (auto& extra : ExtraClipMaskFuncs)
            extra(g, rect);
        ILayerPtr mask = g.EndLayer();
        ClipLayerMask(g, *layers.Layer(), mask, &snapped, &blend);
    }
    else
        layers.DrawLayer(g, &blend, nullptr, &snapped);
}

PlaneManager::~PlaneManager()
{
    // Planes are released from the back, newest first.
    while (!Planes.empty())
        Planes.pop_back();
}

} // namespace ZADRIX
