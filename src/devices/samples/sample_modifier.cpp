/*
 * Handles one sound's crop, stretch, placement and inversion settings: it writes them to stored
 * text and reads them back, compares two sets, scales their positions from the unit rate to a
 * render rate, and applies edits. An edit goes through modifyCurrentValues. It adds the amount to
 * one pending delta, folds every pending delta into the positions, recomputes the stretch from the
 * placed span over the cropped span, and clears the deltas. Deltas are therefore never written or
 * read as text.
 */
#include "devices/samples/sample_modifier.h"

#include "foundation/number_text.h"
#include "foundation/storage.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX
{

std::string SampleModifier::Values::SampleModifierToString() const
{
    // The five positions go out in a fixed order joined by '|', and the inversion follows as 0 or
    // 1; StringToSampleModifier reads them back in this same order.
    const std::string value = NumToString(placeStart, 16, true) + "|" + NumToString(placeEnd, 16, true) +
                              "|" + NumToString(cropStart, 16, true) + "|" + NumToString(cropEnd, 16, true) +
                              "|" + NumToString(stretch, 16, true) + "|" +
                              NumToString<int>(invert ? 1 : 0, 0, true);
    return MakeStorageString("SampleModifier", value);
}

bool SampleModifier::Values::SameAs(const Values& o) const
{
    // The deltas are compared too, but they are zero outside modifyCurrentValues, so the positions
    // and the inversion decide the result.
    return placeStart == o.placeStart && placeEnd == o.placeEnd && cropStart == o.cropStart &&
           cropEnd == o.cropEnd && stretch == o.stretch && moveDelta == o.moveDelta &&
           cropStartDelta == o.cropStartDelta && cropEndDelta == o.cropEndDelta &&
           placeStartDelta == o.placeStartDelta && placeEndDelta == o.placeEndDelta && invert == o.invert;
}

void SampleModifier::Values::StringToSampleModifier(std::string& text)
{
    const std::vector<double> numbers = StringToDoubleVector(text);
    // A number that is not finite counts as missing: among the first five it leaves fewer than
    // five, and the values stay; as the sixth it leaves the inversion as it is. Finite values are
    // taken as they are; the renderers compute only what lands in their output.
    if (numbers.size() < 5) return;
    for (std::size_t i = 0; i < 5; ++i)
        if (!std::isfinite(numbers[i])) return;
    // The order matches SampleModifierToString: place start, place end, crop start, crop end,
    // stretch.
    placeStart = numbers[0];
    placeEnd = numbers[1];
    cropStart = numbers[2];
    cropEnd = numbers[3];
    stretch = numbers[4];
    // Any finite nonzero sixth number, 1 or -1 alike, turns inversion on.
    if (numbers.size() >= 6 && std::isfinite(numbers[5])) invert = numbers[5] != 0;
}

double SampleModifier::SamplesPerUnit(double rate)
{
    // At 96000 this gives 2 samples per unit; zero, a negative rate, NaN or infinity give 1, which
    // leaves the values unchanged.
    return rate > 0 && std::isfinite(rate) ? rate / kUnitRate : 1.0;
}

SampleModifier::Values SampleModifier::AtRate(const Values& values, double rate)
{
    const double scale = SamplesPerUnit(rate);
    Values at = values;
    // The stretch is not scaled: crop and placement grow by the same factor, so their ratio stays.
    // A placeStart of 100 at 96000 becomes 200.
    for (double* position : {&at.placeStart, &at.placeEnd, &at.cropStart, &at.cropEnd, &at.moveDelta,
                             &at.cropStartDelta, &at.cropEndDelta, &at.placeStartDelta, &at.placeEndDelta})
        *position *= scale;
    return at;
}

void SampleModifier::modifyCurrentValues(double amount, Action action, bool start)
{
    Values& v = values;
    switch (action)
    {
    case Action::Move:
        v.moveDelta += amount;
        break;
    case Action::Placement:
        (start ? v.placeStartDelta : v.placeEndDelta) += amount;
        break;
    case Action::Crop:
        (start ? v.cropStartDelta : v.cropEndDelta) += amount;
        break;
    }
    // Crop deltas are in output samples and become source frames by dividing by the stretch. With
    // stretch 2, a cropStartDelta of 10 moves cropStart by 5 frames and placeStart by 10, so the
    // audio left over stays where it was on the time line.
    const double s = v.stretch;
    if (v.moveDelta != 0)
    {
        v.placeStart += v.moveDelta;
        v.placeEnd += v.moveDelta;
    }
    if (v.cropStartDelta != 0)
    {
        const double t = v.cropStart + v.cropStartDelta / s;
        // The new start must stay within 0 and below cropEnd and sampleLength; while sampleLength
        // is -1 no t passes, and the crop start stays as it is.
        if (t >= 0 && t < v.cropEnd && t < sampleLength)
        {
            v.cropStart = t;
            v.placeStart += v.cropStartDelta;
        }
    }
    if (v.cropEndDelta != 0)
    {
        const double u = v.cropEnd + v.cropEndDelta / s;
        // The exclusive end may equal sampleLength but must stay above cropStart.
        if (u >= 0 && u > v.cropStart && u <= sampleLength)
        {
            v.cropEnd = u;
            v.placeEnd += v.cropEndDelta;
        }
    }
    if (v.placeStartDelta != 0)
    {
        v.placeStart += v.placeStartDelta;
        // A start pushed past the end is held one sample before it: start 100, end 150 and a delta
        // of 80 give 149.
        if (v.placeStart > v.placeEnd) v.placeStart = v.placeEnd - 1;
    }
    if (v.placeEndDelta != 0)
    {
        v.placeEnd += v.placeEndDelta;
        if (v.placeStart > v.placeEnd) v.placeEnd = v.placeStart + 1;
    }
    // An empty crop span has no stretch; the last finite one is kept so nothing stored turns to inf.
    const double stretch = (v.placeEnd - v.placeStart) / (v.cropEnd - v.cropStart);
    // For placement 0..200 over crop 0..100 the stretch becomes 2.
    if (std::isfinite(stretch)) v.stretch = stretch;
    v.moveDelta = v.cropStartDelta = v.cropEndDelta = v.placeStartDelta = v.placeEndDelta = 0;
}

} // namespace ZADRIX
