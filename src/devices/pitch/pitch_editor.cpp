/*
 * Ties the pitch device to its editor planes. PelvonarPitch owns a PitchEditor made in
 * ConstructEditor, and once that editor exists it passes attaching, removal, layout and visibility
 * on to it; hiding is a draw weight of 0. PitchEditor builds two PitchLines objects over the same
 * area: a grid that ignores the mouse and a handle that takes it. It also colours the Pitch lane's
 * curve and sets the title icon. UpdateBounds lays both objects out from PitchArea, which combines
 * the chain window, the view's data plane and its bridges.
 */
#include "devices/pitch/pitch_editor.h"

#include <algorithm>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "framework/graphics/igraphics.h"

namespace ZADRIX
{

namespace
{
// A note head on a rising arrow.
const char* const kPitchSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="440" height="350" viewBox="0 0 440 350">)"
    R"svg(<ellipse cx="120" cy="270" rx="80" ry="58" fill="#fff" transform="rotate(-20 120 270)"/>)svg"
    R"(<path d="M192 258 L192 40" stroke="#fff" stroke-width="24"/>)"
    R"(<path d="M290 300 L400 60 M400 60 L330 95 M400 60 L410 140" fill="none" stroke="#fff" )"
    R"(stroke-width="24" stroke-linecap="round" stroke-linejoin="round"/>)"
    R"(</svg>)";
} // namespace

PelvonarPitch::PelvonarPitch() = default;
PelvonarPitch::~PelvonarPitch() = default;

void PelvonarPitch::ConstructEditor()
{
    mEditor = std::make_unique<PitchEditor>(*this);
    mEditor->Construct();
}

void PelvonarPitch::Attach(IGraphics* g, int)
{
    if (mEditor && g) mEditor->Attach(*g);
}

void PelvonarPitch::Remove(IGraphics*)
{
    if (mEditor) mEditor->Remove();
}

void PelvonarPitch::UpdateBounds()
{
    if (mEditor) mEditor->UpdateBounds();
}

void PelvonarPitch::Hide(bool hide)
{
    // Hiding sets weight 0, which also makes both planes inactive; showing restores full weight
    // and activity.
    SetControlsDrawWeight(hide ? 0.f : 1.f);
}

void PelvonarPitch::SetControlsDrawWeight(float weight)
{
    if (mEditor) mEditor->SetControlsDrawWeight(weight);
}

void PitchEditor::Construct()
{
    Device.mFrame->mDeviceIconDrawFunc = [](IGraphics& g, const IRECT& r)
    { DrawEmbeddedSVG(g, r, "PitchSVG", kPitchSVG, 1.f); };
    // A value change redraws the lanes and the grid with the handle.
    Device.mNeedsUpdateFunc = [this]
    {
        Device.MarkNeedsUpdate();
        RepaintLaneTable(Device);
        for (Plane* plane : {&mLines.mPlane, &mHandle.mPlane})
            if (!plane->Hidden) plane->RePaint(nullptr);
    };
    // Both objects belong to the same device and differ only in their plane names, in IsHandle,
    // and in the handle taking the mouse.
    mLines.Construct(Device.mHub, std::string(PelvonarPitch::kName) + ":PIL", &Device);
    mHandle.Construct(Device.mHub, std::string(PelvonarPitch::kName) + ":PILGRAB", &Device);
    mHandle.IsHandle = true;
    // Draw sets this again from the lane's UseValue on every paint, so this value holds only until
    // the first drawing.
    mHandle.mPlane.IgnoreMouse = false;

    DeviceAutomation& lane = *Device.mPitchLane;
    LinkLaneColor(lane, PelvonarPitch::kPitchSpec);
    if (lane.mEditor)
    {
        const IColor line = IColor::FromColorCodeStr(kCurveColor);
        CurveEditor::Look& look = lane.mEditor->mCurve.Colors;
        look.LineColor = ZadrixColor(line);
        look.PointColor = ZadrixColor(line);
        // Active points use the curve colour scaled by 2, so they are brighter than the line and
        // the points.
        look.ActiveColor = ZadrixColor(ScaledColor(line, 2.f));
    }
}

void PitchEditor::Attach(IGraphics& g)
{
    const ChainWindow* window = ChainWindowOf(Device);
    // The grid goes one layer below the paint layer, but never below 0. A negative index is passed
    // to Attach as -1.
    const int paint = DeviceManagerEditor::IndexOf(&g, window ? window->PaintLayer : nullptr);
    mLines.Attach(g, paint < 0 ? -1 : std::max(paint - 1, 0));
    // The handle takes the layer above the work area; there is no fallback here when the window or
    // that layer is missing.
    mHandle.Attach(g, DeviceManagerEditor::IndexOf(&g, window ? window->AboveWorkAreaLayer : nullptr));
}

void PitchEditor::Remove()
{
    mLines.mPlane.Detach();
    mHandle.mPlane.Detach();
}

IRECT PitchEditor::PitchArea() const
{
    const ChainViewPort* view = ChainViewPortOf(Device);
    // Without a view or data plane the area is empty, and both planes then get an empty layout.
    if (!view || !view->DataPlane) return IRECT();
    const ChainWindow* window = ChainWindowOf(Device);
    const IRECT data = view->DataPlane->Rect();
    // The left edge is the keyboard's, so the grid labels fall on the keyboard strip; the right
    // edge is where the data ends.
    const float L = window ? window->KeyBoardRect.L : data.L;
    const float R = view->DataBridge ? static_cast<float>(view->DataBridge->DataEndPixel()) : data.R;
    IRECT scale = data;
    if (view->ScaleBridge && !view->ScaleFixed) scale = view->ScaleBridge->GetPixelViewRect(false);
    // The top and bottom are the scale view clipped to the work-area top and the data bridge's
    // bottom. For example, a scale of 50..700, a work-area top of 120 and a bridge bottom of 600
    // give 120..600.
    const float T = std::max(scale.T, window ? window->WorkAreaTop : scale.T);
    const float B = std::min(scale.B, view->DataBridge ? view->DataBridge->GetRect().B : data.B);
    return IRECT(L, T, R, B);
}

void PitchEditor::UpdateBounds()
{
    const IRECT area = PitchArea();
    // The planes reach 5% of the area's height past each end, so a 400-pixel area gets a plane 440
    // pixels tall; drawing still uses Area itself.
    const float margin = 0.05f * area.H();
    for (PelvonarPitch::PitchLines* object : {&mLines, &mHandle})
    {
        object->Area = area;
        object->mPlane.Layout->SetRect(IRECT(area.L, area.T - margin, area.R, area.B + margin), true);
    }
    // The Pitch curve shows only over the device's work area.
    if (DeviceAutomation* lane = Device.mPitchLane; lane && lane->mEditor)
    {
        ClipToWorkArea(Device, lane->mEditor->mCurve.CurvePlane);
    }
    for (Plane* plane : {&mLines.mPlane, &mHandle.mPlane})
        if (!plane->Hidden) plane->RePaint(nullptr);
}

void PitchEditor::SetControlsDrawWeight(float weight)
{
    for (Plane* plane : {&mLines.mPlane, &mHandle.mPlane})
        plane->SetActive(weight == 1.f, weight, false);
}

} // namespace ZADRIX
