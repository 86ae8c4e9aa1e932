#include "plugin/engine/record_length.h"

#include <cfloat>
#include <cmath>

namespace ZADRIX
{

RecordLengthPlan PlanRecordLength(double previous, double next, bool waveDesign, bool lengthModeStretches,
                                  bool loadInProgress, bool sampleRateChanged) noexcept
{
    RecordLengthPlan plan;
    if (previous == -DBL_MAX) previous = next;
    if (waveDesign)
        plan.RenderLength = kWaveDesignLength;
    else if (std::isfinite(next) && next >= 1.0 && next <= 2147483647.0)
        plan.RenderLength = static_cast<int>(std::ceil(next));
    else
        return plan; // a length of 0 (a tempo of 0) or worse changes nothing
    plan.Valid = true;
    plan.Stretch = lengthModeStretches && !loadInProgress && !sampleRateChanged;
    const double ratio = std::isfinite(previous) ? std::trunc(previous) / plan.RenderLength : 0.0;
    // Stretching by a ratio that is not a positive number would destroy every curve.
    if (!(ratio > 0.0) || !std::isfinite(ratio)) plan.Stretch = false;
    plan.Ratio = plan.Stretch ? ratio : 1.0;
    return plan;
}

} // namespace ZADRIX
