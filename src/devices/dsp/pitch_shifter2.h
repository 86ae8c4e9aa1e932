#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace ZADRIX
{

// Shifts the pitch of one channel along a curve without changing its length or timing:
// output sample k belongs to input sample k. Holds no state between calls.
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

    // Transposition factor for a curve value.
    static double FactorFor(double curveValue, double low, double high);
    // The mean curve value over the chunk [start, start + length) read lookBack samples
    // earlier, indices clamped to the curve.
    static double ChunkMean(const std::vector<double>& curve, long long start, std::size_t length,
                            long long lookBack);
};

} // namespace ZADRIX
