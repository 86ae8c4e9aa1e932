#include "devices/sampler/placed_render.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX
{
namespace
{
// The stop test is a call across threads; asking it once per block of samples keeps an edit's
// new render immediate without paying for it on every sample.
constexpr std::size_t kStopPollSamples = 256;
} // namespace

PlacedSpan PlaceModified(const SampleModifier::Values& values, std::size_t sourceLength,
                         std::size_t outputLength)
{
    PlacedSpan span;
    span.Length = SampleModifier::UpdatedLength(values, sourceLength);
    if (!(span.Length > 0) || !std::isfinite(values.placeStart) || outputLength == 0) return span;
    // Output index i plays modified index i - p, p the placement start truncated toward zero.
    const double p = std::trunc(values.placeStart);
    const double out = static_cast<double>(outputLength);
    const double first = std::max(0.0, -p);
    const double last = std::min(span.Length, out - p); // exclusive
    if (!(first < last)) return span;
    span.First = first;
    span.Count = static_cast<std::size_t>(last - first);
    span.Offset = static_cast<long long>(first + p); // the output index of the first written sample
    return span;
}

bool RenderPlaced(const SampleModifier::Values& values, const std::vector<double>& left,
                  const std::vector<double>* right, BezierChain::PointVector& gainPoints,
                  std::vector<double>& modifiedL, std::vector<double>& modifiedR, std::vector<double>& gain,
                  std::vector<double>& outL, std::vector<double>& outR, const std::function<bool()>& stop)
{
    const PlacedSpan span = PlaceModified(values, left.size(), std::min(outL.size(), outR.size()));
    if (right)
        SampleModifier::getUpdatedSampleRange(values, left, *right, span.First, span.Count, modifiedL,
                                              modifiedR);
    else
        modifiedL = SampleModifier::getUpdatedSampleRange(values, left, span.First, span.Count);
    const std::size_t count = std::min(modifiedL.size(), right ? modifiedR.size() : modifiedL.size());
    if (count == 0) return !(stop && stop());
    // The gain curve spans the whole modified audio; only its written part is evaluated.
    BezierChain::GetBezierDataRange(&gain, static_cast<long long>(span.Length),
                                    static_cast<long long>(span.First), static_cast<int>(count), &gainPoints);
    if (stop && stop()) return false;
    const std::vector<double>& r = right ? modifiedR : modifiedL;
    const std::size_t o = static_cast<std::size_t>(span.Offset);
    for (std::size_t k = 0; k < count && k < gain.size(); ++k)
    {
        outL[o + k] = modifiedL[k] * gain[k];
        outR[o + k] = r[k] * gain[k];
        if ((k + 1) % kStopPollSamples == 0 && stop && stop()) return false;
    }
    return true;
}

} // namespace ZADRIX
