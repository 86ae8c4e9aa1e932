/*
 * Tests for the sample library: unique IDs hashed from audio, adding samples with de-duplication,
 * taking in a whole text's samples, copying frame ranges, reading WAV, AIFF and FLAC files, and
 * the library's text form and its migration. MakeSample gives every test a sample whose ID is
 * already set, so tests can compare IDs before anything reaches a library. Adding returns a
 * pointer to the stored sample, which later calls such as range copies take as their source. The
 * text tests write with one library and read with a fresh one, so each check passes through the
 * text alone.
 */
#include "devices/samples/sample_library.h"

#include "devices/samples/audio_file_builder.h"
#include "devices/samples/flac_builder.h"
#include "devices/samples/sample_hash.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZADRIX;
using namespace AudioFileBuilder;
using Sample = SampleLibrary::Sample;

namespace
{
// The test below checks that Sha256Hex of the empty input gives this value; the sanitizer test
// uses it as the ID that old empty samples carry and that migration must remove.
const char* const kEmptyInputID = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// sha256sum of 8192 zero bytes.
const char* const kSilentSampleID = "9f1dcbc35c350d6027f98be0f5c8b43b42ca52b7604459c0c42be3aa88913d47";

// SetUniqueID runs last, after the channels and rate are in place, so the ID is computed from the
// final audio.
Sample MakeSample(std::vector<std::vector<double>> channels, std::string name = "s", double rate = 48000)
{
    Sample s;
    s.FileName = std::move(name);
    s.SampleRate = rate;
    s.Channels = std::move(channels);
    s.SetUniqueID();
    return s;
}

// 3000 frames name a sample by every third value: frame 1 is never looked at.
std::vector<double> Cycle(double gain)
{
    std::vector<double> v(3000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = gain * std::sin(0.01 * static_cast<double>(i));
    return v;
}

// A full name is 64 lowercase hex characters, the shape of a SHA-256 digest in hex.
bool IsName(const std::string& name)
{
    return name.size() == 64 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}
} // namespace

// The first three cases all expect the silent ID: no channels, one empty channel and 2048 zeros
// hash alike, so an empty sample and silence share one name.
TEST(SampleUniqueID, KnownAnswers)
{
    EXPECT_EQ(Sha256Hex(""), kEmptyInputID);

    // Computed outside the program: sha256sum over the little-endian doubles the id covers.
    std::vector<double> left(3000), right(3000);
    // Period 7 and period 5 patterns make every position differ between channels, so a wrong
    // stride or channel order changes the ID.
    for (int i = 0; i < 3000; ++i)
    {
        left[i] = (i % 7) * 0.125;
        right[i] = -(i % 5) * 0.25;
    }
    struct Case
    {
        const char* name;
        std::vector<std::vector<double>> channels;
        const char* id;
    };
    const Case cases[] = {
        {"no channels", {}, kSilentSampleID},
        {"one empty channel", {{}}, kSilentSampleID},
        {"2048 zeros", {std::vector<double>(2048, 0.0)}, kSilentSampleID},
        {"four frames",
         {{0.5, -0.25, 1.0, 0.0}},
         "b13b96d33c4b36233af61d6bff141dc2e3d8ff404e95ee56a3799b3a8d95b568"},
        {"stereo 3000 frames, stride 3",
         {left, right},
         "486d7d22273c6bb928dbf6ba8d3609e07b8fa43a9278e58d4cd19ba405daed7e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeSample(c.channels).UniqueID, c.id) << c.name;
}

// Each case changes only the last frame and checks whether the ID notices. That shows which index
// the stride reaches at each length.
TEST(SampleUniqueID, StrideDecidesWhichFramesCount)
{
    struct Case
    {
        std::size_t frames;
        bool lastFrameCounts;
    };
    // The last index counts at 1999 and 2001 frames (indices 1998 and 2000) but not at 2000 or
    // 2002 frames (indices 1999 and 2001).
    const Case cases[] = {{1999, true}, {2000, false}, {2001, true}, {2002, false}};
    for (const auto& c : cases)
    {
        std::vector<double> a(c.frames, 0.25);
        auto b = a;
        b.back() = -0.75;
        EXPECT_EQ(MakeSample({a}).UniqueID != MakeSample({b}).UniqueID, c.lastFrameCounts) << c.frames;
    }
}

// The shorter second channel is padded with zeros to the longest channel's 3 frames, so it hashes
// like an explicit {0.5, 0, 0}. The name and rate differ, yet the IDs match.
TEST(SampleUniqueID, NameRateAndLengthDoNotEnterAndShortChannelsArePadded)
{
    const Sample a = MakeSample({{0.1, 0.2, 0.3}, {0.5}}, "a", 44100);
    const Sample b = MakeSample({{0.1, 0.2, 0.3}, {0.5, 0.0, 0.0}}, "b", 96000);
    EXPECT_EQ(a.UniqueID, b.UniqueID);
    EXPECT_EQ(a.Channels[1], (std::vector<double>{0.5, 0.0, 0.0}));
}

// Identical audio under another file name is the same sample: the second add returns the first
// pointer and does not fire LibraryChangedFunc.
TEST(SampleLibraryAdd, SameAudioIsStoredOnceAndPathsAreShared)
{
    SampleLibrary library;
    int changes = 0;
    library.LibraryChangedFunc = [&] { ++changes; };
    Sample first = MakeSample({{0.5, 0.25}}, "first.wav");
    Sample second = MakeSample({{0.5, 0.25}}, "second.wav");
    // Only the second sample has a path. The stored sample takes it on the second add, and a later
    // add with no path receives it back.
    second.Path = "/somewhere/second.wav";

    Sample* stored = library.AddSampleToLibrary(first);
    EXPECT_EQ(library.AddSampleToLibrary(second), stored);
    EXPECT_EQ(library.Samples.size(), 1u);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(stored->FileName, "first.wav");
    EXPECT_EQ(stored->Path, "/somewhere/second.wav"); // the stored sample learns the path

    Sample third = MakeSample({{0.5, 0.25}}, "third");
    library.AddSampleToLibrary(third);
    EXPECT_EQ(third.Path, "/somewhere/second.wav"); // and hands it to a caller without one

    Sample other = MakeSample({{0.5, 0.5}});
    EXPECT_NE(library.AddSampleToLibrary(other), stored);
    EXPECT_EQ(changes, 2);
}

// A name hashes only some values and not the rate: audio taken in under a name the library holds
// for other audio takes a name of its own, hashed from everything, and is found by it when it comes
// again. The same audio at the same rate is the sample the library holds.
TEST(SampleLibraryAdd, OtherAudioUnderAHeldNameTakesANameOfItsOwn)
{
    // Frame 1 is not hashed, so this edit leaves the sparse ID unchanged while the audio differs.
    std::vector<double> edited = Cycle(0.5);
    edited[1] = 0.75;
    struct Case
    {
        const char* what;
        Sample sample;
        bool same;
    };
    // Every case shares the held sample's sparse ID, as the ASSERT in the loop enforces. Only
    // identical values at the same rate give back the held sample.
    const Case cases[] = {
        {"the same audio", MakeSample({Cycle(0.5)}), true},
        {"a value the name does not hash", MakeSample({edited}), false},
        {"the same values at another rate", MakeSample({Cycle(0.5)}, "s", 44100), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SampleLibrary library;
        int changes = 0;
        library.LibraryChangedFunc = [&] { ++changes; };
        // A fresh library for each case means every brought sample meets exactly one held sample
        // under its name.
        Sample* held = library.AddSampleToLibrary(MakeSample({Cycle(0.5)}));
        ASSERT_EQ(c.sample.UniqueID, held->UniqueID);
        Sample brought = c.sample;
        Sample* taken = library.AddSampleToLibrary(brought);
        EXPECT_EQ(taken == held, c.same);
        EXPECT_EQ(library.Samples.size(), c.same ? 1u : 2u);
        EXPECT_EQ(changes, c.same ? 1 : 2);
        if (c.same) continue;
        EXPECT_TRUE(IsName(taken->UniqueID)) << taken->UniqueID;
        EXPECT_EQ(taken->UniqueID, c.sample.FullID());
        EXPECT_NE(taken->UniqueID, held->UniqueID);
        EXPECT_EQ(taken->Channels, c.sample.Channels);
        EXPECT_EQ(held->Channels[0], Cycle(0.5));
        Sample again = c.sample;
        EXPECT_EQ(library.AddSampleToLibrary(again), taken);
        EXPECT_EQ(library.Samples.size(), 2u);
    }
}

// A text's samples are taken in at once: the first under a name binds it, and the text's names are
// given the names its samples took.
TEST(SampleLibraryTakeIn, TheNamesSamplesTookAreReturnedForTheTextThatNamedThem)
{
    SampleLibrary library;
    Sample* held = library.AddSampleToLibrary(MakeSample({Cycle(0.5)}));
    // The held name is kept before TakeIn so the rename map can be checked against it.
    const std::string name = held->UniqueID;
    std::vector<double> edited = Cycle(0.5), other = Cycle(0.5);
    edited[1] = 0.75;
    other[2] = -0.75;
    const Sample fresh = MakeSample({Cycle(0.25)});
    std::vector<Sample> brought;
    brought.push_back(MakeSample({edited}));
    // This sample shares the sparse name with the edited one. The text refers to that name only
    // once, so only the first sample under it produces a rename.
    brought.push_back(MakeSample({other})); // the same name again: the text names one of them
    brought.push_back(fresh);
    brought.push_back(MakeSample({Cycle(0.5)}));
    const std::string full = brought.front().FullID();
    int changes = 0;
    library.LibraryChangedFunc = [&] { ++changes; };

    // One call takes in four samples. The result is three stored samples (held, edited under its
    // full name, fresh), one rename, and a single change notification for the whole call.
    const SampleRenames renames = library.TakeIn(std::move(brought));
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames.at(name), full);
    ASSERT_EQ(library.Samples.size(), 3u);
    EXPECT_EQ(library.Samples[0]->UniqueID, name);
    EXPECT_EQ(library.Samples[1]->UniqueID, full);
    EXPECT_EQ(library.Samples[1]->Channels[0], edited);
    EXPECT_EQ(library.Samples[2]->UniqueID, fresh.UniqueID);
    EXPECT_EQ(changes, 1);
}

// At 1000 Hz one frame is 1 ms, so ms values in this test equal frame counts.
TEST(SampleLibraryRange, CopiesClampedRanges)
{
    SampleLibrary library;
    std::vector<double> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[i] = i / 100.0;
    Sample* mono =
        library.AddSampleToLibrary(*std::make_unique<Sample>(MakeSample({ramp}, "ramp.wav", 1000)));

    // The start of -5 clamps to 0 and the end is inclusive: frames 0 to 10 give 11 values and 11
    // ms. The copy's name gets "_subset" appended.
    Sample* copy = library.DuplicateSampleWithDifferentRange(mono, -5, 10);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FileName, "ramp.wav_subset");
    ASSERT_EQ(copy->Channels.size(), 1u);
    EXPECT_EQ(copy->Channels[0], std::vector<double>(ramp.begin(), ramp.begin() + 11));
    EXPECT_DOUBLE_EQ(copy->ms, 11.0);

    // A reversed range, a range clamped down to the single frame 99, and a null source all return
    // null.
    EXPECT_EQ(library.DuplicateSampleWithDifferentRange(mono, 10, 3), nullptr);
    EXPECT_EQ(library.DuplicateSampleWithDifferentRange(mono, 99, 500), nullptr); // one frame only
    EXPECT_EQ(library.DuplicateSampleWithDifferentRange(nullptr, 0, 10), nullptr);
    // An end past the data clamps to the last index: frames 90 to 99 give 10 values.
    EXPECT_EQ(library.DuplicateSampleWithDifferentRange(mono, 90, 500)->Channels[0].size(), 10u);

    // Two channels shorter than 2048 frames end padded to 2048; ms follows the requested range.
    Sample* stereo =
        library.AddSampleToLibrary(*std::make_unique<Sample>(MakeSample({ramp, ramp}, "st", 1000)));
    Sample* stereoCopy = library.DuplicateSampleWithDifferentRange(stereo, 0, 9);
    ASSERT_NE(stereoCopy, nullptr);
    ASSERT_EQ(stereoCopy->Channels.size(), 2u);
    EXPECT_EQ(stereoCopy->Channels[1].size(), 2048u);
    EXPECT_EQ(stereoCopy->Channels[1][9], ramp[9]);
    EXPECT_EQ(stereoCopy->Channels[1][10], 0.0);
    EXPECT_DOUBLE_EQ(stereoCopy->ms, 10.0);
}

// MaxSeconds applies to the copy, measured from its requested start and not from the source's
// start.
TEST(SampleLibraryRange, MaxSecondsCutsFromTheStart)
{
    SampleLibrary library;
    library.MaxSeconds = 20;
    std::vector<double> ramp(1000000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<double>(i);
    Sample* longSample = library.AddSampleToLibrary(*std::make_unique<Sample>(MakeSample({ramp})));
    Sample* copy = library.DuplicateSampleWithDifferentRange(longSample, 10, 2000010);
    ASSERT_NE(copy, nullptr);
    // 20 seconds at 48000 Hz is 960000 frames, taken from frame 10 onward, so the first value is
    // 10.
    ASSERT_EQ(copy->Channels[0].size(), 960000u);
    EXPECT_EQ(copy->Channels[0].front(), 10.0);
}

// Each test gets its own temporary folder and library. Put writes bytes there and returns the path
// that PathToSample reads.
class SampleLibraryFiles : public ::testing::Test
{
  protected:
    std::filesystem::path Put(const std::string& name, const std::string& bytes)
    {
        WriteFile(dir / name, bytes);
        return dir / name;
    }
    test::TempFolder temp{"pelvonar_samples"};
    std::filesystem::path dir = temp.Path();
    SampleLibrary library;
};

TEST_F(SampleLibraryFiles, PathToSampleShapesLengthsAsStored)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::size_t channels;
        std::size_t frames;
        double ms;
    };
    // Mono files keep their real length (200 bytes of 16-bit = 100 frames; AIFF 100 frames of
    // 8-bit). The stereo 100 frames come back padded to 2048, and ms follows the padded length:
    // 2048 / 48.
    const Case cases[] = {
        {"mono.wav", Wav(1, 1, 48000, 16, std::string(200, '\x10')), 1, 100, 100 / 48.0},
        {"stereo.wav", Wav(1, 2, 48000, 16, std::string(400, '\x10')), 2, 2048, 2048 / 48.0},
        {"mono.AIFF", Aiff(1, 100, 8, 48000, std::string(100, '\x10')), 1, 100, 100 / 48.0},
    };
    for (const auto& c : cases)
    {
        const auto sample = library.PathToSample(Put(c.name, c.bytes));
        ASSERT_TRUE(sample.has_value()) << c.name;
        EXPECT_EQ(sample->FileName, c.name);
        EXPECT_EQ(sample->Path, dir / c.name);
        EXPECT_EQ(sample->Channels.size(), c.channels) << c.name;
        EXPECT_EQ(sample->Channels.back().size(), c.frames) << c.name;
        EXPECT_NEAR(sample->ms, c.ms, 1e-9) << c.name;
        EXPECT_EQ(sample->UniqueID.size(), 64u);
    }
    // A bare "RIFF" is refused. So is a valid WAV under the ".wave" extension, and so is a missing
    // file.
    EXPECT_FALSE(library.PathToSample(Put("bad.wav", "RIFF")).has_value());
    EXPECT_FALSE(library.PathToSample(Put("good.wave", cases[0].bytes)).has_value());
    EXPECT_FALSE(library.PathToSample(dir / "missing.wav").has_value());
}

TEST_F(SampleLibraryFiles, LongFilesAreCutButGetMsReportsTheFile)
{
    // 0.01 s at 48000 is 480 frames. The test expects this count even though the file runs at
    // 44100 Hz.
    library.MaxSeconds = 0.01; // 480 frames, whatever the file's rate
    const auto path = Put("long.wav", Wav(1, 1, 44100, 16, std::string(2 * 4410, '\0')));
    auto sample = library.PathToSample(path);
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->Channels[0].size(), 480u);
    EXPECT_NEAR(sample->ms, 480 / 44.1, 1e-9);
    // The file holds 8820 bytes of 16-bit mono: 4410 frames at 44100 Hz, or 100 ms. GetMs reports
    // that while the file exists.
    EXPECT_NEAR(sample->GetMs(), 100.0, 1e-9);
    std::filesystem::remove(path);
    // Once the file is gone, GetMs falls back to the stored ms of the 480 frames kept.
    EXPECT_NEAR(sample->GetMs(), 480 / 44.1, 1e-9);
}

