/*
 * Builds and wires one view port. Construct sets up the data area's and the scale strip's bridges
 * and planes, the grid, the waveform drawer and the decibel scale, then installs callbacks that
 * route drags, double clicks and bridge updates to the main object. A scale change always runs the
 * same sequence: the strip's rectangle, the slider value, the decibel scale's placement, then the
 * drawer's rectangle. Main may be null; the queries then fall back to defaults and the callbacks
 * skip their calls into it. Attach and Hide_OnIdle act on the data plane, the grid's two planes
 * and the decibel lines plane; hiding also covers the scale strip.
 */
#include "editor/main_window/view_port.h"

#include <algorithm>

#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/pelvonar_device.h"
#include "editor/main_window/callbacks.h"
#include "editor/main_window/window_bounds.h"
#include "editor/main_window/z_indexes.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "state/instrument_settings.h"
#include "ui/hub.h"
#include "ui/image_manager.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

using namespace MainWindowCallbacks;

namespace
{

// One colour shared by the grid lines, the decibel scale's lines and its labels.
const IColor kViewLineColor(255, 0x33, 0x2f, 0x5d); // "#332f5d"

} // namespace

// The bridges are the stored view port's own, so every edit made here lands in what the state
// keeps; the two bridge planes, declared after these references, bind to them.
ViewPort::ViewPort(StoredViewPort& views)
    : DataBridge(views.DataBridge), ScaleBridge(views.ScaleBridge), Views(views)
{
}

// Example with margins 0.125 and 0.05: PSP 0.3 and PEP 1.5 give d = 1.2, s moves to 0.125 and e to
// 1.325, which is not below 0.95, so the view ends at 0.125..1.325 with DS = -0.104 and DE =
// 0.729. The end check runs second, so a view narrower than the space between the margins ends up
// flush with the end margin.
void ViewPort::CorrectViewOnRelease(DataPixelBridge::View& view, double startMargin, double endMargin)
{
    double s = view.PSP, e = view.PEP;
    const double d = e - s;
    if (s > startMargin)
    {
        s = startMargin;
        e = s + d;
    }
    if (e < 1.0 - endMargin)
    {
        e = 1.0 - endMargin;
        s = e - d;
    }
    // An unchanged view returns here and keeps its DS and DE as they were.
    if (s == view.PSP && e == view.PEP) return;
    view.PSP = s;
    // A zero-width view skips the block below and keeps its old DS and DE.
    view.PEP = e;
    // The window's edges as data fractions follow the data's new place.
    if (d != 0.0)
    {
        view.DS = -s / d;
        view.DE = (1.0 - s) / d;
    }
}

bool ViewPort::ShowScale() const
{
    // Without a main object the scale counts as shown.
    return !Main || Main->Settings.ShowScale;
}

int ViewPort::WaveSwitchState() const
{
    return Main ? Main->WaveSwitch.SwitchButton.GetActiveState() : 0;
}

int ViewPort::SelectedDeviceType() const
{
    // kNoType both without a main object and without a selected device.
    const PelvonarDevice* selected = Main ? Main->MainChain.GetSelectedDevice() : nullptr;
    return selected ? static_cast<int>(selected->mType) : PelvonarDevice::kNoType;
}

double ViewPort::AmplitudeScale() const
{
    // Example with scale margins of 0.05 each: the initial span is 0.9, so a view spanning 0.45
    // gives 0.5; a non-positive initial span or view span gives 1.
    const double initial = 1.0 - ScaleBridge.StartMargin - ScaleBridge.EndMargin;
    const double span = ScaleBridge.CurrentView.PEP - ScaleBridge.CurrentView.PSP;
    return initial > 0.0 && span > 0.0 ? span / initial : 1.0;
}

