// The filter device's editor side: its response view, its keyboard and the device's view hooks.

#include "devices/filter/filter_editor.h"

#include <algorithm>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "framework/graphics/igraphics.h"
#include "ui/tables/variable.h"
#include "ui/widgets/keyboard.h"

namespace ZADRIX
{

namespace
{
constexpr float kMinDrawWeight = 0.01f;
// This is the view's opacity, from 0 to 1, while the device is hidden.
constexpr float kHiddenOpacity = 0.2f;
const IColor kCurveColor = IColor::FromColorCodeStr("#00ff99");
} // namespace

// Consecutive curve points are joined with straight lines, and weight sets the blend's opacity. A
// 100-pixel rect at step 2 gives 50 points and 49 segments, and fewer than two points draw
// nothing.
void DrawFilterResponse(IGraphics& g, const PelvonarFilter::ViewValues& values, const IRECT& rect, float step,
                        float thickness, float weight)
{
    const IBlend blend(EBlend::Default, weight);
    const std::vector<PelvonarFilter::ResponsePoint> points =
        PelvonarFilter::ResponseCurve(values, rect, step);
    for (std::size_t i = 1; i < points.size(); ++i)
        g.DrawLine(kCurveColor, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, &blend,
                   thickness);
}

void PelvonarFilter::FilterUI::Construct(Hub* hub, const std::string& id, PelvonarFilter* filter)
{
    Filter = filter;
    ConstructAndRegister(hub, id, -1, nullptr, nullptr, nullptr, false, false);
    // A see-through layer over the curve view: the lanes' curves stay readable beneath it.
    DrawStyleEnabled = false;
    OwnFuncs.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                                       { DrawView(g, r); }));
    // The right button pans and zooms the curve view behind.
    OwnFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // Only presses that include the right button are forwarded, and only when a data
            // bridge exists; a left press alone falls through untouched. Drags below follow the
            // same rule.
            if (!mod.R || !Filter->mDataBridge) return;
            Filter->mDataBridge->OnMouseDown(x, y, mod.L, mod.R);
            RemoteStop[kMouseDown] = true;
        }));
    OwnFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float dx, float dy, const IMouseMod& mod)
        {
            if (!mod.R || !Filter->mDataBridge) return;
            Filter->mDataBridge->OnMouseDrag(x, y, dx, dy, mod.L, mod.R);
            RemoteStop[kMouseDrag] = true;
        }));
}

void PelvonarFilter::FilterUI::DrawView(IGraphics& g, const IRECT& rect)
{
    ViewValues values;
    // Nothing is drawn at a weight of 0.01 or below, with no linked filter, or when any of the
    // filter's four lanes is missing.
    if (DrawWeight <= kMinDrawWeight || !Filter || !Filter->GetViewValues(values)) return;
    DrawFilterResponse(g, values, rect, 2.f, 2.f, DrawWeight);
    const IBlend blend(EBlend::Default, DrawWeight);
    // The cut-off's place on the same 0-to-1 note scale that ResponseCurve spreads across the
    // width lines the marker up with the curve. For example, v = 0.25 in a rect from 100 to 500
    // puts it at x = 200.
    const double v = ValueOfFrequency(values.Frequency, kLowestKey, kHighestKey, values.ConcertPitch);
    const float x = static_cast<float>(rect.L + (rect.R - rect.L) * v);
    g.DrawLine(COLOR_WHITE, x, rect.T, x, rect.B, &blend, 1.f);
    const float centre = (rect.T + rect.B) / 2.f;
    // ResponseCurve maps 0 dB to t = 0.5, so this centre line marks unity gain; its alpha of 64
    // out of 255 keeps it faint.
    g.DrawLine(IColor(64, 255, 255, 255), rect.L, centre, rect.R, centre, &blend, 1.f);
}

// ---------------------------------------------------------------- the device's editor side

PelvonarFilter::PelvonarFilter() = default;
PelvonarFilter::~PelvonarFilter() = default;