// Different audio, channel counts, bit depths and rates must give two distinct IDs and two stored
// samples.
TEST_F(SampleLibraryFiles, TwoFlacFilesAreTwoSamples)
{
    std::vector<std::int32_t> low(3000), high(3000);
    for (int i = 0; i < 3000; ++i)
    {
        low[i] = static_cast<std::int32_t>(20000 * std::sin(0.02 * i));
        high[i] = static_cast<std::int32_t>(4000000 * std::sin(0.07 * i));
    }
    const auto a = library.PathToSample(Put("a.flac", Flac({low}, 16, 44100)));
    const auto b = library.PathToSample(Put("b.FLAC", Flac({high, low}, 24, 48000)));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->UniqueID, b->UniqueID);
    EXPECT_EQ(a->Channels.size(), 1u);
    EXPECT_EQ(b->Channels.size(), 2u);
    EXPECT_NEAR(a->ms, 3000 / 44.1, 1e-9);
    // Integer samples are scaled by 2^(bits-1): 32768 for 16-bit and 8388608 for 24-bit, with
    // exact equality expected.
    EXPECT_EQ(a->Channels[0][100], low[100] / 32768.0);
    EXPECT_EQ(b->Channels[0][100], high[100] / 8388608.0);
    Sample first = *a, second = *b;
    EXPECT_NE(library.AddSampleToLibrary(first), library.AddSampleToLibrary(second));
    EXPECT_EQ(library.Samples.size(), 2u);
    // Five bytes that begin with the FLAC signature but hold no valid stream are refused.
    EXPECT_FALSE(library.PathToSample(Put("c.flac", "fLaC1")).has_value());
}

