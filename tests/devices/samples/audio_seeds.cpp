// Writes the large seed of an audio reader fuzz target into the folder given: a
// 3 MB file ("wav" or "aiff") of 16 s of stereo 16-bit sound at 48 kHz.
#include "devices/samples/audio_file_builder.h"

#include <cmath>
#include <cstdint>
#include <string>

using namespace AudioFileBuilder;

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string kind = argv[2];
    constexpr std::uint32_t kRate = 48000;
    constexpr std::uint32_t kFrames = 16 * kRate;
    const bool aiff = kind == "aiff";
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
