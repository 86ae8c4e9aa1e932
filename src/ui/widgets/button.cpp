/*
 * Builds the multi-state button on the plane's callback lists. A remote press shrinks the current
 * state's look, and the matching release restores it and moves to the next state. The own draw
 * list paints the current look first. No state is stored apart from the value: GetActiveState
 * derives it from GetValue on each call, and SetActiveState writes it back as state / (N - 1) into
 * the plane's value and, with a parameter, into the control.
 */
#include "ui/widgets/button.h"

#include <algorithm>
#include <cmath>

#include "foundation/drawing/image_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

void Button::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                       const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved)
{
    ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    RemoteFunctions();

    // The second press of a double click arrives as a double click, which a
    // button ignores, so a fast double click does not cycle twice.
    DblAsSingleClick = false;
    if (Control)
    {
        Control->SetDblAsSingleClick(false);
        if (Control->GetUI()) Control->SetDirty(false);
    }

    // Only the state looks are drawn; the plane's own style keeps the blend
    // the whole plane is composited with.
    Style.Enabled = false;

    // Two copies of the given or default style make a toggle; owners resize the list for more
    // states, and NumStates follows its size.
    StateStyles.assign(2, style ? *style : DefaultPlaneStyle());

    // Enabled takes effect here: a disabled button ignores the mouse and its plane is composited
    // with Blends[1], of weight kDisabledWeight.
    IgnoreMouse = !Enabled;
    if (Control) Control->SetIgnoreMouse(!Enabled);
    Style.Blend = Enabled ? Blends[0] : Blends[1];
}

void Button::RemoteFunctions()
{
    // The callbacks that do nothing hold no state: every button of the process shares them.
    static const std::shared_ptr<MouseFunc> kNothingMouse =
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    static const std::shared_ptr<DrawFunc> kNothingDraw =
        std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {});
    static const std::shared_ptr<DragFunc> kNothingDrag = std::make_shared<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {});
    auto nothingMouse = [] { return kNothingMouse; };
    auto nothingDraw = [] { return kNothingDraw; };

    // Inserted at the front so the state's look is painted before any other own draw step, which
    // then lies over it.
    OwnFuncs.Draw.insert(OwnFuncs.Draw.begin(),
                         std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                                    { DrawState(g, r); }));
    RemoteFuncs.Draw.push_back(nothingDraw());
    // Only mouse-down (Press) and mouse-up (Release) do anything; every other remote list gets a
    // no-op.
    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Press(); }));
    RemoteFuncs.MouseDrag.push_back(kNothingDrag);
    RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Release(); }));
    RemoteFuncs.MouseDouble.push_back(nothingMouse());
    RemoteFuncs.MouseOver.push_back(nothingMouse());
    RemoteFuncs.MouseOverOnce.push_back(nothingMouse());
    RemoteFuncs.OnResize.push_back(nothingDraw());
    RemoteFuncs.MouseOut.push_back(nothingDraw());
}

double Button::GetValue() const
{
    // Without a parameter, or with one but no control yet, the plane's own value is the source.
    if (ParamIdx == -1) return PlaneValue;
    if (Control) return Control->GetValue(0);
    return PlaneValue;
}

int Button::GetActiveState() const
{
    const int n = NumStates();
    if (n <= 1) return 0;
    // With 3 states, a value of 0.5 gives 1.0 and state 1, 0.49 gives 0.98 and state 0, and 1.0
    // gives state 2.
    const float product = static_cast<float>((n - 1) * GetValue());
    // A parameter may hold any value; the look drawn must exist.
    if (!(product >= 0.f)) return 0;
    // A NaN fails the test above and gives 0; the min holds a value above 1 at the last state.
    return std::min(static_cast<int>(std::trunc(product)), n - 1);
}

void Button::SetActiveState(int state)
{
    const int n = NumStates();
    if (n == 0) return;
    state = std::clamp(state, 0, n - 1);
    // Setting the state already shown writes nothing and repaints nothing.
    if (state == GetActiveState()) return;
    // The inverse of GetActiveState: with 3 states, state 2 gives 1.0 and state 1 gives 0.5; a
    // single state is value 0.
    const double value = n == 1 ? 0.0 : static_cast<double>(state) / static_cast<double>(n - 1);
    PlaneValue = value;
    if (ParamIdx != -1 && Control) Control->SetValue(value, 0);
    RePaint(nullptr);
}

void Button::DrawState(IGraphics& g, const IRECT& rect)
{
    if (StateStyles.empty() || !DrawStyleEnabled) return;
    PlaneStyle look = StateStyles[static_cast<size_t>(GetActiveState())];
    g.StartLayer(Control, rect);
    look.DrawStyle(g, rect);
    ILayerPtr layer = g.EndLayer();
    g.DrawLayer(layer, &look.Blend);
}

void Button::Press()
{
    if (!PressEffect || StateStyles.empty()) return;
    // Shrinks only the look of the state shown at the press; Release undoes it on that state.
    StateStyles[static_cast<size_t>(GetActiveState())].Scale *= PressFactor;
}

void Button::Release()
{
    if (StateStyles.empty()) return;
    // The scale is restored before the state advances, so the shrink is undone on the look it was
    // applied to rather than on the next one.
    if (PressEffect) StateStyles[static_cast<size_t>(GetActiveState())].Scale *= 1.f / PressFactor;
    // A skipped release still restores the look, then keeps the state and clears the flag.
    if (SkipNextRelease)
    {
        SkipNextRelease = false;
        return;
    }
    // Wraps around: with 2 states, 0 goes to 1 and 1 back to 0; with 1 state it sets state 0,
    // already shown, so nothing changes.
    int next = GetActiveState() + 1;
    if (next >= NumStates()) next = 0;
    SetActiveState(next);
    SkipNextRelease = false;
}

void AppendSVGIcon(Button& button, const char* file, float scale, float weight)
{
    // The lambda keeps a reference to button and the pointer file, so both must outlive this draw
    // entry; the SVG is loaded on every draw.
    button.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [&button, file, scale, weight](IGraphics& g, IControl&, Plane& p, const IRECT&)
        {
            if (button.StateStyles.empty()) return;
            // The current look's Scale, PressFactor while held, so the icon shrinks with the look.
            const float look = button.StateStyles[static_cast<size_t>(button.GetActiveState())].Scale;
            const IBlend blend(EBlend::Default, weight);
            DrawSVGScaledAndPositioned(g, p.Rect().GetScaledAboutCentre(look), g.LoadSVG(file, "px", 72.f),
                                       &blend, scale, 0.5f, 0.5f);
        }));
}

} // namespace ZADRIX
