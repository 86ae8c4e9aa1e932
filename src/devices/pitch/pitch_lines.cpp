/*
 * Pure arithmetic for the pitch overlay, on a 0..1 height scale split into 24 semitone steps, with
 * no drawing and no state.
 */
#include "devices/pitch/pitch_lines.h"

#include "foundation/number_text.h"

namespace ZADRIX
{

double PitchLinesModel::getSnapY(double y) noexcept
{
    constexpr double step = 1.0 / kSemitoneSteps;
    for (int k = 0; k < kSemitoneSteps; ++k)
    {
        const double lo = k / static_cast<double>(kSemitoneSteps);
        const double hi = (k + 1) / static_cast<double>(kSemitoneSteps);
        // The bounds are inclusive, so a value lying on a grid line matches the lower interval
        // first and stays on that line. NaN fails every test and falls through.
        if (!(y >= lo && y <= hi)) continue;
        const double middle = lo + 0.5 * step;
        // For example, y = 0.3 lies in 7/24..8/24 (0.2917..0.3333); the middle is 0.3125, so it
        // snaps to 7/24.
        return y > middle ? hi : lo;
    }
    return y;
}

double PitchLinesModel::LineY(double top, double bottom, int n) noexcept
{
    return top + (bottom - top) * n / static_cast<double>(kSemitoneSteps);
}

std::string PitchLinesModel::LineLabel(int semitones)
{
    const std::string number = NumToString<int>(semitones, 0, true);
    return semitones > 0 ? "+" + number : number;
}

double PitchLinesModel::DraggedSemitones(double semitones, double dY, double height, bool fine) noexcept
{
    double move = height != 0.0 ? dY / height : 0.0;
    if (fine) move /= 10.0;
    // Turns semitones into a height fraction, adds the drag there and converts back. From 0
    // semitones, dY 40 over 480 pixels gives a = 0.5833, which is -2 semitones (fine: -0.2).
    const double a = (12.0 - semitones) / kSemitoneSteps + move;
    return static_cast<float>(12.0 - kSemitoneSteps * a);
}

} // namespace ZADRIX
