/*
 * Renders a falling-sine kick into the writer's left buffer, copies it to the right, stores its
 * peak and publishes it. StandInKick renders again only when the rate differs and that render
 * yields samples.
 */
#include "plugin/engine/stand_in_kick.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ZADRIX
{

int RenderStandInKick(RenderHandOver& handOver, double sampleRate)
{
    constexpr double kLengthS = 0.4, kStartHz = 160.0, kEndHz = 45.0, kSweepS = 0.06, kDecayS = 0.12;
    // A rate that is zero, negative, NaN or infinite renders nothing and returns 0, so
    // ProcessRenders keeps its old rate.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return 0;
    const int n = static_cast<int>(kLengthS * sampleRate);
    AudioData& left = handOver.WriterLeft();
    AudioData& right = handOver.WriterRight();
    left.Samples.resize(static_cast<std::size_t>(n));
    double phase = 0.0, peak = 0.0;
    int peakIndex = 0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        // The pitch falls exponentially from 160 Hz toward 45 Hz; at t = 0.06 s it is about 87 Hz.
        const double hz = kEndHz + (kStartHz - kEndHz) * std::exp(-t / kSweepS);
        const double v = 0.9 * std::exp(-t / kDecayS) * std::sin(phase);
        phase += 2.0 * std::numbers::pi * hz / sampleRate;
        left.Samples[static_cast<std::size_t>(i)] = v;
        if (std::abs(v) > peak)
        {
            peak = std::abs(v);
            peakIndex = i;
        }
    }
    left.PeakIndex = peakIndex;
    right.Samples = left.Samples;
    right.PeakIndex = peakIndex;
    handOver.SetWriterPeak(peak > 0.0 ? peak : 1.0);
    handOver.Publish();
    return n;
}

void StandInKick::ProcessRenders(RenderHandOver& handOver, double sampleRate)
{
    if (sampleRate != mRate && RenderStandInKick(handOver, sampleRate) > 0) mRate = sampleRate;
}

} // namespace ZADRIX
