#pragma once

#include <vector>

// The pitch shifter as it was built on Rubber Band, kept beside the benchmarks so that
// the shifter in use can be compared with it (time and quality).
namespace ZADRIX::Bench
{

enum class RubberBandSetting
{
    // Real time, finer engine, short window, high-consistency pitch, the factor set
    // every 32 samples: what followed any curve.
    FollowsCurve,
    // Offline with a study pass, faster engine, smooth transients: one factor for the
    // whole signal, so only for flat curves.
    FlatCurve,
};

std::vector<double> RubberBandShift(const std::vector<double>& input, double sampleRate,
                                    const std::vector<double>& curve, double low, double high,
                                    RubberBandSetting setting);

} // namespace ZADRIX::Bench
