#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/igraphics_structs.h"
#include "ui/layout_manager.h"
#include "ui/plane_style.h"

namespace ZADRIX
{

class IControl;
class IGraphics;
struct Hub;
class Plane;

// Event kinds, in the order of the callback tables and stop flags.
enum PlaneEvent : int
{
    kDraw = 0,
    kMouseDown,
    kMouseUp,
    kMouseDouble,
    kMouseOver,
    kMouseOverOnce,
    kMouseDrag,
    kMouseWheelStart,
    kMouseWheel,
    kMouseWheelEnd,
    kOnResize,
    kOnRescale,
    kMouseOut,
    kOnKeyDown,
    kNumPlaneEvents
};

using DrawFunc = std::function<void(IGraphics&, IControl&, Plane&, const IRECT&)>;
using MouseFunc = std::function<void(IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)>;
using DragFunc = std::function<void(IControl&, Plane&, const IRECT&, float x, float y, float dX, float dY,
                                    const IMouseMod&)>;
using KeyFunc = std::function<void(IGraphics&, IControl&, Plane&, float x, float y, const IKeyPress&)>;

template <class F> using FuncList = std::vector<std::shared_ptr<F>>;

// One callback list per event kind; the same function object may sit in
// several lists or planes.
struct PlaneFuncs
{
    FuncList<DrawFunc> Draw;
    FuncList<MouseFunc> MouseDown;
    FuncList<MouseFunc> MouseUp;
    FuncList<MouseFunc> MouseDouble;
    FuncList<MouseFunc> MouseOver;
    FuncList<MouseFunc> MouseOverOnce;
    FuncList<DragFunc> MouseDrag;
    FuncList<DragFunc> MouseWheelStart;
    FuncList<DragFunc> MouseWheel;
    FuncList<DragFunc> MouseWheelEnd;
    FuncList<DrawFunc> OnResize;
    FuncList<DrawFunc> OnRescale;
    FuncList<DrawFunc> MouseOut;
    FuncList<KeyFunc> OnKeyDown;

    void Clear();
};

struct FloatPoint
{
    float x = -FLT_MAX;
    float y = -FLT_MAX;
};

// The element of the whole user interface: a layout node, a style, the
// framework control that shows it while the editor is open, and per event
// kind an own and a remote list of callbacks. Owners give it behaviour only
// through those lists.
class Plane
{
  public:
    class Graphics;

    Plane();
    ~Plane();
    Plane(const Plane& other);
    Plane& operator=(const Plane& other);

    void ConstructAndRegister(Hub* hub, std::string name, int paramIdx, const IRECT* rect,
                              const PlaneStyle* style, LayoutRect* parent, bool registerNode,
                              bool reserved = false);

    // Creates this plane's control on its node's rectangle and inserts it at
    // list position z of g (negative: on top), replacing any earlier control.
    void Attach(IGraphics* g, int z);
    // Removes the control from its graphics context, if attached.
    void Detach();

    void Hide(bool hide);
    void SetActive(bool active, float inactiveAlpha, bool affectMouse);
    void RePaint(IGraphics* g);
    // A repaint of only `area` (editor units) of the plane: its kept layer is drawn again there
    // alone, and only that part of the window is painted. Areas asked for before a frame add up; a
    // whole repaint supersedes them. The caller vouches that nothing changed outside the area.
    void RePaintArea(const IRECT& area);
    void Invalidate(IGraphics* g);
    void ClearAllRemoteFunctions();

    const std::string& Name() const { return Layout->Name; }
    const IRECT& Rect() const { return Layout->Rect; }

    // Dispatchers: they record the pointer state, walk the own and remote
    // lists of their kind and repaint.
    void MouseDown(IControl& c, Plane& p, const IRECT& r, float x, float y, const IMouseMod& mod);
    void MouseUp(IControl& c, Plane& p, const IRECT& r, float x, float y, const IMouseMod& mod);
    void MouseDouble(IControl& c, Plane& p, const IRECT& r, float x, float y, const IMouseMod& mod);
    void MouseOver(IControl& c, Plane& p, const IRECT& r, float x, float y, const IMouseMod& mod);
    void MouseOverOnce(IControl& c, Plane& p, const IRECT& r, float x, float y, const IMouseMod& mod);
    void MouseDrag(IControl& c, Plane& p, const IRECT& r, float x, float y, float dX, float dY,
                   const IMouseMod& mod);
    void MouseWheelStart(IControl& c, Plane& p, const IRECT& r, float x, float y, float dX, float dY,
                         const IMouseMod& mod);
    void MouseWheel(IControl& c, Plane& p, const IRECT& r, float x, float y, float dX, float dY,
                    const IMouseMod& mod);
    void MouseWheelEnd(IControl& c, Plane& p, const IRECT& r, float x, float y, float dX, float dY,
                       const IMouseMod& mod);
    void MouseOut(IGraphics& g, IControl& c, Plane& p, const IRECT& r);
    void OnResize(IGraphics& g, IControl& c, Plane& p, const IRECT& r);
    void OnRescale(IGraphics& g, IControl& c, Plane& p, const IRECT& r);
    void OnKeyDown(IGraphics& g, IControl& c, Plane& p, float x, float y, const IKeyPress& key);

