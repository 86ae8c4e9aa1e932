#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/stop_check.h"

namespace ZADRIX
{

// Orthonormal Walsh-Hadamard transform (Sylvester order) of n values, n a power of two.
template <typename Sample> void hadamardInPlace(Sample* data, int n) noexcept;

// Samples of padding between channel buffers: three cache lines, so that channels whose lengths
// are powers of two do not all land in the same cache sets.
inline constexpr int kStagger = 24;
// Householder reflection: every value minus 2/n times the sum of all of them.
template <typename Sample> void householderInPlace(Sample* data, int n) noexcept;

template <typename Sample> struct Delay
{
    std::vector<Sample> Buffer;
    int32_t Capacity = 0;
    int32_t WriteIndex = 0;
};

// One diffusion step: a seeded random delay per channel, a Hadamard mix and random
// polarity flips. Every step draws the same sequence, so the reverb is reproducible.
template <typename Sample> class DiffusionStep
{
  public:
    static constexpr uint32_t kSeed = 888;
    // Samples written at a time; longer blocks are taken in pieces.
    static constexpr int32_t kMaxBlock = 2048;
    // Samples read from the history at a time, each channel's as one stretch.
    static constexpr int32_t kTile = 256;

    std::mt19937 Generator;
    double RangeMs = 0;
    int32_t ChannelCount = 0;
    double SampleRate = 44100;
    std::vector<int32_t> DelaySamples;
    std::vector<bool> FlipPolarity;
    // A delay of D returns the input of D - 1 samples before, a delay of 0 that of the
    // longest delay + 1 before (the oldest frame a ring of the longest delay + 2 frames held).
    std::vector<int32_t> Lags;
    int32_t RingFrames = 0;

    DiffusionStep(int32_t channels, double rangeMs) : RangeMs(rangeMs), ChannelCount(channels) {}

    void configure(double sampleRate);
    // Works in place when in and out name the same channels.
    void processBlock(const Sample* const* in, Sample* const* out, int n) noexcept;
    // Its history's storage, and letting go of it (configure sizes it again).
    std::size_t WorkBytes() const noexcept;
    void LetGoOfWork() noexcept;

  private:
    double Draw();
    template <int N> void MixTile(const Sample* const* from, Sample* const* out, int count) const noexcept;
    void MixTileAnyCount(const Sample* const* from, Sample* const* out, int count) noexcept;

    // Each channel's past inputs in a ring of HistorySize (a power of two) samples, channel c
    // at c * HistoryStride, with its first kTile samples repeated after its end, so that any
    // kTile samples from any place are one stretch.
    std::vector<Sample> History;
    int32_t HistorySize = 0;
    int32_t HistoryStride = 0;
    uint64_t Written = 0;        // samples written so far
    std::vector<Sample> Factors; // 1 / sqrt(N) with the channel's polarity
    std::vector<Sample> Mixed;   // one frame, for channel counts without a fixed kernel
};

// Feedback delay network: one delay line per channel, mixed by a Householder
// reflection and fed back with DecayGain.
template <typename Sample> class MultiChannelMixedFeedback
{
  public:
    // Samples taken at a time while no delay is shorter.
    static constexpr int32_t kTile = 256;

    double BaseDelayMs = 150;
    double DecayGain = 0.85;
    int32_t ChannelCount = 0;
    double SampleRate = 44100;
    std::vector<Delay<Sample>> Delays;
    std::vector<int32_t> DelaySamples;
    std::vector<Sample> Delayed, Mixed;
    std::vector<Sample> Sums; // a tile's Householder sums, sample by sample

    explicit MultiChannelMixedFeedback(int32_t channels = 0);
    MultiChannelMixedFeedback(MultiChannelMixedFeedback&&) noexcept = default;
    MultiChannelMixedFeedback& operator=(MultiChannelMixedFeedback&&) noexcept = default;

    void configure(double sampleRate);
    void processBlock(const Sample* const* in, Sample* const* out, int n) noexcept;

  private:
    // n samples that no delay reaches into: each delay's reads come before any write of them.
    void ProcessTile(const Sample* const* in, Sample* const* out, int offset, int n) noexcept;
    void ProcessSample(const Sample* const* in, Sample* const* out, int i) noexcept;
    int32_t ShortestDelay = 0;
};

template <typename Sample> class BasicReverb
{
  public:
    // Room sizes beyond this would only allocate delay lines nobody can hear as a room.
    static constexpr double kMaxRoomSizeMs = 1000.0;

    int32_t ChannelCount = 0;
    int32_t StepCount = 0;
    int32_t BlockSize = 0;
    double RoomSizeMs = 0;
    double RT60 = 0; // seconds
    double Dry = 0, Wet = 0;
    double SampleRate = 44100;
    MultiChannelMixedFeedback<Sample> Feedback;
    std::vector<DiffusionStep<Sample>> Steps;
    std::vector<Sample> DiffusionBuffer, FeedbackBuffer; // channel c at c * (BlockSize + kStagger)
    std::vector<Sample*> DiffusionChannels, FeedbackChannels;
    uint64_t Length = 0;
    uint64_t FadeLength = 0;
    uint64_t Position = 0;

    // The decay gain for a room size (ms) and reverb time (s). A room of size 0 (or a
    // reverb time of 0) has no feedback: the loop would otherwise never decay, or be 0/0.
    static double DecayGainFor(double roomSizeMs, double rt60Seconds);

    // channels: a power of two (16 for the room); any other count is reduced to one. Starts from
    // silence in the storage of the configuration before, which grows only when a size does.
    void configure(int channels, int steps, double roomSizeMs, double rt60Seconds, double dry, double wet,
                   double sampleRate, int blockSize, uint64_t length);

    // n <= BlockSize. Asks stop once; returns false, with silent outputs, when it is set: the
    // caller then abandons the rendering.
    bool processBlock(const Sample* const* in, Sample* const* out, int n,
                      const StopCheck& stop = {}) noexcept;

    // What the delay lines, the diffusion steps' histories and the block buffers hold (they follow
    // the room's size and the rate, not the sound's length), and letting go of it all: the next
    // configure sizes them again, to the same sound.
    std::size_t WorkBytes() const noexcept;
    void LetGoOfWork() noexcept;
};

extern template class DiffusionStep<double>;
extern template class MultiChannelMixedFeedback<double>;
extern template class BasicReverb<double>;

} // namespace ZADRIX
