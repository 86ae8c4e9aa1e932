// Any bytes given to the FLAC reader: a full read that succeeds agrees with the header read and
// holds finite samples within -1..1; a decoder error never escapes.
#include "devices/samples/audio_handler.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ZADRIX::AudioHandler;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream headerIn(bytes), fullIn(bytes), cutIn(bytes);
    const auto header = AudioHandler::ReadFLAC(headerIn, true);
    const auto full = AudioHandler::ReadFLAC(fullIn, false);
    const auto cut = AudioHandler::ReadFLAC(cutIn, false, 100);
    // Frames that decode have a header that reads; a damaged frame may hide behind a good header.
    if (full.IsValid && !header.IsValid) std::abort();
    if (!full.IsValid) return 0;
    if (header.SampleRate != full.SampleRate || header.NumChannels != full.NumChannels ||
        header.BitsPerSample != full.BitsPerSample || !header.Channels.empty())
        std::abort();
    // A stream that gave its length holds exactly that many frames.
    if (header.NumFrames != 0 && header.NumFrames != full.NumFrames) std::abort();
    if (full.Channels.size() != static_cast<std::size_t>(full.NumChannels) || full.NumFrames == 0 ||
        !(full.SampleRate >= AudioHandler::kMinSampleRate))
        std::abort();
    for (const auto& channel : full.Channels)
    {
        if (channel.size() != full.NumFrames) std::abort();
        for (const double v : channel)
            if (!std::isfinite(v) || v < -1.0 || v >= 1.0) std::abort();
    }
    // A read cut to 100 frames is the start of the whole one.
    if (!cut.IsValid || cut.Channels.empty() ||
        cut.Channels[0].size() != std::min<std::uint64_t>(100, full.NumFrames))
        std::abort();
    for (std::size_t i = 0; i < cut.Channels[0].size(); ++i)
        if (cut.Channels[0][i] != full.Channels[0][i]) std::abort();
    return 0;
}
