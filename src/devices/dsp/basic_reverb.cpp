#include "devices/dsp/basic_reverb.h"
#include "devices/dsp/gain.h"
#include "devices/dsp/render_buffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace ZADRIX
{

namespace
{
// H(2m) x = [H(m) (x1 + x2), H(m) (x1 - x2)]: one butterfly stage between the halves,
// then the half-size transform of each, unscaled; with the size known at compile time
// the whole transform unrolls. Sample may be a vector of samples, each transformed alike.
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
    Lags.assign(n, 0);
    int32_t longestLag = 0;
    for (std::size_t c = 0; c < n; ++c)
    {
        Lags[c] = DelaySamples[c] >= 1 ? DelaySamples[c] - 1 : RingFrames - 1;
        longestLag = std::max(longestLag, Lags[c]);
    }
    // A block's samples are all written before any is read: the ring holds them and the
    // longest lag behind them.
    HistorySize = static_cast<int32_t>(std::bit_ceil(static_cast<uint64_t>(longestLag) + kMaxBlock));
    // Channels a power of two apart would all fall into the same cache sets.
    HistoryStride = HistorySize + kTile + kStagger;
    // Silence from the start, written over the storage of the render before.
    const std::size_t history = n * static_cast<std::size_t>(HistoryStride);
    LetGoOfOversizedBuffer(History, history);
    History.assign(history, Sample(0));
    Written = 0;
    // The mix's 1 / sqrt(N) (none for one channel) times the polarity: a product with +-1 is exact.
    const Sample scale = n >= 2 ? Sample(1) / std::sqrt(Sample(static_cast<double>(n))) : Sample(1);
    Factors.assign(n, scale);
    for (std::size_t c = 0; c < n; ++c)
    {
        FlipPolarity[c] = std::floor(2.0 * Draw()) == 1.0;
        if (FlipPolarity[c]) Factors[c] = -scale;
    }
    Mixed.assign(n, Sample(0));
}

namespace
{
// Two samples of a channel side by side.
using Pair = double __attribute__((vector_size(16)));

Pair LoadPair(const double* p) noexcept
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StorePair(double* p, Pair v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace

template <typename Sample>
template <int N>
void DiffusionStep<Sample>::MixTile(const Sample* const* from, Sample* const* out, int count) const noexcept
{
    int i = 0;
    if constexpr (std::is_same_v<Sample, double>)
        for (; i + 2 <= count; i += 2)
        {
            Pair x[N];
            for (int c = 0; c < N; ++c)
                x[c] = LoadPair(from[c] + i);
            HadamardUnscaled<Pair, N>(x); // the same sums, two samples at once
            for (int c = 0; c < N; ++c)
                StorePair(out[c] + i, x[c] * Factors[static_cast<std::size_t>(c)]);
        }
    for (; i < count; ++i)
    {
        Sample x[N];
        for (int c = 0; c < N; ++c)
            x[c] = from[c][i];
        HadamardUnscaled<Sample, N>(x);
        for (int c = 0; c < N; ++c)
            out[c][i] = x[c] * Factors[static_cast<std::size_t>(c)];
    }
}

template <typename Sample>
void DiffusionStep<Sample>::MixTileAnyCount(const Sample* const* from, Sample* const* out, int count) noexcept
{
    const int N = ChannelCount;
    for (int i = 0; i < count; ++i)
    {
        for (int c = 0; c < N; ++c)
            Mixed[static_cast<std::size_t>(c)] = from[c][i];
        // The mix with its own 1 / sqrt(N) (none for one channel), then the polarity.
        hadamardInPlace(Mixed.data(), N);
        for (int c = 0; c < N; ++c)
            out[c][i] = Mixed[static_cast<std::size_t>(c)] *
                        (FlipPolarity[static_cast<std::size_t>(c)] ? Sample(-1) : Sample(1));
    }
}

template <typename Sample>
void DiffusionStep<Sample>::processBlock(const Sample* const* in, Sample* const* out, int n) noexcept
{
    const int N = ChannelCount;
    if (N <= 0 || HistorySize <= 0) return;
    const uint64_t mask = static_cast<uint64_t>(HistorySize) - 1;
    constexpr int kMaxChannels = 64;
    const Sample* from[kMaxChannels];
    Sample* to[kMaxChannels];
    for (int start = 0; start < n; start += kMaxBlock)
    {
        const int m = std::min(kMaxBlock, n - start);
        // The block's inputs into each channel's ring (and the start of the ring once more after it).
        const uint64_t first = Written;
        const std::size_t at = static_cast<std::size_t>(first & mask);
        const std::size_t head = std::min<std::size_t>(static_cast<std::size_t>(m), HistorySize - at);
        for (int c = 0; c < N; ++c)
        {
            Sample* ring = History.data() + static_cast<std::size_t>(c) * HistoryStride;
            const Sample* source = in[c] + start;
            std::copy_n(source, head, ring + at);
            std::copy_n(source + head, m - head, ring);
            // The part that landed in the ring's first kTile slots, once more after its end.
            if (at < static_cast<std::size_t>(kTile))
                std::copy_n(ring + at, std::min<std::size_t>(head, kTile - at), ring + HistorySize + at);
            if (head < static_cast<std::size_t>(m))
                std::copy_n(ring, std::min<std::size_t>(m - head, kTile), ring + HistorySize);
        }
        Written += static_cast<uint64_t>(m);
        // Read back tile by tile, each channel its lag behind, and mix.
        for (int t = 0; t < m; t += kTile)
        {
            const int count = std::min(kTile, m - t);
            if (N > kMaxChannels)
            {
                // More channels than the pointers hold: one sample at a time.
                for (int i = 0; i < count; ++i)
                {
                    for (int c = 0; c < N; ++c)
                    {
                        const uint64_t slot =
                            (first + static_cast<uint64_t>(t + i) - static_cast<uint64_t>(Lags[c])) & mask;
                        Mixed[static_cast<std::size_t>(c)] =
                            History[static_cast<std::size_t>(c) * HistoryStride + slot];
                    }
                    hadamardInPlace(Mixed.data(), N);
                    for (int c = 0; c < N; ++c)
                        out[c][start + t + i] =
                            Mixed[static_cast<std::size_t>(c)] *
                            (FlipPolarity[static_cast<std::size_t>(c)] ? Sample(-1) : Sample(1));
                }
                continue;
            }
            for (int c = 0; c < N; ++c)
            {
                const uint64_t slot =
                    (first + static_cast<uint64_t>(t) - static_cast<uint64_t>(Lags[c])) & mask;
                from[c] = History.data() + static_cast<std::size_t>(c) * HistoryStride + slot;
                to[c] = out[c] + start + t;
            }
            switch (N)
            {
            case 2:
                MixTile<2>(from, to, count);
                break;
            case 4:
                MixTile<4>(from, to, count);
                break;
            case 8:
                MixTile<8>(from, to, count);
                break;
            case 16:
                MixTile<16>(from, to, count);
                break;
            case 32:
                MixTile<32>(from, to, count);
                break;
            default:
                MixTileAnyCount(from, to, count);
                break;
            }
        }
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
    ShortestDelay = n > 0 ? INT32_MAX : 0;
    std::size_t kept = 0, needed = 0;
    for (std::size_t c = 0; c < n; ++c)
    {
        // Channel 0 at the base delay, each further channel 10 % of it longer.
        DelaySamples[c] = static_cast<int32_t>((c * 0.1 + 1.0) * BaseDelayMs * 0.001 * SampleRate + 0.5);
        Delays[c].Capacity = DelaySamples[c] + 4;
        ShortestDelay = std::min(ShortestDelay, DelaySamples[c]);
        kept += Delays[c].Buffer.capacity();
        needed += static_cast<std::size_t>(Delays[c].Capacity);
    }
    // The lines keep their storage as render buffers do, counted together: each alone stays below
    // what a render buffer lets go of, while all of them after a large room at a high rate hold
    // tens of megabytes.
    if (kept > kKeptRenderValues && kept / 2 > needed)
        for (Delay<Sample>& line : Delays)
            std::vector<Sample>().swap(line.Buffer);
    for (Delay<Sample>& line : Delays)
    {
        // Silence from the start, written over the storage of the render before.
        line.Buffer.assign(static_cast<std::size_t>(line.Capacity), Sample(0));
        line.WriteIndex = 0;
    }
    Delayed.assign(n * static_cast<std::size_t>(kTile), Sample(0));
    Mixed.assign(n, Sample(0));
    Sums.assign(static_cast<std::size_t>(kTile), Sample(0));
}

template <typename Sample>
void MultiChannelMixedFeedback<Sample>::ProcessSample(const Sample* const* in, Sample* const* out,
                                                      int i) noexcept
{
    const int N = ChannelCount;
    const Sample gain = static_cast<Sample>(DecayGain);
    Sample* delayed = Delayed.data();
    for (int c = 0; c < N; ++c)
    {
        const Delay<Sample>& line = Delays[c];
        int32_t r = line.WriteIndex - DelaySamples[c];
        if (r < 0) r += line.Capacity;
        delayed[c] = line.Buffer[static_cast<std::size_t>(r)];
    }
    std::copy(delayed, delayed + N, Mixed.begin());
    householderInPlace(Mixed.data(), N);
    for (int c = 0; c < N; ++c)
    {
        Delay<Sample>& line = Delays[c];
        line.Buffer[static_cast<std::size_t>(line.WriteIndex)] = Mixed[c] * gain + in[c][i];
        if (++line.WriteIndex == line.Capacity) line.WriteIndex = 0;
        out[c][i] = delayed[c];
    }
}

// ProcessSample for n samples at once: every read of the tile lies before its writes, so all are
// read first; the Householder sums run over the channels in the same order for each sample.
template <typename Sample>
void MultiChannelMixedFeedback<Sample>::ProcessTile(const Sample* const* in, Sample* const* out, int offset,
                                                    int n) noexcept
{
    const int N = ChannelCount;
    const Sample gain = static_cast<Sample>(DecayGain);
    const Sample toFactor = Sample(-2) / Sample(N);
    Sample* const sums = Sums.data();
    std::fill(sums, sums + n, Sample(0));
    for (int c = 0; c < N; ++c)
    {
        const Delay<Sample>& line = Delays[c];
        int32_t r = line.WriteIndex - DelaySamples[c];
        if (r < 0) r += line.Capacity;
        Sample* const delayed = Delayed.data() + static_cast<std::size_t>(c) * kTile;
        const int head = std::min(n, line.Capacity - r);
        std::copy_n(line.Buffer.data() + r, head, delayed);
        std::copy_n(line.Buffer.data(), n - head, delayed + head);
        for (int i = 0; i < n; ++i)
            sums[i] += delayed[i];
    }
    for (int i = 0; i < n; ++i)
        sums[i] *= toFactor;
    for (int c = 0; c < N; ++c)
    {
        Delay<Sample>& line = Delays[c];
        const Sample* const delayed = Delayed.data() + static_cast<std::size_t>(c) * kTile;
        const Sample* const input = in[c] + offset;
        Sample* const output = out[c] + offset;
        int w = line.WriteIndex;
        for (int i = 0; i < n; ++i)
        {
            line.Buffer[static_cast<std::size_t>(w)] = (delayed[i] + sums[i]) * gain + input[i];
            if (++w == line.Capacity) w = 0;
            output[i] = delayed[i];
        }
        line.WriteIndex = w;
    }
}

template <typename Sample>
void MultiChannelMixedFeedback<Sample>::processBlock(const Sample* const* in, Sample* const* out,
                                                     int n) noexcept
{
    int i = 0;
    while (i < n)
    {
        if (ShortestDelay < 1)
        {
            // A line read where it is written: one sample at a time.
            ProcessSample(in, out, i++);
            continue;
        }
        const int count = std::min({n - i, ShortestDelay, kTile});
        ProcessTile(in, out, i, count);
        i += count;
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

    // The network and the steps are set up again in place: a render of the same sizes as the one
    // before writes into its storage instead of touching fresh memory.
    Feedback.ChannelCount = ChannelCount;
    Feedback.BaseDelayMs = RoomSizeMs;
    Feedback.DecayGain = DecayGainFor(RoomSizeMs, RT60);
    Feedback.configure(SampleRate);

    const std::size_t stepCount = static_cast<std::size_t>(StepCount);
    if (Steps.size() > stepCount)
        Steps.erase(Steps.begin() + static_cast<std::ptrdiff_t>(stepCount), Steps.end());
    Steps.reserve(stepCount);
    for (std::size_t s = 0; s < stepCount; ++s)
    {
        const double rangeMs = RoomSizeMs * std::pow(0.5, static_cast<double>(s) + 1.0);
        if (s == Steps.size())
            Steps.emplace_back(ChannelCount, rangeMs);
        else
        {
            Steps[s].ChannelCount = ChannelCount;
            Steps[s].RangeMs = rangeMs;
        }
        Steps[s].configure(SampleRate);
    }

    // Channels a power of two apart would all fall into the same cache sets.
    const std::size_t stride = static_cast<std::size_t>(BlockSize) + kStagger;
    const std::size_t total = static_cast<std::size_t>(ChannelCount) * stride;
    DiffusionBuffer.assign(total, Sample(0));
    FeedbackBuffer.assign(total, Sample(0));
    DiffusionChannels.resize(static_cast<std::size_t>(ChannelCount));
    FeedbackChannels.resize(static_cast<std::size_t>(ChannelCount));
    for (int c = 0; c < ChannelCount; ++c)
    {
        DiffusionChannels[c] = DiffusionBuffer.data() + static_cast<std::size_t>(c) * stride;
        FeedbackChannels[c] = FeedbackBuffer.data() + static_cast<std::size_t>(c) * stride;
    }

    Length = length;
    FadeLength = static_cast<uint64_t>(static_cast<double>(Length) * 0.01);
    Position = 0;
}

template <typename Sample>
bool BasicReverb<Sample>::processBlock(const Sample* const* in, Sample* const* out, int n,
                                       const StopCheck& stop) noexcept
{
    n = std::clamp(n, 0, BlockSize);
    if (stop())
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
    // Up to the fade the factor is 1, which changes no value; in the fade each sample has its
    // own; past the length, silence.
    const auto before = [&](uint64_t end)
    {
        return static_cast<int>(
            std::clamp<uint64_t>(end > Position ? end - Position : 0, 0, static_cast<uint64_t>(n)));
    };
    const int fading = FadeLength != 0 ? before(fadeStart) : before(Length);
    const int ending = before(Length);
    for (int c = 0; c < ChannelCount; ++c)
    {
        const Sample* const input = in[c];
        const Sample* const feedback = FeedbackChannels[c];
        Sample* const output = out[c];
        for (int i = 0; i < fading; ++i)
            output[i] = dry * input[i] + wet * feedback[i];
        for (int i = fading; i < ending; ++i)
        {
            const uint64_t g = Position + static_cast<uint64_t>(i);
            const Sample fade =
                static_cast<Sample>(static_cast<double>(Length - g) / static_cast<double>(FadeLength));
            output[i] = (dry * input[i] + wet * feedback[i]) * fade;
        }
        std::fill(output + ending, output + n, Sample(0));
    }
    Position += static_cast<uint64_t>(n);
    return true;
}

template <typename Sample> std::size_t BasicReverb<Sample>::WorkBytes() const noexcept
{
    std::size_t bytes = HeldBytes(DiffusionBuffer) + HeldBytes(FeedbackBuffer) + HeldBytes(Feedback.Delayed) +
                        HeldBytes(Feedback.Mixed) + HeldBytes(Feedback.Sums);
    for (const Delay<Sample>& line : Feedback.Delays)
        bytes += HeldBytes(line.Buffer);
    for (const DiffusionStep<Sample>& step : Steps)
        bytes += step.WorkBytes();
    return bytes;
}

template <typename Sample> void BasicReverb<Sample>::LetGoOfWork() noexcept
{
    LetGoOfBuffer(DiffusionBuffer);
    LetGoOfBuffer(FeedbackBuffer);
    DiffusionChannels.assign(DiffusionChannels.size(), nullptr);
    FeedbackChannels.assign(FeedbackChannels.size(), nullptr);
    LetGoOfBuffer(Feedback.Delayed);
    LetGoOfBuffer(Feedback.Mixed);
    LetGoOfBuffer(Feedback.Sums);
    for (Delay<Sample>& line : Feedback.Delays)
        LetGoOfBuffer(line.Buffer);
    for (DiffusionStep<Sample>& step : Steps)
        step.LetGoOfWork();
}

template <typename Sample> std::size_t DiffusionStep<Sample>::WorkBytes() const noexcept
{
    return HeldBytes(History) + HeldBytes(Mixed);
}

template <typename Sample> void DiffusionStep<Sample>::LetGoOfWork() noexcept
{
    LetGoOfBuffer(History);
    LetGoOfBuffer(Mixed);
}

template class DiffusionStep<double>;
template class MultiChannelMixedFeedback<double>;
template class BasicReverb<double>;

} // namespace ZADRIX
