// Writes the large seed of an audio reader fuzz target into the folder given: a
// 3 MB file ("wav" or "aiff") of 16 s of stereo 16-bit sound at 48 kHz, or the same
// sound as FLAC ("flac").
#include "devices/samples/audio_file_builder.h"
#include "devices/samples/flac_builder.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace AudioFileBuilder;

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string kind = argv[2];
    constexpr std::uint32_t kRate = 48000;
    constexpr std::uint32_t kFrames = 16 * kRate;
    const bool aiff = kind == "aiff";
    if (kind == "flac")
    {
        std::vector<std::vector<std::int32_t>> channels(2);
        for (std::uint32_t i = 0; i < kFrames; ++i)
            for (int c = 0; c < 2; ++c)
                channels[c].push_back(static_cast<std::int32_t>(
                    std::lround(std::sin(2 * M_PI * (c ? 82.5 : 55.0) * i / kRate) * 30000.0)));
        WriteFile(std::string(argv[1]) + "/long_stereo_16bit.flac", Flac(channels, 16, kRate));
        return 0;
    }
    std::string data;
    data.reserve(std::size_t{kFrames} * 4);
    for (std::uint32_t i = 0; i < kFrames; ++i)
        for (const double hz : {55.0, 82.5})
        {
            const auto v = static_cast<std::uint16_t>(
                static_cast<std::int16_t>(std::lround(std::sin(2 * M_PI * hz * i / kRate) * 30000.0)));
            data += aiff ? BE16(v) : LE16(v);
        }
    const std::string file = aiff ? Aiff(2, kFrames, 16, kRate, data) : Wav(1, 2, kRate, 16, data);
    WriteFile(std::string(argv[1]) + "/long_stereo_16bit." + kind, file);
    return 0;
}
