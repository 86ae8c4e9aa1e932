#pragma once

#include <array>
#include <memory>

#include "devices/room/room_model.h"
#include "ui/plane.h"

namespace ZADRIX
{

// The room's planes in the editor: the picture below its lanes.
class RoomEditor
{
  public:
    // Where the picture's moons go in r for an SVG of size svgW x svgH: the left group outermost
    // first, then the right group outermost first (those are drawn turned half way round).
    static std::array<IRECT, 6> MoonRects(const IRECT& r, double sizeFrac, double timeFrac, float svgW,
                                          float svgH);

    explicit RoomEditor(PelvonarRoom& device) : Device(device) {}
    void Construct();

    PelvonarRoom& Device;
    std::shared_ptr<Plane> mPicture; // "REVERB:ReverbUI", shared with its row
};

} // namespace ZADRIX
