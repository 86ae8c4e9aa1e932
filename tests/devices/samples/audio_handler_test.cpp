#include "devices/samples/audio_handler.h"

#include "devices/samples/audio_file_builder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ZADRIX;
using namespace AudioFileBuilder;

namespace
{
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

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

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
        {"64-bit float is silent", Wav(3, 1, 48000, 64, std::string(8, '\x3f')), 0.0},
        {"unknown tag decodes as integers", Wav(0x55, 1, 48000, 16, Bytes({0x00, 0x40})), 0.5},
        {"extensible float", Riff(FmtExtensible(1, 48000, 32, 3) + Chunk("data", FloatBytes(0.25f))), 0.25},
        {"extensible PCM", Riff(FmtExtensible(1, 48000, 16, 1) + Chunk("data", Bytes({0x00, 0xC0}))), -0.5},
        {"short extension reads as integers",
         Riff(FmtExtensible(1, 48000, 32, 3, 10) + Chunk("data", Bytes({0, 0, 0, 0x40}))), 0.5},
    };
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
    const std::string file =
        Riff(Chunk("data", data) + Chunk("junk", "odd") + Fmt(1, 2, 44100, 16) + Chunk("LIST", "INFOxxxx"));
    const auto d = ReadWav(file);
    ASSERT_TRUE(d.IsValid);
    EXPECT_EQ(d.SampleRate, 44100);
    EXPECT_EQ(d.NumChannels, 2);
    EXPECT_EQ(d.BitsPerSample, 16);
    ASSERT_EQ(d.NumFrames, 2u);
    EXPECT_EQ(d.Channels[0], (std::vector<double>{0.5, 0.999969482421875}));
    EXPECT_EQ(d.Channels[1], (std::vector<double>{-0.5, -1.0}));

    // The header-only reader stops at the first data chunk, so data before fmt is not readable there.
    EXPECT_FALSE(ReadWav(file, true).IsValid);
    const auto header = ReadWav(Wav(1, 2, 44100, 16, data), true);
    ASSERT_TRUE(header.IsValid);
    EXPECT_EQ(header.NumFrames, 2u);
    EXPECT_TRUE(header.Channels.empty());
}

TEST(AudioHandlerWav, PartialLastFrameIsDropped)
{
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
    for (const auto& c : cases)
    {
        EXPECT_FALSE(ReadWav(c.file).IsValid) << c.name;
        EXPECT_FALSE(ReadWav(c.file, true).IsValid) << c.name;
    }
}

TEST(AudioHandlerAiff, DecodesBigEndianAndTheExtendedRate)
{
    EXPECT_EQ(Extended80(44100), Bytes({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
    struct Case
    {
        const char* name;
        std::string file;
        std::vector<double> left;
        double rate;
    };
    const Case cases[] = {
        {"8-bit", Aiff(1, 2, 8, 44100, Bytes({0x80, 0x40})), {-1.0, 0.5}, 44100},
        {"16-bit", Aiff(1, 2, 16, 48000, Bytes({0x7F, 0xFF, 0x80, 0x00})), {0.999969482421875, -1.0}, 48000},
        {"24-bit", Aiff(1, 1, 24, 96000, Bytes({0xC0, 0x00, 0x00})), {-0.5}, 96000},
        {"32-bit", Aiff(1, 1, 32, 22050, Bytes({0x40, 0, 0, 0})), {0.5}, 22050},
        {"20-bit container is silent", Aiff(1, 1, 20, 8000, Bytes({0x40, 0x40})), {0.0}, 8000},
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
    for (const auto& c : cases)
    {
        EXPECT_FALSE(ReadAiff(c.file).IsValid) << c.name;
        EXPECT_FALSE(ReadAiff(c.file, true).IsValid) << c.name;
    }
}

class AudioHandlerFiles : public ::testing::Test
{
  protected:
    std::filesystem::path Put(const std::string& name, const std::string& bytes)
    {
        WriteFile(dir / name, bytes);
        return dir / name;
    }
    test::TempFolder temp{"pelvonar_audio"};
    std::filesystem::path dir = temp.Path();
    AudioHandler handler;
};

TEST_F(AudioHandlerFiles, MetadataByExtensionInAnyCase)
{
    const std::string wav = Wav(1, 2, 48000, 16, std::string(4 * 480, '\0'));
    const std::string aiff = Aiff(1, 441, 16, 44100, std::string(882, '\0'));
    struct Case
    {
        const char* name;
        std::string bytes;
        bool readable;
        double ms;
    };
    const Case cases[] = {
        {"a.wav", wav, true, 10.0},      {"b.WAV", wav, true, 10.0},   {"c.aif", aiff, true, 10.0},
        {"d.AIF", aiff, true, 10.0},     {"e.aiff", aiff, true, 10.0}, {"f.flac", "fLaC\0\0", true, 1000.0},
        {"g.wave", wav, false, 0},       {"h.aif", wav, false, 0},     {"i.flac", "OggS", false, 0},
        {"no_extension", wav, false, 0},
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
    AudioHandler::AudioMetadata m;
    EXPECT_FALSE(handler.ExtractMetadata(dir / "missing.wav", m));
    std::filesystem::create_directories(dir / "folder.wav");
    EXPECT_FALSE(handler.ExtractMetadata(dir / "folder.wav", m));
    EXPECT_FALSE(handler.GetAudioDataWAV(dir / "folder.wav").IsValid);
}

TEST_F(AudioHandlerFiles, FlacIsOneSecondOfStereoSilence)
{
    const auto d = handler.GetAudioDataFLAC(Put("x.flac", "fLaC"));
    ASSERT_TRUE(d.IsValid);
    EXPECT_EQ(d.SampleRate, 44100);
    ASSERT_EQ(d.Channels.size(), 2u);
    EXPECT_EQ(d.Channels[1], std::vector<double>(44100, 0.0));
    EXPECT_FALSE(handler.GetAudioDataFLAC(Put("y.flac", "fLa")).IsValid);
}
