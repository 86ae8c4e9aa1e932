/*
 * Checks the WAV, AIFF and FLAC readers of AudioHandler against byte images from the builders. The
 * tests cover how each sample format decodes, that unsupported or malformed files are refused, and
 * that the header-only read agrees with the full read. VirtualFile stands in for a stream,
 * possibly gigabytes long with only a few bytes stored; it counts the bytes taken and the seeks
 * made, so the tests can bound how much of a huge or hostile file the readers touch. Further tests
 * go through real files in a temporary folder (choice of reader by extension, metadata, sample
 * library lookups) and through a FrameSink that receives a full read slice by slice.
 */
#include "devices/samples/audio_handler.h"

#include "devices/samples/audio_file_builder.h"
#include "devices/samples/flac_builder.h"
#include "devices/samples/hostile_audio_files.h"
#include "devices/samples/sample_library.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

using namespace ZADRIX;
using namespace AudioFileBuilder;

namespace
{
// Wraps the bytes in a string stream so the reader tests need no files; headerOnly is passed
// straight through.
AudioHandler::AudioData ReadWav(const std::string& bytes, bool headerOnly = false)
{
    std::istringstream in(bytes);
    return AudioHandler::ReadWAV(in, headerOnly);
}

AudioHandler::AudioData ReadAiff(const std::string& bytes, bool headerOnly = false)
{
    std::istringstream in(bytes);
    return AudioHandler::ReadAIFF(in, headerOnly);
}

// Each int is narrowed to char, so 0xFF and 0x80 keep their byte pattern.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

// A file in memory that may be far larger than its bytes: the given pieces over a fill byte (a
// sparse file). It counts what a reader takes out of it and how often it is positioned.
class VirtualFile : public std::streambuf
{
  public:
    // The size is at least the length of the first piece, which sits at offset 0; a size of 0
    // makes the file exactly its bytes, and a larger size adds fill bytes after them.
    explicit VirtualFile(std::string bytes, std::uint64_t size = 0, char fill = '\0')
        : mSize(std::max<std::uint64_t>(size, bytes.size())), mFill(fill)
    {
        mPieces.emplace_back(0, std::move(bytes));
    }
    // Pieces are laid over the fill in the order added, so a later piece overwrites an earlier one
    // where they overlap; bytes beyond the file size are never returned.
    void Put(std::uint64_t at, std::string bytes) { mPieces.emplace_back(at, std::move(bytes)); }

    // Bytes handed to the reader, counted by xsgetn; a peek through underflow is subtracted again,
    // so each byte counts once.
    std::uint64_t Read = 0;
    // Each positioning call, seekpos included because it goes through seekoff.
    int Seeks = 0;

  protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        // Clipped at the end of the file: at the end count is 0, which the istream takes as end of
        // file. mPos never exceeds mSize because seekoff refuses positions past it.
        const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), mSize - mPos);
        // Fill first, then overlay the stored pieces; anything not covered by a piece reads as the
        // fill byte, as in a sparse file.
        std::memset(s, mFill, static_cast<std::size_t>(count));
        for (const auto& [at, bytes] : mPieces)
        {
            // The overlap of the piece [at, at+size) with the requested [mPos, mPos+count): a
            // piece at 10 of 4 bytes read from position 8 for 8 bytes copies its bytes 0..3 into
            // s+2..s+5.
            const std::uint64_t from = std::max(at, mPos), to = std::min(at + bytes.size(), mPos + count);
            if (from < to)
                std::memcpy(s + (from - mPos), bytes.data() + (from - at),
                            static_cast<std::size_t>(to - from));
        }
        mPos += count;
        Read += count;
        return static_cast<std::streamsize>(count);
    }
    int_type underflow() override
    {
        // No get area is ever set, so the istream asks for single characters here; a peek reads
        // one byte through xsgetn, then moves the position and the count back, so looking does not
        // consume.
        if (mPos >= mSize || xsgetn(&mOne, 1) != 1) return traits_type::eof();
        --mPos;
        --Read;
        return traits_type::to_int_type(mOne);
    }
    int_type uflow() override
    {
        const int_type c = underflow();
        // Consuming reads the same byte again, this time advancing the position and counting it.
        if (!traits_type::eq_int_type(c, traits_type::eof())) xsgetn(&mOne, 1);
        return c;
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        ++Seeks;
        // Positions are relative to the start, the current position or the end; a target below 0
        // or past mSize fails with -1 and leaves the position unchanged, while exactly mSize is
        // allowed.
        const std::int64_t base = dir == std::ios_base::beg   ? 0
                                  : dir == std::ios_base::cur ? static_cast<std::int64_t>(mPos)
                                                              : static_cast<std::int64_t>(mSize);
        const std::int64_t to = base + off;
        if (to < 0 || static_cast<std::uint64_t>(to) > mSize) return pos_type(off_type(-1));
        mPos = static_cast<std::uint64_t>(to);
        return pos_type(to);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        // Routed through seekoff so absolute positioning is counted in Seeks too.
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

  private:
    std::vector<std::pair<std::uint64_t, std::string>> mPieces;
    std::uint64_t mSize;
    std::uint64_t mPos = 0;
    char mFill;
    // One-byte buffer for the character returned by underflow and uflow.
    char mOne = 0;
};

// The four bytes of f in host byte order, used as a 32-bit float data payload.
std::string FloatBytes(float f)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &f, 4);
    return s;
}
} // namespace

