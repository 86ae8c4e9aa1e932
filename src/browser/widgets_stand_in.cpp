/*
 * Gives a plane a cycle of states kept in PlaneValue and spread evenly over 0 to 1, so three
 * states are 0, 0.5 and 1. Construct registers the plane, installs a mouse-up handler that steps
 * to the next state and wraps to 0, and sets two states sharing the given or default style.
 */
#include "browser/widgets_stand_in.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX
{

void Button::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                       const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved)
{
    ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    RemoteFunctions();
    const PlaneStyle look = style ? *style : DefaultPlaneStyle();
    StateStyles = {look, look};
}

void Button::RemoteFunctions()
{
    RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            int next = GetActiveState() + 1;
            if (next >= NumStates()) next = 0;
            SetActiveState(next);
        }));
}

int Button::GetActiveState() const
{
    const int n = NumStates();
    if (n <= 1) return 0;
    // The state is truncated, not rounded: two states with value 0.7 give state 0, and NaN or
    // negative values give 0.
    const float product = static_cast<float>((n - 1) * GetValue());
    if (!(product >= 0.f)) return 0;
    return std::min(static_cast<int>(std::trunc(product)), n - 1);
}

void Button::SetActiveState(int state)
{
    const int n = NumStates();
    if (n == 0) return;
    state = std::clamp(state, 0, n - 1);
    if (state == GetActiveState()) return;
    PlaneValue = n == 1 ? 0.0 : static_cast<double>(state) / static_cast<double>(n - 1);
    RePaint(nullptr);
}

} // namespace ZADRIX
