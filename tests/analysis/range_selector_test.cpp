#include "analysis/range_selector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/file_channels.h"
#include "analysis/loaded_audio.h"
#include "analysis_fixture.h"
#include "support/temp_folder.h"

namespace ZADRIX
{
namespace
{

using test::Ramp;
using test::WriteWav;

struct SelectorFixture : test::AnalysisFixture
{
    SelectorFixture() { selector.Construct(&host, &editor.hub, "RangeSelector"); }

    // A library sample read from a WAV written for the test.
    SampleLibrary::Sample* FileSample(const std::string& name,
                                      const std::vector<std::vector<double>>& channels)
    {
        const std::filesystem::path path = folder.Path() / name;
        WriteWav(path, channels);
        std::optional<SampleLibrary::Sample> sample = library.PathToSample(path);
        if (!sample) return nullptr;
        return library.AddSampleToLibrary(*sample);
    }

    // Waits for both tasks and takes them, until nothing runs (a taken cut may start a pending one).
    void Settle()
    {
        for (int step = 0; step < 10 && (selector.LoadRunning || selector.SelectRunning); ++step)
        {
            if (selector.LoadTask.valid()) selector.LoadTask.wait();
            if (selector.SelectTask.valid()) selector.SelectTask.wait();
            selector.OnIdle();
        }
    }

    // What the audition plays: the newest buffers handed to the audio thread.
    std::vector<double> Audition()
    {
        double l = 0.0, r = 0.0;
        selector.PreviewPlayer->AudioThread(l, r, false);
        const AudioData* buffer = selector.PreviewPlayer->LeftPlayer.Buffer;
        return buffer ? buffer->Samples : std::vector<double>{};
    }

