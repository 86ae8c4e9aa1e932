/*
 * Gives the effect device editors their shared pieces. It finds a device's chain window and view
 * port through its main and its manager, and builds a device curve over the chain view that passes
 * right-button gestures and the wheel on to the view's plane. It also clips planes to the work
 * area, fades a curve by weight, links palette colours to tags and lanes, loads and draws embedded
 * SVGs, adds lane-table rows and masks drawing to a rounded square. Most helpers return null or a
 * fallback when the device has no editor, window or frame. The callbacks set here capture the
 * device, curve and plane, so those must outlive the planes that hold them.
 */
#include "devices/effect_common/effect_editor.h"

#include <algorithm>
#include <cstring>

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/pelvonar_device.h"
#include "foundation/drawing/image_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

const ChainWindow* ChainWindowOf(const PelvonarDevice& device)
{
    return device.mMain ? device.mMain->Window : nullptr;
}

ChainViewPort* ChainViewPortOf(const PelvonarDevice& device)
{
    const DeviceManager* manager = device.mDeviceManager;
    // Null when the device has no manager or the manager has no editor; the view port itself may
    // also be null.
    return manager && manager->mEditor ? manager->mEditor->ViewPort : nullptr;
}

void ConstructDeviceCurve(PelvonarDevice& device, CurveEditor& curve, BezierChain& chain,
                          const std::string& id)
{
    const ChainWindow* window = ChainWindowOf(device);
    const ChainViewPort* view = ChainViewPortOf(device);
    // Without a view port or data plane, the curve is built on an empty rect.
    const IRECT start = view && view->DataPlane ? view->DataPlane->Rect() : IRECT();
    curve.Construct(device.mHub, id, -1, &start, window ? &window->CurveStyle : nullptr, nullptr, false,
                    false);
    // The curve lies over the chain view, which shows through.
    curve.CurvePlane.DrawStyleEnabled = false;
    const IColor line = IColor::FromColorCodeStr(kDeviceCurveColor);
    curve.Colors.LineColor = ZadrixColor(line);
    curve.Colors.PointColor = ZadrixColor(line);
    curve.Colors.ActiveColor = ZadrixColor(ScaledColor(line, 2.f));

    PlaneFuncs& funcs = curve.CurvePlane.RemoteFuncs;
    PelvonarDevice* owner = &device;
    Plane* plane = &curve.CurvePlane;
    // Looks the port up again on every event, so a view port created or replaced after
    // construction is still reached; null while there is none.
    auto viewPlane = [owner]() -> Plane*
    {
        ChainViewPort* port = ChainViewPortOf(*owner);
        return port ? port->ViewPlane : nullptr;
    };
    // Builds a forwarding handler for one event kind; dispatch is the Plane member the event is
    // passed to on the view plane.
    auto mouse = [viewPlane, plane](int event, void (Plane::*dispatch)(IControl&, Plane&, const IRECT&, float,
                                                                       float, const IMouseMod&))
    {
        return std::make_shared<MouseFunc>(
            [viewPlane, plane, event, dispatch](IControl& c, Plane&, const IRECT&, float x, float y,
                                                const IMouseMod& mod)
            {
                Plane* v = viewPlane();
                // Only right-button gestures go to the view, and only then is the curve plane's
                // stop flag for this event set; left-button gestures are left to the curve's own
                // handlers.
                if (!mod.R || !v) return;
                (v->*dispatch)(c, *v, v->Rect(), x, y, mod);
                plane->RemoteStop[event] = true;
            });
    };
    // Inserted at the front of each list, ahead of any handler already there.
    funcs.MouseDown.insert(funcs.MouseDown.begin(), mouse(kMouseDown, &Plane::MouseDown));
    funcs.MouseUp.insert(funcs.MouseUp.begin(), mouse(kMouseUp, &Plane::MouseUp));
    funcs.MouseDouble.insert(funcs.MouseDouble.begin(), mouse(kMouseDouble, &Plane::MouseDouble));
    funcs.MouseDrag.insert(funcs.MouseDrag.begin(),
                           std::make_shared<DragFunc>(
                               [viewPlane, plane](IControl& c, Plane&, const IRECT&, float x, float y,
                                                  float dx, float dy, const IMouseMod& mod)
                               {
                                   Plane* v = viewPlane();
                                   if (!mod.R || !v) return;
                                   v->MouseDrag(c, *v, v->Rect(), x, y, dx, dy, mod);
                                   plane->RemoteStop[kMouseDrag] = true;
                               }));
    // The wheel is appended rather than inserted, forwards for any button and sets no stop flag.
    funcs.MouseWheel.push_back(std::make_shared<DragFunc>(
        [viewPlane](IControl& c, Plane&, const IRECT&, float x, float y, float dx, float dy,
                    const IMouseMod& mod)
        {
            if (Plane* v = viewPlane()) v->MouseWheel(c, *v, v->Rect(), x, y, dx, dy, mod);
        }));
    chain.Settings.ClearHoverOnLeave = true;
    funcs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [&curve](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { curve.RePaint(); }));
}