// Main is stored before the grid is constructed, because the grid takes the main object's
// GridOrigin; window may be null when PlugBounds finds no node.
void ViewPort::Construct(Hub* hub, ZadrixPelvonar* main)
{
    HubPtr = hub;
    Main = main;
    LayoutRect* window = PlugBounds(hub);

    DataPlane.Construct(hub, "DataPixelBridge", -1, nullptr, nullptr, window, true, false);
    DataBridge.SnapBack = true;
    DataBridge.LeftDrag = false;
    DataBridge.RightDrag = true;
    DataBridge.MouseWheelZoom = false;
    DataBridge.WheelZoomAllowed = true;
    DataBridge.WheelScroll = false;
    // These are fractions of the data area's width; EndMargin also sets the width of the scale
    // strip in UpdateScaleRect and of the decibel labels in UpdateDecibelScale.
    DataBridge.StartMargin = 0.125f;
    DataBridge.EndMargin = 0.05f;
    InstallDataCallbacks();

    ScalePlane.Construct(hub, "ScalePixelBridge", -1, nullptr, nullptr, window, true, false);
    ScaleBridge.SnapBack = true;
    ScaleBridge.LeftDrag = false;
    ScaleBridge.MouseWheelZoom = false;
    ScaleBridge.WheelZoomAllowed = true;
    ScaleBridge.WheelScroll = false;
    ScaleBridge.Horizontal = false;
    // Equal margins make the strip's initial view span 0.9, the span AmplitudeScale treats as a
    // scale of 1.
    ScaleBridge.StartMargin = ScaleBridge.EndMargin = 0.05f;
    InstallScaleCallbacks();

    GridLines::Settings& grid = Grid.GridSettings;
    grid.LineColor = kViewLineColor;
    grid.LineBlend.mWeight = 0.6f;
    grid.LabelBlend.mWeight = 1.f;
    grid.LargestClockUnit = Minutes;
    grid.SmallestClockUnit = Milliseconds;
    Grid.Construct(&DataBridge, Main ? &Main->GridOrigin : nullptr, hub, "Plane:GridLines", -1, nullptr,
                   nullptr, nullptr, true, false);
    // The wave designer's chain has no musical time.
    Grid.GridPlane.OwnFuncs.Draw.insert(Grid.GridPlane.OwnFuncs.Draw.begin(),
                                        std::make_shared<DrawFunc>(
                                            [this](IGraphics&, IControl&, Plane& p, const IRECT&)
                                            {
                                                // This function is put at the front of the grid
                                                // plane's own draw list, ahead of the grid's
                                                // drawing.
                                                if (WaveSwitchState() != 0) p.RemoteStop[kDraw] = true;
                                            }));

    Drawer.HubPtr = hub;
    const IRECT data = DataPlane.BridgePlane->Rect();
    // The drawer covers the lower half of the data area: for a data rectangle from 0 to 400 high
    // it spans 200 to 400.
    Drawer.Rect = IRECT(data.L, data.MH(), data.R, data.B);
    // Each watch points at a value and starts with that value's current state as the last one
    // seen.
    Drawer.WatchedOn.value = &DrawerEnabled;
    Drawer.WatchedOn.last = DrawerEnabled;
    Drawer.WatchedOther.value = &Interacting;
    Drawer.WatchedOther.last = Interacting;
    Drawer.WatchedGain.value = &Drawer.Gain;
    Drawer.WatchedGain.last = Drawer.Gain;
    Drawer.WatchedRect = &Drawer.Rect;
    Drawer.LastRect = Drawer.Rect;
    Drawer.Bridge = &DataBridge;
    // Takes Streams' value at this moment, so Streams has to be set before Construct for the
    // drawer to get the signal.
    Drawer.Signal = Streams;
    Drawer.OnWeight = Drawer.OffWeight = Drawer.CurrentWeight = 0.25f;
    Drawer.Color = ZadrixColor(IColor(128, 14, 180, 160));
    Drawer.LayerBlend = IBlend(EBlend::Default, 1.f);

    DBScale.ScaleHub = hub;
    // The infinity image is loaded only when the hub has an image manager.
    if (hub && hub->ImageMan) DBScale.InfinityImage = hub->ImageMan->Load("lemniskate.svg", false);
    DBScale.LabelStyle.mFGColor = kViewLineColor;
    DBScale.LineColor = DBScale.ZeroLineColor = kViewLineColor;
    DBScale.LineWidth = 0.2f;
    DBScale.ZeroLineWidth = 0.25f;
    DBScale.LineBlend = IBlend(EBlend::Add, 0.4f);
    DBScale.ZeroBlend = IBlend(EBlend::Default, 0.4f);
    DBScale.LabelBlend = IBlend(EBlend::Add, 1.f);
    // UpdateDecibelScale sets the zoom again on every update, so later changes to
    // DecibelScaleFactor reach the scale there.
    DBScale.Zoom = DecibelScaleFactor;

    DecibelLinesPlane.ConstructAndRegister(hub, "Plane:DecibelScale:Lines", -1, nullptr, nullptr, window,
                                           true);
    DecibelLinesPlane.IgnoreMouse = true;
    DecibelLinesPlane.Layered = true;
    DecibelLinesPlane.DrawStyleEnabled = false;
    DecibelLinesPlane.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT&) { DrawDecibelLines(g); }));

    // The data plane serves both as the devices' data plane and as their view plane.
    ChainView.DataPlane = DataPlane.BridgePlane.get();
    ChainView.DataBridge = &DataBridge;
    ChainView.ScalePlane = ScalePlane.BridgePlane.get();
    ChainView.ScaleBridge = &ScaleBridge;
    ChainView.ViewPlane = DataPlane.BridgePlane.get();
}

