#pragma once

#include "devices/multiband/multiband_model.h"
#include "ui/plane.h"

namespace ZADRIX
{

class IGraphics;

// The multiband's band view: the squared responses of the bands over 20 Hz to 20 kHz on a
// logarithmic axis, the split markers and the band names; dragging moves the nearest split.
class PelvonarMultiband::MultibandUI : public Plane
{
  public:
    void Construct(Hub* hub, const std::string& id, PelvonarMultiband* device);
    void DrawView(IGraphics& g, const IRECT& rect);

    PelvonarMultiband* Device = nullptr;
    float DrawWeight = 1.f; // nothing is drawn at 0.01 or below
};

// The device's symbol: one cell per band, the selected band's lit.
void DrawMultibandSymbol(IGraphics& g, const IRECT& rect, int bands, int selected);

} // namespace ZADRIX
