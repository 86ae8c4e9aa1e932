#pragma once

#include "devices/filter/filter_model.h"
#include "ui/plane.h"

namespace ZADRIX
{

class IGraphics;

// The filter's view: the magnitude the render gives at the lanes' current values over the
// keyboard's note scale, from -24 dB at the bottom to +24 dB at the top, with a marker at the
// cut-off and a line at 0 dB.
class PelvonarFilter::FilterUI : public Plane
{
  public:
    // Registers the plane and its callbacks.
    void Construct(Hub* hub, const std::string& id, PelvonarFilter* filter);
    void DrawView(IGraphics& g, const IRECT& rect);

    PelvonarFilter* Filter = nullptr;
    float DrawWeight = 1.f; // nothing is drawn at 0.01 or below
};

// The filter's response drawn into a rectangle (the view's curve, and the device's symbol).
void DrawFilterResponse(IGraphics& g, const PelvonarFilter::ViewValues& values, const IRECT& rect, float step,
                        float thickness, float weight);

} // namespace ZADRIX
