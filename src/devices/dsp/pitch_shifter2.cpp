#include "devices/dsp/pitch_shifter2.h"

#include <algorithm>
#include <cmath>

#include <rubberband/RubberBandStretcher.h>

namespace ZADRIX
{

namespace
{
using RubberBand::RubberBandStretcher;
// Real-time mode lets the transposition change between chunks and high consistency keeps
// those changes free of discontinuities. The finer engine with its short window holds a
// steady pitch exactly (the faster engine wobbles by about 2 % an octave down) at a
// comparable cost. One thread: renders already run on a worker.
constexpr RubberBandStretcher::Options kStretcherOptions =
    RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionPitchHighConsistency |
    RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionEngineFiner |
    RubberBandStretcher::OptionWindowShort;

// The stretcher's latency shrinks as the pitch rises (about 1/factor). A curve that moves
// away from its first value would drag the output away from its input by the difference
// (40 ms for two octaves at 96 kHz), so the time ratio is nudged around 1 until the output
// has caught up: per chunk by this share of the remaining offset, within kMaxRatioNudge.
constexpr double kRealignGain = 0.02;
constexpr double kMaxRatioNudge = 0.1;

// Factors beyond these would only alias or vanish; the curve's nominal range is one
// octave either way.
constexpr double kMinFactor = 1.0 / 16.0;
constexpr double kMinRate = 8000.0;
constexpr double kMaxRate = 768000.0;
constexpr double kMaxFactor = 16.0;
} // namespace

double PitchShifter2::FactorFor(double curveValue, double low, double high)
{
    const double cents = curveValue * (high - low) + low;
    const double factor = std::pow(2.0, cents / 100.0 / 12.0);
    if (!std::isfinite(factor)) return cents > 0.0 ? kMaxFactor : (cents < 0.0 ? kMinFactor : 1.0);
    return std::clamp(factor, kMinFactor, kMaxFactor);
}

double PitchShifter2::ChunkMean(const std::vector<double>& curve, long long start, std::size_t length,
                                long long lookBack)
{
    if (curve.empty() || length == 0) return 0.5;
    const long long last = static_cast<long long>(curve.size()) - 1;
    double sum = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const long long index = std::clamp(start + static_cast<long long>(i) - lookBack, 0LL, last);
        sum += curve[static_cast<std::size_t>(index)];
    }
    return sum / static_cast<double>(length);
}

std::vector<double> PitchShifter2::PitchShiftAudio(const std::vector<double>& input, double sampleRate,
                                                   const std::vector<double>& curve, double low, double high,
                                                   const std::atomic<bool>* stop) const
{
    const std::size_t n = input.size();
    if (n == 0) return {};
    // The rate only sizes the stretcher's windows; outside the range of real hosts it
    // would make them degenerate.
    const double rate = std::isfinite(sampleRate) ? std::clamp(sampleRate, kMinRate, kMaxRate) : 48000.0;
    // No transposition anywhere: the input itself is the exact answer, without the
    // stretcher's smearing of the attack.
    if (curve.empty() ||
        std::all_of(curve.begin(), curve.end(), [&](double v) { return FactorFor(v, low, high) == 1.0; }))
        return input;
    // A curve value that is not a number counts as no transposition (FactorFor).
    auto factorForChunk = [&](long long start, std::size_t length, long long lookBack)
    { return FactorFor(ChunkMean(curve, start, length, lookBack), low, high); };

    RubberBandStretcher stretcher(static_cast<std::size_t>(rate), 1, kStretcherOptions, 1.0,
                                  factorForChunk(0, 1, 0));
    stretcher.setMaxProcessSize(kChunkLength);
    // Pad the start so the first input sample sits where the stretcher's analysis is
    // complete, and drop the output that precedes it: output k then belongs to input k.
    const std::size_t pad = stretcher.getPreferredStartPad();
    const std::size_t delay = stretcher.getStartDelay();

    std::vector<float> inChunk(kChunkLength, 0.0f);
    std::vector<float> outChunk;
    std::vector<double> collected;
    collected.reserve(n + delay + kChunkLength);
    const std::size_t wanted = n + delay;

    auto drain = [&]
    {
        int available = stretcher.available();
        while (available > 0)
        {
            outChunk.resize(static_cast<std::size_t>(available));
            float* out = outChunk.data();
            const std::size_t got = stretcher.retrieve(&out, outChunk.size());
            for (std::size_t i = 0; i < got && collected.size() < wanted; ++i)
                collected.push_back(outChunk[i]);
            available = stretcher.available();
        }
    };

    // Feed in pad zeros, then the input, then zeros until every input sample is out.
    long long position = -static_cast<long long>(pad);
    const long long lastPosition = 2 * static_cast<long long>(n + pad + delay) + 65536;
    double realigned = 0.0; // output samples the time ratio has already made up
    std::size_t chunks = 0;
    while (collected.size() < wanted && position < lastPosition)
    {
        if (++chunks % 64 == 0 && stop != nullptr && stop->load(std::memory_order_relaxed)) return {};
        for (std::size_t i = 0; i < kChunkLength; ++i)
        {
            const long long j = position + static_cast<long long>(i);
            inChunk[i] = j >= 0 && j < static_cast<long long>(n) ? static_cast<float>(input[j]) : 0.0f;
        }
        // The transposition acts on the output leaving the stretcher, which belongs to the
        // input fed pad + latency samples earlier; reading the curve that far back puts a
        // pitch change where it is drawn.
        const long long lookBack = static_cast<long long>(pad + stretcher.getStartDelay());
        const double factor = factorForChunk(position, kChunkLength, lookBack);
        if (factor != stretcher.getPitchScale()) stretcher.setPitchScale(factor);
        const double offset = static_cast<double>(stretcher.getStartDelay()) - static_cast<double>(delay);
        const double nudge =
            std::clamp(kRealignGain * (offset - realigned) / kChunkLength, -kMaxRatioNudge, kMaxRatioNudge);
        if (1.0 - nudge != stretcher.getTimeRatio()) stretcher.setTimeRatio(1.0 - nudge);
        realigned += kChunkLength * nudge;
        const float* in = inChunk.data();
        stretcher.process(&in, kChunkLength, false);
        drain();
        position += static_cast<long long>(kChunkLength);
    }

    collected.resize(wanted, 0.0);
    return std::vector<double>(collected.begin() + static_cast<std::ptrdiff_t>(delay), collected.end());
}

} // namespace ZADRIX
