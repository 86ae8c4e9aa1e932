/*
 * Draws and drives one overlay plane of the pitch device. Construct registers the plane and routes
 * its draw and mouse events to the member handlers. Each drawing also decides again, from the
 * lane's UseValue, whether the plane takes the mouse. The grid object draws 25 labelled lines. The
 * handle object draws the static value and records HandleRect; Press, Hover and Double test
 * against that rectangle, so hit tests follow the last drawing. Value changes go into the lane's
 * Changer and then through the device's update function.
 */
#include "devices/pitch/pitch_lines_editor.h"

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "devices/effect_common/effect_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

void PelvonarPitch::PitchLines::Construct(Hub* hub, const std::string& name, PelvonarPitch* pitch)
{
    HubPtr = hub;
    Device = pitch;
    mPlane.ConstructAndRegister(hub, name + ":PL_PitchLines", -1, nullptr, nullptr, nullptr, false);
    mPlane.DrawStyleEnabled = false;
    RemoteFunctions();
    // The plane starts out ignoring the mouse; Draw decides again on each paint.
    SetIgnoreMouse(true);
    // The lane's curve snaps its points to semitones while the window's key snap is on.
    if (Device && Device->mPitchLane)
        Device->mPitchLane->Curve.RemoteSnapYFunc = [this](double y)
        {
            const ChainWindow* window = Device ? ChainWindowOf(*Device) : nullptr;
            // Snapping is on only with a window whose KeySnapState is nonzero; otherwise heights
            // pass through unchanged.
            return window && window->KeySnapState != 0 ? getSnapY(y) : y;
        };
}

void PelvonarPitch::PitchLines::RemoteFunctions()
{
    PlaneFuncs& f = mPlane.RemoteFuncs;
    f.Draw.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
    f.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { Draw(g); }));
    f.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { Press(x, y); }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float, float dY, const IMouseMod& mod)
        { Drag(dY, mod); }));
    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Release(); }));
    f.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { Hover(x, y); }));
    f.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { Double(x, y); }));
}

void PelvonarPitch::PitchLines::Attach(IGraphics& g, int z)
{
    mPlane.Attach(&g, z < 0 ? -1 : z);
}

double PelvonarPitch::PitchLines::Semitones() const
{
    // The value is 0 when there is no device or no lane.
    return Device && Device->mPitchLane ? Device->mPitchLane->Changer.GetValue(true) : 0.0;
}

void PelvonarPitch::PitchLines::RePaint()
{
    if (!mPlane.Hidden) mPlane.RePaint(nullptr);
}

void PelvonarPitch::PitchLines::SetIgnoreMouse(bool ignore)
{
    mPlane.IgnoreMouse = ignore;
    if (mPlane.Control) mPlane.Control->SetIgnoreMouse(ignore);
}

void PelvonarPitch::PitchLines::Draw(IGraphics& g)
{
    const DeviceAutomation* lane = Device ? Device->mPitchLane : nullptr;
    if (!lane) return;
    const bool followsCurve = !lane->UseValue;
    // The plane takes the mouse only while the lane uses its static value. When the lane follows
    // the curve, the handle draws nothing, but the grid is still drawn.
    SetIgnoreMouse(followsCurve);
    if (IsHandle && followsCurve) return;

    const ChainWindow* window = Device ? ChainWindowOf(*Device) : nullptr;
    const IRECT K = window ? window->KeyBoardRect : IRECT();
    const float U = TextUnit(HubPtr);
    const float T = Area.T, B = Area.B, R = Area.R;
    if (!IsHandle)
    {
        const IBlend faint(EBlend::Default, 0.2f);
        // Draws 25 lines, from n = 24 at the bottom (label -12) to n = 0 at the top (+12). Each
        // runs from the keyboard's right edge to the area's right edge, with its label centred in
        // the keyboard strip.
        for (int n = kSemitoneSteps; n >= 0; --n)
        {
            const float y = static_cast<float>(LineY(T, B, n));
            g.DrawLine(IPattern(COLOR_WHITE), K.R, y, R, y, &faint, 0.025f * U);
            DrawTextInsideRect(g, IRECT(K.L, y - 0.25f * U, K.R, y + 0.25f * U), LineLabel(12 - n),
                               TextStyleWhite, nullptr, 1.f);
        }
        return;
    }
    // The handle only while both the lane and its last render hold a static value.
    const DeviceAutomation::State* state = lane->mState;
    // When the lane has no state, the handle is still drawn.
    if (state && !state->UseValue) return;
    ZadrixColor* color = PaletteColorOf(window, PelvonarPitch::kPitchSpec.ColorKey);
    // This fallback colour is used when the palette has no entry for the pitch key.
    const IColor lineColor = color ? color->Resolve().FirstColor() : IColor(255, 208, 39, 163);
    // For example, +6 semitones in an area from 100 to 580 puts the line at 100 + 480 * 6 / 24 =
    // 220.
    const float y = static_cast<float>(T + (B - T) * (12.0 - Semitones()) / kSemitoneSteps);
    // The grab band is 0.4 text units tall around the line, and the line doubles in thickness
    // while grabbed or hovered.
    HandleRect = IRECT(K.R, y - 0.2f * U, R, y + 0.2f * U);
    g.DrawLine(IPattern(lineColor), K.R, y, R, y, nullptr, (Grabbing || Hovering ? 0.1f : 0.05f) * U);
}

void PelvonarPitch::PitchLines::Press(float x, float y)
{
    // A press grabs only inside the band from the last drawing; otherwise Drag does nothing.
    if (HandleRect.ContainsEdges(x, y)) Grabbing = true;
}

void PelvonarPitch::PitchLines::Drag(float dY, const IMouseMod& mod)
{
    if (!Grabbing || !Device || !Device->mPitchLane) return;
    // The new value comes from the current value read back from the lane; the right button gives
    // the tenth step.
    const double st = DraggedSemitones(Semitones(), dY, Area.B - Area.T, mod.R);
    Device->mPitchLane->Changer.SetValue(st, true);
    // The changer's own gestures tell the device; this one asks for the render itself.
    Device->mNeedsUpdateFunc();
    Device->mChanged = true;
    RePaint();
}

void PelvonarPitch::PitchLines::Release()
{
    Grabbing = false;
    RePaint();
}

void PelvonarPitch::PitchLines::Hover(float x, float y)
{
    // Every move updates Hovering and repaints, so the line's thickness follows the pointer.
    Hovering = HandleRect.ContainsEdges(x, y);
    RePaint();
}

void PelvonarPitch::PitchLines::Double(float x, float y)
{
    if (HandleRect.ContainsEdges(x, y) && Device && Device->mPitchLane)
    {
        // A double click on the handle resets it to 0 semitones; anywhere else it only repaints.
        Device->mPitchLane->Changer.SetValue(0.0, true);
        Device->mNeedsUpdateFunc();
        Device->mChanged = true;
    }
    RePaint();
}

} // namespace ZADRIX
