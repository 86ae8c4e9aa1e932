// The equaliser device's editor side: its EQGUI over the view it draws in, the "PS" row's callbacks,
// its layout, its oscillogram (the combined curve) and the device's view hooks.

#include <algorithm>
#include <cmath>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/equalizer/eq_editor.h"
#include "devices/equalizer/equalizer_model.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

namespace
{
const IColor kViewBackground = IColor::FromColorCodeStr("#06052c");
constexpr float kKeyboardShare = 0.09f; // of the view's height
constexpr float kScaleUnits = 2.2f;     // the scale strip's width in text units
constexpr float kMinifiedWidth = 0.9f;  // the curve's share of a minified device's width
} // namespace

void PelvonarEQ::ConstructBands()
{
    auto editor = std::make_unique<EQGUI>();
    PlaneStyle style = DefaultPlaneStyle();
    style.BGColor = ZadrixColor(kViewBackground);
    style.Radius = 0.f;
    const IRECT view = mViewBridge ? mViewBridge->GetRect() : IRECT();
    editor->Construct(mHub, "EQ:EQ", mViewBridge ? &view : nullptr, &style);
    editor->SetKeys(0.0, kKeyCount - 1);
    editor->KeepAmpMap = true;
    editor->UpdateAmpMap();
    if (mMain && mMain->Window && mMain->Window->Colors) editor->LinkColors(*mMain->Window->Colors);
    editor->IsOnFunc = [this, gui = editor.get()]
    {
        gui->FreqBridgePlane.BridgePlane->Hide(!gui->IsOn);
        gui->BandChain.UpdatePending = true;
        mChanged = true;
    };
    // An edit of the bands, in the band editor or through its panel, wheel and keys, asks for the
    // render as it is made.
    AskOnEditsOf(editor->BandChain, mCurveFitAsks);
    mEQ = std::move(editor);
}

void PelvonarEQ::ConstructEditor()
{
    if (const VarTable::VarPtr ps = mFrame ? mFrame->Row(mPSRow) : nullptr; ps && ps->RowPlane)
    {
        auto& row = static_cast<Variable&>(*ps->RowPlane);
        row.Changer.ChangeFunc = &mNeedsUpdateFunc;
        row.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
            [this](IControl&, Plane&, const IRECT& r, float x, float y, const IMouseMod&)
            {
                // The whole row, its name too: a click there switches it as well.
                if (mHub && x >= r.L && x <= r.R && y >= r.T && y <= r.B)
                    mHub->SetToolTip(r, "Preserve Symmetry:<br> Keeps the Signals Symmetry intact");
            }));
    }

    // The device's oscillogram is its combined curve.
    if (mFrame)
    {
        Plane& draw = mFrame->mDeviceDraw;
        draw.RemoteFuncs.Draw.clear();
        draw.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
            [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
            {
                // Shown as the device's oscillogram would be: while it is switched on, and with a
                // solo in the chain only for a soloed device.
                const DrawAdjusterModel& a = mOscillogramAdjuster;
                if (!(a.IsOn || a.OnLocked) ||
                    !(mDeviceIsSolo || !mDeviceManager || !mDeviceManager->mAnySolo))
                    return;
                IRECT area = r;
                if (mFrame && mFrame->mIsMinified())
                    area = IRECT(r.MW() - r.W() * kMinifiedWidth / 2.f, r.T,
                                 r.MW() + r.W() * kMinifiedWidth / 2.f, r.B);
                Editor().DrawEQLine(g, area, true);
            }));
    }
}

EQGUI& PelvonarEQ::Editor()
{
    return static_cast<EQGUI&>(*mEQ);
}

void PelvonarEQ::Attach(IGraphics* g, int z)
{
    Editor().Attach(g, z);
}

void PelvonarEQ::Remove(IGraphics* g)
{
    Editor().Remove(g);
}

void PelvonarEQ::UpdateBounds()
{
    if (!mViewBridge) return;
    // The view's visible part: the whole view unless it is zoomed out.
    const IRECT area = mViewBridge->GetPixelViewRect(false);
    if (!(area.W() > 0.f) || !(area.H() > 0.f)) return;
    EQGUI& editor = Editor();
    const int keyboard = static_cast<int>(std::round(area.H() * kKeyboardShare));
    const int scale = static_cast<int>(std::round(editor.TextUnit(kScaleUnits)));
    editor.SetBounds(area, keyboard, std::min(scale, static_cast<int>(area.W() / 4.f)));
}

void PelvonarEQ::OnIdle()
{
    EQGUI& editor = Editor();
    editor.OnIdle();
    if (CopySpectrum())
    {
        editor.RePaintSpectrum();
        editor.SpectrumButton.RePaint(nullptr);
    }
}

bool PelvonarEQ::GetUserInteracted()
{
    EQGUI& editor = Editor();
    const bool interacted = editor.BandChain.UserInteracted;
    editor.BandChain.UserInteracted = false;
    if (interacted) editor.ChainEditor.CurvePlane.RePaint(nullptr);
    return interacted;
}

void PelvonarEQ::Hide(bool hide)
{
    SetControlsDrawWeight(hide ? 0.f : 1.f);
}

void PelvonarEQ::SetControlsDrawWeight(float weight)
{
    EQGUI& editor = Editor();
    editor.SetActive_(weight == 1.f, weight, true);
    editor.Keys.KeyBoardPlane.Hide(weight != 1.f);
    editor.Keys.KeyBoardPlane.RePaint(nullptr);
}

bool PelvonarEQ::IsHidden()
{
    return !Bands().IsOn;
}

} // namespace ZADRIX
