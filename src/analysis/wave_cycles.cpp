/*
 * The functions chain by their types: ZeroCrossings turns the raw samples into fractional crossing
 * positions, Candidates groups those into non-overlapping cycles, and IsAudible and
 * FirstHalfIsNegative test a cycle against the signal. ChooseIndices then picks from a count of
 * kept cycles, and MorphPositions spreads that many waves over 0..1. No state is shared between
 * calls.
 */
#include "analysis/wave_cycles.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX::WaveCycles
{

std::vector<double> ZeroCrossings(const std::vector<float>& x, const StopCheck& stop)
{
    std::vector<double> crossings;
    for (std::size_t i = 1; i < x.size(); ++i)
    {
        // The stop check runs with the earlier sample's index before each pair; crossings found so
        // far are still returned.
        if (stop(i - 1)) break;
        const double p = x[i - 1];
        const double c = x[i];
        // A zero sample starts no crossing: the pair that ends on it records the crossing, so 0.5,
        // 0, -0.5 gives one crossing at 1.0 (0 + 0.5 / 0.5), not two.
        if (p == 0.0) continue;
        if ((p > 0.0 && c <= 0.0) || (p < 0.0 && c >= 0.0))
            crossings.push_back(static_cast<double>(i - 1) + std::fabs(p) / (std::fabs(c) + std::fabs(p)));
    }
    return crossings;
}

std::vector<WaveDef> Candidates(const std::vector<double>& crossings)
{
    std::vector<WaveDef> cycles;
    // Writing the bound as 2k + 2 < size avoids an unsigned underflow on short lists; 5 crossings
    // give (0,1,2) and (2,3,4), and 4 crossings give only the first.
    for (std::size_t k = 0; 2 * k + 2 < crossings.size(); ++k)
        cycles.push_back({crossings[2 * k], crossings[2 * k + 1], crossings[2 * k + 2]});
    return cycles;
}

bool IsAudible(const WaveDef& cycle, const std::vector<double>& signal)
{
    // Only whole samples inside the cycle count; start 3.25 and end 9.8 check samples 4 through 9
    // inclusive.
    const double first = std::ceil(cycle.start);
    const double last = std::floor(cycle.end);
    // Crossings come from the signal itself, but a NaN or a position before the signal would
    // otherwise reach an index conversion.
    if (!(first >= 0.0) || !(first < last) || !(last < static_cast<double>(signal.size()))) return false;
    double peak = 0.0;
    for (auto i = static_cast<std::size_t>(first); i <= static_cast<std::size_t>(last); ++i)
        peak = std::max(peak, std::fabs(signal[i]));
    return peak >= kMinCycleLevel;
}

std::vector<std::size_t> ChooseIndices(std::size_t kept, int maxWaves)
{
    std::vector<std::size_t> chosen;
    if (kept == 0) return chosen;
    const std::size_t wanted = static_cast<std::size_t>(std::max(maxWaves, 1));
    // When there are at most as many cycles as wanted, every cycle is used in order.
    if (kept <= wanted)
    {
        for (std::size_t i = 0; i < kept; ++i)
            chosen.push_back(i);
        return chosen;
    }
    // The spread divides by wanted - 1: one wave is the first cycle, as the spread's first term is.
    if (wanted == 1) return {0};
    // The first and last cycles are always taken; e.g. 10 kept and 4 wanted give step 3 and 0, 3,
    // 6, 9, while 11 kept give step 10/3 and 0, 3, 7, 10.
    const double step = static_cast<double>(kept - 1) / static_cast<double>(wanted - 1);
    for (std::size_t j = 0; j < wanted; ++j)
        chosen.push_back(
            std::min(static_cast<std::size_t>(std::round(static_cast<double>(j) * step)), kept - 1));
    return chosen;
}

std::vector<double> MorphPositions(std::size_t count)
{
    std::vector<double> positions;
    for (std::size_t i = 0; i < count; ++i)
        positions.push_back(
            count > 1 ? std::clamp(static_cast<double>(i) / static_cast<double>(count - 1), 0.0, 1.0) : 0.0);
    return positions;
}

bool FirstHalfIsNegative(const WaveDef& cycle, const std::vector<double>& signal)
{
    const double first = std::ceil(cycle.start);
    const double last = std::floor(cycle.middle);
    if (!(first >= 0.0) || !(first < last) || !(last < static_cast<double>(signal.size()))) return false;
    // Only a strictly larger magnitude replaces the peak, so the first of equal magnitudes decides
    // the sign.
    double peak = signal[static_cast<std::size_t>(first)];
    for (auto i = static_cast<std::size_t>(first) + 1; i <= static_cast<std::size_t>(last); ++i)
        if (std::fabs(signal[i]) > std::fabs(peak)) peak = signal[i];
    return peak < 0.0;
}

} // namespace ZADRIX::WaveCycles