TEST(AudioHandlerWav, DecodesEverySampleFormat)
{
    struct Case
    {
        const char* name;
        std::string file;
        double expected;
    };
    // Integers scale by their full range: 0x7FFF gives 32767/32768 = 0.999969482421875, 8-bit data
    // is unsigned around 128 (255 gives 127/128 = 0.9921875), and 24-bit 0x400000 gives 0.5.
    // Floats pass through, beyond full scale included, while NaN and infinities read as 0. With 20
    // valid bits in a 24-bit container, the sample is still scaled by the container, so 0x400000
    // stays 0.5.
    const Case cases[] = {
        {"16-bit max", Wav(1, 1, 48000, 16, Bytes({0xFF, 0x7F})), 0.999969482421875},
        {"16-bit min", Wav(1, 1, 48000, 16, Bytes({0x00, 0x80})), -1.0},
        {"8-bit 0", Wav(1, 1, 48000, 8, Bytes({0})), -1.0},
        {"8-bit 128", Wav(1, 1, 48000, 8, Bytes({128})), 0.0},
        {"8-bit 255", Wav(1, 1, 48000, 8, Bytes({255})), 0.9921875},
        {"24-bit min", Wav(1, 1, 48000, 24, Bytes({0x00, 0x00, 0x80})), -1.0},
        {"24-bit half", Wav(1, 1, 48000, 24, Bytes({0x00, 0x00, 0x40})), 0.5},
        {"32-bit int min", Wav(1, 1, 48000, 32, Bytes({0, 0, 0, 0x80})), -1.0},
        {"32-bit float", Wav(3, 1, 48000, 32, FloatBytes(-0.375f)), -0.375},
        {"32-bit float beyond full scale", Wav(3, 1, 48000, 32, FloatBytes(3.0f)), 3.0},
        {"float NaN reads as 0", Wav(3, 1, 48000, 32, FloatBytes(std::nanf(""))), 0.0},
        {"float infinity reads as 0", Wav(3, 1, 48000, 32, FloatBytes(INFINITY)), 0.0},
        {"float -infinity reads as 0", Wav(3, 1, 48000, 32, FloatBytes(-INFINITY)), 0.0},
        {"extensible float", Riff(FmtExtensible(1, 48000, 32, 3) + Chunk("data", FloatBytes(0.25f))), 0.25},
        {"extensible float NaN", Riff(FmtExtensible(1, 48000, 32, 3) + Chunk("data", FloatBytes(NAN))), 0.0},
        {"extensible PCM", Riff(FmtExtensible(1, 48000, 16, 1) + Chunk("data", Bytes({0x00, 0xC0}))), -0.5},
        {"extensible 20 bits in 24",
         Riff(FmtExtensible(1, 48000, 24, 1, 22, 20) + Chunk("data", Bytes({0x00, 0x00, 0x40}))), 0.5},
    };
    // Each case holds one mono frame, so one channel of one sample is checked.
    for (const auto& c : cases)
    {
        const auto d = ReadWav(c.file);
        ASSERT_TRUE(d.IsValid) << c.name;
        ASSERT_EQ(d.Channels.size(), 1u) << c.name;
        ASSERT_EQ(d.Channels[0].size(), 1u) << c.name;
        EXPECT_EQ(d.Channels[0][0], c.expected) << c.name;
    }
}

TEST(AudioHandlerWav, ChunksInAnyOrderWithPaddingAndInterleavedChannels)
{
    // data before fmt, an odd-sized chunk with its pad byte in between, a trailing chunk.
    const std::string data = Bytes({0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80});
    // The 3-byte "junk" chunk is padded to 4, so fmt is found only if the walk honours the pad;
    // data comes before fmt and a LIST chunk trails.
    const std::string file =
        Riff(Chunk("data", data) + Chunk("junk", "odd") + Fmt(1, 2, 44100, 16) + Chunk("LIST", "INFOxxxx"));
    const auto d = ReadWav(file);
    ASSERT_TRUE(d.IsValid);
    EXPECT_EQ(d.SampleRate, 44100);
    EXPECT_EQ(d.NumChannels, 2);
    EXPECT_EQ(d.BitsPerSample, 16);
    // Interleaved left/right: frames (0x4000, 0xC000) and (0x7FFF, 0x8000), so the left channel
    // reads 0.5 and 0.99997 and the right -0.5 and -1.
    ASSERT_EQ(d.NumFrames, 2u);
    EXPECT_EQ(d.Channels[0], (std::vector<double>{0.5, 0.999969482421875}));
    EXPECT_EQ(d.Channels[1], (std::vector<double>{-0.5, -1.0}));

    // The header read reports the same frame count but decodes no samples.
    const auto header = ReadWav(file, true);
    ASSERT_TRUE(header.IsValid);
    EXPECT_EQ(header.NumFrames, 2u);
    EXPECT_TRUE(header.Channels.empty());
}

