/*
 * Produces the audio a SampleModifier's values make of a channel. CropIndices limits the crop to
 * the frames the channel has. UpdatedLength gives the output length from the stored crop span
 * times the stretch. getUpdatedSampleRange cubic-interpolates one window of that output from the
 * kept frames and negates it when inversion is on. The stereo overload interpolates both channels
 * in one call and falls back to two mono calls when it cannot. getUpdatedSample renders the whole
 * output from sample 0, but only up to kMaxOutputSamples.
 */
#include "devices/samples/sample_modifier.h"

#include "foundation/interpolation.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX
{
namespace
{
// The crop limited to the channel: the kept frames start..end-1, empty when start is not below end.
void CropIndices(const SampleModifier::Values& values, std::size_t n, double& start, double& end)
{
    // The end is clamped first, so the start's upper bound is already inside the channel:
    // cropStart -5 and cropEnd 120.4 on 100 frames give 0..100.
    end = std::round(std::clamp(values.cropEnd, 0.0, static_cast<double>(n)));
    start = std::round(std::clamp(values.cropStart, 0.0, end));
}

// Indices beyond this are not exact in a double; such a part of a result is never rendered.
constexpr double kLargestIndex = 9007199254740992.0; // 2^53
} // namespace

double SampleModifier::UpdatedLength(const Values& values, std::size_t n)
{
    double start = 0, end = 0;
    CropIndices(values, n, start, end);
    if (!(start < end)) return 0.0;
    // The length uses the stored crop, not the clamped one: crop 0..100 at stretch 1.5 gives 150
    // on any channel that keeps some frames.
    const double length = std::round((values.cropEnd - values.cropStart) * values.stretch);
    return std::isfinite(length) && length > 0 ? length : 0.0;
}

std::vector<double> SampleModifier::getUpdatedSampleRange(const Values& values,
                                                          const std::vector<double>& channel, double first,
                                                          std::size_t count)
{
    const double length = UpdatedLength(values, channel.size());
    first = std::max(first, 0.0);
    // A negative first is read as 0; the result is empty when the window starts at or past the
    // end, when count is zero, or when the length is beyond exact double indices.
    if (length <= first || count == 0 || length > kLargestIndex) return {};
    double start = 0, end = 0;
    CropIndices(values, channel.size(), start, end);
    // The kept frames read where they stand in the channel.
    std::vector<double> out = InterpolateCubicRange(
        channel.data() + static_cast<std::ptrdiff_t>(start), static_cast<std::size_t>(end - start),
        static_cast<long long>(length), static_cast<long long>(first), static_cast<long long>(count));
    // Inversion is applied after interpolation by negating each output sample.
    if (values.invert)
        for (double& v : out)
            v = -v;
    return out;
}

void SampleModifier::getUpdatedSampleRange(const Values& values, const std::vector<double>& left,
                                           const std::vector<double>& right, double first, std::size_t count,
                                           std::vector<double>& outLeft, std::vector<double>& outRight)
{
    const double length = UpdatedLength(values, left.size());
    first = std::max(first, 0.0);
    // Channels of different sizes, or a request that renders nothing, go through the mono overload
    // per channel; each call computes its own length from its own channel.
    if (left.size() != right.size() || length <= first || count == 0 || length > kLargestIndex)
    {
        outLeft = getUpdatedSampleRange(values, left, first, count);
        outRight = getUpdatedSampleRange(values, right, first, count);
        return;
    }
    double start = 0, end = 0;
    CropIndices(values, left.size(), start, end);
    // Both channels share one size here, so one offset serves both.
    const auto from = static_cast<std::ptrdiff_t>(start);
    InterpolateCubicRange(left.data() + from, right.data() + from, static_cast<std::size_t>(end - start),
                          static_cast<long long>(length), static_cast<long long>(first),
                          static_cast<long long>(count), outLeft, outRight);
    if (values.invert)
        for (std::vector<double>* out : {&outLeft, &outRight})
            for (double& v : *out)
                v = -v;
}

std::vector<double> SampleModifier::getUpdatedSample(Values* values, std::vector<double> channel)
{
    // Without values the channel comes back untouched.
    if (values == nullptr) return channel;
    const double length = UpdatedLength(*values, channel.size());
    // Whole results longer than 2^26 samples come back empty; renderers ask for a window through
    // getUpdatedSampleRange.
    if (length > kMaxOutputSamples) return {};
    return getUpdatedSampleRange(*values, channel, 0.0, static_cast<std::size_t>(length));
}

} // namespace ZADRIX
