#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/stop_check.h"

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
//
// Every read of the heads and of their search for periods lies within a fraction of a second of
// the output sample being made, so the shift holds only that much of the channel: it reads the
// channel in pieces as it goes and hands the result on in pieces.
class PitchShifter2
{
  public:
    // The transposition follows the curve in chunks of this many samples.
    static constexpr std::size_t kChunkLength = 32;

    // A channel or a curve read in pieces: Read writes values first..first+count-1 (all within its
    // size) to `to`. The shift reads each in order, the curve twice (a look for any transposition,
    // then the shift).
    class Source
    {
      public:
        virtual ~Source() = default;
        virtual void Read(std::size_t first, std::size_t count, double* to) = 0;
    };
    // Where the result goes: Write takes values first..first+count-1 in order.
    class Sink
    {
      public:
        virtual ~Sink() = default;
        virtual void Write(std::size_t first, const double* values, std::size_t count) = 0;
    };

    // curve: values indexed in input samples (a shorter curve holds its last value),
    // nominally 0..1, mapped linearly onto low..high cents (not clamped).
    // Returns the shifted channel (input.size() samples), or an empty vector when
    // stop was set during the call.
    std::vector<double> PitchShiftAudio(const std::vector<double>& input, double sampleRate,
                                        const std::vector<double>& curve, double low, double high,
                                        const StopCheck& stop = {}) const;

    // The same on a channel of `size` samples and a curve of curveSize values read in pieces, each
    // piece of the result handed to output as soon as it is made. False when stopped (output then
    // has a part of the result).
    bool PitchShiftPieces(Source& input, std::size_t size, double sampleRate, Source& curve,
                          std::size_t curveSize, double low, double high, Sink& output,
                          const StopCheck& stop = {}) const;

    // Both channels of a render along one curve: shifted once when they are equal, else
    // the right one on a thread of its own. Either result is empty when stopped.
    std::pair<std::vector<double>, std::vector<double>>
    PitchShiftStereo(const std::vector<double>& left, const std::vector<double>& right, double sampleRate,
                     const std::vector<double>& curve, double low, double high,
                     const StopCheck& stop = {}) const;

    // Runs right on a thread of its own and left on this one (both here, in turn, where no thread
    // is to be had); returns when both have ended, with what either threw thrown here.
    static void OnTwoThreads(const std::function<void()>& left, const std::function<void()>& right);

    // Transposition factor for a curve value.
    static double FactorFor(double curveValue, double low, double high);
    // The mean curve value over the chunk [start, start + length) read lookBack samples
    // earlier, indices clamped to the curve.
    static double ChunkMean(const std::vector<double>& curve, long long start, std::size_t length,
                            long long lookBack);
};

} // namespace ZADRIX
