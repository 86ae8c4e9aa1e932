#include "analysis/range_selector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/file_channels.h"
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
    EXPECT_EQ(played.front(), (*f.selector.Left)[1000]);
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
    EXPECT_NEAR(f.selector.Waveform[10], 0.5 * ((*f.selector.Left)[10] + (*f.selector.Right)[10]), 1e-12);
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
            EXPECT_EQ(made->Channels[1].front(), (*f.selector.Right)[1200]);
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

TEST(RangeSelector, TheWaveformBuiltInSlicesIsTheWholeBuild)
{
    // Channels of different lengths, over many slices and a part of one.
    const std::size_t frames = RangeSelector::kMonoCheckFrames * 70 + 12345;
    std::vector<double> left(frames), right(frames + 999);
    for (std::size_t i = 0; i < right.size(); ++i)
    {
        const double x = static_cast<double>(i);
        if (i < frames) left[i] = std::sin(0.001 * x) * (1.0 + 0.5 * std::sin(1e-5 * x));
        right[i] = 0.3 * std::cos(0.0007 * x);
    }
    std::vector<double> expected(frames);
    for (std::size_t i = 0; i < frames; ++i)
        expected[i] = (left[i] + right[i]) * 0.5;
    DataDrawer whole;
    whole.BuildCacheV2(expected);

    std::vector<double> mono;
    DrawCacheV2 sliced;
    ASSERT_TRUE(RangeSelector::MixAndBuildWaveform(left, right, mono, sliced, [] { return false; }));
    EXPECT_EQ(mono, expected);
    ASSERT_EQ(sliced.Levels.size(), whole.Cache.Levels.size());
    EXPECT_EQ(sliced.Ring, whole.Cache.Ring);
    for (std::size_t j = 0; j < sliced.Levels.size(); ++j)
    {
        EXPECT_EQ(sliced.Levels[j].Min, whole.Cache.Levels[j].Min) << j;
        EXPECT_EQ(sliced.Levels[j].Max, whole.Cache.Levels[j].Max) << j;
    }
    // One channel: the mono is the channel itself.
    ASSERT_TRUE(RangeSelector::MixAndBuildWaveform(left, {}, mono, sliced, [] { return false; }));
    EXPECT_EQ(mono, left);
    EXPECT_FALSE(RangeSelector::MixAndBuildWaveform(left, right, mono, sliced, [] { return true; }));
}

TEST(RangeSelector, AStoppedReadGivesNothing)
{
    test::TempFolder folder;
    const std::filesystem::path path = folder.Path() / "long.wav";
    WriteWav(path, {Ramp(200000), Ramp(200000)});
    EXPECT_EQ(ReadChannelsAtRate(path, 48000, [] { return false; }).size(), 2u);
    EXPECT_TRUE(ReadChannelsAtRate(path, 48000, [] { return true; }).empty());
    std::atomic<int> asked{0};
    // Asked between slices: a stop on the second question still gives nothing.
    EXPECT_TRUE(ReadChannelsAtRate(path, 48000, [&] { return ++asked > 1; }).empty());
    // Another rate is resampled, as the library does.
    const auto resampled = ReadChannelsAtRate(path, 96000, [] { return false; });
    ASSERT_EQ(resampled.size(), 2u);
    EXPECT_EQ(resampled[0].size(), 400000u);
}

} // namespace
} // namespace ZADRIX
