// The bridge's own plane: the user-interface half of the bridge, kept out of the
// headless library so that renderers and the audio engine need no graphics.
#include "curves/data_pixel_bridge.h"
#include "ui/plane.h"

namespace ZADRIX
{

void DataPixelBridge::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                                const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved)
{
    BridgePlane = std::make_shared<Plane>();
    BridgePlane->ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    BridgePlane->DrawStyleEnabled = false; // the bridge is transparent over what it maps
    Plane* plane = BridgePlane.get();
    RectSource = [plane] { return plane->Rect(); };
    RePaintPlane = [plane] { plane->RePaint(nullptr); };
    RemoteFunctions();
    Construct();
}

void DataPixelBridge::RemoteFunctions()
{
    if (!BridgePlane) return;
    PlaneFuncs& funcs = BridgePlane->RemoteFuncs;
    funcs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { OnMouseDown(x, y, mod.L, mod.R); }));
    funcs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane& plane, const IRECT&, float x, float y, float dx, float dy,
               const IMouseMod& mod)
        {
            OnMouseDrag(x, y, dx, dy, mod.L, mod.R);
            plane.RePaint(nullptr);
        }));
    // A release reports the buttons let go, so the gesture is judged by its press.
    funcs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& plane, const IRECT&, float, float, const IMouseMod&)
        {
            OnMouseUp(plane.MousePos.x, plane.MousePos.y, PressLeft, PressRight, plane.DragStarted,
                      plane.Velocity[0], plane.Velocity[1]);
            plane.RePaint(nullptr);
        }));
    funcs.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { OnMouseDblClick(x, y, mod.L, mod.R); }));
    funcs.MouseWheel.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float delta, float, const IMouseMod& mod)
        { OnMouseWheel(x, y, delta, mod.S); }));
    funcs.MouseWheelEnd.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&)
        { OnMouseWheelEnd(); }));
    funcs.OnResize.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { OnResize(); }));
}

} // namespace ZADRIX
