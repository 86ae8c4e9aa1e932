#include "devices/samples/sample_modifier.h"

#include "foundation/interpolation.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX
{

std::vector<double> SampleModifier::getUpdatedSample(Values* values, std::vector<double> channel)
{
    if (values == nullptr) return channel;
    const double n = static_cast<double>(channel.size());
    const double end = std::round(std::clamp(values->cropEnd, 0.0, n));
    const double start = std::round(std::clamp(values->cropStart, 0.0, end));
    if (!(start < end)) return {};
    const double length = std::round((values->cropEnd - values->cropStart) * values->stretch);
    if (!std::isfinite(length) || length <= 0 || length > kMaxOutputSamples) return {};
    const std::vector<double> kept(channel.begin() + static_cast<std::ptrdiff_t>(start),
                                   channel.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<double> out = InterpolateCubic(kept, static_cast<int>(length));
    if (values->invert)
        for (double& v : out)
            v = -v;
    return out;
}

} // namespace ZADRIX
