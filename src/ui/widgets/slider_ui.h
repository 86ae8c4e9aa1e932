#pragma once

#include <functional>
#include <string>

#include "ui/plane.h"

namespace ZADRIX
{

// A minimal linear slider for a number in 0..1: a bar with rounded corners and
// a white line at the value. The pointer sets the value directly on a press and
// while dragging, a double click sets the middle. It is horizontal when its
// rectangle is at least as wide as high, and draws only while MouseOverFunc says so.
class SliderUI : public Plane
{
  public:
    void Construct(Hub* hub, const std::string& name, const IColor& color,
                   std::function<void(double)> valueChanged);
    // Installs the pointer and draw callbacks; the owner calls it once after Construct.
    void InitCallbacks();

    // The value under (x, y) for the current rectangle; false when the rectangle
    // has no extent along its axis (there is no value to give then).
    bool ValueAt(float x, float y, double& value) const;

    double Value = 0.5;
    IColor Color = COLOR_BLACK;
    bool Pressed = false;
    std::function<void(double)> ValueChangedFunc;
    std::function<bool()> MouseOverFunc = [] { return false; };

  private:
    void SetFromPointer(float x, float y);
    void Report();
    void DrawSlider(IGraphics& g, const IRECT& r);
};

} // namespace ZADRIX
