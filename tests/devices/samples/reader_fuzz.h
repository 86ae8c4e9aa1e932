// The one check both audio-file reader fuzz targets make: any input either is
// refused or reads as a file that holds every frame it announces.
#pragma once

#include "devices/samples/audio_handler.h"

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
    for (const bool headerOnly : {true, false})
    {
        std::istringstream in(bytes);
        const auto d = read(in, headerOnly);
        if (!d.IsValid) continue;
        // A readable file holds every frame it announces, at a usable rate.
        if (d.NumChannels <= 0 || d.NumFrames == 0 ||
            d.NumFrames * static_cast<std::uint64_t>(d.NumChannels) > size ||
            !(d.SampleRate >= AudioHandler::kMinSampleRate))
            std::abort();
        if (!headerOnly && d.Channels.size() != static_cast<std::size_t>(d.NumChannels)) std::abort();
    }
    return 0;
}

} // namespace ZADRIX::test