void ClipToWorkArea(PelvonarDevice& device, Plane& plane)
{
    PelvonarDevice* owner = &device;
    plane.ClipMaskFunc = [owner](IGraphics& g, const IRECT&)
    {
        // Opaque black marks the area kept; with no frame nothing is filled, so the mask covers
        // nothing.
        if (owner->mFrame)
            g.FillRect(IPattern(IColor(255, 0, 0, 0)),
                       owner->mFrame->mGetWorkAreaRectV2(false, true, false, true, false, false, true));
    };
    plane.HasClipMask = true;
}

void SetDeviceCurveWeight(CurveEditor& curve, BezierChain& chain, float weight)
{
    // Exact comparison: only a weight of exactly 1 counts as full, so 0.999 already fades and
    // drops the mouse.
    const bool full = weight == 1.f;
    // An open simplify is ended before the selection is cleared.
    if (!full && chain.SimplifyActive) chain.EndSimplify(false);
    chain.MultiSelection.clear();
    chain.Settings.ShowPoints = full;
    Plane& plane = curve.CurvePlane;
    plane.SetActive(full, weight, true);
    plane.IgnoreMouse = !full;
    // The control is told as well as the plane, so mouse events are let through at both levels.
    if (plane.Control) plane.Control->SetIgnoreMouse(!full);
    if (!plane.Hidden) curve.RePaint();
}

ZadrixColor* PaletteColorOf(const ChainWindow* window, const char* key)
{
    if (!window || !window->Colors || !key) return nullptr;
    const std::size_t row = PaletteRowOf(key);
    // PaletteRowOf gives a row beyond the table for an unknown key, which is caught here.
    if (row >= kPaletteRows.size()) return nullptr;
    return &window->Colors->ForRow(row);
}

IColor PaletteFirstColor(const PelvonarDevice& device, const char* key, const IColor& fallback)
{
    const ZadrixColor* color = PaletteColorOf(ChainWindowOf(device), key);
    if (!color) return fallback;
    // Resolve is called on a copy because the palette entry is reached through a const pointer.
    ZadrixColor copy = *color;
    return copy.Resolve().FirstColor();
}

std::string Framed(const char* before, const std::string& text, const char* after)
{
    std::string framed(before);
    framed += text;
    framed += after;
    return framed;
}

void SetupDeviceCurveTags(PelvonarDevice& device, CurveEditor& curve)
{
    const ChainWindow* window = ChainWindowOf(device);
    PlaneStyle& label = curve.Tags.LabelStyle;
    if (ZadrixColor* bg = PaletteColorOf(window, "UI.Tags.BG")) label.BGColor.Alias = bg;
    if (ZadrixColor* text = PaletteColorOf(window, "UI.Tags.Text")) label.TextColor.Alias = text;
    if (ZadrixColor* border = PaletteColorOf(window, "UI.Tags.Border")) label.BorderColor.Alias = border;
    // Looks the window up on each call, so switching ShowFreqLabels takes effect without
    // rebuilding the tags; device is captured by reference and must outlive the curve.
    curve.Tags.callbacks.ShowPointTagsFunc = [&device]
    {
        const ChainWindow* w = ChainWindowOf(device);
        return w && w->ShowFreqLabels;
    };
    // The hover tag shares the point tags' condition.
    curve.Tags.callbacks.ShowHoverTagFunc = curve.Tags.callbacks.ShowPointTagsFunc;
}

