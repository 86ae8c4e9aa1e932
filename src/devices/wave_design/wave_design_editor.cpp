/*
 * Builds and runs the wave designer's editor, a single curve plane laid over the chain view. The
 * device's editor overrides forward to WaveDesignEditor when one has been built. Headless,
 * SetControlsDrawWeight still ends a simplify gesture and clears the selection on the device's own
 * curve. Construct styles the curve, draws it as the title icon and routes right-button gestures
 * and the wheel to the chain view's plane. UpdateBounds aligns the plane with the view's bridges
 * and clips it to the work area, and SetControlsDrawWeight allows editing only at full weight.
 */
#include "devices/wave_design/wave_design_editor.h"

#include <limits>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

PelvonarWaveDesigner::PelvonarWaveDesigner() = default;
PelvonarWaveDesigner::~PelvonarWaveDesigner() = default;

void PelvonarWaveDesigner::ConstructEditor()
{
    mEditor = std::make_unique<WaveDesignEditor>(*this);
    mEditor->Construct();
}

// A negative z is passed on as -1.
void PelvonarWaveDesigner::Attach(IGraphics* g, int z)
{
    if (mEditor && g) mEditor->mCurve.CurvePlane.Attach(g, z < 0 ? -1 : z);
}

// Detaches the one plane that Attach attached.
void PelvonarWaveDesigner::Remove(IGraphics*)
{
    if (mEditor) mEditor->mCurve.CurvePlane.Detach();
}

void PelvonarWaveDesigner::UpdateBounds()
{
    if (mEditor) mEditor->UpdateBounds();
}

void PelvonarWaveDesigner::OnIdle()
{
    if (mEditor) mEditor->mCurve.OnIdle();
}

void PelvonarWaveDesigner::Hide(bool hide)
{
    // Hiding is a fade to weight 0, so a hidden curve drops its gesture, selection, points and
    // mouse the same way a faded one does.
    SetControlsDrawWeight(hide ? 0.f : 1.f);
}

void PelvonarWaveDesigner::SetControlsDrawWeight(float weight)
{
    if (mEditor)
    {
        mEditor->SetControlsDrawWeight(weight);
        return;
    }
    // Headless, the curve still drops a gesture that a hidden device could not finish.
    if (weight != 1.f && mCurve.SimplifyActive) mCurve.EndSimplify(false);
    // The selection is cleared at every weight, full weight included.
    mCurve.MultiSelection.clear();
}

bool PelvonarWaveDesigner::IsHidden()
{
    return mEditor && mEditor->mCurve.CurvePlane.Hidden;
}

// mCurve edits the device's own chain, the same one SetControlsDrawWeight changes through
// Device.mCurve.
WaveDesignEditor::WaveDesignEditor(PelvonarWaveDesigner& device) : Device(device), mCurve(device.mCurve) {}

