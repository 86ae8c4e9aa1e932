/*
 * Couples a Bridge to a Plane it owns through a shared pointer: the bridge reads its rectangle and
 * repaints through hooks onto the plane, and the plane's mouse, wheel and resize handlers forward
 * to the bridge. Construct sets the hooks and handlers before calling Bridge.Construct. The
 * destructor cuts the hooks off from the plane, freezing the bridge at the plane's last rectangle.
 */
#include "ui/data_pixel_bridge_plane.h"

#include "ui/plane.h"

namespace ZADRIX
{

DataPixelBridgePlane::~DataPixelBridgePlane()
{
    // The bridge may outlive its plane: its hooks must not reach the plane then.
    if (!BridgePlane) return;
    // The rectangle is read once more and kept, so the bridge keeps the plane's last size, and
    // repainting becomes a no-op.
    Bridge.RectSource = nullptr;
    Bridge.SetRect(BridgePlane->Rect());
    Bridge.RePaintPlane = [] {};
}

void DataPixelBridgePlane::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                                     const PlaneStyle* style, LayoutRect* parent, bool registerNode,
                                     bool reserved)
{
    BridgePlane = std::make_shared<Plane>();
    BridgePlane->ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    BridgePlane->DrawStyleEnabled = false; // the bridge is transparent over what it maps
    Plane* plane = BridgePlane.get();
    // The hooks hold a plain pointer to the plane, which is why the destructor replaces them.
    Bridge.RectSource = [plane] { return plane->Rect(); };
    Bridge.RePaintPlane = [plane] { plane->RePaint(nullptr); };
    RemoteFunctions();
    Bridge.Construct();
}

void DataPixelBridgePlane::RemoteFunctions()
{
    if (!BridgePlane) return;
    PlaneFuncs& funcs = BridgePlane->RemoteFuncs;
    funcs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [&bridge = Bridge](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { bridge.OnMouseDown(x, y, mod.L, mod.R); }));
    funcs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [&bridge = Bridge](IControl&, Plane& plane, const IRECT&, float x, float y, float dx, float dy,
                           const IMouseMod& mod)
        {
            bridge.OnMouseDrag(x, y, dx, dy, mod.L, mod.R);
            plane.RePaint(nullptr);
        }));
    // A release reports the buttons let go, so the gesture is judged by its press.
    funcs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [&bridge = Bridge](IControl&, Plane& plane, const IRECT&, float, float, const IMouseMod&)
        {
            // Position, drag state and velocity come from the plane, and the buttons from the
            // bridge's press, since the release event reports no held buttons.
            bridge.OnMouseUp(plane.MousePos.x, plane.MousePos.y, bridge.PressLeft, bridge.PressRight,
                             plane.DragStarted, plane.Velocity[0], plane.Velocity[1]);
            plane.RePaint(nullptr);
        }));
    funcs.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [&bridge = Bridge](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { bridge.OnMouseDblClick(x, y, mod.L, mod.R); }));
    funcs.MouseWheel.push_back(std::make_shared<DragFunc>(
        [&bridge = Bridge](IControl&, Plane&, const IRECT&, float x, float y, float delta, float,
                           const IMouseMod& mod) { bridge.OnMouseWheel(x, y, delta, mod.S); }));
    funcs.MouseWheelEnd.push_back(std::make_shared<DragFunc>(
        [&bridge = Bridge](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&)
        { bridge.OnMouseWheelEnd(); }));
    funcs.OnResize.push_back(std::make_shared<DrawFunc>(
        [&bridge = Bridge](IGraphics&, IControl&, Plane&, const IRECT&) { bridge.OnResize(); }));
}

} // namespace ZADRIX