void PelvonarFilter::ConstructEditor()
{
    // The row plane exists only once the frame has built its rows; without it, the change hook and
    // tooltip stay unset.
    if (const VarTable::VarPtr row = mFrame ? mFrame->Row(mOrderRow) : nullptr; row && row->RowPlane)
    {
        auto& order = static_cast<Variable&>(*row->RowPlane);
        order.Changer.ChangeFunc = &mNeedsUpdateFunc;
        order.ToolTip = "Filter Order:<br>- Drag: Sets how steeply the filter cuts<br>- Click: Enter a value";
    }

    // The keys are replaced with one key per whole note from kLowestKey to kHighestKey inclusive.
    mKeyBoard = std::make_unique<KeyBoard>();
    mKeyBoard->Construct(mHub, "FILT:KB", -1, nullptr, nullptr, nullptr, false, false);
    mKeyBoard->Keys.clear();
    for (int note = static_cast<int>(kLowestKey); note <= static_cast<int>(kHighestKey); ++note)
    {
        KeyBoard::Key key;
        key.Note = note;
        mKeyBoard->Keys.push_back(key);
    }

    mFilterView = std::make_unique<FilterUI>();
    mFilterView->Construct(mHub, "FILT:UI", this);

    // The device's symbol is its response, drawn as the render gives it.
    if (mFrame)
        mFrame->mDeviceIconDrawFunc = [this](IGraphics& g, const IRECT& r)
        {
            // The icon uses a 1-pixel step, 1-pixel lines and full opacity, and it stays blank
            // when a lane is missing.
            ViewValues values;
            if (GetViewValues(values)) DrawFilterResponse(g, values, r, 1.f, 1.f, 1.f);
        };
}

void PelvonarFilter::Attach(IGraphics* g, int z)
{
    // The view goes one level above z and the keyboard two levels above, so the keyboard lies on
    // top. For example, z = 3 gives 4 and 5, and z = -1 gives 0 and 1; lower values fall back to
    // -1.
    if (mFilterView) mFilterView->Attach(g, z < -1 ? -1 : z + 1);
    if (mKeyBoard) mKeyBoard->KeyBoardPlane.Attach(g, z < -2 ? -1 : z + 2);
}

// The graphics argument is unused, and both planes detach from wherever they are attached.
void PelvonarFilter::Remove(IGraphics*)
{
    if (mFilterView) mFilterView->Detach();
    if (mKeyBoard) mKeyBoard->KeyBoardPlane.Detach();
}

void PelvonarFilter::UpdateBounds()
{
    if (!mDataBridge) return;
    // The view takes the data bridge's pixel rect, so the response lines up with the curve view
    // beneath it.
    const IRECT area = mDataBridge->GetPixelViewRect(true);
    if (mFilterView) mFilterView->Layout->SetRect(area, false);
    if (!mKeyBoard) return;
    // The keyboard lies in the window's keyboard strip, never over the view, which it would hide.
    const DataPixelBridge* strip = mMain && mMain->Window ? mMain->Window->KeyStripBridge : nullptr;
    // Without a key strip, the keyboard gets an empty rect.
    mKeyBoard->KeyBoardPlane.Layout->SetRect(strip ? strip->GetPixelViewRect(true) : IRECT(), false);
}

void PelvonarFilter::Hide(bool hide)
{
    if (!mFilterView) return;
    // The view stays in place, dimmed, so the curve behind it can be read.
    mFilterView->Layout->Hide(false);
    mFilterView->Alpha = hide ? kHiddenOpacity : 1.f;
    // A hidden view ignores the mouse, so clicks reach the curve view below it.
    mFilterView->IgnoreMouse = hide;
    mFilterView->RePaint(nullptr);
}

void PelvonarFilter::SetControlsDrawWeight(float weight)
{
    if (!mFilterView) return;
    // The weight is only stored and repainted here; DrawView uses it both as the draw threshold
    // and as the blend opacity.
    mFilterView->DrawWeight = weight;
    mFilterView->RePaint(nullptr);
}

} // namespace ZADRIX
