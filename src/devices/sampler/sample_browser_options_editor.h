// The sample browser's three-way choice of what loading a sample does to the work area's length:
// "Keep", "Extend" or "Fit", the chosen one highlighted, a click on a choice choosing it. One
// sits at the bottom of every sampler's browser; the instrument's default is another, without a
// sampler, in the options table.
#pragma once

#include <string>
#include <vector>

#include "ui/plane.h"

namespace ZADRIX
{

class PelvonarDevice;
struct PaletteColors;

class SampleBrowserOptions : public Plane
{
  public:
    struct mode
    {
        IRECT Rect; // recomputed before every use
        std::string Name;
    };

    // name: the owner's name ("SAMPLE", or the options row's), the plane being name + ":PL_BG";
    // sampler: the owning device (null for the default); chosen: the mode the plane shows and
    // sets; colors: the palette its keys are read from (null: plain defaults); panel: the look it
    // starts from.
    void Construct(Hub* hub, const std::string& name, PelvonarDevice* sampler, int* chosen,
                   PaletteColors* colors, const PlaneStyle& panel);
    void UpdateModeRects(const IRECT& rect);
    // The first mode whose rectangle holds the point (edges included), or -1.
    int ModeAt(float x, float y);
    void Select(float x, float y);
    void DrawOptions(IGraphics& g, const IRECT& rect);

    std::vector<mode> Modes{{IRECT(), "Keep"}, {IRECT(), "Extend"}, {IRECT(), "Fit"}};
    PelvonarDevice* Sampler = nullptr;
    int* Chosen = nullptr;
    PaletteColors* Colors = nullptr;
    PlaneStyle Panel = DefaultPlaneStyle();
};

} // namespace ZADRIX
