#include "devices/dsp/basic_reverb.h"
#include "devices/dsp/gain.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ZADRIX
{

namespace
{
// H(2m) x = [H(m) (x1 + x2), H(m) (x1 - x2)]: one butterfly stage between the halves,
// then the half-size transform of each, unscaled; with the size known at compile time
// the whole transform unrolls.
template <typename Sample, int N> inline void HadamardUnscaled(Sample* data) noexcept
{
    if constexpr (N > 1)
    {
        constexpr int half = N / 2;
        for (int j = 0; j < half; ++j)
        {
            const Sample a = data[j];
            const Sample b = data[j + half];
            data[j] = a + b;
            data[j + half] = a - b;
        }
        HadamardUnscaled<Sample, half>(data);
        HadamardUnscaled<Sample, half>(data + half);
    }
}

template <typename Sample, int N> void HadamardFixed(Sample* data) noexcept
{
    HadamardUnscaled<Sample, N>(data);
    const Sample scale = Sample(1) / std::sqrt(Sample(N));
    for (int j = 0; j < N; ++j)
        data[j] *= scale;
}
} // namespace

template <typename Sample> void hadamardInPlace(Sample* data, int n) noexcept
{
    switch (n)
    {
    case 2:
        return HadamardFixed<Sample, 2>(data);
    case 4:
        return HadamardFixed<Sample, 4>(data);
    case 8:
        return HadamardFixed<Sample, 8>(data);
    case 16:
        return HadamardFixed<Sample, 16>(data);
    case 32:
        return HadamardFixed<Sample, 32>(data);
    default:
        break;
    }
    if (n < 2) return;
    for (int h = 1; h < n; h *= 2)
        for (int start = 0; start < n; start += 2 * h)
            for (int j = start; j < start + h; ++j)
            {
                const Sample a = data[j];
                const Sample b = data[j + h];
                data[j] = a + b;
                data[j + h] = a - b;
            }
    const Sample scale = Sample(1) / std::sqrt(Sample(n));
    for (int j = 0; j < n; ++j)
        data[j] *= scale;
}

template <typename Sample> void householderInPlace(Sample* data, int n) noexcept
{
    if (n < 1) return;
    Sample sum = 0;
    for (int j = 0; j < n; ++j)
        sum += data[j];
    const Sample factor = sum * (Sample(-2) / Sample(n));
    for (int j = 0; j < n; ++j)
        data[j] += factor;
}

template void hadamardInPlace<double>(double*, int) noexcept;
template void householderInPlace<double>(double*, int) noexcept;

// ---------------------------------------------------------------------------------------

template <typename Sample> double DiffusionStep<Sample>::Draw()
{
    // Two 32-bit outputs make one 64-bit fraction, low word first.
    const double a = static_cast<double>(Generator());
    const double b = static_cast<double>(Generator());
    return (a + b * 4294967296.0) * 5.421010862427522e-20; // 2^-64
}

template <typename Sample> void DiffusionStep<Sample>::configure(double sampleRate)
{
    SampleRate = sampleRate;
    Generator.seed(kSeed);
    const std::size_t n = static_cast<std::size_t>(std::max(ChannelCount, 0));
    DelaySamples.assign(n, 0);
    FlipPolarity.assign(n, false);
    int32_t longest = 0;
    for (std::size_t c = 0; c < n; ++c)
    {
        DelaySamples[c] = static_cast<int32_t>(RangeMs * 0.001 * SampleRate * Draw() + 0.5);
        longest = std::max(longest, DelaySamples[c]);
    }
    RingFrames = longest + 2;
    Ring.assign(n * static_cast<std::size_t>(RingFrames), Sample(0));
    WriteFrame = 0;
    Signs.assign(n, Sample(1));
    for (std::size_t c = 0; c < n; ++c)
    {
        FlipPolarity[c] = std::floor(2.0 * Draw()) == 1.0;
        Signs[c] = FlipPolarity[c] ? Sample(-1) : Sample(1);
    }
    Delayed.assign(n, Sample(0));
    Mixed.assign(n, Sample(0));
}

template <typename Sample>
void DiffusionStep<Sample>::processBlock(const Sample* const* in, Sample* const* out, int n) noexcept
{
    const int N = ChannelCount;
    for (int i = 0; i < n; ++i)
    {
        Sample* frame = Ring.data() + static_cast<std::size_t>(WriteFrame) * N;
        for (int c = 0; c < N; ++c)
            frame[c] = in[c][i];
        if (++WriteFrame == RingFrames) WriteFrame = 0;
        // A delay of D returns the input of D - 1 samples before; 0 the oldest frame.
        for (int c = 0; c < N; ++c)
        {
            int32_t r = WriteFrame - DelaySamples[c];
            if (r < 0) r += RingFrames;
            Mixed[c] = Ring[static_cast<std::size_t>(r) * N + c];
        }
        hadamardInPlace(Mixed.data(), N);
        for (int c = 0; c < N; ++c)
            out[c][i] = Mixed[c] * Signs[c];
    }
}

// ---------------------------------------------------------------------------------------

template <typename Sample>
MultiChannelMixedFeedback<Sample>::MultiChannelMixedFeedback(int32_t channels)
    : ChannelCount(channels), Delays(static_cast<std::size_t>(std::max(channels, 0))),
      DelaySamples(static_cast<std::size_t>(std::max(channels, 0)), 0)
{
}

template <typename Sample> void MultiChannelMixedFeedback<Sample>::configure(double sampleRate)
{
    SampleRate = sampleRate;
    const std::size_t n = static_cast<std::size_t>(std::max(ChannelCount, 0));
    Delays.resize(n);
    DelaySamples.resize(n);
    for (std::size_t c = 0; c < n; ++c)
    {
        // Channel 0 at the base delay, each further channel 10 % of it longer.
        DelaySamples[c] = static_cast<int32_t>((c * 0.1 + 1.0) * BaseDelayMs * 0.001 * SampleRate + 0.5);
        Delay<Sample>& line = Delays[c];
        line.Capacity = DelaySamples[c] + 4;
        line.Buffer.assign(static_cast<std::size_t>(line.Capacity), Sample(0));
        line.WriteIndex = 0;
    }
    Delayed.assign(n, Sample(0));
    Mixed.assign(n, Sample(0));
}

template <typename Sample>
void MultiChannelMixedFeedback<Sample>::processBlock(const Sample* const* in, Sample* const* out,
                                                     int n) noexcept
{
    const int N = ChannelCount;
    const Sample gain = static_cast<Sample>(DecayGain);
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < N; ++c)
        {
            const Delay<Sample>& line = Delays[c];
            int32_t r = line.WriteIndex - DelaySamples[c];
            if (r < 0) r += line.Capacity;
            Delayed[c] = line.Buffer[static_cast<std::size_t>(r)];
        }
        std::copy(Delayed.begin(), Delayed.end(), Mixed.begin());
        householderInPlace(Mixed.data(), N);
        for (int c = 0; c < N; ++c)
        {
            Delay<Sample>& line = Delays[c];
            line.Buffer[static_cast<std::size_t>(line.WriteIndex)] = Mixed[c] * gain + in[c][i];
            if (++line.WriteIndex == line.Capacity) line.WriteIndex = 0;
            out[c][i] = Delayed[c];
        }
    }
}

