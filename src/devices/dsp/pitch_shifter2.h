#pragma once

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace ZADRIX
{

// Shifts the pitch of one channel along a curve without changing its length or timing:
// output sample k belongs to input sample k. Holds no state between calls.
//
// The signal is read by two heads that move through it at the transposition factor, one
// ahead of the output and one behind. They are a whole number of the signal's periods
// apart, lined up by correlation, so they carry the same waveform in phase; their weights
// keep the mean of their offsets at zero, so on average nothing is early or late. When
// the weight of one reaches zero it is dropped and a new head takes its place on the
// other side. Periodic signals such as kicks come out without phase smearing or latency.
class PitchShifter2
{
  public:
    // The transposition follows the curve in chunks of this many samples.
    static constexpr std::size_t kChunkLength = 32;

    // curve: values indexed in input samples (a shorter curve holds its last value),
    // nominally 0..1, mapped linearly onto low..high cents (not clamped).
    // Returns the shifted channel (input.size() samples), or an empty vector when
    // stop was set during the call.
    std::vector<double> PitchShiftAudio(const std::vector<double>& input, double sampleRate,
                                        const std::vector<double>& curve, double low, double high,
                                        const std::atomic<bool>* stop = nullptr) const;

    // Both channels of a render along one curve: shifted once when they are equal, else
    // the right one on a thread of its own. Either result is empty when stopped.
    std::pair<std::vector<double>, std::vector<double>>
    PitchShiftStereo(const std::vector<double>& left, const std::vector<double>& right, double sampleRate,
                     const std::vector<double>& curve, double low, double high,
                     const std::atomic<bool>* stop = nullptr) const;

    // Transposition factor for a curve value.
    static double FactorFor(double curveValue, double low, double high);
    // The mean curve value over the chunk [start, start + length) read lookBack samples
    // earlier, indices clamped to the curve.
    static double ChunkMean(const std::vector<double>& curve, long long start, std::size_t length,
                            long long lookBack);
};

} // namespace ZADRIX
