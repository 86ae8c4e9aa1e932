// The steps of the wave cut: a designer signal's zero crossings, the cut between two handle
// positions, the closing of the cut into one cycle of 2048 samples, its rotation to a zero crossing
// and its periodic repetition for the designer's view. Pure functions of their inputs.
#pragma once

#include <functional>
#include <vector>

namespace ZADRIX::WaveCut
{

inline constexpr int kCycleLength = 2048;
// The cut is resampled to one point more, the appended closing 0.0, which is then dropped.
inline constexpr int kResampledPoints = kCycleLength + 1;
// Ends further apart than this are a jump: the first sample goes and the cycle is not rotated.
inline constexpr double kEndJumpThreshold = 0.1;
// A distortion's cycle loses this many samples at each end, when it has at least kTrimMinimum.
inline constexpr int kDistortionTrim = 10;
inline constexpr int kTrimMinimum = 21;
// The display's first cycle starts at this fraction of the signal.
inline constexpr double kDisplayOffset = 0.25;

// Fractional positions of the signal's zero crossings in ascending order: the linear zero between
// two samples of opposite sign, or the index of a zero sample next to a non-zero one (listed from
// both neighbouring pairs). shouldStop, asked after every pair, ends the scan with an empty list.
std::vector<double> ZeroCrossings(const std::vector<double>& sig, const std::function<bool()>& shouldStop);

// The crossing nearest to x (the earlier of two at the same distance); x itself for none.
double NearestCrossing(const std::vector<double>& crossings, double x);

// The signal between start and end (fractional sample positions), read linearly one sample
// apart from start while below end; with snap, both ends first move to their nearest crossings.
// cutStart and cutEnd receive the positions used, as fractions of the signal's length. Ends are
// brought into the signal first, so no read leaves it.
std::vector<double> Cut(const std::vector<double>& sig, const std::vector<double>& crossings, double start,
                        double end, bool snap, double& cutStart, double& cutEnd);

// The cycle moved cyclically so that it starts at the zero crossing nearest to its start,
// looking both ways (forward on a tie); unchanged when it has none within half its length.
std::vector<double> RotateToZeroCrossing(const std::vector<double>& w);

// N samples in which w repeats with its first sample at offset o and period |w|; all zeros when
// o is not above 0 or w has fewer than 3 samples.
std::vector<double> PeriodicRepetition(const std::vector<double>& w, int N, int o);

// A cut closed into one cycle of kCycleLength samples: an end jump drops the first sample, a
// closing 0.0 is resampled away, close ends are rotated to a crossing, and a distortion's cycle
// is trimmed at both ends and stretched back. False (cycle untouched) for a cut of fewer than 2.
bool CloseCycle(std::vector<double> cut, bool distortion, std::vector<double>& cycle);

} // namespace ZADRIX::WaveCut