// What the reader decodes (integer PCM of 8, 16, 24 and 32 bits, 32-bit float, and the extensible
// header of those) reads; every other format, sub-format, bit depth or container size is refused,
// and the header-only read gives the same answer as the full read.
TEST(AudioHandlerWav, ReadsWhatItDecodesAndRefusesTheRest)
{
    // Two mono 16-bit frames, 0x4000 and 0xC000, little-endian.
    const std::string two16 = Bytes({0x00, 0x40, 0x00, 0xC0});
    // Joins a hand-made fmt chunk with a data chunk, for the cases Wav cannot express.
    const auto wav = [](const std::string& fmt, const std::string& data)
    { return Riff(fmt + Chunk("data", data)); };
    struct Case
    {
        const char* name;
        std::string file;
        bool readable;
        std::uint64_t frames;
    };
    const Case cases[] = {
        {"PCM 8", Wav(1, 1, 48000, 8, Bytes({1, 2})), true, 2},
        {"PCM 16", Wav(1, 1, 48000, 16, two16), true, 2},
        {"PCM 24 stereo", Wav(1, 2, 48000, 24, std::string(12, '\0')), true, 2},
        {"PCM 32", Wav(1, 1, 48000, 32, std::string(8, '\0')), true, 2},
        {"float 32", Wav(3, 1, 48000, 32, std::string(8, '\0')), true, 2},
        {"data before fmt", Riff(Chunk("data", two16) + Fmt(1, 1, 48000, 16)), true, 2},
        {"extensible PCM 16", wav(FmtExtensible(1, 48000, 16, 1), two16), true, 2},
        {"extensible PCM 20 in 24", wav(FmtExtensible(1, 48000, 24, 1, 22, 20), std::string(6, '\0')), true,
         2},
        {"extensible float 32", wav(FmtExtensible(2, 48000, 32, 3), std::string(16, '\0')), true, 2},
        {"float 64", Wav(3, 1, 48000, 64, std::string(16, '\0')), false, 0},
        {"float 16", Wav(3, 1, 48000, 16, two16), false, 0},
        {"PCM 12 in 16", wav(FmtRaw(1, 1, 48000, 2, 12), two16), false, 0},
        {"PCM 20 in 24", wav(FmtRaw(1, 1, 48000, 3, 20), std::string(6, '\0')), false, 0},
        {"PCM 24 in 32", wav(FmtRaw(1, 1, 48000, 4, 24), std::string(8, '\0')), false, 0},
        {"PCM 64", Wav(1, 1, 48000, 64, std::string(16, '\0')), false, 0},
        {"block alignment short of the frame", wav(FmtRaw(1, 2, 48000, 2, 16), two16), false, 0},
        {"ADPCM", Wav(2, 1, 48000, 16, two16), false, 0},
        {"A-law", Wav(6, 1, 48000, 8, two16), false, 0},
        {"mu-law", Wav(7, 1, 48000, 8, two16), false, 0},
        {"unknown format tag", Wav(0x55, 1, 48000, 16, two16), false, 0},
        {"extensible float 64", wav(FmtExtensible(1, 48000, 64, 3), std::string(16, '\0')), false, 0},
        {"extensible A-law", wav(FmtExtensible(1, 48000, 8, 6), two16), false, 0},
        {"extensible unknown sub-format",
         wav(FmtExtensible(1, 48000, 16, 1, 22, 0, std::string(14, '\x01')), two16), false, 0},
        {"extensible with a short extension", wav(FmtExtensible(1, 48000, 16, 1, 10), two16), false, 0},
        {"extensible valid bits beyond the container", wav(FmtExtensible(1, 48000, 16, 1, 22, 24), two16),
         false, 0},
        {"extensible without its extension", wav(FmtRaw(0xFFFE, 1, 48000, 2, 16), two16), false, 0},
        {"fmt chunk shorter than its fields",
         Riff(Chunk("fmt ", LE16(1) + LE16(1) + LE32(48000)) + Chunk("data", std::string(16, '\0'))), false,
         0},
    };
    // Both read modes must agree on every case; the frame count is compared only for the readable
    // ones.
    for (const auto& c : cases)
        for (const bool headerOnly : {true, false})
        {
            const auto d = ReadWav(c.file, headerOnly);
            EXPECT_EQ(d.IsValid, c.readable) << c.name << (headerOnly ? " (header only)" : "");
            if (c.readable)
            {
                EXPECT_EQ(d.NumFrames, c.frames) << c.name;
            }
        }
}

TEST(AudioHandlerWav, PartialLastFrameIsDropped)
{
    // Stereo 16-bit frames take 4 bytes, so 6 data bytes give 1 frame and the 2 left over are
    // dropped.
    const auto d = ReadWav(Wav(1, 2, 48000, 16, Bytes({0, 0x40, 0, 0x40, 0, 0x40})));
    ASSERT_TRUE(d.IsValid);
    EXPECT_EQ(d.NumFrames, 1u);
}

TEST(AudioHandlerWav, MalformedFilesAreRefusedCleanly)
{
    const std::string ok = Wav(1, 1, 48000, 16, Bytes({0, 0}));
    struct Case
    {
        const char* name;
        std::string file;
    };
    // The cases include sizes that lie about the bytes present: a data chunk declaring 0xFFFFFFF0
    // bytes with 4 present, and a fmt chunk declaring 0xFFFFFFFF bytes. A rate of 1 Hz, 4 GHz or
    // 300 channels is refused even though the bytes are consistent.
    const Case cases[] = {
        {"empty", ""},
        {"truncated header", ok.substr(0, 10)},
        {"RIFF only", "RIFF" + LE32(4) + "WAVE"},
        {"not WAVE", "RIFF" + LE32(4) + "AVI " + Fmt(1, 1, 48000, 16) + Chunk("data", "\0\0")},
        {"no data chunk", Riff(Fmt(1, 1, 48000, 16))},
        {"no fmt chunk", Riff(Chunk("data", "\0\0"))},
        {"zero channels", Wav(1, 0, 48000, 16, "\0\0")},
        {"zero bits", Wav(1, 1, 48000, 0, "\0\0")},
        {"bits below 8", Wav(1, 1, 48000, 4, "\0\0")},
        {"rate 0", Wav(1, 1, 0, 16, "\0\0")},
        {"rate 1 Hz", Wav(1, 1, 1, 16, "\0\0")},
        {"rate 4 GHz", Wav(1, 1, 0xFFFFFFFFu, 16, "\0\0")},
        {"300 channels", Wav(1, 300, 48000, 8, std::string(300, '\x80'))},
        {"less than one frame", Wav(1, 4, 48000, 16, "\0\0\0\0")},
        {"data size beyond the file", Riff(Fmt(1, 1, 48000, 16)) + "data" + LE32(0xFFFFFFF0u) + "\0\0\0\0"},
        {"truncated data", ok.substr(0, ok.size() - 1)},
        {"huge fmt skip", Riff("fmt " + LE32(0xFFFFFFFFu) + LE16(1) + LE16(1) + LE32(48000))},
    };
    // Refusal is checked in both read modes, so the header read does not accept what the full read
    // rejects.
    for (const auto& c : cases)
    {
        EXPECT_FALSE(ReadWav(c.file).IsValid) << c.name;
        EXPECT_FALSE(ReadWav(c.file, true).IsValid) << c.name;
    }
}

