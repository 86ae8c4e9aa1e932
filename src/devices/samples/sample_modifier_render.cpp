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
    const double length = std::round((values.cropEnd - values.cropStart) * values.stretch);
    return std::isfinite(length) && length > 0 ? length : 0.0;
}

std::vector<double> SampleModifier::getUpdatedSampleRange(const Values& values,
                                                          const std::vector<double>& channel, double first,
                                                          std::size_t count)
{
    const double length = UpdatedLength(values, channel.size());
    first = std::max(first, 0.0);
    if (length <= first || count == 0 || length > kLargestIndex) return {};
    double start = 0, end = 0;
    CropIndices(values, channel.size(), start, end);
    const std::vector<double> kept(channel.begin() + static_cast<std::ptrdiff_t>(start),
                                   channel.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<double> out = InterpolateCubicRange(
        kept, static_cast<long long>(length), static_cast<long long>(first), static_cast<long long>(count));
    if (values.invert)
        for (double& v : out)
            v = -v;
    return out;
}

std::vector<double> SampleModifier::getUpdatedSample(Values* values, std::vector<double> channel)
{
    if (values == nullptr) return channel;
    const double length = UpdatedLength(*values, channel.size());
    if (length > kMaxOutputSamples) return {};
    return getUpdatedSampleRange(*values, channel, 0.0, static_cast<std::size_t>(length));
}

} // namespace ZADRIX
