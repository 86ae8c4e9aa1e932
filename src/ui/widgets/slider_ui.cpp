/*
 * Implements SliderUI as a Plane whose pointer handlers write Value in 0..1 and report it through
 * ValueChangedFunc with a repaint. A press sets Pressed and jumps to the pointer, and drags follow
 * only while Pressed. Release clears Pressed, and a double click returns the value to 0.5.
 * InitCallbacks must run after Construct, or the slider neither draws nor reacts.
 */
#include "ui/widgets/slider_ui.h"

#include <algorithm>

#include "foundation/drawing/image_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

void SliderUI::Construct(Hub* hub, const std::string& name, const IColor& color,
                         std::function<void(double)> valueChanged)
{
    Color = color;
    ValueChangedFunc = std::move(valueChanged);
    // Registered without a parameter (index -1). The plane's style drawing is off because
    // DrawSlider paints the body itself.
    ConstructAndRegister(hub, name, -1, nullptr, nullptr, nullptr, false);
    DrawStyleEnabled = false;
}

void SliderUI::InitCallbacks()
{
    RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawSlider(g, r); }));
    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            Pressed = true;
            SetFromPointer(x, y);
        }));
    RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float, float, const IMouseMod&)
        {
            if (Pressed) SetFromPointer(x, y);
        }));
    RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Pressed = false; }));
    RemoteFuncs.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            Value = 0.5;
            Report();
        }));
    // Hovering repaints because DrawSlider draws only while MouseOverFunc returns true.
    RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { RePaint(nullptr); }));
}

bool SliderUI::ValueAt(float x, float y, double& value) const
{
    const IRECT& r = Rect();
    const double w = static_cast<double>(r.R) - r.L;
    const double h = static_cast<double>(r.B) - r.T;
    // The slider is horizontal when at least as wide as high. A zero, negative or NaN extent
    // yields no value. Example: L=10, width 100 and x=35 give 0.25. Left and top map to 0, and
    // points past the ends clamp to 0 or 1.
    const bool horizontal = w >= h;
    const double extent = horizontal ? w : h;
    if (!(extent > 0.0)) return false;
    double v = horizontal ? (x - r.L) / w : (y - r.T) / h;
    value = v < 0.0 ? 0.0 : std::min(1.0, v);
    return true;
}

void SliderUI::SetFromPointer(float x, float y)
{
    double v = 0.0;
    if (!ValueAt(x, y, v)) return;
    Value = v;
    Report();
}

void SliderUI::Report()
{
    if (ValueChangedFunc) ValueChangedFunc(Value);
    RePaint(nullptr);
}

void SliderUI::DrawSlider(IGraphics& g, const IRECT& r)
{
    if (!MouseOverFunc || !MouseOverFunc()) return;
    const float w = r.W(), h = r.H();
    const float radius = 0.2f * std::min(w, h);
    g.FillRoundRect(IPattern(Color), r, radius, nullptr);

    // The 2-pixel line goes into its own layer and is clipped with a second layer holding the
    // rounded body, so at 0 or 1 it stays inside the rounded corners.
    g.StartLayer(Control, r);
    const float v = static_cast<float>(Value);
    if (w > h)
        g.DrawLine(IPattern(COLOR_WHITE), r.L + v * w, r.T, r.L + v * w, r.B, nullptr, 2.f);
    else
        g.DrawLine(IPattern(COLOR_WHITE), r.L, r.T + v * h, r.R, r.T + v * h, nullptr, 2.f);
    ILayerPtr indicator = g.EndLayer();

    g.StartLayer(Control, r);
    g.FillRoundRect(IPattern(COLOR_BLACK), r, radius, nullptr);
    ILayerPtr mask = g.EndLayer();
    ClipLayerMask(g, indicator, mask, nullptr, nullptr);
}

} // namespace ZADRIX