TEST(AudioHandlerAiff, DecodesBigEndianAndTheExtendedRate)
{
    // The bytes traced in Extended80: exponent 0x400E, then the mantissa 0xAC44 followed by zeros.
    EXPECT_EQ(Extended80(44100), Bytes({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
    struct Case
    {
        const char* name;
        std::string file;
        std::vector<double> left;
        double rate;
    };
    // AIFF 8-bit data is signed, unlike WAV: 0x80 reads -1 and 0x40 reads 0.5. The AIFC case
    // carries a version chunk and a 15-byte name, which makes COMM odd-sized and padded. The last
    // case puts SSND first with 3 offset bytes to skip and an odd ANNO chunk before COMM.
    const Case cases[] = {
        {"8-bit", Aiff(1, 2, 8, 44100, Bytes({0x80, 0x40})), {-1.0, 0.5}, 44100},
        {"16-bit", Aiff(1, 2, 16, 48000, Bytes({0x7F, 0xFF, 0x80, 0x00})), {0.999969482421875, -1.0}, 48000},
        {"24-bit", Aiff(1, 1, 24, 96000, Bytes({0xC0, 0x00, 0x00})), {-0.5}, 96000},
        {"32-bit", Aiff(1, 1, 32, 22050, Bytes({0x40, 0, 0, 0})), {0.5}, 22050},
        {"AIFC with compression name",
         Form("AIFC",
              Chunk("FVER", BE32(0xA2805140), true) +
                  Chunk("COMM",
                        BE16(1) + BE32(1) + BE16(16) + Extended80(44100) + "NONE" + "\x0enot compressed",
                        true) +
                  Ssnd(Bytes({0x20, 0x00}))),
         {0.25},
         44100},
        {"sound before COMM, offset and odd chunk",
         Form("AIFF",
              Ssnd(Bytes({0x40, 0x00}), 3) + Chunk("ANNO", "abc", true) + Comm(1, 1, 16, Extended80(32000))),
         {0.5},
         32000},
    };
    for (const auto& c : cases)
    {
        const auto d = ReadAiff(c.file);
        ASSERT_TRUE(d.IsValid) << c.name;
        EXPECT_EQ(d.SampleRate, c.rate) << c.name;
        ASSERT_EQ(d.Channels.size(), 1u) << c.name;
        EXPECT_EQ(d.Channels[0], c.left) << c.name;
    }

    // The interleaved frame 0x4000, 0xC000 puts -0.5 in the second channel.
    const auto stereo = ReadAiff(Aiff(2, 1, 16, 44100, Bytes({0x40, 0x00, 0xC0, 0x00})));
    ASSERT_TRUE(stereo.IsValid);
    EXPECT_EQ(stereo.Channels[1], std::vector<double>{-0.5});
}

TEST(AudioHandlerAiff, MalformedFilesAreRefusedCleanly)
{
    const std::string rate = Extended80(44100);
    struct Case
    {
        const char* name;
        std::string file;
    };
    // The rate cases use raw 10-byte rates: all zero, the all-ones exponent 0x7FFF, and 0xC00E,
    // which is 44100's exponent with the sign bit set. The size cases declare more frames or
    // channels than the sound bytes hold, an SSND too small for its 8-byte header, an offset of
    // 100 in a 10-byte chunk, and a size beyond the file.
    const Case cases[] = {
        {"empty", ""},
        {"not FORM", "RIFF" + BE32(4) + "AIFF"},
        {"not AIFF", Form("8SVX", Comm(1, 1, 16, rate) + Ssnd("\0\0"))},
        {"no COMM", Form("AIFF", Ssnd("\0\0"))},
        {"no SSND", Form("AIFF", Comm(1, 1, 16, rate))},
        {"zero channels", Aiff(0, 1, 16, 44100, "\0\0")},
        {"zero frames", Aiff(1, 0, 16, 44100, "\0\0")},
        {"zero bits", Aiff(1, 1, 0, 44100, "\0\0")},
        {"bits below 8", Aiff(1, 1, 4, 44100, "\0\0")},
        {"rate 0", Form("AIFF", Comm(1, 1, 16, std::string(10, '\0')) + Ssnd("\0\0"))},
        {"rate infinite", Form("AIFF", Comm(1, 1, 16, BE16(0x7FFF) + std::string(8, '\xFF')) + Ssnd("\0\0"))},
        {"negative rate",
         Form("AIFF", Comm(1, 1, 16, BE16(0xC00E) + Bytes({0xAC, 0x44, 0, 0, 0, 0, 0, 0})) + Ssnd("\0\0"))},
        {"frames beyond the sound data", Aiff(1, 0xFFFFFFFFu, 16, 44100, "\0\0")},
        {"channels beyond the sound data", Aiff(0xFFFF, 1, 16, 44100, "\0\0")},
        {"sound chunk smaller than its header",
         Form("AIFF", Comm(1, 1, 16, rate) + "SSND" + BE32(4) + "\0\0\0\0")},
        {"offset beyond the chunk",
         Form("AIFF", Comm(1, 1, 16, rate) + "SSND" + BE32(10) + BE32(100) + BE32(0) + "\0\0")},
        {"sound size beyond the file",
         Form("AIFF", Comm(1, 1, 16, rate) + "SSND" + BE32(0x7FFFFFF0u) + BE32(0) + BE32(0) + "\0\0")},
    };
    // As for WAV, both read modes must refuse.
    for (const auto& c : cases)
    {
        EXPECT_FALSE(ReadAiff(c.file).IsValid) << c.name;
        EXPECT_FALSE(ReadAiff(c.file, true).IsValid) << c.name;
    }
}

// Only uncompressed big-endian PCM of 8, 16, 24 and 32 bits reads; one sound chunk gives both the
// sizes and the samples; the header-only read agrees with the full read whatever the chunk order.
TEST(AudioHandlerAiff, ReadsWhatItDecodesAndRefusesTheRest)
{
    const std::string rate = Extended80(44100);
    // Two mono 16-bit frames, both 0x4000, big-endian.
    const std::string two16 = Bytes({0x40, 0x00, 0x40, 0x00});
    struct Case
    {
        const char* name;
        std::string file;
        bool readable;
        std::uint64_t frames;
    };
    // Only the first SSND chunk counts: when it holds too few bytes for 2 frames (2 bytes instead
    // of 4), the file is refused, even though a later chunk holds enough. The last two cases
    // declare sound sizes past the bytes present.
    const Case cases[] = {
        {"AIFF 16", Aiff(1, 2, 16, 44100, two16), true, 2},
        {"AIFC NONE", Form("AIFC", CommAifc(1, 2, 16, rate, "NONE") + Ssnd(two16)), true, 2},
        {"AIFC twos", Form("AIFC", CommAifc(1, 2, 16, rate, "twos") + Ssnd(two16)), true, 2},
        {"COMM after SSND", Form("AIFF", Ssnd(two16) + Comm(1, 2, 16, rate)), true, 2},
        {"AIFC COMM after SSND", Form("AIFC", Ssnd(two16) + CommAifc(1, 2, 16, rate, "NONE")), true, 2},
        {"two sound chunks, the first enough",
         Form("AIFF", Ssnd(two16) + Ssnd("\0\0") + Comm(1, 2, 16, rate)), true, 2},
        {"two sound chunks, the first too short",
         Form("AIFF", Ssnd("\0\0") + Ssnd(two16 + two16) + Comm(1, 2, 16, rate)), false, 0},
        {"AIFC sowt (little-endian)", Form("AIFC", CommAifc(1, 2, 16, rate, "sowt") + Ssnd(two16)), false, 0},
        {"AIFC fl32", Form("AIFC", CommAifc(1, 1, 32, rate, "fl32") + Ssnd(two16)), false, 0},
        {"AIFC ulaw", Form("AIFC", CommAifc(1, 2, 16, rate, "ulaw") + Ssnd(two16)), false, 0},
        {"AIFC without a compression type", Form("AIFC", Comm(1, 2, 16, rate) + Ssnd(two16)), false, 0},
        {"12-bit", Aiff(1, 2, 12, 44100, two16), false, 0},
        {"20-bit", Aiff(1, 2, 20, 44100, std::string(6, '\0')), false, 0},
        {"COMM shorter than its fields",
         Form("AIFF",
              Chunk("COMM", BE16(1) + BE32(2) + BE16(16), true) + Ssnd(two16 + std::string(10, '\0'))),
         false, 0},
        {"sound size 0xFFFFFFFF",
         Form("AIFF", Comm(1, 2, 16, rate) + "SSND" + BE32(0xFFFFFFFFu) + BE32(0) + BE32(0) + two16), false,
         0},
        {"sound size beyond the file",
         Form("AIFF", Comm(1, 2, 16, rate) + "SSND" + BE32(8 + 4 + 2) + BE32(0) + BE32(0) + two16), false, 0},
    };
    // Each case is read both ways, the frame count checked only when readable.
    for (const auto& c : cases)
        for (const bool headerOnly : {true, false})
        {
            const auto d = ReadAiff(c.file, headerOnly);
            EXPECT_EQ(d.IsValid, c.readable) << c.name << (headerOnly ? " (header only)" : "");
            if (c.readable)
            {
                EXPECT_EQ(d.NumFrames, c.frames) << c.name;
            }
        }

    // The samples come from the first SSND (0x4000 twice), not the 0xC000 of the second.
    const auto first = ReadAiff(Form("AIFF", Ssnd(two16) + Ssnd(Bytes({0xC0, 0x00})) + Comm(1, 2, 16, rate)));
    ASSERT_TRUE(first.IsValid);
    EXPECT_EQ(first.Channels[0], (std::vector<double>{0.5, 0.5}));
}

// Each test gets its own temporary folder; Put writes a file there and returns its path.
class AudioHandlerFiles : public ::testing::Test
{
  protected:
    std::filesystem::path Put(const std::string& name, const std::string& bytes)
    {
        WriteFile(dir / name, bytes);
        return dir / name;
    }
    // temp is declared before dir, so the folder exists when dir takes its path.
    test::TempFolder temp{"pelvonar_audio"};
    std::filesystem::path dir = temp.Path();
    AudioHandler handler;
};

TEST_F(AudioHandlerFiles, MetadataByExtensionInAnyCase)
{
    // 480 stereo 16-bit frames at 48000 Hz, and 441 frames at 44100 Hz for AIFF and FLAC, all last
    // 10 ms.
    const std::string wav = Wav(1, 2, 48000, 16, std::string(4 * 480, '\0'));
    const std::string aiff = Aiff(1, 441, 16, 44100, std::string(882, '\0'));
    const std::string flac = Flac({std::vector<std::int32_t>(441, 5)}, 16, 44100);
    struct Case
    {
        const char* name;
        std::string bytes;
        bool readable;
        double ms;
    };
    // The extension picks the reader regardless of letter case; WAV bytes named .aif, the
    // extension .wave, and a file without an extension are refused, as is FLAC data that is not a
    // whole stream.
    const Case cases[] = {
        {"a.wav", wav, true, 10.0},       {"b.WAV", wav, true, 10.0},      {"c.aif", aiff, true, 10.0},
        {"d.AIF", aiff, true, 10.0},      {"e.aiff", aiff, true, 10.0},    {"f.flac", flac, true, 10.0},
        {"g.wave", wav, false, 0},        {"h.aif", wav, false, 0},        {"i.flac", "OggS", false, 0},
        {"j.flac", "fLaC\0\0", false, 0}, {"no_extension", wav, false, 0},
    };
    for (const auto& c : cases)
    {
        AudioHandler::AudioMetadata m;
        EXPECT_EQ(handler.ExtractMetadata(Put(c.name, c.bytes), m), c.readable) << c.name;
        if (c.readable)
        {
            EXPECT_EQ(m.FileName, c.name);
            EXPECT_NEAR(m.DurationMs, c.ms, 1e-9) << c.name;
        }
    }
    // A missing path and a directory named like a WAV file are both refused, by metadata and by
    // the full read.
    AudioHandler::AudioMetadata m;
    EXPECT_FALSE(handler.ExtractMetadata(dir / "missing.wav", m));
    std::filesystem::create_directories(dir / "folder.wav");
    EXPECT_FALSE(handler.ExtractMetadata(dir / "folder.wav", m));
    EXPECT_FALSE(handler.GetAudioDataWAV(dir / "folder.wav").IsValid);
}

TEST_F(AudioHandlerFiles, FlacIsDecodedAndDamagedFlacIsRefused)
{
    struct Case
    {
        const char* name;
        unsigned bits, rate;
        std::size_t channels;
    };
    const Case cases[] = {
        {"mono16.flac", 16, 44100, 1}, {"stereo24.flac", 24, 48000, 2}, {"8bit.flac", 8, 8000, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::int32_t>> channels(c.channels);
        // The largest positive sample at the given depth, e.g. 32767 for 16 bits; sample 7 is then
        // set to the most negative value, which must decode to exactly -1.
        const std::int32_t full = (1 << (c.bits - 1)) - 1;
        for (std::size_t ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 5000; ++i)
                channels[ch].push_back(static_cast<std::int32_t>(full * std::sin(0.01 * i * (ch + 1))));
        channels[0][7] = -full - 1;
        const std::string bytes = Flac(channels, c.bits, c.rate);
        ASSERT_FALSE(bytes.empty());
        const auto path = Put(c.name, bytes);
        const auto d = handler.GetAudioDataFLAC(path);
        ASSERT_TRUE(d.IsValid);
        EXPECT_EQ(d.SampleRate, c.rate);
        EXPECT_EQ(d.BitsPerSample, static_cast<int>(c.bits));
        EXPECT_EQ(d.NumFrames, 5000u);
        ASSERT_EQ(d.Channels.size(), c.channels);
        // 2^(1-bits) maps integers into [-1, 1): 1/32768 for 16 bits, 1/128 for 8.
        const double scale = std::ldexp(1.0, 1 - static_cast<int>(c.bits));
        // Every 37th frame is compared exactly against the encoded integer times the scale.
        for (std::size_t ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 5000; i += 37)
                ASSERT_EQ(d.Channels[ch][i], channels[ch][i] * scale) << ch << " " << i;
        EXPECT_EQ(d.Channels[0][7], -1.0);

        // The header read gives the same facts without samples; a cut read stops early.
        const auto header = handler.GetAudioDataFLACHeaderOnly(path);
        ASSERT_TRUE(header.IsValid);
        EXPECT_EQ(header.NumFrames, 5000u);
        EXPECT_TRUE(header.Channels.empty());
        // A limit of 1000 frames fills the channels only that far, while NumFrames still reports
        // the stream's 5000.
        const auto cut = handler.GetAudioDataFLAC(path, 1000);
        ASSERT_TRUE(cut.IsValid);
        EXPECT_EQ(cut.NumFrames, 5000u);
        EXPECT_EQ(cut.Channels[0].size(), 1000u);

        // A file cut short, or with a damaged frame, does not decode.
        EXPECT_FALSE(
            handler.GetAudioDataFLAC(Put("short.flac", bytes.substr(0, bytes.size() * 2 / 3))).IsValid);
        std::string damaged = bytes;
        // Flips bits in one byte in the middle of the frames; the stream must then not decode.
        damaged[damaged.size() / 2] ^= 0x5A;
        EXPECT_FALSE(handler.GetAudioDataFLAC(Put("damaged.flac", damaged)).IsValid);
    }
    // Three bytes, and a lone four-byte tag with no metadata, are both refused.
    EXPECT_FALSE(handler.GetAudioDataFLAC(Put("y.flac", "fLa")).IsValid);
    EXPECT_FALSE(handler.GetAudioDataFLAC(Put("z.flac", "fLaC")).IsValid);
}

TEST(AudioHandlerWav, AFullReadReadsNoMoreThanItsFrameLimit)
{
    // 2 channels × 2 bytes × 480000 frames = 1,920,000 bytes.
    const std::string data(2 * 2 * 480000, '\x11'); // 10 s of 16-bit stereo at 48 kHz
    for (const bool aiff : {false, true})
    {
        const std::string file = aiff ? Aiff(2, 480000, 16, 48000, data) : Wav(1, 2, 48000, 16, data);
        VirtualFile buf(file);
        std::istream in(&buf);
        // The third argument limits the decoded frames to 480.
        const auto d = aiff ? AudioHandler::ReadAIFF(in, false, 480) : AudioHandler::ReadWAV(in, false, 480);
        ASSERT_TRUE(d.IsValid) << aiff;
        // NumFrames is the file's full length, while each channel holds only the 480 frames asked
        // for.
        EXPECT_EQ(d.NumFrames, 480000u);
        EXPECT_EQ(d.Channels[1].size(), 480u);
        // The block that holds the header and 480 frames of 4 bytes (16 KB at most); never the
        // rest of the 1.9 MB data chunk.
        EXPECT_LT(buf.Read, 20000) << aiff;
    }
}

// A header of many small chunks is read from the reader's own block, the stream positioned only
// where the reader jumps; the walk ends at a bound of chunks, so a file of millions of empty chunks
// is refused after reading a few kilobytes of it.
TEST(AudioHandlerChunks, AHeaderIsReadThroughABlockAndItsChunkWalkIsBounded)
{
    struct Case
    {
        const char* name;
        std::string file;
        bool readable;
    };
    const Case cases[] = {
        {"WAV, 1000 empty chunks first", WavAfterEmptyChunks(1000), true},
        {"AIFF, 1000 empty chunks first", AiffAfterEmptyChunks(1000), true},
        {"WAV, 2,000,000 empty chunks first", WavAfterEmptyChunks(2000000), false},
        {"AIFF, 2,000,000 empty chunks first", AiffAfterEmptyChunks(2000000), false},
    };
    for (const Case& c : cases)
        for (const bool headerOnly : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (headerOnly ? " (header only)" : ""));
            VirtualFile buf(c.file);
            std::istream in(&buf);
            // The reader is chosen by the file's first four bytes.
            const bool wav = c.file.compare(0, 4, "RIFF") == 0;
            const auto d =
                wav ? AudioHandler::ReadWAV(in, headerOnly) : AudioHandler::ReadAIFF(in, headerOnly);
            EXPECT_EQ(d.IsValid, c.readable);
            if (c.readable)
            {
                // The shorter files end in 48 frames after their empty chunks.
                EXPECT_EQ(d.NumFrames, 48u);
            }
            // Finding the size, then nothing more: the chunks and the samples follow each other.
            EXPECT_LE(buf.Seeks, 4);
            EXPECT_LT(buf.Read, 64 * 1024);
        }
}

// A FLAC stream that runs without a frame after a valid header is given up: at the first sign of
// lost frames, or after a bounded run of metadata; never searched to its end.
TEST(AudioHandlerFlac, AStreamWithoutFramesIsNotSearchedToItsEnd)
{
    // The metadata of a 48000-frame tone, whose stream information gives its length.
    const std::string header = FlacMetadataOf(FlacTone(48000));
    std::string open = header;
    const std::size_t last = FlacLastMetadataBlock(open);
    open[last] = char(static_cast<unsigned char>(open[last]) & 0x7F); // more metadata follows
    // The virtual files are 4 GiB long, with only the stored pieces held in memory.
    constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;
    struct Case
    {
        const char* name;
        std::string head;
        char fill;
        bool padding; // 16 MB padding blocks follow the head
        // Upper bound on bytes the reader may take; bytes skipped by seeking are not counted.
        std::uint64_t readAtMost;
    };
    const Case cases[] = {
        {"a header, then zeros", header, '\0', false, 256 * 1024},
        {"a header, then bytes that are no frame", header, '\x55', false, 256 * 1024},
        {"a header, then padding blocks", open, '\0', true, (std::uint64_t{64} << 20) + 256 * 1024},
    };
    for (const Case& c : cases)
        for (const bool headerOnly : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (headerOnly ? " (header only)" : ""));
            VirtualFile file(c.head, 4 * kGigabyte, c.fill);
            if (c.padding)
                for (std::uint64_t at = c.head.size(); at < 4 * kGigabyte; at += 4 + 0xFFFFFF)
                    file.Put(at, "\x01\xFF\xFF\xFF");
            std::istream in(&file);
            const auto d = AudioHandler::ReadFLAC(in, headerOnly);
            // The header read of a stream that gave its length reads only the header.
            EXPECT_EQ(d.IsValid, headerOnly && !c.padding);
            EXPECT_LE(file.Read, c.readAtMost);
        }
}

// A stream whose stream information does not give its length is measured from its last frame's
// header, or by decoding it when it does not end in a whole frame; the header read and the full read
// agree, and the samples are those of the same stream with its length given.
TEST(AudioHandlerFlac, AStreamWithoutItsLengthIsMeasured)
{
    // Deterministic mono samples: (i × 7919) mod 4001 lies in 0..4000, so the values lie in
    // -2000..2000.
    const auto mono = [](std::uint32_t frames)
    {
        std::vector<std::int32_t> channel(frames);
        for (std::uint32_t i = 0; i < frames; ++i)
            channel[i] = static_cast<std::int32_t>((i * 7919) % 4001) - 2000;
        return Flac({channel}, 16, 44100);
    };
    struct Case
    {
        const char* name;
        std::string withLength;
        std::string tail; // bytes after the last frame
        bool readable;
        std::uint64_t frames;
    };
    const Case cases[] = {
        {"stereo, a short last frame", FlacTone(48000), "", true, 48000},
        {"stereo, whole frames", FlacTone(3 * 4096), "", true, 3 * 4096},
        {"mono, one frame", mono(100), "", true, 100},
        {"mono, many frames", mono(100000), "", true, 100000},
        {"stereo, a tag after the last frame", FlacTone(48000), "TAG" + std::string(125, 'x'), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.withLength.empty());
        // The same frames with the total length removed from the header, then the tail bytes.
        const std::string file = FlacWithoutTotal(c.withLength) + c.tail;
        std::istringstream headerIn(file), fullIn(file), givenIn(c.withLength);
        const auto header = AudioHandler::ReadFLAC(headerIn, true);
        const auto full = AudioHandler::ReadFLAC(fullIn, false);
        EXPECT_EQ(header.IsValid, c.readable);
        EXPECT_EQ(full.IsValid, c.readable);
        // The tagged stream is refused in both modes, so nothing further is compared.
        if (!c.readable) continue;
        EXPECT_EQ(header.NumFrames, c.frames);
        EXPECT_EQ(full.NumFrames, c.frames);
        // Measured and given-length streams must decode to identical samples.
        EXPECT_EQ(full.Channels, AudioHandler::ReadFLAC(givenIn, false).Channels);
    }
}

// Crafted files on disk, through the calls the sample browser, GetMs and a drop use: each is read or
// refused within its bounds (a hole of gigabytes is never read through).
TEST_F(AudioHandlerFiles, HostileFilesOnDiskAreReadOrRefusedWithinBounds)
{
    const auto put = [this](const char* name, const std::string& bytes)
    {
        return [this, name, bytes]
        {
            Put(name, bytes);
            return dir / name;
        };
    };
    // The sparse writers report success, which is checked before the path is used.
    const auto sparse = [this](const char* name, std::function<bool(const std::filesystem::path&)> write)
    {
        return [this, name, write]
        {
            EXPECT_TRUE(write(dir / name)) << name;
            return dir / name;
        };
    };
    struct Case
    {
        const char* name;
        std::function<std::filesystem::path()> make;
        bool headerReads;
        double ms;
        bool fullReads;
    };
    const Case cases[] = {
        {"WAV, 2,000,000 empty chunks first", put("chunks.wav", WavAfterEmptyChunks(2000000)), false, 0,
         false},
        {"AIFF, 2,000,000 empty chunks first", put("chunks.aiff", AiffAfterEmptyChunks(2000000)), false, 0,
         false},
        {"WAV, 1000 empty chunks first", put("some_chunks.wav", WavAfterEmptyChunks(1000)), true, 1.0, true},
        {"AIFF, 1000 empty chunks first", put("some_chunks.aiff", AiffAfterEmptyChunks(1000)), true, 1.0,
         true},
        {"FLAC, a valid header, then 4 GB of zeros",
         sparse("zeros.flac", [](const std::filesystem::path& p)
                { return WriteFlacHeaderThenZeros(p, std::uint64_t{4} << 30); }),
         true, 1000.0, false},
        {"FLAC, a header without the length, then 4 GB of zeros",
         sparse("zeros_no_total.flac",
                [](const std::filesystem::path& p) {
                    return WriteSparseFile(p, FlacWithoutTotal(FlacMetadataOf(FlacTone(48000))),
                                           std::uint64_t{4} << 30);
                }),
         false, 0, false},
        {"FLAC, a header, then 1 GB of padding blocks",
         sparse("padding.flac", [](const std::filesystem::path& p)
                { return WriteFlacHeaderThenPadding(p, std::uint64_t{1} << 30); }),
         false, 0, false},
        {"FLAC without its length", put("no_total.flac", FlacWithoutTotal(FlacTone(48000))), true, 1000.0,
         true},
    };
    SampleLibrary library;
    // A 20-second limit on what PathToSample accepts; the 1-second files and the 1000 ms FLAC stay
    // within it.
    library.MaxSeconds = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = c.make();
        AudioHandler::AudioMetadata metadata;
        // Metadata needs only the header: the FLAC header followed by 4 GB of zeros reads, at 1000
        // ms, though its full read fails.
        EXPECT_EQ(handler.ExtractMetadata(path, metadata), c.headerReads);
        EXPECT_EQ(handler.ReadAudioFile(path, false).IsValid, c.fullReads);
        // The library finds a sample exactly when the full read succeeds.
        EXPECT_EQ(library.PathToSample(path).has_value(), c.fullReads);
        // The length a dropped or browsed sample reports: the file's, when its header reads.
        SampleLibrary::Sample sample;
        sample.Path = path;
        sample.ms = 123.0;
        // With a readable header GetMs reports the file's length, 1 ms for the 48-frame files at
        // 48 kHz; otherwise the stored 123 is kept.
        EXPECT_NEAR(sample.GetMs(), c.headerReads ? c.ms : 123.0, 1e-9);
        std::filesystem::remove(path);
    }
}

// A full read into a sink hands over, slice by slice, exactly the frames the full read keeps, and
// keeps none itself; a sink that answers false ends the read, which is then not valid.
TEST(AudioHandlerSink, TakesWhatTheFullReadKeepsSliceBySlice)
{
    const std::size_t frames = 40000; // more than two of the readers' slices
    std::string data;
    std::vector<std::vector<std::int32_t>> flacChannels(2);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < 2; ++c)
        {
            // Stereo 16-bit samples of amplitude 20000, appended interleaved and little-endian for
            // the WAV data, and kept per channel for the FLAC encoder.
            const auto v =
                static_cast<std::int16_t>(20000.0 * std::sin(0.003 * static_cast<double>(i) * (c + 1)));
            data += LE16(static_cast<std::uint16_t>(v));
            flacChannels[c].push_back(v);
        }
    std::string aiffData;
    // The AIFF data is the same samples with each byte pair swapped to big-endian.
    for (std::size_t i = 0; i < data.size(); i += 2)
        aiffData += std::string{data[i + 1], data[i]};
    using Reader =
        AudioHandler::AudioData (*)(std::istream&, bool, std::uint64_t, const AudioHandler::FrameSink*);
    const struct
    {
        const char* name;
        std::string file;
        Reader read;
    } cases[] = {
        {"wav", Wav(1, 2, 48000, 16, data), &AudioHandler::ReadWAV},
        {"aiff", Aiff(2, static_cast<std::uint32_t>(frames), 16, 48000, aiffData), &AudioHandler::ReadAIFF},
        {"flac", Flac(flacChannels, 16, 48000), &AudioHandler::ReadFLAC}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::istringstream wholeIn(c.file);
        // kAllFrames with no sink: the reference read that keeps every sample.
        const auto whole = c.read(wholeIn, false, AudioHandler::kAllFrames, nullptr);
        ASSERT_TRUE(whole.IsValid);
        ASSERT_EQ(whole.Channels.size(), 2u);
        ASSERT_EQ(whole.Channels[0].size(), frames);

        std::vector<std::vector<double>> taken(2);
        int slices = 0;
        const AudioHandler::FrameSink sink = [&](const std::vector<std::vector<double>>& slice)
        {
            ++slices;
            EXPECT_EQ(slice.size(), 2u);
            EXPECT_EQ(slice[0].size(), slice[1].size());
            for (std::size_t ch = 0; ch < 2; ++ch)
                taken[ch].insert(taken[ch].end(), slice[ch].begin(), slice[ch].end());
            return true;
        };
        std::istringstream in(c.file);
        // With a sink, the samples go to the sink: the channels come back empty while NumFrames
        // still gives the full length.
        const auto streamed = c.read(in, false, AudioHandler::kAllFrames, &sink);
        ASSERT_TRUE(streamed.IsValid);
        EXPECT_EQ(streamed.NumFrames, frames);
        for (const auto& channel : streamed.Channels)
            EXPECT_TRUE(channel.empty());
        EXPECT_GT(slices, 2);
        // The slices joined in order equal the reference channels exactly.
        EXPECT_EQ(taken, whole.Channels);

        int asked = 0;
        const AudioHandler::FrameSink refusing = [&](const std::vector<std::vector<double>>&)
        { return ++asked < 2; };
        std::istringstream stoppedIn(c.file);
        EXPECT_FALSE(c.read(stoppedIn, false, AudioHandler::kAllFrames, &refusing).IsValid);
        // Exactly two calls: after the sink's false the reader asks for nothing more and the
        // result is not valid.
        EXPECT_EQ(asked, 2);
    }
}