void ViewPort::InstallDataCallbacks()
{
    DataBridge.CorrectViewFuncOnRelease = [this](DataPixelBridge::View* view)
    {
        // The release correction uses the data bridge's own margins, so changing StartMargin or
        // EndMargin also moves where released views snap back to.
        if (view) CorrectViewOnRelease(*view, DataBridge.StartMargin, DataBridge.EndMargin);
    };
    DataBridge.Update = [this]
    {
        if (Main) Main->PixelBridgeUpdate();
    };
    DataBridge.ViewChangedByUserFunc = [this]
    {
        if (Main) Main->State.AddUndoState(nullptr);
    };
    PlaneFuncs& f = DataPlane.BridgePlane->RemoteFuncs;
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&)
        {
            // Set on every drag and cleared on mouse up below; the drawer watches it through
            // WatchedOther.
            Interacting = true;
            if (Main) Main->PixelBridgeUpdate();
        }));
    f.MouseOverOnce.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            // Refreshes the main window's rectangles before re-placing the strip, which reads the
            // data plane's rectangle.
            if (Main) Main->UpdateInterfaceRects();
            UpdateScaleRect();
        }));
    f.MouseDouble.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            if (Main) Main->ResetView();
        }));
    f.MouseUp.push_back(Mouse([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                              { Interacting = false; }));
}

// The scale bridge's update and its double click both run the strip, slider, decibel scale and
// drawer rectangle steps in that order.
void ViewPort::InstallScaleCallbacks()
{
    ScaleBridge.Update = [this]
    {
        UpdateScaleRect();
        if (Main) Main->SendScaleSliderValue();
        UpdateDecibelScale();
        if (Main) Main->UpdateDataDrawerRect();
    };
    Plane& strip = *ScalePlane.BridgePlane;
    // Inserted at the front, so the strip repaints and marks the interaction before the bridge's
    // own drag handling.
    strip.OwnFuncs.MouseDrag.insert(
        strip.OwnFuncs.MouseDrag.begin(),
        std::make_shared<DragFunc>(
            [this](IControl&, Plane& p, const IRECT&, float, float, float, float, const IMouseMod&)
            {
                p.RePaint(nullptr);
                Interacting = true;
            }));
    strip.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Interacting = false; }));
    strip.OwnFuncs.MouseDouble.insert(
        strip.OwnFuncs.MouseDouble.begin(),
        Mouse(
            [this](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
            {
                // Resets the scale view to its initial one, then repeats the update sequence and
                // also refreshes the data bridge's pixels.
                ScaleBridge.InitView(true, true);
                p.RePaint(nullptr);
                UpdateScaleRect();
                if (Main) Main->SendScaleSliderValue();
                UpdateDecibelScale();
                if (Main)
                {
                    Main->UpdateDataDrawerRect();
                    Main->PixelBridgeUpdate();
                }
                // The bridge's own double click would reset it again.
                p.RemoteStop[kMouseDouble] = true;
            }));
    strip.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawScaleStrip(g, r); }));
    auto repaint = [](IControl& c, Plane& p)
    {
        // The control is marked dirty only when it is attached to a UI.
        if (c.GetUI()) c.SetDirty(false);
        p.RePaint(nullptr);
    };
    strip.RemoteFuncs.MouseOver.push_back(Mouse(
        [repaint](IControl& c, Plane& p, const IRECT&, float, float, const IMouseMod&) { repaint(c, p); }));
    strip.RemoteFuncs.MouseOut.push_back(std::make_shared<DrawFunc>(
        [repaint](IGraphics&, IControl& c, Plane& p, const IRECT&) { repaint(c, p); }));
}

void ViewPort::DrawScaleStrip(IGraphics& g, const IRECT& r)
{
    if (ShowScale() && Main) Main->DrawPlugBackGround(g, r, 0.9f, 1.f);
    const Plane& strip = *ScalePlane.BridgePlane;
    if (strip.MouseIsOver)
    {
        // The handle is 20 pixels narrower than the strip but at least 70% of it: a 100-pixel
        // strip gives 80, a 30-pixel strip 21; it is 40% of the strip's height, centred on the
        // mouse.
        const float w = std::max(r.W() - 20.f, 0.7f * r.W()), h = 0.4f * r.H();
        const float y = strip.MousePos.y;
        const IRECT handle(r.MW() - w / 2.f, y - h / 2.f, r.MW() + w / 2.f, y + h / 2.f);
        g.FillRoundRect(Main ? Main->ScaleHandleColor : IColor(25, 255, 255, 255), handle,
                        0.2f * std::min(handle.W(), handle.H()));
    }
    // The strip draws the scale with the flags true and false; the lines plane below draws it with
    // false and true.
    if (WaveSwitchState() != 0) return;
    if (SelectedDeviceType() == PelvonarDevice::kPitch) return;
    if (ShowScale()) DBScale.Draw(g, true, false);
}

