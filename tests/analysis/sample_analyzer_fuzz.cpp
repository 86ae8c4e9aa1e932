// Any audio a sampler can hold goes through the analyser: it must return a result or the
// empty result, with finite curves, and never crash.
#include "analysis/sample_analyzer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // First byte picks a rate; the rest are 16-bit samples, so values stay in the range
    // a file reader produces.
    static const double rates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0};
    const double rate = rates[data[0] % 5];
    std::vector<float> samples((size - 1) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        int16_t v;
        std::memcpy(&v, data + 1 + 2 * i, 2);
        samples[i] = static_cast<float>(v) / 32768.0f;
    }
    const auto [result, intermediate] = ZADRIX::DSP::SampleAnalyzer().analyze(samples, rate, {});
    for (const auto& p : result.pitchCurve)
        if (!std::isfinite(p.time) || !std::isfinite(p.value)) __builtin_trap();
    for (const auto& p : result.gainEnvelope)
        if (!std::isfinite(p.value)) __builtin_trap();
    if (!std::isfinite(result.phaseStartTime) || result.endSample > samples.size()) __builtin_trap();
    return 0;
}
