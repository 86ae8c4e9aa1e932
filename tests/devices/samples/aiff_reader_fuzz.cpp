#include "devices/samples/audio_handler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool headerOnly : {true, false})
    {
        std::istringstream in(bytes);
        const auto d = ZADRIX::AudioHandler::ReadAIFF(in, headerOnly);
        if (!d.IsValid) continue;
        // A readable file holds every frame it announces, at a usable rate.
        if (d.NumChannels <= 0 || d.NumFrames == 0 ||
            d.NumFrames * static_cast<std::uint64_t>(d.NumChannels) > size ||
            !(d.SampleRate >= ZADRIX::AudioHandler::kMinSampleRate))
            std::abort();
        if (!headerOnly && d.Channels.size() != static_cast<std::size_t>(d.NumChannels)) std::abort();
    }
    return 0;
}
