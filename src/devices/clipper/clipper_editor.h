#pragma once

#include <memory>
#include <vector>

#include "devices/clipper/clipper_model.h"
#include "ui/plane.h"

namespace ZADRIX
{

// The clipper's planes in the editor: the view of its transfer curve below its lanes.
class ClipperEditor
{
  public:
    // The view's curve points for a square of the given rectangle (one per pixel of its side).
    static std::vector<std::pair<double, double>> CurvePoints(const PelvonarClipper::ClipperMath& math,
                                                              const IRECT& square);
    // The highest output the view shows for a ceiling.
    static float ViewTop(float ceiling);

    explicit ClipperEditor(PelvonarClipper& device) : Device(device) {}
    void Construct();

    PelvonarClipper& Device;
    std::shared_ptr<Plane> mCurveView; // "CLIP:CLIP-Curve", shared with its row
};

} // namespace ZADRIX
