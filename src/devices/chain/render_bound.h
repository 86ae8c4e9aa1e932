// The most a chain renders: every device keeps what it shows of a render (its oscillogram and the
// outputs it is drawn from, a few buffers of the sound's length), so that what a render holds grows
// with the devices times the length. A chain beyond the bound is not rendered, and says why.
#pragma once

#include <cstddef>

namespace ZADRIX
{

// Samples of the sound (the work length with its tail) summed over the devices a render reads:
// 2^24 of them, at about 24 bytes a device keeps per sample, hold some 400 MB. A chain of 256
// devices renders up to 65,536 samples (1.3 s at 48 kHz); one of the factory sounds, at most 11
// devices, up to 30 s at 48 kHz.
inline constexpr std::size_t kMaxRenderedDeviceSamples = std::size_t{1} << 24;

// Whether a chain of devices renders samples of sound (the work length with its tail).
constexpr bool RenderFitsTheBound(std::size_t devices, std::size_t samples) noexcept
{
    return devices == 0 || samples <= kMaxRenderedDeviceSamples / devices;
}

} // namespace ZADRIX
