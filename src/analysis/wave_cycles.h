// Which cycles of an analysed sound become the waves of the imitating oscillator's wavetable:
// full cycles between every other zero crossing, the audible ones kept, at most a given number
// chosen evenly from first to last, each at its morph position. Pure functions of their inputs.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/stop_check.h"

namespace ZADRIX::WaveCycles
{

// A candidate cycle: three successive zero crossings as fractional sample positions; its first
// half runs from start to middle.
struct WaveDef
{
    double start = 0.0;
    double middle = 0.0;
    double end = 0.0;
};

// A cycle whose samples all stay below this magnitude (about -46 dB under the normalised peak)
// is not a wave.
inline constexpr double kMinCycleLevel = 0.005;

// Where the straight line between two samples of opposite sign (or from a non-zero sample to 0)
// crosses zero, in ascending sample positions; nothing for fewer than two samples. A stop ends it
// early.
std::vector<double> ZeroCrossings(const std::vector<float>& x, const StopCheck& stop = {});

// Every full cycle that starts at an even-numbered crossing, so that cycles do not overlap.
std::vector<WaveDef> Candidates(const std::vector<double>& crossings);

// Whether the cycle lies inside the signal, spans at least one whole sample and reaches
// kMinCycleLevel.
bool IsAudible(const WaveDef& cycle, const std::vector<double>& signal);

// The indices of the kept cycles to use: all of them when there are at most maxWaves, else
// maxWaves indices spread evenly from the first to the last (rounded half away from zero). A
// maxWaves of 1 (or less) takes the first cycle alone.
std::vector<std::size_t> ChooseIndices(std::size_t kept, int maxWaves);

// 0, 1 / (m - 1), ..., 1 for m waves; a single wave sits at 0.
std::vector<double> MorphPositions(std::size_t count);

// Whether the largest magnitude of the cycle's first half is a negative sample (the first of
// equal magnitudes wins); false when the first half holds no whole sample.
bool FirstHalfIsNegative(const WaveDef& cycle, const std::vector<double>& signal);

} // namespace ZADRIX::WaveCycles
