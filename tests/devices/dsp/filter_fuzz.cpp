// Band settings come from stored text: whatever they hold, a band's magnitude is a finite
// number, so the equaliser's map never carries NaN into the audio.
#include "devices/dsp/filter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    struct
    {
        int32_t type;
        double frequency, Q, gain;
        int32_t order;
        double at;
    } band;
    if (size < sizeof(band)) return 0;
    std::memcpy(&band, data, sizeof(band));
    const ZADRIX::Filter::FilterProps p =
        ZADRIX::Filter::GetCoeffs(48000.0, band.type, band.frequency, band.Q, band.gain, band.order);
    const double m = ZADRIX::Filter::GetAmplitudeResponse(&p, band.at, 48000.0);
    if (!std::isfinite(m)) __builtin_trap();
    return 0;
}
