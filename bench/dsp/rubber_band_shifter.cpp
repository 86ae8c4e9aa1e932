/*
 * Shifts the pitch of one mono signal with the Rubber Band library and returns exactly as many
 * samples as it was given. RubberBandShift returns nothing for empty input. For the flat setting
 * it calls Flat with a single factor taken from the curve's first value, or from 0.5 when the
 * curve is empty; every other setting goes to Following. Following feeds the signal in 32-sample
 * chunks to a real-time stretcher, sets the pitch from the curve mean of each chunk, and nudges
 * the time ratio so the output stays aligned while the stretcher's start delay drifts. It drops
 * the first delay samples it produces. Flat studies the whole signal, processes it in one call,
 * and then trims or zero-pads the result.
 */
#include "rubber_band_shifter.h"

#include <algorithm>
#include <cmath>

#include <rubberband/RubberBandStretcher.h>

#include "devices/dsp/pitch_shifter2.h"

namespace ZADRIX::Bench
{

namespace
{
using RubberBand::RubberBandStretcher;
constexpr RubberBandStretcher::Options kFollowing =
    RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionPitchHighConsistency |
    RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionEngineFiner |
    RubberBandStretcher::OptionWindowShort;
constexpr RubberBandStretcher::Options kFlat =
    RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionThreadingNever |
    RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionTransientsSmooth;
// This is the number of samples fed per process call, so the pitch factor and the time ratio can
// change only once per chunk.
constexpr std::size_t kChunk = 32;
// This is the fraction of the remaining misalignment corrected per chunk, spread over the chunk's
// 32 samples. The resulting nudge is clamped to ±kMaxRatioNudge.
constexpr double kRealignGain = 0.02;
constexpr double kMaxRatioNudge = 0.1;

std::vector<double> Following(const std::vector<double>& input, double rate, const std::vector<double>& curve,
                              double low, double high)
{
    const std::size_t n = input.size();
    auto factorForChunk = [&](long long start, std::size_t length, long long lookBack)
    { return PitchShifter2::FactorFor(PitchShifter2::ChunkMean(curve, start, length, lookBack), low, high); };
    RubberBandStretcher stretcher(static_cast<std::size_t>(rate), 1, kFollowing, 1.0,
                                  factorForChunk(0, 1, 0));
    stretcher.setMaxProcessSize(kChunk);
    const std::size_t pad = stretcher.getPreferredStartPad();
    const std::size_t delay = stretcher.getStartDelay();
    std::vector<float> inChunk(kChunk, 0.0f), outChunk;
    std::vector<double> collected;
    collected.reserve(n + delay + kChunk);
    // The output kept is the delay samples that come out before the signal, plus n samples of the
    // shifted signal.
    const std::size_t wanted = n + delay;
    auto drain = [&]
    {
        int available = stretcher.available();
        while (available > 0)
        {
            outChunk.resize(static_cast<std::size_t>(available));
            float* out = outChunk.data();
            const std::size_t got = stretcher.retrieve(&out, outChunk.size());
            // Samples past wanted are still retrieved so the stretcher's buffer empties, but they
            // are thrown away.
            for (std::size_t i = 0; i < got && collected.size() < wanted; ++i)
                collected.push_back(outChunk[i]);
            available = stretcher.available();
        }
    };
    // Feeding starts pad samples before the signal, so the first pad samples sent are zeros.
    long long position = -static_cast<long long>(pad);
    // This bounds how far feeding may run past the end of the signal, with zeros after n. It stops
    // the loop if the stretcher never yields wanted samples.
    const long long lastPosition = 2 * static_cast<long long>(n + pad + delay) + 65536;
    double realigned = 0.0;
    while (collected.size() < wanted && position < lastPosition)
    {
        for (std::size_t i = 0; i < kChunk; ++i)
        {
            const long long j = position + static_cast<long long>(i);
            inChunk[i] = j >= 0 && j < static_cast<long long>(n) ? static_cast<float>(input[j]) : 0.0f;
        }
        const long long lookBack = static_cast<long long>(pad + stretcher.getStartDelay());
        const double factor = factorForChunk(position, kChunk, lookBack);
        if (factor != stretcher.getPitchScale()) stretcher.setPitchScale(factor);
        // offset is how far the start delay has moved since construction, and realigned is how
        // much of that has already been corrected. Suppose the delay has grown by 64 samples and
        // nothing has been corrected yet. The nudge is then 0.02·64/32 = 0.04, the time ratio
        // 0.96, and realigned grows by 1.28, leaving 62.72 for the next chunk.
        const double offset = static_cast<double>(stretcher.getStartDelay()) - static_cast<double>(delay);
        const double nudge =
            std::clamp(kRealignGain * (offset - realigned) / kChunk, -kMaxRatioNudge, kMaxRatioNudge);
        if (1.0 - nudge != stretcher.getTimeRatio()) stretcher.setTimeRatio(1.0 - nudge);
        realigned += kChunk * nudge;
        const float* in = inChunk.data();
        stretcher.process(&in, kChunk, false);
        drain();
        position += static_cast<long long>(kChunk);
    }
    // If the bound stopped the loop early, the gap is zero-filled. Then the first delay samples
    // are dropped, leaving exactly n.
    collected.resize(wanted, 0.0);
    return std::vector<double>(collected.begin() + static_cast<std::ptrdiff_t>(delay), collected.end());
}

std::vector<double> Flat(const std::vector<double>& input, double rate, double factor)
{
    const std::size_t n = input.size();
    RubberBandStretcher stretcher(static_cast<std::size_t>(rate), 1, kFlat, 1.0, factor);
    const std::vector<float> in(input.begin(), input.end());
    const float* data = in.data();
    // The whole signal is studied, then processed in one call marked final, so all of the output
    // becomes available to drain.
    stretcher.setExpectedInputDuration(n);
    stretcher.study(&data, n, true);
    stretcher.process(&data, n, true);
    std::vector<double> out;
    out.reserve(n);
    std::vector<float> chunk;
    for (int available = stretcher.available(); available > 0; available = stretcher.available())
    {
        chunk.resize(static_cast<std::size_t>(available));
        float* o = chunk.data();
        const std::size_t got = stretcher.retrieve(&o, chunk.size());
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    // The output is cut or zero-padded to exactly n samples.
    out.resize(n, 0.0);
    return out;
}

} // namespace

std::vector<double> RubberBandShift(const std::vector<double>& input, double sampleRate,
                                    const std::vector<double>& curve, double low, double high,
                                    RubberBandSetting setting)
{
    if (input.empty()) return {};
    if (setting == RubberBandSetting::FlatCurve)
        return Flat(input, sampleRate,
                    PitchShifter2::FactorFor(curve.empty() ? 0.5 : curve.front(), low, high));
    return Following(input, sampleRate, curve, low, high);
}

} // namespace ZADRIX::Bench