    test::TempFolder folder;
    RangeSelector selector;
};

TEST(RangeSelector, SampleKeysPreferIdThenPathThenAddress)
{
    SampleLibrary::Sample byId, byPath, bare;
    byId.UniqueID = "abc";
    byId.Path = "/x/kick.wav";
    byPath.Path = "/x/kick.wav";
    const struct
    {
        const SampleLibrary::Sample* sample;
        std::string expected;
    } cases[] = {
        {&byId, "abc"},
        {&byPath, "/x/kick.wav"},
        {&bare, "ptr:" + std::to_string(reinterpret_cast<std::uintptr_t>(&bare))},
        {nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RangeSelector::GetSampleKey(c.sample), c.expected);
}

TEST(RangeSelector, AFileShowsWholeAndItsSelectionComesBackOrdered)
{
    SelectorFixture f;
    SampleLibrary::Sample* a = f.FileSample("a.wav", {Ramp(4000)});
    SampleLibrary::Sample* b = f.FileSample("b.wav", {Ramp(3000, 0.5)});
    ASSERT_TRUE(a && b);

    f.selector.LoadSample(a, nullptr, &f.main, false, false);
    f.Settle();
    EXPECT_EQ(f.selector.FrameCount, 4000);
    EXPECT_FALSE(f.selector.Stereo);
    // No saved selection: the whole file.
    EXPECT_EQ(f.selector.SelectionStart, 0.0);
    EXPECT_EQ(f.selector.SelectionEnd, 4000.0);

    // A range drawn from right to left, then another sample and back.
    f.selector.SelectionStart = 3000.0;
    f.selector.SelectionEnd = 1000.0;
    f.selector.LoadSample(b, nullptr, &f.main, false, false);
    f.Settle();
    EXPECT_EQ(f.selector.FrameCount, 3000);
    EXPECT_EQ(f.selector.SelectionEnd, 3000.0);
    f.selector.LoadSample(a, nullptr, &f.main, false, false);
    f.Settle();
    EXPECT_EQ(f.selector.SelectionStart, 1000.0);
    EXPECT_EQ(f.selector.SelectionEnd, 3000.0);
    // The load plays the selection at once.
    EXPECT_EQ(f.Audition().size(), 2000u);
}

TEST(RangeSelector, QuickChangesDuringACutGiveOneMoreCutForTheLaterRange)
{
    SelectorFixture f;
    SampleLibrary::Sample* a = f.FileSample("a.wav", {Ramp(5000)});
    f.selector.LoadSample(a, nullptr, &f.main, false, false);
    f.Settle();

    f.selector.SelectionStart = 0;
    f.selector.SelectionEnd = 100;
    f.selector.SelectListen();
    ASSERT_TRUE(f.selector.SelectRunning);
    f.selector.SelectionEnd = 200;
    f.selector.SelectListen();
    f.selector.SelectionStart = 1000;
    f.selector.SelectionEnd = 1300;
    f.selector.SelectListen();
    EXPECT_TRUE(f.selector.SelectPending);
    EXPECT_EQ(f.selector.PendingSelectStart, 1000);
    EXPECT_EQ(f.selector.PendingSelectEnd, 1300);

    f.selector.SelectTask.wait();
    f.selector.OnIdle(); // takes the first cut, starts the pending one
    EXPECT_TRUE(f.selector.SelectRunning);
    EXPECT_FALSE(f.selector.SelectPending);
    f.selector.SelectTask.wait();
    f.selector.OnIdle();
    EXPECT_FALSE(f.selector.SelectRunning);
    const std::vector<double> played = f.Audition();
    ASSERT_EQ(played.size(), 300u);
    EXPECT_EQ(played.front(), f.selector.Loaded->Left.At(1000));
}

TEST(RangeSelector, ALoadDuringALoadShowsOnlyTheNewFile)
{
    SelectorFixture f;
    SampleLibrary::Sample* a = f.FileSample("a.wav", {Ramp(6000)});
    SampleLibrary::Sample* b = f.FileSample("b.wav", {Ramp(2500, 0.25), Ramp(2500, -0.25)});
    f.selector.LoadSample(a, nullptr, &f.main, false, false);
    f.selector.LoadSample(b, nullptr, &f.main, false, false);
    f.Settle();
    EXPECT_EQ(f.selector.FrameCount, 2500);
    EXPECT_TRUE(f.selector.Stereo);
    // The waveform is the mean of both channels.
    const LoadedAudio& audio = *f.selector.Loaded;
    EXPECT_NEAR(audio.Mono(10), 0.5 * (audio.Left.At(10) + audio.Right.At(10)), 1e-12);
    float lo = 0.f, hi = 0.f;
    audio.MinMax(10, 10, lo, hi);
    EXPECT_EQ(lo, static_cast<float>(audio.Mono(10)));
}

TEST(RangeSelector, CutsStopAtTheEndOfTheData)
{
    SelectorFixture f;
    SampleLibrary::Sample* a = f.FileSample("a.wav", {Ramp(1000)});
    f.selector.LoadSample(a, nullptr, &f.main, false, false);
    f.Settle();
    const std::vector<double> before = f.Audition();

    f.selector.StartAsyncSelect(900, 5000); // past the end: cut at the end
    f.Settle();
    EXPECT_EQ(f.Audition().size(), 100u);

    f.selector.StartAsyncSelect(2000, 3000); // starting past the end: nothing, the audition stays
    f.Settle();
    EXPECT_EQ(f.Audition().size(), 100u);
    EXPECT_EQ(before.size(), 1000u);
}

TEST(RangeSelector, AnUnloadedSelectionIsClampedBeforeItBecomesFrames)
{
    SelectorFixture f;
    SampleLibrary::Sample sample;
    sample.UniqueID = "none";
    f.selector.CurrentSample = &sample;
    // The selection still spans every double: a click on the play control cuts nothing.
    f.selector.SelectListen();
    f.Settle();
    EXPECT_EQ(f.selector.PendingSelectStart, 0);
    EXPECT_TRUE(f.Audition().size() <= 10u);
}

TEST(RangeSelector, AGoneFileShowsTheSamplesOwnData)
{
    SelectorFixture f;
    SampleLibrary::Sample* a = f.FileSample("gone.wav", {Ramp(3000), Ramp(3000, 0.1)});
    std::filesystem::remove(a->Path);
    f.selector.LoadSample(a, nullptr, &f.main, false, false);
    f.Settle();
    EXPECT_EQ(f.selector.FrameCount, 3000);
    EXPECT_TRUE(f.selector.Stereo);
}

TEST(RangeSelector, ADropReloadKeepsTheSelection)
{
    SelectorFixture f;
    SampleLibrary::Sample* a = f.FileSample("drop.wav", {Ramp(4000)});
    auto* sampler = static_cast<PelvonarSampler*>(f.main.AddDevice<PelvonarSampler>(-1, nullptr, false));
    f.selector.LoadSample(a, sampler, &f.main, false, true);
    EXPECT_EQ(sampler->mSample, a); // the whole sample goes into the sampler at once
    // The sampler's own load makes it call again with the same sample.
    f.selector.LoadSample(a, nullptr, &f.main, false, false);
    f.Settle();
    EXPECT_EQ(f.selector.SelectionStart, 0.0);
    EXPECT_EQ(f.selector.SelectionEnd, 4000.0);
}

TEST(RangeSelector, FinishKeepsExactlyWhatTheAuditionPlays)
{
    SelectorFixture f;
    auto* sampler = static_cast<PelvonarSampler*>(f.main.AddDevice<PelvonarSampler>(-1, nullptr, false));
    ASSERT_NE(sampler, nullptr);
    const struct
    {
        const char* name;
        int channels;
    } cases[] = {{"mono.wav", 1}, {"stereo.wav", 2}};
    for (const auto& c : cases)
    {
        sampler->mLoadRequest = {};
        std::vector<std::vector<double>> channels{Ramp(5000)};
        if (c.channels == 2) channels.push_back(Ramp(5000, 0.3));
        SampleLibrary::Sample* a = f.FileSample(c.name, channels);
        f.selector.LoadSample(a, sampler, &f.main, true, false);
        f.Settle();
        f.selector.SelectionStart = 1200.4;
        f.selector.SelectionEnd = 3400.6;
        f.selector.SelectListen();
        f.Settle();
        const std::vector<double> played = f.Audition();
        ASSERT_EQ(played.size(), 2201u); // frames 1200 up to, not including, 3401

        f.selector.FinishRequested = true;
        f.selector.OnIdle();
        // The sampler loads it in its next idle step, adapting the work area, and then asks for the
        // analysis.
        const PelvonarSampler::SampleLoadRequest& request = sampler->mLoadRequest;
        SampleLibrary::Sample* made = request.sample;
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_TRUE(request.pending);
        EXPECT_TRUE(request.path.empty());
        EXPECT_TRUE(request.adaptLength);
        EXPECT_TRUE(request.analyse);
        EXPECT_EQ(made->FileName, std::string(c.name) + "_subset");
        EXPECT_EQ(made->Channels[0], played) << c.name;
        // A one-channel file plays the same on both sides.
        if (c.channels == 1)
        {
            EXPECT_TRUE(made->Channels.size() == 1 || made->Channels[1] == made->Channels[0]);
        }
        if (c.channels == 2)
        {
            EXPECT_EQ(made->Channels[1].front(), f.selector.Loaded->Right.At(1200));
        }
        EXPECT_EQ(f.selector.CurrentSample, made);
        EXPECT_TRUE(f.selector.RemoveRequested);
        EXPECT_FALSE(f.selector.PreviewPlayer->Enabled.load());
        EXPECT_EQ(f.selector.SavedSelections[RangeSelector::GetSampleKey(made)].second, 2201.0);
    }
}

// Files with next to nothing in them: loading, the whole selection's audition and the finish give
// what the file holds and never a range outside it; a single frame finishes with nothing.
TEST(RangeSelector, TinyAndSilentFilesLoadAndFinish)
{
    SelectorFixture f;
    auto* sampler = static_cast<PelvonarSampler*>(f.main.AddDevice<PelvonarSampler>(-1, nullptr, false));
    ASSERT_NE(sampler, nullptr);
    const struct
    {
        const char* name;
        std::vector<double> channel;
    } cases[] = {
        {"one.wav", {0.5}},
        {"two.wav", {0.5, -0.5}},
        {"silent.wav", std::vector<double>(48000, 0.0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        sampler->mLoadRequest = {};
        SampleLibrary::Sample* a = f.FileSample(c.name, {c.channel});
        ASSERT_NE(a, nullptr);
        f.selector.LoadSample(a, sampler, &f.main, false, false);
        f.Settle();
        const auto frames = static_cast<double>(c.channel.size());
        EXPECT_EQ(f.selector.FrameCount, static_cast<int32_t>(c.channel.size()));
        EXPECT_EQ(f.selector.SelectionStart, 0.0);
        EXPECT_EQ(f.selector.SelectionEnd, frames);
        EXPECT_LE(f.Audition().size(), c.channel.size());

        f.selector.FinishRequested = true;
        f.selector.OnIdle();
        SampleLibrary::Sample* made = sampler->mLoadRequest.sample;
        if (c.channel.size() < 2)
        {
            // A single frame is no range: the panel closes and the sampler keeps its sound.
            EXPECT_EQ(made, nullptr);
            EXPECT_TRUE(f.selector.RemoveRequested);
            continue;
        }
        ASSERT_NE(made, nullptr);
        ASSERT_FALSE(made->Channels.empty());
        EXPECT_LE(made->Channels[0].size(), c.channel.size());
        for (double x : made->Channels[0])
            EXPECT_TRUE(std::isfinite(x));
    }
}

TEST(RangeSelector, FinishKeepsAtMostTheLibrarysLength)
{
    SelectorFixture f;
    f.library.MaxSeconds = 0.01; // 480 frames
    auto* sampler = static_cast<PelvonarSampler*>(f.main.AddDevice<PelvonarSampler>(-1, nullptr, false));
    SampleLibrary::Sample sample;
    sample.FileName = "long";
    sample.SampleRate = 48000;
    sample.Channels = {Ramp(3000)};
    sample.SetUniqueID();
    SampleLibrary::Sample* stored = f.library.AddSampleToLibrary(sample);
    f.selector.LoadSample(stored, sampler, &f.main, false, false);
    f.Settle();
    ASSERT_EQ(f.selector.FrameCount, 3000);
    f.selector.FinishRequested = true;
    f.selector.OnIdle();
    ASSERT_NE(sampler->mLoadRequest.sample, nullptr);
    EXPECT_EQ(sampler->mLoadRequest.sample->Channels[0].size(), 480u);

    // Without a sampler in the chain nothing is handed over.
    sampler->mLoadRequest = {};
    f.selector.LoadSample(stored, nullptr, &f.main, false, false);
    f.Settle();
    f.selector.FinishRequested = true;
    f.selector.OnIdle();
    EXPECT_EQ(sampler->mLoadRequest.sample, nullptr);
    EXPECT_EQ(f.selector.CurrentSample, nullptr);
}

// A file longer than the selector holds is refused from its header with a message over the waveform:
// nothing is read, no length is shown, and the sampler keeps what it has.
TEST(RangeSelector, AFileTooLongToHoldIsRefusedWithAMessage)
{
    SelectorFixture f;
    // One frame more than it holds, 8-bit mono: a sparse file, so nothing is written to disk.
    const std::uint64_t frames = RangeSelector::kMaxFrames + 1;
    const std::string head =
        AudioFileBuilder::Riff(AudioFileBuilder::Fmt(1, 1, 48000, 8) + "data" +
                               AudioFileBuilder::LE32(static_cast<std::uint32_t>(frames)));
    const std::filesystem::path path = f.folder.Path() / "long.wav";
    AudioFileBuilder::WriteFile(path, head);
    std::filesystem::resize_file(path, head.size() + frames);
    SampleLibrary::Sample sample;
    sample.Path = path;
    sample.FileName = "long.wav";
    sample.SampleRate = 48000.0;
    sample.Channels = {test::Ramp(100)};

    f.selector.LoadSample(&sample, nullptr, &f.main, false, false);
    f.Settle();
    EXPECT_EQ(f.selector.FrameCount, 0);
    EXPECT_EQ(f.selector.Loaded->Frames(), 0u);
    EXPECT_EQ(f.selector.RefusedText,
              "Too long for the range selector: it holds up to 23.3 minutes of this file");
    EXPECT_EQ(f.selector.Control.LengthText(), "");
    EXPECT_EQ(f.Audition().size(), 0u);

    // The next sample is shown as usual.
    SampleLibrary::Sample* b = f.FileSample("b.wav", {Ramp(3000)});
    f.selector.LoadSample(b, nullptr, &f.main, false, false);
    f.Settle();
    EXPECT_TRUE(f.selector.RefusedText.empty());
    EXPECT_EQ(f.selector.FrameCount, 3000);
}

// The length is shown once the file's length is known: while a load runs the selection may still
// span every double (a first opening) or belong to the file before.
TEST(RangeSelector, NoLengthIsShownUntilTheFileIsLoaded)
{
    SelectorFixture f;
    SampleLibrary::Sample* a = f.FileSample("a.wav", {Ramp(4800)});
    f.selector.LoadSample(a, nullptr, &f.main, false, false);
    ASSERT_TRUE(f.selector.LoadRunning);
    EXPECT_EQ(f.selector.Control.LengthText(), "");
    f.Settle();
    EXPECT_EQ(f.selector.Control.LengthText(), "100.000 ms");
}

// A file at another rate than the host's is held and selected in its own frames; the audition plays
// the range at the host's rate, as the sampler will play the finished sample.
TEST(RangeSelector, AFileAtAnotherRateIsSelectedInItsOwnFrames)
{
    SelectorFixture f;
    auto* sampler = static_cast<PelvonarSampler*>(f.main.AddDevice<PelvonarSampler>(-1, nullptr, false));
    const std::filesystem::path path = f.folder.Path() / "low.wav";
    test::WriteWav(path, {Ramp(24000)}, 24000.0);
    std::optional<SampleLibrary::Sample> read = f.library.PathToSample(path);
    ASSERT_TRUE(read);
    SampleLibrary::Sample* a = f.library.AddSampleToLibrary(*read);
    f.selector.LoadSample(a, sampler, &f.main, false, false);
    f.Settle();
    EXPECT_EQ(f.selector.FrameCount, 24000);
    EXPECT_EQ(f.selector.Control.LengthText(), "1000.000 ms");
    f.selector.SelectionStart = 1200.0;
    f.selector.SelectionEnd = 2400.0;
    f.selector.SelectListen();
    f.Settle();
    EXPECT_EQ(f.Audition().size(), 2400u); // 50 ms at 48 kHz

    f.selector.FinishRequested = true;
    f.selector.OnIdle();
    SampleLibrary::Sample* made = sampler->mLoadRequest.sample;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->SampleRate, 24000.0);
    EXPECT_EQ(made->Channels[0].size(), 1200u);
    made->UpdateCache(48000.0);
    EXPECT_EQ(made->Cache[0], f.Audition());
}

// The summary is built slice by slice as the file arrives; every range it answers holds the true
// extremes of the drawn mean and reaches no further than a column's own width beyond it.
TEST(RangeSelector, TheSummaryBuiltInSlicesAnswersForEveryRange)
{
    const std::size_t frames = 16384 * 7 + 12345;
    std::vector<double> left(frames), right(frames + 999);
    for (std::size_t i = 0; i < right.size(); ++i)
    {
        const double x = static_cast<double>(i);
        if (i < frames) left[i] = std::sin(0.001 * x) * (1.0 + 0.5 * std::sin(1e-5 * x));
        right[i] = 0.3 * std::cos(0.0007 * x);
    }
    for (const bool stereo : {true, false})
    {
        SCOPED_TRACE(stereo);
        LoadedAudio audio;
        audio.Start(48000.0, stereo ? 2 : 1, LoadedAudio::Storage::Double, frames);
        // Slices of uneven sizes, the right channel running ahead as a copy of a sample may.
        for (std::size_t at = 0; at < frames; at += 5000)
        {
            const std::size_t n = std::min<std::size_t>(5000, frames - at);
            audio.Append(left.data() + at, n, right.data() + at, at + 5000 >= frames ? right.size() - at : n);
        }
        audio.Finish();
        ASSERT_EQ(audio.Frames(), frames);
        auto mono = [&](std::size_t i)
        { return static_cast<float>(stereo ? (left[i] + right[i]) * 0.5 : left[i]); };
        for (const auto& [first, last] :
             std::initializer_list<std::pair<std::size_t, std::size_t>>{{0, 0},
                                                                        {5, 70},
                                                                        {63, 64},
                                                                        {100, 5000},
                                                                        {777, 91234},
                                                                        {0, frames - 1},
                                                                        {frames - 200, frames - 1}})
        {
            float lo = 0.f, hi = 0.f;
            audio.MinMax(static_cast<int64_t>(first), static_cast<int64_t>(last), lo, hi);
            const std::size_t width = last - first + 1 + 2 * LoadedAudio::kBucketFrames;
            float exactLo = mono(first), exactHi = mono(first), wideLo = exactLo, wideHi = exactHi;
            for (std::size_t i = first; i <= last; ++i)
                exactLo = std::min(exactLo, mono(i)), exactHi = std::max(exactHi, mono(i));
            for (std::size_t i = first > width ? first - width : 0; i <= std::min(frames - 1, last + width);
                 ++i)
                wideLo = std::min(wideLo, mono(i)), wideHi = std::max(wideHi, mono(i));
            EXPECT_LE(lo, exactLo) << first;
            EXPECT_GE(hi, exactHi) << first;
            EXPECT_GE(lo, wideLo) << first;
            EXPECT_LE(hi, wideHi) << first;
        }
    }
}

// A 16-bit file is held as 16-bit numbers and a 24-bit one as floats, each giving back exactly what
// the library reads; a file of more frames than asked for is refused from its header, before any of
// its samples is read; a read stopped between slices gives nothing.
TEST(RangeSelector, ALongFileIsHeldInItsOwnPrecisionOrRefused)
{
    test::TempFolder folder;
    SampleLibrary library;
    const std::size_t frames = 40000;
    std::string data16, data24;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const auto v =
                static_cast<std::int32_t>(8000000.0 * std::sin(0.001 * static_cast<double>(i) * (c + 1)));
            const auto s16 = static_cast<std::uint16_t>(static_cast<std::int16_t>(v >> 8));
            data16 += AudioFileBuilder::LE16(s16);
            data24 += AudioFileBuilder::LE32(static_cast<std::uint32_t>(v)).substr(0, 3);
        }
    struct Case
    {
        const char* name;
        std::string file;
    };
    const Case cases[] = {{"16.wav", AudioFileBuilder::Wav(1, 2, 44100, 16, data16)},
                          {"24.wav", AudioFileBuilder::Wav(1, 2, 44100, 24, data24)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder.Path() / c.name;
        AudioFileBuilder::WriteFile(path, c.file);
        const AudioHandler::AudioData whole = library.Handler.ReadAudioFile(path, false);
        ASSERT_TRUE(whole.IsValid);

        LoadedAudio audio;
        const LongFileRead read = ReadLongFile(
            path, frames, [] { return false; }, audio);
        ASSERT_EQ(read.Result, LongFileRead::Outcome::Read);
        EXPECT_EQ(audio.Rate, 44100.0);
        ASSERT_EQ(audio.Frames(), frames);
        for (std::size_t i = 0; i < frames; i += 97)
        {
            ASSERT_EQ(audio.Left.At(i), whole.Channels[0][i]) << i;
            ASSERT_EQ(audio.Right.At(i), whole.Channels[1][i]) << i;
        }

        LoadedAudio refused;
        const LongFileRead tooLong = ReadLongFile(
            path, frames - 1, [] { return false; }, refused);
        EXPECT_EQ(tooLong.Result, LongFileRead::Outcome::TooLong);
        EXPECT_EQ(tooLong.Rate, 44100.0);
        EXPECT_EQ(refused.Frames(), 0u);

        int asked = 0;
        const LongFileRead stopped = ReadLongFile(
            path, frames, [&] { return ++asked > 1; }, refused);
        EXPECT_EQ(stopped.Result, LongFileRead::Outcome::Stopped);
        EXPECT_EQ(refused.Frames(), 0u);
    }
}

} // namespace
} // namespace ZADRIX
