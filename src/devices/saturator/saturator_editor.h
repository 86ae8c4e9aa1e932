#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "devices/saturator/saturator_model.h"
#include "ui/plane.h"

namespace ZADRIX
{

// The saturator's planes in the editor: the view of its transfer curve below its lanes.
class SaturatorEditor
{
  public:
    static constexpr double kGridStep = 0.5;

    // The view's points for the square: x from -2 to 2, one per pixel of its side; none for a
    // square narrower than two pixels.
    static std::vector<std::pair<double, double>> CurvePoints(const PelvonarSaturator::Saturator& view,
                                                              const IRECT& square);

    explicit SaturatorEditor(PelvonarSaturator& device) : Device(device) {}
    void Construct();

    PelvonarSaturator& Device;
    std::shared_ptr<Plane> mCurveView; // "SAT:SAT-Curve", shared with its row
};

} // namespace ZADRIX