// ---------------------------------------------------------------------------------------

template <typename Sample> double BasicReverb<Sample>::DecayGainFor(double roomSizeMs, double rt60Seconds)
{
    if (!(roomSizeMs > 0.0) || !(rt60Seconds > 0.0) || !std::isfinite(roomSizeMs)) return 0.0;
    // -60 dB spread over the passes of 1.5 x the room size that fit into RT60.
    const double passes = rt60Seconds / (roomSizeMs * 1.5 * 0.001);
    const double gain = DbToGain(-60.0 / passes);
    return std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 0.0;
}

template <typename Sample>
void BasicReverb<Sample>::configure(int channels, int steps, double roomSizeMs, double rt60Seconds,
                                    double dry, double wet, double sampleRate, int blockSize, uint64_t length)
{
    // The mixing matrices need a power-of-two channel count.
    ChannelCount = channels >= 1 ? static_cast<int32_t>(std::bit_floor(static_cast<unsigned>(channels))) : 1;
    StepCount = std::max(steps, 0);
    BlockSize = std::max(blockSize, 1);
    RoomSizeMs = std::isfinite(roomSizeMs) ? std::clamp(roomSizeMs, 0.0, kMaxRoomSizeMs) : 0.0;
    RT60 = rt60Seconds;
    Dry = std::isfinite(dry) ? dry : 0.0;
    Wet = std::isfinite(wet) ? wet : 0.0;
    SampleRate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;

    Feedback = MultiChannelMixedFeedback<Sample>(ChannelCount);
    Feedback.BaseDelayMs = RoomSizeMs;
    Feedback.DecayGain = DecayGainFor(RoomSizeMs, RT60);
    Feedback.configure(SampleRate);

    Steps.clear();
    Steps.reserve(static_cast<std::size_t>(StepCount));
    for (int s = 0; s < StepCount; ++s)
    {
        Steps.emplace_back(ChannelCount, RoomSizeMs * std::pow(0.5, s + 1));
        Steps.back().configure(SampleRate);
    }

    const std::size_t total = static_cast<std::size_t>(ChannelCount) * static_cast<std::size_t>(BlockSize);
    DiffusionBuffer.assign(total, Sample(0));
    FeedbackBuffer.assign(total, Sample(0));
    DiffusionChannels.resize(static_cast<std::size_t>(ChannelCount));
    FeedbackChannels.resize(static_cast<std::size_t>(ChannelCount));
    for (int c = 0; c < ChannelCount; ++c)
    {
        DiffusionChannels[c] = DiffusionBuffer.data() + static_cast<std::size_t>(c) * BlockSize;
        FeedbackChannels[c] = FeedbackBuffer.data() + static_cast<std::size_t>(c) * BlockSize;
    }

    Length = length;
    FadeLength = static_cast<uint64_t>(static_cast<double>(Length) * 0.01);
    Position = 0;
}

