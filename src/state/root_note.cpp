/*
 * Finds the lowest root note among switched-on oscillators. Each one's reference pitch-curve point
 * is mapped onto its keyboard range, and the candidates are compared after rounding to whole
 * cents.
 */
#include "state/root_note.h"

#include <cmath>
#include <optional>

#include "foundation/note_text.h"

namespace ZADRIX
{

namespace
{
std::optional<double> ReferenceY(const OscillatorPitch& osc)
{
    // A LinkedPoint outside the points falls back to the lowest point, just as -1 does.
    if (osc.LinkedPoint >= 0 && static_cast<size_t>(osc.LinkedPoint) < osc.PointY.size())
        return osc.PointY[static_cast<size_t>(osc.LinkedPoint)];
    std::optional<double> lowest;
    for (double y : osc.PointY)
        if (!lowest || y <= *lowest) lowest = y;
    return lowest;
}
} // namespace

std::string LowestRootNote(const std::vector<OscillatorPitch>& oscillators)
{
    std::optional<double> lowest;
    for (const OscillatorPitch& osc : oscillators)
    {
        if (!osc.IsOn) continue;
        const std::optional<double> y = ReferenceY(osc);
        if (!y || !std::isfinite(*y)) continue;
        // The span runs half a key beyond each end. With LowestKey 0 and HighestKey 127, y 0.5
        // gives 128 × 0.5 − 0.5 = 63.5, y 0 gives −0.5 and y 1 gives 127.5.
        const double note = (osc.HighestKey + 1 - osc.LowestKey) * *y + osc.LowestKey - 0.5;
        // Through the text and back: candidates compare at whole cents, as they are shown.
        const double rounded = StringToNoteNumber(NoteNumberToString(note, true, 2));
        if (!std::isfinite(rounded)) continue;
        if (!lowest || rounded < *lowest) lowest = rounded;
    }
    return lowest ? NoteNumberToString(*lowest, true, 2) : "-";
}

} // namespace ZADRIX
