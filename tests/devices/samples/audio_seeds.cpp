// Writes the large seeds of an audio reader fuzz target into the folder given: a
// 3 MB file ("wav" or "aiff") of 16 s of stereo 16-bit sound at 48 kHz, or the same
// sound as FLAC ("flac"), and the crafted files whose harm lies in their size or layout:
// headers of more chunks than a reader walks, a FLAC header followed by a megabyte of
// zeros, FLAC streams without their length (one with a tag after its last frame) and one
// whose frames follow half a megabyte of padding.
#include "devices/samples/hostile_audio_files.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace AudioFileBuilder;

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string folder = argv[1];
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
        WriteFile(folder + "/long_stereo_16bit.flac", Flac(channels, 16, kRate));

        const std::string tone = FlacTone(2 * kRate);
        const std::string metadata = FlacMetadataOf(tone);
        // libFuzzer cuts its inputs to 1 MB: the zeros fill what is left of it.
        WriteFile(folder + "/header_then_zeros.flac",
                  metadata + std::string((1 << 20) - metadata.size(), '\0'));
        WriteFile(folder + "/no_length.flac", FlacWithoutTotal(tone));
        WriteFile(folder + "/no_length_then_tag.flac",
                  FlacWithoutTotal(tone) + "TAG" + std::string(125, ' '));
        // The stream information, then a padding block of 512 KB as the last metadata block.
        std::string padded = metadata;
        const std::size_t last = FlacLastMetadataBlock(padded);
        padded[last] = char(static_cast<unsigned char>(padded[last]) & 0x7F);
        padded += std::string("\x81\x08\x00\x00", 4) + std::string(1 << 19, '\0');
        WriteFile(folder + "/padding_before_frames.flac", padded + tone.substr(metadata.size()));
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
    WriteFile(folder + "/long_stereo_16bit." + kind, file);
    // Just within and far beyond the chunks a header walk takes.
    for (const std::uint32_t chunks : {1000u, 200000u})
        WriteFile(folder + "/empty_chunks_" + std::to_string(chunks) + "." + kind,
                  aiff ? AiffAfterEmptyChunks(chunks) : WavAfterEmptyChunks(chunks));
    return 0;
}
