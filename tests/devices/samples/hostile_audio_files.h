#pragma once

// Crafted audio files whose harm lies in their size or their layout on disk, not in a few bytes:
// headers of millions of chunks, a FLAC stream that loses its frames after a valid header (the rest
// a sparse hole that costs no disk), a FLAC stream that does not give its length. The reader tests,
// the benchmarks and the fuzz targets' seed writer make them here.

#include "devices/samples/audio_file_builder.h"
#include "devices/samples/flac_builder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace AudioFileBuilder
{

// A WAV whose "fmt " and "data" chunks come after `chunks` empty "junk" chunks (8 bytes each).
inline std::string WavAfterEmptyChunks(std::uint32_t chunks)
{
    std::string body;
    body.reserve(std::size_t{chunks} * 8 + 64);
    const std::string empty = "junk" + LE32(0);
    for (std::uint32_t i = 0; i < chunks; ++i)
        body += empty;
    body += Fmt(1, 1, 48000, 16) + Chunk("data", std::string(96, '\0'));
    return Riff(body);
}

// The same for AIFF: empty "ANNO" chunks before "COMM" and "SSND".
inline std::string AiffAfterEmptyChunks(std::uint32_t chunks)
{
    std::string body;
    body.reserve(std::size_t{chunks} * 8 + 64);
    const std::string empty = "ANNO" + BE32(0);
    for (std::uint32_t i = 0; i < chunks; ++i)
        body += empty;
    body += Comm(1, 48, 16, Extended80(48000)) + Ssnd(std::string(96, '\0'));
    return Form("AIFF", body);
}

// A FLAC stream of `frames` frames of a stereo 16-bit tone at `rate`.
inline std::string FlacTone(std::uint32_t frames, unsigned rate = 48000)
{
    std::vector<std::vector<std::int32_t>> channels(2);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            channels[c].push_back(
                static_cast<std::int32_t>(std::lround(std::sin(0.01 * (c + 1) * i) * 20000.0)));
    return Flac(channels, 16, rate);
}

// The start of a FLAC stream's last metadata block.
inline std::size_t FlacLastMetadataBlock(const std::string& flac)
{
    std::size_t pos = 4;
    while (pos + 4 <= flac.size() && (static_cast<unsigned char>(flac[pos]) & 0x80) == 0)
        pos += 4 + ((std::size_t(static_cast<unsigned char>(flac[pos + 1])) << 16) |
                    (std::size_t(static_cast<unsigned char>(flac[pos + 2])) << 8) |
                    std::size_t(static_cast<unsigned char>(flac[pos + 3])));
    return pos;
}

// The bytes before a FLAC stream's first frame: the signature and every metadata block.
inline std::string FlacMetadataOf(const std::string& flac)
{
    const std::size_t last = FlacLastMetadataBlock(flac);
    if (last + 4 > flac.size()) return flac;
    return flac.substr(0, last + 4 +
                              ((std::size_t(static_cast<unsigned char>(flac[last + 1])) << 16) |
                               (std::size_t(static_cast<unsigned char>(flac[last + 2])) << 8) |
                               std::size_t(static_cast<unsigned char>(flac[last + 3]))));
}

// The stream with its stream information's total-sample count set to 0 ("unknown"), as an encoder
// that cannot seek back writes it.
inline std::string FlacWithoutTotal(std::string flac)
{
    // The 36-bit count is the low 4 bits of byte 13 and bytes 14 to 17 of the stream information,
    // which starts after "fLaC" and its 4-byte block header.
    if (flac.size() < 26) return flac;
    flac[21] = char(static_cast<unsigned char>(flac[21]) & 0xF0);
    for (int i = 22; i < 26; ++i)
        flac[i] = '\0';
    return flac;
}

// Writes bytes, then extends the file with a hole to `size` bytes in all (no disk is used).
inline bool WriteSparseFile(const std::filesystem::path& path, const std::string& bytes, std::uint64_t size)
{
    WriteFile(path, bytes);
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok;
}

// A valid FLAC header (a second of stereo announced) followed by zeros up to `size` bytes: a stream
// that loses its frames at once.
inline bool WriteFlacHeaderThenZeros(const std::filesystem::path& path, std::uint64_t size)
{
    return WriteSparseFile(path, FlacMetadataOf(FlacTone(48000)), size);
}

// A valid FLAC header whose metadata goes on in padding blocks of 16 MB up to `size` bytes (a
// sparse file): no frame in reach.
inline bool WriteFlacHeaderThenPadding(const std::filesystem::path& path, std::uint64_t size)
{
    std::string head = FlacMetadataOf(FlacTone(48000));
    const std::size_t last = FlacLastMetadataBlock(head);
    head[last] = char(static_cast<unsigned char>(head[last]) & 0x7F); // no longer the last block
    if (!WriteSparseFile(path, head, size)) return false;
    constexpr std::uint64_t kBlock = 4 + 0xFFFFFF;
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (std::uint64_t at = head.size(); at + kBlock <= size; at += kBlock)
    {
        out.seekp(static_cast<std::streamoff>(at));
        out.write("\x01\xFF\xFF\xFF", 4); // padding, not the last block
    }
    return out.good();
}

} // namespace AudioFileBuilder