    // Run the remote lists at a moment of the owner's choosing (count 0: all).
    void CallRemoteMouseDownFuncs(IControl& c, Plane& p, const IRECT& r, float x, float y,
                                  const IMouseMod& mod, int reserved, int count);
    void CallRemoteMouseDragFuncs(IControl& c, Plane& p, const IRECT& r, float x, float y, float dX, float dY,
                                  const IMouseMod& mod, int reserved, int count);
    void CallRemoteDrawFuncs(IGraphics& g, IControl& c, Plane& p, const IRECT& r, int reserved, int count);

    void Draw(IGraphics& g, IControl& c, Plane& p, const IRECT& r);
    void UpdateResizeState(IGraphics& g);

    // Nanoseconds of the instance's clock.
    int64_t Now() const;

    Graphics* Control = nullptr; // owned by the graphics context
    Hub* HubPtr = nullptr;
    std::shared_ptr<LayoutRect> Layout;
    float Alpha = 1.f;
    int ParamIdx = -1;
    double PlaneValue = 0.0;
    bool HasClipMask = false;
    std::function<void(IGraphics&, const IRECT&)> ClipMaskFunc = [](IGraphics&, const IRECT&) {};
    std::vector<std::function<void(IGraphics&, const IRECT&)>> ExtraClipMaskFuncs;
    bool IgnoreMouse = false;
    bool PassDownMouseLeftClick = false;
    bool PassDownMouseRightClick = false;
    bool PassDownMouseScroll = false;
    bool PassDownMouseOver = false;
    bool MouseIsOver = false;
    bool WheelActive = false;
    int64_t WheelEndMs = 0;
    int64_t LastWheelTime = 0; // ns; 0: never
    bool WheelEnded = false;
    bool Dragging = false;
    bool MouseIsDown = false;
    bool DragStarted = false;
    float DragDistance = 0.f;
    int DragThreshold = 5; // pixels
    IMouseMod MouseMod;
    FloatPoint MousePos;
    FloatPoint PrevMousePos;
    FloatPoint MouseDelta;
    FloatPoint MouseDownPos;
    std::array<float, 4> DragExtent{FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX}; // min x, max x, min y, max y
    int64_t LastMoveTime = 0;                                              // ns
    std::array<float, 2> MoveSum{0.f, 0.f};                                // vertical, horizontal
    int MoveCount = 0;
    std::array<float, 2> ReversalDistance{0.f, 0.f}; // vertical, horizontal
    std::array<float, 2> ReversalPos{0.f, 0.f};      // y, x
    std::array<double, 2> Velocity{0.0, 0.0};        // x, y in pixels per millisecond
    IRECT ResizeRect;
    bool ResizeFrozen = false;
    bool ResizeEnded = false;
    bool FreezeOnResize = true;
    int64_t ResizeRefreshMs = 0;
    int64_t LastResizeRefresh = 0; // ns
    std::string ToolTip;
    bool Disabled = false;
    // Last seen values of MouseIsOver and WheelActive; a difference marks the
    // first mouse-over after entering and the start of a wheel gesture.
    bool MouseOverWatch = false;
    bool WheelWatch = false;
    bool DblAsSingleClick = false;
    bool DrawStyleEnabled = true;
    float StyleScale = 1.f;
    bool DrawEnabled = true;
    bool Hidden = false;
    bool Layered = true;
    bool AlwaysDirty = false;
    bool Constructed = false;
    PlaneStyle Style;
    std::function<void()> RePaintFunc = [] {};
    PlaneFuncs OwnFuncs;
    PlaneFuncs RemoteFuncs;
    std::array<bool, kNumPlaneEvents> OwnStop{};
    std::array<bool, kNumPlaneEvents> RemoteStop{};
    std::function<void(bool)> HideFunc = [](bool) {};
    bool KeyHandled = false;

  private:
    void SetHubState(const IMouseMod& mod, bool withPosition, float x, float y);
    void TrackPosition(float x, float y);
    void TrackDrag(float x, float y, float dx, float dy);
    void ResetDragExtent();
    void AdoptLayoutHooks(const Plane& other);
};

// Keeps planes alive and releases them, last first.
struct PlaneManager
{
    ~PlaneManager();
    std::vector<std::shared_ptr<Plane>> Planes;
};

// The default look of a plane.
PlaneStyle DefaultPlaneStyle();

} // namespace ZADRIX
