/*
 * Writes an interleaved 32-bit IEEE float WAV file: a RIFF header, an 18-byte fmt chunk, a fact
 * chunk holding the frame count, then the samples. Put32 and Put16 emit little-endian bytes
 * whatever the host byte order.
 */
#include "host/wav_writer.h"

#include <cstdint>
#include <fstream>

namespace ZADRIX::Host
{
namespace
{
void Put32(std::ofstream& f, uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    f.write(b, 4);
}
void Put16(std::ofstream& f, uint16_t v)
{
    const char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    f.write(b, 2);
}
} // namespace

bool WriteFloatWav(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate)
{
    const uint16_t nChannels = static_cast<uint16_t>(channels.size());
    const uint32_t frames = channels.empty() ? 0 : static_cast<uint32_t>(channels[0].size());
    // For 2 channels and 1000 frames this gives 8000 bytes.
    const uint32_t dataBytes = frames * nChannels * 4;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write("RIFF", 4);
    // The size counts everything after this field: "WAVE" plus each chunk's 8-byte header and
    // body, so 4+26+12+8008 = 8050 for the example above.
    Put32(f, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
    f.write("WAVE", 4);
    f.write("fmt ", 4);
    Put32(f, 18);
    Put16(f, 3); // IEEE float
    Put16(f, nChannels);
    Put32(f, static_cast<uint32_t>(sampleRate));
    Put32(f, static_cast<uint32_t>(sampleRate) * nChannels * 4);
    // Block align is bytes per frame, 8 for stereo.
    Put16(f, static_cast<uint16_t>(nChannels * 4));
    Put16(f, 32);
    // A zero extension size is why the fmt chunk is 18 bytes.
    Put16(f, 0);
    f.write("fact", 4); // required beside non-PCM formats
    Put32(f, 4);
    Put32(f, frames);
    f.write("data", 4);
    Put32(f, dataBytes);
    // The frame count comes from channel 0, and samples are interleaved channel by channel within
    // each frame.
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            f.write(reinterpret_cast<const char*>(&channel[i]), 4);
    // False if any write failed.
    return static_cast<bool>(f);
}

} // namespace ZADRIX::Host