TEST(SampleSanitizer, InitialisesTheKnownIds)
{
    const auto& s = SampleLibrary::GetSanitizer();
    EXPECT_TRUE(s.IsInitialised);
    EXPECT_EQ(s.EmptyInputID, kEmptyInputID);
    EXPECT_EQ(s.SilentSampleID, kSilentSampleID);
    // 21846 'A' characters plus two padding marks are 21848 base64 characters, which decode to
    // 16384 zero bytes: 2048 zero doubles.
    EXPECT_EQ(s.SilentChannelBase64, std::string(21846, 'A') + "==");
}

// The second sample has no channels, so it reads back under the silent ID.
TEST(SampleLibraryText, RoundTripKeepsEveryBitAndTheId)
{
    SampleLibrary library;
    // The values test exact bit round-tripping: a repeating fraction, a denormal-range 1e-300 and
    // a negative zero. The name holds angle brackets.
    Sample odd = MakeSample({{0.1, -1.0 / 3.0, 1e-300, -0.0}, {0.5}}, "kick <1>.wav", 44100);
    odd.ms = 0.0907029478458050;
    library.AddSampleToLibrary(odd);
    Sample silent = MakeSample({}, "", 48000);
    library.AddSampleToLibrary(silent);

    const std::string text = library.LibraryToString();
    EXPECT_EQ(text.rfind("<SampleLibrary><Sample><UniqueID>" + odd.UniqueID + "</UniqueID><FileName>", 0),
              0u);
    EXPECT_NE(text.find("<SampleRate>44100</SampleRate>"), std::string::npos);
    // Angle brackets in a file name are written as single guillemets, U+2039 and U+203A, as
    // checked after reading.
    EXPECT_EQ(text.find("<1>"), std::string::npos); // a name cannot add elements

    SampleLibrary restored;
    int changes = 0;
    restored.LibraryChangedFunc = [&] { ++changes; };
    const StorageProcessor::StorageItem root(text, "");
    EXPECT_TRUE(restored.StringToLibrary(root, text, false).empty());
    ASSERT_EQ(restored.Samples.size(), 2u);
    EXPECT_EQ(changes, 2); // the samples stored, then once at the end
    const Sample& back = *restored.Samples[0];
    EXPECT_EQ(back.UniqueID, odd.UniqueID);
    EXPECT_EQ(back.Channels, odd.Channels);
    EXPECT_TRUE(std::signbit(back.Channels[0][3]));
    EXPECT_EQ(back.FileName, "kick \u20391\u203A.wav");
    EXPECT_EQ(back.SampleRate, 44100);
    EXPECT_EQ(back.ms, odd.ms);
    // Paths are not written to the text, so a restored sample has none.
    EXPECT_TRUE(back.Path.empty());
    EXPECT_EQ(restored.Samples[1]->UniqueID, kSilentSampleID);

    // Reading the same text again adds nothing.
    restored.StringToLibrary(root, text, false);
    EXPECT_EQ(restored.Samples.size(), 2u);
}

