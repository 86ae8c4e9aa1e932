// The one check both audio-file reader fuzz targets make: any input either is
// refused by both reads or read alike by both, as a file that holds every frame
// it announces, with finite samples.
#pragma once

#include "devices/samples/audio_handler.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace ZADRIX::test
{

template <typename Reader> int FuzzAudioReader(const std::uint8_t* data, std::size_t size, Reader read)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream headerIn(bytes);
    std::istringstream fullIn(bytes);
    const auto header = read(headerIn, true);
    const auto full = read(fullIn, false);
    // The header-only read answers as the full read does: the file browser and the sampler
    // never disagree about a file.
    if (header.IsValid != full.IsValid) std::abort();
    if (!full.IsValid) return 0;
    if (header.SampleRate != full.SampleRate || header.NumChannels != full.NumChannels ||
        header.BitsPerSample != full.BitsPerSample || header.NumFrames != full.NumFrames ||
        !header.Channels.empty())
        std::abort();
    // A readable file holds every frame it announces, at a usable rate.
    if (full.NumChannels <= 0 || full.NumFrames == 0 ||
        full.NumFrames * static_cast<std::uint64_t>(full.NumChannels) > size ||
        !(full.SampleRate >= AudioHandler::kMinSampleRate))
        std::abort();
    if (full.Channels.size() != static_cast<std::size_t>(full.NumChannels)) std::abort();
    for (const auto& channel : full.Channels)
    {
        if (channel.size() != full.NumFrames) std::abort();
        for (const double v : channel)
            if (!std::isfinite(v)) std::abort();
    }
    return 0;
}

} // namespace ZADRIX::test
