#pragma once

#include <array>
#include <string>
#include <vector>

#include "ui/plane.h"

namespace ZADRIX
{

// A plane with a fixed list of looks, one per state. A click moves it to the
// next state, after the last one back to the first, so one class serves as a
// push button, a toggle and a multi-state switch. Its value is the state
// spread evenly over 0..1; owners react by appending to the remote mouse-up list.
class Button : public Plane
{
  public:
    static constexpr float kDisabledWeight = 0.2f;

    // The arguments are those of Plane::ConstructAndRegister; style may be null.
    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved);
    void RemoteFunctions();

    // A state outside 0..N - 1 is taken as the nearest one that exists.
    void SetActiveState(int state);
    // trunc((N - 1) x value), the product rounded to single precision first.
    int GetActiveState() const;
    // The plane's value: its own without a parameter, else the parameter's.
    double GetValue() const;
    int NumStates() const { return static_cast<int>(StateStyles.size()); }

    std::vector<PlaneStyle> StateStyles; // one look per state; owners replace or edit them
    bool PressEffect = true;             // shrink the current look while the button is held
    float PressFactor = 0.95f;
    bool Enabled = true; // applied by Construct
    std::array<IBlend, 2> Blends{IBlend(EBlend::Default, 1.f), IBlend(EBlend::Default, kDisabledWeight)};
    bool SkipNextRelease = false; // the next release leaves the state as it is

  private:
    void DrawState(IGraphics& g, const IRECT& rect);
    void Press();
    void Release();
};

// Appends to the button's remote draw list the SVG icon `file` (a resource name), drawn into the
// button's rectangle scaled about its centre by the scale of the current look, so that it shrinks
// with the press effect; scale and weight are the icon's own size and opacity.
void AppendSVGIcon(Button& button, const char* file, float scale, float weight);

} // namespace ZADRIX