void ViewPort::DrawDecibelLines(IGraphics& g)
{
    if (!Main || WaveSwitchState() != 0 || !ShowScale()) return;
    const int type = SelectedDeviceType();
    // The lines also need a main object and a selected device other than an equaliser.
    if (type == PelvonarDevice::kNoType || type == PelvonarDevice::kPitch || type == PelvonarDevice::kEQ)
        return;
    DBScale.Draw(g, false, true);
}

void ViewPort::Attach(IGraphics& g, int)
{
    if (!Main) return;
    const zIndexes::ZIndex& layer = Main->Layers.ZI_UNDERWORKAREA;
    // The position argument is ignored; all four planes go into the layer under the work area.
    for (Plane* p : {DataPlane.BridgePlane.get(), &Grid.GridPlane, &Grid.FlyLabelPlane, &DecibelLinesPlane})
        AttachInto(g, *p, layer);
    Drawer.UpdateManager();
}

void ViewPort::Hide_OnIdle(bool hide)
{
    DataPlane.BridgePlane->Hide(hide);
    // The grid stays hidden while HideGrid is set even when the view port is shown.
    Grid.GridPlane.Hide(hide || HideGrid);
    Grid.FlyLabelPlane.Hide(hide || HideGrid);
    DecibelLinesPlane.Hide(hide);
    // The drawer watches this flag through WatchedOn.
    DrawerEnabled = !hide;
    ScalePlane.BridgePlane->Hide(hide);
}

void ViewPort::UpdateScaleRect()
{
    const IRECT d = DataPlane.BridgePlane->Rect();
    const float size = d.W();
    // The strip covers the data area's end margin at its right edge: an 800-pixel data area with
    // EndMargin 0.05 gives a 40-pixel strip.
    const IRECT strip(d.R - DataBridge.EndMargin * size, d.T, d.R, d.B);
    ScalePlane.BridgePlane->Layout->SetRect(strip, true);
    if (!Main) return;
    // The show-scale button takes exactly the strip's rectangle.
    Main->ShowScaleButton.Layout->SetRect(strip, true);
    Main->UpdateChainBounds();
    Main->GPhaseStartPlane.Layout->SetRect(Main->GetGPhaseStartAdjusterRect(), true);
    Main->UpdateGridLines(false);
}

void ViewPort::UpdateDecibelScale()
{
    DecibelLinesPlane.Hide(!ShowScale());
    const IRECT d = DataPlane.BridgePlane->Rect();
    const IRECT pv = DataBridge.GetPixelViewRect(false);
    // The lines start at the pixel view's left edge and span the data area's full height.
    DecibelLinesPlane.Layout->SetRect(IRECT(pv.L, d.T, d.R, d.B), true);
    IRECT r = Drawer.Rect;
    // The scale starts at the data's start pixel, kept inside the data area: left 0, width 800 and
    // PSP 0.125 give 100.
    r.L = std::clamp(static_cast<float>(d.L + d.W() * DataBridge.CurrentView.PSP), d.L, d.R);
    DBScale.Rect = r;
    DBScale.LabelWidth = DataBridge.EndMargin * d.W();
    // The scale bridge runs upwards: its view's middle as a fraction of the strip from its top.
    DBScale.Center =
        static_cast<float>(1.0 - (ScaleBridge.CurrentView.PSP + ScaleBridge.CurrentView.PEP) / 2.0);
    DBScale.Zoom = DecibelScaleFactor;
    DecibelLinesPlane.RePaint(nullptr);
    ScalePlane.BridgePlane->RePaint(nullptr);
}

void ViewPort::RePaint()
{
    UpdateScaleRect();
    UpdateDecibelScale();
    DecibelLinesPlane.RePaint(nullptr);
    Grid.GridPlane.RePaint(nullptr);
}

std::string ViewPort::ViewPortToString() const
{
    return Views.ViewPortToString();
}

void ViewPort::StringToViewPort(const StorageProcessor::StorageItem& item, const std::string& text)
{
    Views.StringToViewPort(item, text);
}

} // namespace ZADRIX