// A sample read from exactly what the writer writes keeps that text, so publishing it again encodes
// nothing; any other form of the same sample is written anew.
TEST(SampleLibraryText, OnlyTheWritersOwnTextIsKept)
{
    SampleLibrary writer;
    Sample sample = MakeSample({{0.1, -0.2, 0.3}, {0.5, 0.25}}, "kick <1>.wav", 44100);
    writer.AddSampleToLibrary(sample);
    const std::string written = writer.SampleToString(writer.Samples[0].get());
    const auto replaced = [&written](const std::string& from, const std::string& to)
    {
        std::string text = written;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case
    {
        std::string text;
        bool kept;
    };
    // The writer's exact text is kept. Any change marks the text as not kept: trailing whitespace,
    // an extra element, "44100.0" for "44100", or a renamed channel tag.
    const Case cases[] = {
        {written, true},
        {replaced("</C0>", "</C0> "), false},
        {replaced("</C1>", "</C1><X>1</X>"), false},
        {replaced("<SampleRate>44100<", "<SampleRate>44100.0<"), false},
        {replaced("</Sample>", " </Sample>"), false},
        {replaced("<C1>", "<C2>"), false},
    };
    for (const Case& c : cases)
    {
        const std::string text = "<SampleLibrary>" + c.text + "</SampleLibrary>";
        SampleLibrary reader;
        reader.StringToLibrary(StorageProcessor::StorageItem(text, ""), text, false);
        ASSERT_EQ(reader.Samples.size(), 1u) << c.text;
        Sample& read = *reader.Samples[0];
        EXPECT_EQ(read.StoredText != nullptr, c.kept) << c.text;
        if (c.kept) EXPECT_EQ(*read.StoredText, written);
        // When the audio survived intact, writing it again must give the writer's own text,
        // whether or not the text was kept.
        if (read.Channels == sample.Channels) EXPECT_EQ(reader.SampleToString(&read), written) << c.text;
    }
}

TEST(SampleLibraryText, DamagedChannelDataReadsAsSilenceOrIsCut)
{
    SampleLibrary library;
    const std::string eightBytes = "AAAAAAAA8D8="; // 1.0 as a little-endian double
    struct Case
    {
        const char* name;
        std::string channelData;
        std::size_t channels;
        std::size_t frames;
    };
    // Channels are read in order from C0 until a tag is missing. Malformed base64 gives an empty
    // channel, padded to the longest channel's 1 frame. A lone empty channel becomes 2048 silent
    // frames. Trailing bytes short of a full double are dropped: 20 bytes give 2 doubles and 5
    // give none.
    const Case cases[] = {
        {"gap after C0 stops the read", "<C0>" + eightBytes + "</C0><C2>" + eightBytes + "</C2>", 1, 1},
        {"empty C0 reads none", "<C0></C0><C1>" + eightBytes + "</C1>", 1, 2048},
        {"malformed base64 is an empty channel", "<C0>AAAA*AAA</C0><C1>" + eightBytes + "</C1>", 2, 1},
        {"misplaced padding", "<C0>AA=AAAAA</C0>", 1, 2048},
        {"20 bytes give two doubles", "<C0>AAAAAAAA8D8AAAAAAADwPwAAAAA=</C0>", 1, 2},
        {"5 bytes give none", "<C0>AAAAAAA=</C0>", 1, 2048},
        {"no channel data at all", "", 1, 2048},
    };
    for (const auto& c : cases)
    {
        const Sample s =
            library.StringToSample("<Sample><FileName>x</FileName><SampleRate>not a number</SampleRate>"
                                   "<ChannelData>" +
                                   c.channelData + "</ChannelData></Sample>");
        EXPECT_EQ(s.Channels.size(), c.channels) << c.name;
        EXPECT_EQ(s.Channels[0].size(), c.frames) << c.name;
        // A rate that does not parse as a number reads as 0.
        EXPECT_EQ(s.SampleRate, 0) << c.name;
    }
    // Text with no closing tags still gives a sample: silence under the silent ID.
    EXPECT_EQ(library.StringToSample("<C0>").UniqueID, kSilentSampleID);
}

// A sample that took its full name is stored and read back under it, its text kept; a name that is
// neither of its audio's counts for nothing.
TEST(SampleLibraryText, AFullNameReadsBackAndAnyOtherNameCountsForNothing)
{
    SampleLibrary library;
    library.AddSampleToLibrary(MakeSample({Cycle(0.5)}));
    std::vector<double> edited = Cycle(0.5);
    edited[1] = 0.75;
    Sample* renamed = library.AddSampleToLibrary(MakeSample({edited}));
    // This text carries the full name that the edited sample took when the held sample already
    // owned its sparse name.
    const std::string text = *library.SampleText(renamed);
    const std::string sparse = MakeSample({edited}).UniqueID;
    ASSERT_NE(renamed->UniqueID, sparse);

    SampleLibrary fresh;
    const std::string stored = "<SampleLibrary>" + text + "</SampleLibrary>";
    EXPECT_TRUE(fresh.StringToLibrary(StorageProcessor::StorageItem(stored, ""), stored, false).empty());
    ASSERT_EQ(fresh.Samples.size(), 1u);
    EXPECT_EQ(fresh.Samples[0]->UniqueID, renamed->UniqueID);
    ASSERT_NE(fresh.Samples[0]->StoredText, nullptr);
    EXPECT_EQ(*fresh.Samples[0]->StoredText, text);

    std::string misnamed = text;
    // Neither the sparse nor the full name matches 64 'a' characters, so reading falls back to the
    // sparse ID hashed from the audio.
    misnamed.replace(misnamed.find(renamed->UniqueID), 64, std::string(64, 'a'));
    EXPECT_EQ(library.StringToSample(misnamed).UniqueID, sparse);
}

// No writer stores a value that is not a finite number: a stored sample holding one, even where its
// name does not look, is damaged. It comes back unnamed, and a library takes none of it.
TEST(SampleLibraryText, AValueThatIsNotFiniteMakesAStoredSampleDamaged)
{
    struct Case
    {
        const char* what;
        double value;
        bool damaged;
    };
    const Case cases[] = {
        {"a finite value", 0.75, false},
        {"NaN", std::nan(""), true},
        {"infinity", INFINITY, true},
        {"minus infinity", -INFINITY, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Sample sample = MakeSample({Cycle(0.5)});
        // Frame 1 is not hashed for the sparse name, yet a non-finite value there still marks the
        // sample as damaged.
        sample.Channels[0][1] = c.value;
        SampleLibrary writer;
        const std::string element = *writer.SampleText(&sample);
        SampleLibrary reader;
        // A damaged sample comes back with an empty UniqueID, and the library read below stores
        // none of it.
        EXPECT_EQ(reader.StringToSample(element).UniqueID.empty(), c.damaged);
        const std::string text = "<SampleLibrary>" + element + "</SampleLibrary>";
        reader.StringToLibrary(StorageProcessor::StorageItem(text, ""), text, false);
        EXPECT_EQ(reader.Samples.size(), c.damaged ? 0u : 1u);
    }
}

TEST(SampleLibraryText, TextWithoutALibraryAddsNothingButReports)
{
    SampleLibrary library;
    int changes = 0;
    library.LibraryChangedFunc = [&] { ++changes; };
    const std::string text = "<State><Other>1</Other></State>";
    // With the last argument true, a text without a SampleLibrary element still fires
    // LibraryChangedFunc once.
    library.StringToLibrary(StorageProcessor::StorageItem(text, ""), text, true);
    EXPECT_TRUE(library.Samples.empty());
    EXPECT_EQ(changes, 1);
}

TEST(SampleSanitizer, MigratesOldEmptySamplesAndTheirReferences)
{
    auto& sanitizer = SampleLibrary::GetSanitizer();
    const std::string oldSample = std::string("<Sample><UniqueID>") + kEmptyInputID +
                                  "</UniqueID><FileName>a</FileName><ChannelData><C0></C0>"
                                  "</ChannelData></Sample>";
    const std::string reference = std::string("<Sample-ID>") + kEmptyInputID + "</Sample-ID>";

    // substr(0, 11) keeps only "<Sample-ID>", without the empty-input ID, so nothing here may be
    // rewritten.
    std::string unchanged = "<SampleLibrary></SampleLibrary>" + reference.substr(0, 11);
    const std::string before = unchanged;
    sanitizer.MigrateStorage(unchanged);
    EXPECT_EQ(unchanged, before);

    // With the library before the references, the old empty sample is replaced by one that holds a
    // silent channel, and every reference to the empty-input ID is replaced too.
    std::string libraryFirst = "<SampleLibrary>" + oldSample + "</SampleLibrary>" + reference + reference;
    sanitizer.MigrateStorage(libraryFirst);
    EXPECT_EQ(libraryFirst.find(kEmptyInputID), std::string::npos);
    EXPECT_NE(libraryFirst.find("<C0>" + sanitizer.SilentChannelBase64 + "</C0>"), std::string::npos);

    std::string referencesFirst = reference + reference + "<SampleLibrary>" + oldSample + "</SampleLibrary>";
    sanitizer.MigrateStorage(referencesFirst);
    EXPECT_EQ(referencesFirst.find(kEmptyInputID), std::string::npos);
    // With the references first, the IDs are still replaced but the empty C0 stays. Reading it
    // gives silence anyway, as the loop below checks.
    EXPECT_NE(referencesFirst.find("<C0></C0>"), std::string::npos);

    for (const std::string& text : {libraryFirst, referencesFirst})
    {
        SampleLibrary library;
        library.StringToLibrary(StorageProcessor::StorageItem(text, ""), text, false);
        ASSERT_EQ(library.Samples.size(), 1u);
        EXPECT_EQ(library.Samples[0]->UniqueID, kSilentSampleID);
    }
}
