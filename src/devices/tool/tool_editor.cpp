#include "devices/tool/tool_editor.h"

#include <algorithm>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "framework/graphics/igraphics.h"

namespace ZADRIX
{

namespace
{
// A wrench.
const char* const kWrenchSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="603" height="603" viewBox="0 0 603 603">)"
    R"(<path d="M520 70 A150 150 0 0 0 340 240 L90 490 A40 40 0 0 0 146 546 L396 296 A150 150 0 0 0 566 116 )"
    R"(L470 212 L400 200 L390 130 Z" fill="#fff"/>)"
    R"(</svg>)";
} // namespace

PelvonarTool::PelvonarTool() = default;
PelvonarTool::~PelvonarTool() = default;

void PelvonarTool::ConstructEditor()
{
    mEditor = std::make_unique<ToolEditor>(*this);
    mEditor->Construct();
}

void PelvonarTool::Attach(IGraphics* g, int z)
{
    // The curve sits where the placement handles will lie under it.
    if (mEditor && g) mEditor->mCurve.CurvePlane.Attach(g, std::max(z, -1));
}

void PelvonarTool::Remove(IGraphics*)
{
    if (mEditor) mEditor->mCurve.CurvePlane.Detach();
}

void PelvonarTool::UpdateBounds()
{
    if (mEditor) mEditor->UpdateBounds();
}

void PelvonarTool::OnIdle()
{
    if (mEditor) mEditor->mCurve.OnIdle();
}

// Hiding concerns the Reset and Inv buttons, which come with the sampler's read-outs; the gain
// curve stays as it is.
void PelvonarTool::Hide(bool) {}

void PelvonarTool::SetControlsDrawWeight(float weight)
{
    if (mEditor) mEditor->SetControlsDrawWeight(weight);
}

bool PelvonarTool::IsHidden()
{
    return mEditor && mEditor->mCurve.CurvePlane.Hidden;
}

ToolEditor::ToolEditor(PelvonarTool& device) : Device(device), mCurve(device.mGainCurve) {}

void ToolEditor::Construct()
{
    Device.mFrame->mDeviceIconDrawFunc = [](IGraphics& g, const IRECT& r)
    { DrawEmbeddedSVG(g, r, "WrenchSVG", kWrenchSVG, 1.f); };
    ConstructDeviceCurve(Device, mCurve, Device.mGainCurve,
                         std::string(PelvonarTool::kName) + ":BezierChain");
    Device.mGainCurve.Settings.PointSize = 0.8f;
}

IRECT ToolEditor::GainCurveRect() const
{
    const DeviceFrame* frame = Device.mFrame.get();
    if (!frame) return IRECT();
    const SampleModifier::Values& v = Device.mModifier.values;
    float left = 0.f, right = 0.f;
    if (const DataPixelBridge* bridge = Device.mBridge)
    {
        left = static_cast<float>(bridge->DataToPixel(v.placeStart));
        right = static_cast<float>(bridge->DataToPixel(v.placeEnd));
    }
    const float top = frame->mGetWorkAreaRectV2(false, true, false, false, false, false, false).T;
    const IRECT& oscillogram = Device.mOscillogram.Rect;
    const float zero = oscillogram.T + (oscillogram.B - oscillogram.T) * Device.mOscillogram.BaselinePosition;
    return IRECT(left, top, right, zero);
}

void ToolEditor::UpdateBounds()
{
    Plane& plane = mCurve.CurvePlane;
    plane.Layout->SetRect(GainCurveRect(), true);
    ClipToWorkArea(Device, plane);
    if (!plane.Hidden) mCurve.RePaint();
}

void ToolEditor::SetControlsDrawWeight(float weight)
{
    SetDeviceCurveWeight(mCurve, Device.mGainCurve, weight);
}

} // namespace ZADRIX
