/*
 * The editor side of the wave select device. The device adds its control rows to the lane table,
 * each bound to a field of the grab or its wave. It then builds a WaveSelectEditor and forwards
 * attaching, detaching, layout and visibility to that editor's grab plane. The grab plane's
 * callbacks pass right-button events on to the chain view's plane. Left presses pick a handle,
 * drags move it through the grab's DragTo, and the release finishes the edit and reports it once.
 * Draw paints each side's handle, its blend handle and, when cutting at zero crossings, the last
 * render's cut marker. AfterProcess copies the render's results back and repaints.
 */
#include "devices/wave_select/wave_select_editor.h"

#include <algorithm>
#include <cmath>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/tables/variable.h"
#include "wavetable/wave_gui_editor.h"

namespace ZADRIX
{

namespace
{

// Colours are read through their links at the moment of drawing, so a re-pointed palette key
// restyles the handles at their next redraw.
IColor Resolved(ZadrixColor& color)
{
    return color.Resolve().FirstColor();
}
} // namespace

PelvonarWaveSelector::PelvonarWaveSelector() = default;
PelvonarWaveSelector::~PelvonarWaveSelector() = default;

// The rows of the lane table after the lanes, bound to the grab's fields.
void PelvonarWaveSelector::AddControlRows()
{
    WaveTable::Wave& wave = mGrab.Wave;
    VarTable& table = mFrame->mLaneTable;
    // The order, cut option first and then the five modifiers, matters: the steps below reach the
    // cut row as rows[0] and the blend row as rows[5].
    const VarTable::VarPtr rows[] = {
        table.AddVar(true, kCutRow, &mGrab.CutAtZeroCrossing, 1.0),
        table.AddVar(true, kModifierRows[0], &wave.NormalizeWave, 1.0),
        table.AddVar(true, kModifierRows[1], &wave.Invert, 1.0),
        table.AddVar(true, kModifierRows[2], &wave.ZeroOffset, 1.0),
        table.AddVar(true, kModifierRows[3], &wave.Symmetric, 1.0),
        table.AddVar(true, kModifierRows[4], &wave.WaveBlend, 0.0, WaveGrab::kMaxWaveBlend, wave.WaveBlend,
                     2.0),
    };
    for (const VarTable::VarPtr& row : rows)
    {
        // A row that AddVar did not create, or that has no plane, is skipped.
        if (!row || !row->RowPlane) continue;
        VarChanger& changer = static_cast<Variable&>(*row->RowPlane).Changer;
        // Every edit of a row runs mRowEditedFunc, which marks the device changed and asks for a
        // render.
        changer.ChangeFunc = &mRowEditedFunc;
        // The modifier rows share the wave panel's text, which names each of them.
        row->RowPlane->ToolTip = WaveGUI::kWaveTip;
    }
    // The cut row's own text replaces the shared wave text that the loop gave it.
    if (rows[0] && rows[0]->RowPlane)
        rows[0]->RowPlane->ToolTip =
            "Cut at Zero Crossing:<br>- On: Searches for the zero crossings closest to the left and right "
            "selection grabbers<br>- Off: Cuts the wave directly where the selection grabbers are";
    if (const VarTable::VarPtr& blend = rows[5]; blend && blend->RowPlane)
    {
        // Example: a stored blend of 0.25 is shown as 0.25 * 200 = 50, and a typed 50 is stored as
        // 0.25. The maximum of 0.5 shows as 100.
        VarChanger& changer = static_cast<Variable&>(*blend->RowPlane).Changer;
        // The range and the default are given as shown; the transforms store a fraction.
        changer.Setup(
            0.0, WaveGrab::kMaxWaveBlend * kBlendPercent, wave.WaveBlend * kBlendPercent, 2, 300,
            [](double shown) { return shown / kBlendPercent; },
            [](double stored) { return stored * kBlendPercent; });
        changer.ValueToStringFunc = [](double shown) { return NumToString(shown, 0, false) + " %"; };
    }
}

void PelvonarWaveSelector::ConstructEditor()
{
    // The rows are bound to mGrab before the editor exists, so they are in place whether or not
    // the plane is later attached.
    AddControlRows();
    mEditor = std::make_unique<WaveSelectEditor>(*this);
    mEditor->Construct();
}

void PelvonarWaveSelector::Attach(IGraphics* g, int z)
{
    // The grab plane goes one layer above z (z = 3 gives 4), and any z below -1 gives -1. Without
    // an editor or graphics nothing is attached.
    if (mEditor && g) mEditor->mGrabPlane.Attach(g, z < -1 ? -1 : z + 1);
}

void PelvonarWaveSelector::Remove(IGraphics*)
{
    if (mEditor) mEditor->mGrabPlane.Detach();
}

void PelvonarWaveSelector::UpdateBounds()
{
    if (mEditor) mEditor->UpdateBounds();
}

void PelvonarWaveSelector::Hide(bool hide)
{
    // Hiding is a weight of 0 and showing a weight of 1.
    SetControlsDrawWeight(hide ? 0.f : 1.f);
}

void PelvonarWaveSelector::SetControlsDrawWeight(float weight)
{
    if (!mEditor) return;
    // Only a weight of exactly 1 makes the plane fully active. Any smaller weight, including 0,
    // leaves it inactive but drawn with that weight.
    const bool full = weight == 1.f;
    mEditor->mGrabPlane.SetActive(full, weight, full);
}

bool PelvonarWaveSelector::IsHidden()
{
    // Without an editor the device reports that it is not hidden.
    return mEditor && mEditor->mGrabPlane.Hidden;
}

void PelvonarWaveSelector::AfterProcess()
{
    // Nothing has been rendered yet when no render object exists.
    if (!mRender) return;
    mCutCycle = mRender->cycle;
    // Only the cut positions come back from the render's copy of the grab. The handles, which the
    // user may be dragging meanwhile, stay as they are.
    mGrab.CutStart = mRender->grab.CutStart;
    mGrab.CutEnd = mRender->grab.CutEnd;
    if (mEditor) mEditor->RePaint();
}

void WaveSelectEditor::Construct()
{
    Hub* hub = Device.mHub;
    // The plane is registered as "SELECT:P_WaveGrab".
    mGrabPlane.ConstructAndRegister(hub, std::string(PelvonarWaveSelector::kName) + ":P_WaveGrab", -1,
                                    nullptr, nullptr, nullptr, false, false);
    mGrabPlane.DrawStyleEnabled = false;
    PlaneFuncs& funcs = mGrabPlane.RemoteFuncs;
    using Grab = PelvonarWaveSelector::WaveGrab;
    funcs.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { Draw(g); }));

    // The chain view is looked up at each event, so a view plane that changes is followed; it is
    // null when the chain has no view port.
    auto viewPlane = [this]() -> Plane*
    {
        ChainViewPort* port = ChainViewPortOf(Device);
        return port ? port->ViewPlane : nullptr;
    };
    // The handle geometry is computed from the plane's current rectangle at each pick, so hit
    // tests follow resizes.
    auto pick = [this](float x, float y, bool press)
    {
        return Device.mGrab.PickHandle(
            x, y, [this](double f) { return PixelOf(f); }, Top(), ZeroLine(), HalfWidth(), press);
    };
    funcs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [viewPlane, pick](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // Right-button events go to the chain view's plane, so the view keeps its own
            // right-button handling while the grab plane lies on top.
            if (mod.R)
            {
                if (Plane* v = viewPlane()) v->MouseDown(c, *v, v->Rect(), x, y, mod);
                return;
            }
            // A left press sets the drag flag of the handle under the cursor, if there is one.
            // Later drags move only that handle.
            if (mod.L) pick(x, y, true);
        }));
    funcs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this, viewPlane](IControl& c, Plane& p, const IRECT&, float x, float y, float dx, float dy,
                          const IMouseMod& mod)
        {
            if (mod.R)
            {
                if (Plane* v = viewPlane()) v->MouseDrag(c, *v, v->Rect(), x, y, dx, dy, mod);
                return;
            }
            const DataPixelBridge* bridge = Device.mBridge;
            if (!mod.L || !bridge) return;
            // A click that does not move asks for no render.
            Device.mGrab.OnMouseDrag(x, y, *bridge, p.DragStarted);
            RePaint();
        }));
    funcs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this, viewPlane](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            if (mod.R)
            {
                if (Plane* v = viewPlane()) v->MouseUp(c, *v, v->Rect(), x, y, mod);
                return;
            }
            Grab& grab = Device.mGrab;
            // The release applies the final position without notifying, then ends the drag. Only a
            // drag that asked for a render during the gesture (Changed) is reported, and it is
            // reported exactly once.
            if (Device.mBridge) grab.OnMouseDrag(x, y, *Device.mBridge, false);
            grab.ClearDrag();
            if (grab.Changed)
            {
                grab.Changed = false;
                grab.UserInterActedFunc();
            }
            RePaint();
        }));
    funcs.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [viewPlane](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // Double clicks are forwarded only for the right button; a left double click does
            // nothing here.
            if (!mod.R) return;
            if (Plane* v = viewPlane()) v->MouseDouble(c, *v, v->Rect(), x, y, mod);
        }));
    funcs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this, pick](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            // Hover flags are refreshed on every move, so Draw widens and recolours the handle
            // under the cursor.
            pick(x, y, false);
            RePaint();
        }));
    funcs.MouseWheel.push_back(std::make_shared<DragFunc>(
        [viewPlane](IControl& c, Plane&, const IRECT&, float x, float y, float dx, float dy,
                    const IMouseMod& mod)
        {
            // Wheel events always go to the chain view's plane, whatever the modifiers.
            if (Plane* v = viewPlane()) v->MouseWheel(c, *v, v->Rect(), x, y, dx, dy, mod);
        }));
}