void WaveDesignEditor::Construct()
{
    Hub* hub = Device.mHub;
    const ChainWindow* window = ChainWindowOf(Device);
    ChainViewPort* view = ChainViewPortOf(Device);
    // Without a view or data plane, the curve starts with an empty rect until UpdateBounds finds
    // one.
    const IRECT start = view && view->DataPlane ? view->DataPlane->Rect() : IRECT();
    mCurve.Construct(hub, std::string(PelvonarWaveDesigner::kName) + ":BezierChain", -1, &start,
                     window ? &window->CurveStyle : nullptr, nullptr, false, false);
    // The curve lies over the chain view, which shows through.
    mCurve.CurvePlane.DrawStyleEnabled = false;
    const IColor line = COLOR_WHITE;
    mCurve.Colors.LineColor = ZadrixColor(line);
    // Points use the line's white scaled by kPointShade.
    mCurve.Colors.PointColor = ZadrixColor(ScaledColor(line, kPointShade));
    mCurve.Colors.ActiveColor = ZadrixColor(IColor::FromColorCodeStr(kHighlightColor));

    // The title icon draws the curve itself in the central 80% of the icon, across the whole x
    // range. Its line width is tied to the hub's text unit.
    Device.mFrame->mDeviceIconDrawFunc = [this](IGraphics& g, const IRECT& r)
    {
        const float width = 0.05f * TextUnit(Device.mHub);
        const IRECT area = r.GetScaledAboutCentre(0.8f);
        mCurve.DrawBezierLines(g, true, nullptr, &width, std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::max(), &area);
    };

    // Right-button gestures and the wheel scroll and zoom the chain view, as anywhere over it.
    PlaneFuncs& curve = mCurve.CurvePlane.RemoteFuncs;
    auto viewPlane = [this]() -> Plane*
    {
        ChainViewPort* port = ChainViewPortOf(Device);
        return port ? port->ViewPlane : nullptr;
    };
    // Inserted first so it runs ahead of the curve's own handlers. A right press with a view plane
    // present goes to that plane, in that plane's own rect, and sets RemoteStop for mouse-down;
    // any other press passes on untouched.
    curve.MouseDown.insert(
        curve.MouseDown.begin(),
        std::make_shared<MouseFunc>(
            [this, viewPlane](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
            {
                Plane* v = viewPlane();
                if (!mod.R || !v) return;
                v->MouseDown(c, *v, v->Rect(), x, y, mod);
                mCurve.CurvePlane.RemoteStop[kMouseDown] = true;
            }));
    // Drags follow the press: right-button drags go to the view plane and set RemoteStop for the
    // drag.
    curve.MouseDrag.insert(curve.MouseDrag.begin(),
                           std::make_shared<DragFunc>(
                               [this, viewPlane](IControl& c, Plane&, const IRECT&, float x, float y,
                                                 float dx, float dy, const IMouseMod& mod)
                               {
                                   Plane* v = viewPlane();
                                   if (!mod.R || !v) return;
                                   v->MouseDrag(c, *v, v->Rect(), x, y, dx, dy, mod);
                                   mCurve.CurvePlane.RemoteStop[kMouseDrag] = true;
                               }));
    // A right-button release ends the gesture on the view plane as well.
    curve.MouseUp.insert(curve.MouseUp.begin(), std::make_shared<MouseFunc>(
                                                    [this, viewPlane](IControl& c, Plane&, const IRECT&,
                                                                      float x, float y, const IMouseMod& mod)
                                                    {
                                                        Plane* v = viewPlane();
                                                        if (!mod.R || !v) return;
                                                        v->MouseUp(c, *v, v->Rect(), x, y, mod);
                                                        mCurve.CurvePlane.RemoteStop[kMouseUp] = true;
                                                    }));
    // A right double click is likewise handed to the view plane.
    curve.MouseDouble.insert(
        curve.MouseDouble.begin(),
        std::make_shared<MouseFunc>(
            [this, viewPlane](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
            {
                Plane* v = viewPlane();
                if (!mod.R || !v) return;
                v->MouseDouble(c, *v, v->Rect(), x, y, mod);
                mCurve.CurvePlane.RemoteStop[kMouseDouble] = true;
            }));
    // The wheel handler is appended rather than inserted. It forwards regardless of buttons and
    // sets no RemoteStop.
    curve.MouseWheel.push_back(std::make_shared<DragFunc>(
        [viewPlane](IControl& c, Plane&, const IRECT&, float x, float y, float dx, float dy,
                    const IMouseMod& mod)
        {
            if (Plane* v = viewPlane()) v->MouseWheel(c, *v, v->Rect(), x, y, dx, dy, mod);
        }));
}

void WaveDesignEditor::UpdateBounds()
{
    const ChainViewPort* view = ChainViewPortOf(Device);
    // Without a view or data plane, the curve keeps its last rect.
    if (!view || !view->DataPlane) return;
    IRECT r = view->DataPlane->Rect();
    // The curve spans the data bridge's pixel view across and the scale bridge's pixel view down.
    // When the scale is fixed, the data plane's height stays instead.
    if (view->DataBridge)
    {
        const IRECT data = view->DataBridge->GetPixelViewRect(false);
        r.L = data.L;
        r.R = data.R;
    }
    if (view->ScaleBridge && !view->ScaleFixed)
    {
        const IRECT scale = view->ScaleBridge->GetPixelViewRect(false);
        r.T = scale.T;
        r.B = scale.B;
    }
    Plane& plane = mCurve.CurvePlane;
    plane.Layout->SetRect(r, true);
    // Only the device's work area shows the curve.
    plane.ClipMaskFunc = [this](IGraphics& g, const IRECT&)
    {
        // The mask is drawn as the work area rect filled in black; with no frame, nothing is
        // drawn.
        if (Device.mFrame)
            g.FillRect(IPattern(IColor(255, 0, 0, 0)),
                       Device.mFrame->mGetWorkAreaRectV2(false, true, false, true, false, false, true));
    };
    // The mask function is replaced on every bounds update.
    plane.HasClipMask = true;
    if (!plane.Hidden) mCurve.RePaint();
}

void WaveDesignEditor::SetControlsDrawWeight(float weight)
{
    BezierChain& chain = Device.mCurve;
    // Editing happens only at full weight; any fade ends a simplify gesture and hides the points.
    const bool full = weight == 1.f;
    if (!full && chain.SimplifyActive) chain.EndSimplify(false);
    // The selection goes at every weight.
    chain.MultiSelection.clear();
    chain.Settings.ShowPoints = full;
    mCurve.CurvePlane.SetActive(full, weight, true);
    // Below full weight, the plane and, when present, its control ignore the mouse.
    mCurve.CurvePlane.IgnoreMouse = !full;
    if (mCurve.CurvePlane.Control) mCurve.CurvePlane.Control->SetIgnoreMouse(!full);
    if (!mCurve.CurvePlane.Hidden) mCurve.RePaint();
}

} // namespace ZADRIX