void LinkLaneColor(DeviceAutomation& lane, const EffectLaneSpec& spec)
{
    if (!lane.mEditor || !spec.ColorKey) return;
    const ChainWindow* window = lane.mMain ? lane.mMain->Window : nullptr;
    if (ZadrixColor* color = PaletteColorOf(window, spec.ColorKey)) lane.mEditor->mLineColor.Alias = color;
}

float TextUnit(const Hub* hub)
{
    // Falls back to 10 when there is no hub or no master.
    return hub && hub->Master ? hub->Master->GetTextSize() : 10.f;
}

ISVG LoadEmbeddedSVG(IGraphics& g, const char* name, const char* text)
{
    if (!text) return {};
    // The length comes from strlen, so text must be null-terminated; px units at 72 dpi.
    ISVG svg = g.LoadSVG(name, text, static_cast<int>(std::strlen(text)), "px", 72.f);
    float w = 0.f, h = 0.f;
    // Only an SVG loaded with zero width gets its intrinsic size as its container, so it can be
    // scaled and placed later.
    if (svg.IsValid() && svg.W() == 0.f && svg.GetIntrinsicSize(w, h)) svg.SetContainerSize(w, h);
    return svg;
}

void DrawEmbeddedSVG(IGraphics& g, const IRECT& rect, const char* name, const char* text, float scale,
                     float ax, float ay)
{
    const ISVG svg = LoadEmbeddedSVG(g, name, text);
    if (!svg.IsValid()) return;
    DrawSVGScaledAndPositioned(g, rect, svg, nullptr, scale, ax, ay);
}

std::shared_ptr<Plane> AddPlaneRow(PelvonarDevice& device, const std::string& id, double height)
{
    auto plane = std::make_shared<Plane>();
    // device.mFrame must be set. The height factor is only applied when AddVar returns a row.
    if (const VarTable::VarPtr row = device.mFrame->mLaneTable.AddVar(id, plane, -1, nullptr, false, false))
        row->HeightFactor = height;
    plane->ConstructAndRegister(device.mHub, id, -1, nullptr, nullptr, nullptr, false);
    plane->DrawStyleEnabled = false;
    return plane;
}

void RepaintLaneTable(PelvonarDevice& device)
{
    if (!device.mFrame) return;
    Plane& table = device.mFrame->mLaneTable.TablePlane;
    if (!table.Hidden) table.RePaint(nullptr);
}

void DrawInRoundedSquare(IGraphics& g, const IRECT& square, float radius,
                         const std::function<void()>& content)
{
    // The content goes into its own layer first, then a second layer holds the filled rounded rect
    // that serves as its mask.
    g.StartLayer(nullptr, square);
    content();
    const ILayerPtr drawn = g.EndLayer();
    g.StartLayer(nullptr, square);
    g.FillRoundRect(IPattern(IColor(255, 0, 0, 0)), square, radius);
    const ILayerPtr mask = g.EndLayer();
    ClipLayerMask(g, drawn, mask, nullptr, nullptr);
}

IColor ScaledColor(const IColor& c, float f)
{
    // Each channel is multiplied, truncated and clamped; alpha is kept. With f = 2, 100 becomes
    // 200 and 200 becomes 400, clamped to 255.
    auto channel = [f](int v) { return std::clamp(static_cast<int>(static_cast<float>(v) * f), 0, 255); };
    return IColor(c.A, channel(c.R), channel(c.G), channel(c.B));
}

} // namespace ZADRIX