void WaveSelectEditor::UpdateBounds()
{
    const ChainViewPort* view = ChainViewPortOf(Device);
    if (!view || !view->DataPlane) return;
    // The plane takes the data plane's height. When a bridge exists, its left and right edges come
    // from the bridge's view of the data, so handle pixels line up with the signal.
    IRECT r = view->DataPlane->Rect();
    if (view->DataBridge)
    {
        const IRECT data = view->DataBridge->GetPixelViewRect(false);
        r.L = data.L;
        r.R = data.R;
    }
    mGrabPlane.Layout->SetRect(r, true);
    RePaint();
}

void WaveSelectEditor::RePaint()
{
    // A hidden plane is not repainted at all.
    if (mGrabPlane.Hidden) return;
    mGrabPlane.RePaintFunc();
    mGrabPlane.RePaint(nullptr);
}

double WaveSelectEditor::Top() const
{
    return mGrabPlane.Rect().T;
}

double WaveSelectEditor::ZeroLine() const
{
    // The chain view's oscillogram is drawn about the middle of its plane.
    const IRECT& r = mGrabPlane.Rect();
    return (r.T + r.B) / 2.0;
}

double WaveSelectEditor::HalfWidth() const
{
    // At least one pixel, even when the text unit is smaller.
    return std::max(1.0, static_cast<double>(TextUnit(Device.mHub)));
}

