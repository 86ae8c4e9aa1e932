/*
 * Builds small WAV (RIFF) and AIFF/AIFC (FORM) file images as byte strings, so the reader tests
 * can shape every header field, including ones that disagree with each other. Fixed-width little-
 * and big-endian encoders feed Chunk, which frames a payload with its id, size and pad byte. The
 * "fmt ", "COMM" and "SSND" builders produce chunks that Riff or Form wrap into a whole file, with
 * Wav and Aiff as one-call shortcuts for the common layout. WriteFile puts a finished image on
 * disk for the tests that go through file paths.
 */
#pragma once

// Byte-level builders of small WAV and AIFF files for the reader tests and fuzz seeds.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace AudioFileBuilder
{

// Low byte first: 0x1234 gives the bytes 0x34, 0x12.
inline std::string LE16(std::uint16_t v)
{
    return {char(v & 0xFF), char(v >> 8)};
}
inline std::string LE32(std::uint32_t v)
{
    // Two LE16 halves, low half first: 0x00010002 gives 02 00 01 00.
    return LE16(std::uint16_t(v & 0xFFFF)) + LE16(std::uint16_t(v >> 16));
}
inline std::string BE16(std::uint16_t v)
{
    // High byte first, the byte order of every AIFF field.
    return {char(v >> 8), char(v & 0xFF)};
}
inline std::string BE32(std::uint32_t v)
{
    // Two BE16 halves, high half first: 0x00010002 gives 00 01 00 02.
    return BE16(std::uint16_t(v >> 16)) + BE16(std::uint16_t(v & 0xFFFF));
}

// A chunk with its id, little- or big-endian size and the pad byte after an odd payload.
inline std::string Chunk(const std::string& id, const std::string& payload, bool bigEndian = false)
{
    // The size field counts only the payload and never the pad byte; bigEndian selects the AIFF
    // form of the size.
    std::string c =
        id + (bigEndian ? BE32(std::uint32_t(payload.size())) : LE32(std::uint32_t(payload.size())));
    c += payload;
    // The pad keeps the next chunk at an even offset: a 3-byte payload such as "odd" makes a
    // 12-byte chunk (4 id, 4 size, 3 payload, 1 pad).
    if (payload.size() % 2 == 1) c.push_back('\0');
    return c;
}

inline std::string Riff(const std::string& chunks)
{
    // The RIFF size covers the "WAVE" tag plus all chunks, hence the 4 added to the chunks'
    // length.
    return "RIFF" + LE32(std::uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

inline std::string Fmt(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    // Bytes per frame, derived from channels and whole bytes per sample: 2 channels of 16 bits
    // give 4, so the byte rate at 48000 Hz is 192000.
    const std::uint16_t block = std::uint16_t(channels * (bits / 8));
    return Chunk("fmt ",
                 LE16(format) + LE16(channels) + LE32(rate) + LE32(rate * block) + LE16(block) + LE16(bits));
}

// The tail of every standard sub-format identifier after its 2-byte format code.
inline const std::string kSubFormatTail = std::string("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14);

inline std::string FmtExtensible(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                 std::uint16_t subFormat, std::uint16_t extSize = 22,
                                 std::uint16_t validBits = 0, const std::string& tail = kSubFormatTail)
{
    // Same frame size as Fmt, but the format tag is fixed at 0xFFFE and the real format travels as
    // subFormat.
    const std::uint16_t block = std::uint16_t(channels * (bits / 8));
    std::string p =
        LE16(0xFFFE) + LE16(channels) + LE32(rate) + LE32(rate * block) + LE16(block) + LE16(bits);
    // extSize only writes the field; the 22 bytes after it (valid bits, channel mask 0x3,
    // sub-format code, 14-byte tail) are always written, so a test can declare a short extension
    // over a full one. validBits 0 means the container width.
    p += LE16(extSize) + LE16(validBits ? validBits : bits) + LE32(0x3) + LE16(subFormat) + tail;
    return Chunk("fmt ", p);
}

// A "fmt " chunk with every field as given, the block alignment included.
inline std::string FmtRaw(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
                          std::uint16_t block, std::uint16_t bits)
{
    // The byte rate follows the given block alignment, so the chunk stays self-consistent even
    // when the block does not match channels and bits.
    return Chunk("fmt ",
                 LE16(format) + LE16(channels) + LE32(rate) + LE32(rate * block) + LE16(block) + LE16(bits));
}

inline std::string Wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       const std::string& data)
{
    // A minimal file: the "fmt " chunk first, then the data chunk.
    return Riff(Fmt(format, channels, rate, bits) + Chunk("data", data));
}

// The 80-bit extended float of an AIFF rate.
inline std::string Extended80(double rate)
{
    // For 44100, frexp gives mantissa 44100/65536 (about 0.673) and exponent 16.
    int exponent = 0;
    const double mantissa = std::frexp(rate, &exponent); // rate = mantissa * 2^exponent, 0.5 <= mantissa < 1
    // The mantissa scaled to 64 bits, its top bit set because it is at least 0.5: for 44100 this
    // is 44100 * 2^48, whose top bytes are 0xAC, 0x44, the rest zero.
    const std::uint64_t m = std::uint64_t(std::ldexp(mantissa, 64));
    // The extended format puts the leading bit in the integer part, one place above frexp's, hence
    // exponent - 1, plus the bias 16383: 16 - 1 + 16383 = 16398 = 0x400E.
    const std::uint16_t e = std::uint16_t(exponent - 1 + 16383);
    std::string s = BE16(e);
    // The 64-bit mantissa follows the exponent, high byte first, making 10 bytes in all.
    for (int i = 7; i >= 0; --i)
        s.push_back(char((m >> (8 * i)) & 0xFF));
    return s;
}

inline std::string Comm(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits,
                        const std::string& rate80)
{
    // The 18-byte payload: channels, frame count, bit depth and the 10-byte rate, all big-endian.
    return Chunk("COMM", BE16(channels) + BE32(frames) + BE16(bits) + rate80, true);
}

// An AIFC "COMM" chunk with its compression type and name.
inline std::string CommAifc(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits,
                            const std::string& rate80, const std::string& compression)
{
    // The 4-character compression type is followed by two zero bytes for the name field.
    return Chunk("COMM", BE16(channels) + BE32(frames) + BE16(bits) + rate80 + compression + "\x00\x00",
                 true);
}

inline std::string Ssnd(const std::string& data, std::uint32_t offset = 0)
{
    // The offset and block-size fields come first, then offset filler bytes, then the samples, so
    // a reader has to skip offset bytes to reach them.
    return Chunk("SSND", BE32(offset) + BE32(0) + std::string(offset, '\x55') + data, true);
}

inline std::string Form(const std::string& kind, const std::string& chunks)
{
    // The FORM size counts the 4-byte kind plus the chunks, as in RIFF but big-endian.
    return "FORM" + BE32(std::uint32_t(4 + chunks.size())) + kind + chunks;
}

inline std::string Aiff(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits, double rate,
                        const std::string& data)
{
    // A minimal file: COMM first, then SSND with offset 0.
    return Form("AIFF", Comm(channels, frames, bits, Extended80(rate)) + Ssnd(data));
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // trunc makes a rewrite of the same path replace the earlier bytes rather than keep a longer
    // tail.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace AudioFileBuilder