template <typename Sample>
bool BasicReverb<Sample>::processBlock(const Sample* const* in, Sample* const* out, int n,
                                       const std::atomic<bool>* stop) noexcept
{
    n = std::clamp(n, 0, BlockSize);
    if (stop != nullptr && stop->load(std::memory_order_relaxed))
    {
        for (int c = 0; c < ChannelCount; ++c)
            std::fill(out[c], out[c] + n, Sample(0));
        return false;
    }

    const Sample* const* stepIn = in;
    if (Steps.empty())
        for (int c = 0; c < ChannelCount; ++c)
            std::copy(in[c], in[c] + n, DiffusionChannels[c]);
    for (DiffusionStep<Sample>& step : Steps)
    {
        step.processBlock(stepIn, DiffusionChannels.data(), n);
        stepIn = DiffusionChannels.data();
    }
    Feedback.processBlock(DiffusionChannels.data(), FeedbackChannels.data(), n);

    const Sample dry = static_cast<Sample>(Dry);
    const Sample wet = static_cast<Sample>(Wet);
    const uint64_t fadeStart = Length >= FadeLength ? Length - FadeLength : 0;
    for (int i = 0; i < n; ++i)
    {
        const uint64_t g = Position + static_cast<uint64_t>(i);
        if (g >= Length)
        {
            for (int c = 0; c < ChannelCount; ++c)
                out[c][i] = Sample(0);
            continue;
        }
        Sample fade = Sample(1);
        if (FadeLength != 0 && g >= fadeStart)
            fade = static_cast<Sample>(static_cast<double>(Length - g) / static_cast<double>(FadeLength));
        for (int c = 0; c < ChannelCount; ++c)
            out[c][i] = (dry * in[c][i] + wet * FeedbackChannels[c][i]) * fade;
    }
    Position += static_cast<uint64_t>(n);
    return true;
}

template class DiffusionStep<double>;
template class MultiChannelMixedFeedback<double>;
template class BasicReverb<double>;

} // namespace ZADRIX