double WaveSelectEditor::PixelOf(double fraction) const
{
    // Without a bridge, every fraction maps to pixel 0.
    return Device.mBridge ? PelvonarWaveSelector::WaveGrab::PixelOf(*Device.mBridge, fraction) : 0.0;
}

void WaveSelectEditor::Draw(IGraphics& g)
{
    using Grab = PelvonarWaveSelector::WaveGrab;
    Grab& grab = Device.mGrab;
    // The blend handles are recomputed from the wave's blend before each draw, so a blend edited
    // in its row shows at once.
    grab.UpdateBlendHandles(0);
    const double T = Top();
    const double M = ZeroLine();
    const double B = mGrabPlane.Rect().B;
    // The bar width is 5% of the text unit, rounded and at least 1: a text unit of 16 gives 0.8,
    // which rounds to 1, and 40 gives 2.
    const float w0 = std::max(1.f, std::round(0.05f * TextUnit(Device.mHub)));
    // A bar is a rounded rectangle centred on x, with a corner radius of half its width, so its
    // ends are round.
    auto bar = [&](double x, double top, double bottom, float width, const IColor& color)
    {
        const IRECT r(static_cast<float>(x) - width / 2.f, static_cast<float>(top),
                      static_cast<float>(x) + width / 2.f, static_cast<float>(bottom));
        g.FillRoundRect(IPattern(color), r, width / 2.f);
    };
    // This is the same 3/4 split as UpperHandleRect and LowerHandleRect, so drawing and hit
    // testing agree. For T = 0 and M = 200 it is 150.
    const double mid = T + 0.75 * (M - T);
    // The start side comes first and the end side second. A handle counts as active while it is
    // hovered or dragged.
    const struct
    {
        double handle, blend, cut;
        bool active, blendActive;
    } sides[] = {{grab.WaveStart, grab.WaveBlendStart, grab.CutStart, grab.HoverStart || grab.DragStart,
                  grab.HoverBlendStart || grab.DragBlendStart},
                 {grab.WaveEnd, grab.WaveBlendEnd, grab.CutEnd, grab.HoverEnd || grab.DragEnd,
                  grab.HoverBlendEnd || grab.DragBlendEnd}};
    for (const auto& side : sides)
    {
        // An active handle is drawn at double width in the active colour.
        bar(PixelOf(side.handle), T, mid, side.active ? 2.f * w0 : w0,
            Resolved(side.active ? grab.ActiveHandleColor : grab.HandleColor));
        bar(PixelOf(side.blend), mid, M, side.blendActive ? 2.f * w0 : w0,
            Resolved(side.blendActive ? grab.ActiveHandleColor : grab.BlendHandleColor));
        // Where the last render really cut, after snapping.
        if (grab.CutAtZeroCrossing) bar(PixelOf(side.cut), M, B, w0, COLOR_GREEN);
    }
}

} // namespace ZADRIX
