// The sampler headless: its render (placement, channels, crops, rates), the work area's adaption
// when a sample loads, its stored text (older forms included), shared library samples, the queued
// load of the idle step and a host rate change.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "devices/sampler/sampler_fixture.h"
#include "foundation/interpolation.h"

namespace ZADRIX::test
{
namespace
{

void FlatGain(PelvonarSampler& s, double y)
{
    for (const auto& point : s.mGainCurve.Points)
        point->yperc = y;
}

TEST(SamplerRender, PlacementChannelsCropsAndTheEndOfTheOutput)
{
    const std::vector<double> ramp = Ramp(400);
    std::vector<double> other = ramp;
    for (double& v : other)
        v = -v * 0.5;
    struct Case
    {
        const char* name;
        bool stereo;
        double placeStart, cropStart, cropEnd;
        std::size_t first;      // output index of the first written sample
        std::size_t sourceFrom; // the source frame it plays
        std::size_t count;
    };
    const int record = 1000;
    const Case cases[] = {
        {"placement -100.7 plays index 100 at output 0", false, -100.7, 0, 400, 0, 100, 300},
        {"mono gives equal channels", false, 10, 0, 400, 10, 0, 400},
        {"stereo keeps its channels", true, 0, 0, 400, 0, 0, 400},
        {"an empty crop is silent", false, 0, 200, 200, 0, 0, 0},
        {"a placement past the end is cut", false, 2800, 0, 400, 2800, 0, 1000 + 2001 - 2800},
        {"a placement after the output is silent", false, 5000, 0, 400, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SamplerChain chain(record);
        PelvonarSampler* s = chain.Sampler();
        auto* sample = c.stereo ? chain.Stored({ramp, other}, 48000) : chain.Stored({ramp}, 48000);
        ASSERT_NE(sample, nullptr);
        s->LoadSample(sample, false, false);
        FlatGain(*s, 1.0);
        SampleModifier::Values& v = s->mModifier.values;
        v.placeStart = c.placeStart;
        v.cropStart = c.cropStart;
        v.cropEnd = c.cropEnd;
        v.stretch = 1.0;
        const Stereo out = chain.Render();
        ASSERT_EQ(out.L.size(), static_cast<std::size_t>(chain.Length()));
        const auto& L = sample->Channels[0];
        const auto& R = sample->Channels.back();
        for (std::size_t i = 0; i < out.L.size(); ++i)
        {
            if (i < c.first || i >= c.first + c.count)
            {
                ASSERT_EQ(out.L[i], 0.0) << i;
                ASSERT_EQ(out.R[i], 0.0) << i;
                continue;
            }
            const std::size_t k = c.sourceFrom + (i - c.first);
            ASSERT_NEAR(out.L[i], L[k], 1e-12) << i;
            ASSERT_NEAR(out.R[i], c.stereo ? R[k] : out.L[i], 1e-12) << i;
        }
    }
}

TEST(SamplerRender, AnotherRatePlaysFromACacheBuiltOncePerRate)
{
    SamplerChain chain(48000);
    PelvonarSampler* s = chain.Sampler();
    SampleLibrary::Sample* sample = chain.Stored({Ramp(4410)}, 44100);
    ASSERT_NE(sample, nullptr);
    s->LoadSample(sample, false, false);
    // Counted in render-rate samples: 4410 frames at 44.1 kHz are 4800 at 48 kHz.
    EXPECT_EQ(s->mModifier.sampleLength, 4800);
    EXPECT_EQ(s->mModifier.values.cropEnd, 4800);
    EXPECT_EQ(sample->CacheRate, 48000);
    FlatGain(*s, 1.0);
    const std::vector<double>* cache = &sample->Cache[0];
    const double* data = cache->data();
    const Stereo out = chain.Render();
    EXPECT_NEAR(out.L[0], sample->Cache[0][0], 1e-12);
    EXPECT_NEAR(out.L[4799], sample->Cache[0][4799], 1e-12);
    EXPECT_EQ(out.L[4800], 0.0);
    // A second render at the same rate uses the same cache.
    s->mModifier.values.invert = true;
    const Stereo again = chain.Render();
    EXPECT_EQ(again.L[100], -out.L[100]);
    EXPECT_EQ(sample->Cache[0].data(), data);
}

TEST(SamplerRender, AHugeStoredSpanRendersOnlyWhatItWrites)
{
    SamplerChain chain(1000);
    PelvonarSampler* s = chain.Sampler();
    SampleLibrary::Sample* sample = chain.Stored({Ramp(100)}, 48000);
    s->LoadSample(sample, false, false);
    FlatGain(*s, 1.0);
    // A stretch that would make a resample of 10^12 samples: the output takes 3001 of them, from
    // the middle, with the values the whole resample would have there.
    std::string text = "<SampleModifier>-500000000000|1|0|100|10000000000|0</SampleModifier>";
    std::string value = text.substr(16, text.size() - 33);
    s->mModifier.values.StringToSampleModifier(value);
    ASSERT_EQ(s->mModifier.values.stretch, 1e10);
    const Stereo out = chain.Render();
    const std::vector<double> expected =
        InterpolateCubicRange(sample->Channels[0], 1000000000000LL, 500000000000LL, 3001);
    ASSERT_EQ(expected.size(), out.L.size());
    for (std::size_t i = 0; i < out.L.size(); i += 97)
        EXPECT_NEAR(out.L[i], expected[i], 1e-12) << i;
    EXPECT_NE(out.L[1500], 0.0);

    // A value that is not finite counts as missing: the stored values stay.
    std::string damaged = "0|-nan|0|1e999|1|0";
    s->mModifier.values.StringToSampleModifier(damaged);
    EXPECT_EQ(s->mModifier.values.stretch, 1e10);
}

TEST(SamplerLoad, WorkAreaAdaptionByMode)
{
    struct Case
    {
        const char* name;
        int mode;
        double workArea; // samples before
        bool adapt;
        double expected; // samples after
    };
    const Case cases[] = {
        {"fit takes 16 s of a 30 s sample", SampleBrowserMode::kFit, 48000, true, 768000},
        {"extend lengthens a shorter area", SampleBrowserMode::kExtend, 48000, true, 768000},
        {"extend leaves a longer area", SampleBrowserMode::kExtend, 900000, true, 900000},
        {"keep leaves it", SampleBrowserMode::kKeep, 48000, true, 48000},
        {"an unknown mode keeps it", 7, 48000, true, 48000},
        {"no adaption asked", SampleBrowserMode::kFit, 48000, false, 48000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SamplerChain chain(static_cast<int>(c.workArea));
        chain.library.MaxSeconds = 1.0; // the file is long; the library keeps a second of it
        const auto path = chain.Put("long.wav", Wav16({std::vector<double>(30 * 8000, 0.25)}, 8000));
        PelvonarSampler* s = chain.Sampler();
        s->mBrowserMode.Mode = c.mode;
        ASSERT_TRUE(s->LoadSample(path, c.adapt, false));
        EXPECT_EQ(chain.services.WorkArea, c.expected);
        EXPECT_EQ(chain.main.mRecordLength, static_cast<int>(c.expected));
        if (chain.services.WorkAreaChanges > 0)
        {
            EXPECT_EQ(chain.services.LastDisplayType, 5);
        }
        // The sample is set up over the new record: at most the record is placed. The library
        // keeps 48000 frames of the file, 6 s at 8 kHz, 288000 samples at 48 kHz.
        const double frames = 288000.0;
        EXPECT_EQ(s->mModifier.values.placeEnd, std::min(frames, c.expected));
        EXPECT_EQ(s->mModifier.values.cropEnd, std::min(frames, c.expected));
        EXPECT_TRUE(s->mChanged);
    }
}

TEST(SamplerText, RoundTripOlderFormsAndSharedSamples)
{
    std::string text;
    std::string id;
    {
        SamplerChain chain(2000);
        PelvonarSampler* s = chain.Sampler();
        SampleLibrary::Sample* sample = chain.Stored({Ramp(500)}, 48000);
        s->LoadSample(sample, false, false);
        id = sample->UniqueID;
        SampleModifier::Values& v = s->mModifier.values;
        v.placeStart = 12.5;
        v.invert = true;
        s->mBrowserMode.Mode = SampleBrowserMode::kExtend;
        s->mGainCurve.Points[1]->yperc = 0.75;
        const std::string own = s->DeviceToString();
        EXPECT_EQ(own.rfind("<BezierChain>", 0), 0u);
        EXPECT_NE(own.find("<Sample-ID>" + id + "</Sample-ID><SampleModifier>12.5|"), std::string::npos);
        EXPECT_NE(own.find("<SampleBrowserOptions><Mode>1</Mode></SampleBrowserOptions>"), std::string::npos);
        text = chain.main.DevicesToString();

        // Reloaded into a chain whose library holds the sample.
        SamplerChain loaded(2000, 48000.0, false);
        loaded.Stored({Ramp(500)}, 48000);
        loaded.Load(text);
        PelvonarSampler* back = loaded.Sampler();
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->mSample, nullptr);
        EXPECT_EQ(back->mSample->UniqueID, id);
        EXPECT_EQ(back->mModifier.values.placeStart, 12.5);
        EXPECT_TRUE(back->mModifier.values.invert);
        EXPECT_EQ(back->mBrowserMode.Mode, SampleBrowserMode::kExtend);
        EXPECT_EQ(back->mGainCurve.Points[1]->yperc, 0.75);
        EXPECT_EQ(loaded.main.DevicesToString(), text);
    }

    // Older texts: "DSP-Gain" and "Sample-Pan"; an "empty" sample keeps its stored modifier.
    const std::size_t own = text.find("<QX-SMPLR>") + 10;
    std::string older = text;
    older.insert(own, "<DSP-Gain>0.25</DSP-Gain><Sample-Pan><Value>0.3</Value></Sample-Pan>");
    const std::size_t idAt = older.find("<Sample-ID>") + 11;
    older.replace(idAt, 64, "empty");
    SamplerChain old(2000, 48000.0, false);
    old.Load(older);
    PelvonarSampler* s = old.Sampler();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mSample, nullptr);
    EXPECT_EQ(s->mModifier.values.placeStart, 12.5);
    EXPECT_EQ(s->mMixVolLane->Value, 0.25);
    EXPECT_EQ(s->mPanLane->Value, 0.3);
    EXPECT_NE(s->DeviceToString().find("<Sample-ID>empty</Sample-ID>"), std::string::npos);
    EXPECT_EQ(s->DeviceToString().find("DSP-Gain"), std::string::npos);

    // Two samplers loading one file share one library sample.
    SamplerChain two(2000);
    two.Add();
    const auto path = two.Put("kick.wav", Wav16({Ramp(300)}, 48000));
    ASSERT_TRUE(two.Sampler(0)->LoadSample(path, false, false));
    ASSERT_TRUE(two.Sampler(1)->LoadSample(path, false, false));
    EXPECT_EQ(two.library.Samples.size(), 1u);
    EXPECT_EQ(two.Sampler(0)->mSample, two.Sampler(1)->mSample);
}

TEST(SamplerIdle, QueuedLoadsAndTheClipboardPoll)
{
    SamplerChain chain(2000);
    PelvonarSampler* s = chain.Sampler();
    SampleLibrary::Sample* sample = chain.Stored({Ramp(300)}, 48000);
    const auto path = chain.Put("b.wav", Wav16({Ramp(200, 0.1, 0.2)}, 48000));
    struct Case
    {
        const char* name;
        SampleLibrary::Sample* sample;
        std::filesystem::path path;
        bool loads;
    };
    const Case cases[] = {
        {"a sample", sample, {}, true},
        {"a path", nullptr, path, true},
        {"both", sample, path, false},
        {"neither", nullptr, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s->mSample = nullptr;
        s->mLoadRequest = {true, c.sample, c.path, true, false};
        s->OnIdle();
        EXPECT_EQ(s->mSample != nullptr, c.loads);
        EXPECT_FALSE(s->mLoadRequest.pending);
        EXPECT_EQ(s->mLoadRequest.sample, nullptr);
        EXPECT_TRUE(s->mLoadRequest.path.empty());
        EXPECT_FALSE(s->mLoadRequest.adaptLength);
    }

    // The clipboard is asked on the first idle step, then every eleventh.
    PelvonarSampler fresh;
    std::vector<int> asked;
    for (int step = 1; step <= 24; ++step)
        if (fresh.ClipboardPollDue()) asked.push_back(step);
    EXPECT_EQ(asked, (std::vector<int>{1, 12, 23}));
}

TEST(SamplerRender, AHostRateChangeRendersAgainAtTheNewRate)
{
    SamplerChain chain(4800);
    PelvonarSampler* s = chain.Sampler();
    SampleLibrary::Sample* sample = chain.Stored({Ramp(4410)}, 44100);
    s->LoadSample(sample, false, false);
    FlatGain(*s, 1.0);
    chain.Render();
    EXPECT_TRUE(s->mRender->mIsEqual(s));
    // The sampler's own test ignores the rate; the chain's sees it and the next render uses the
    // cache of the new rate.
    chain.processor.SetRate(44100.0);
    EXPECT_FALSE(s->mRender->mIsEqual(s));
    const Stereo out = chain.Render();
    EXPECT_EQ(s->mRender->RenderRate, 44100.0);
    // At its own rate the sample plays its own channel frame for frame, over the same 100 ms.
    for (std::size_t i = 1; i < 4410; i += 111)
        EXPECT_NEAR(out.L[i], sample->Channels[0][i], 1e-12) << i;
    EXPECT_NE(out.L[4409], 0.0);
    EXPECT_EQ(out.L[4410], 0.0);
}

// A stored sound places and crops its sample at the same times at every host rate: the
// modifier's values count samples at 48 kHz, which is the rate every stored text was written at.
TEST(SamplerRender, AStoredSoundPlaysAtTheSameTimesAtEveryRate)
{
    // 340 ms of a take at 24 kHz, as the factory's recordings are stored.
    constexpr double kTakeRate = 24000.0;
    auto take = [](double t) { return 0.7 * std::sin(2.0 * std::numbers::pi * 45.0 * t) + 0.2 * t; };
    std::vector<double> frames(8160);
    for (std::size_t k = 0; k < frames.size(); ++k)
        frames[k] = take(static_cast<double>(k) / kTakeRate);
    struct Case
    {
        const char* name;
        SampleModifier::Values values;
        double placeMs, endMs, cropMs; // where the audio sounds and where in the take it starts
        double speed;
    };
    const Case cases[] = {
        {"the whole take over the work area", {0, 15360, 0, 15360, 1.0}, 0, 320, 0, 1.0},
        {"placed at 100 ms, cropped from 50 ms, twice as fast",
         {4800, 8400, 2400, 9600, 0.5},
         100,
         175,
         50,
         2.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string text;
        {
            SamplerChain made(15360);
            made.Sampler()->LoadSample(made.Stored({frames}, kTakeRate), false, false);
            FlatGain(*made.Sampler(), 1.0);
            made.Sampler()->mModifier.values = c.values;
            text = made.main.DevicesToString();
        }
        for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
        {
            SCOPED_TRACE(rate);
            SamplerChain chain(static_cast<int>(std::lround(0.32 * rate)), rate, false);
            chain.Stored({frames}, kTakeRate);
            chain.Load(text);
            ASSERT_NE(chain.Sampler(), nullptr);
            ASSERT_NE(chain.Sampler()->mSample, nullptr);
            const Stereo out = chain.Render();
            std::size_t first = out.L.size(), last = 0;
            for (std::size_t i = 0; i < out.L.size(); ++i)
                if (out.L[i] != 0.0)
                {
                    first = std::min(first, i);
                    last = i;
                }
            EXPECT_NEAR(static_cast<double>(first), c.placeMs * rate / 1000.0, 1.0);
            EXPECT_NEAR(static_cast<double>(last + 1), c.endMs * rate / 1000.0, 1.0);
            // Between its ends the output plays the take at the stored speed. The resample maps the
            // take's first and last frames onto its own, which moves a frame by less than one frame
            // of the take: at most 0.01 at this take's steepest; a millisecond off would be 0.2.
            for (std::size_t i = first + 2; i + 2 < last; i += 37)
            {
                const double t = static_cast<double>(i) / rate - c.placeMs / 1000.0;
                ASSERT_NEAR(out.L[i], take(c.cropMs / 1000.0 + c.speed * t), 1e-2) << i;
            }
        }
    }
}

// The unchanged test of a render part judges the device the chain hands it, not the device the
// part was made for.
TEST(SamplerRender, TheUnchangedTestJudgesTheDeviceItIsGiven)
{
    SamplerChain chain(4800);
    PelvonarSampler* own = chain.Sampler();
    PelvonarSampler* other = chain.Add();
    ASSERT_NE(other, nullptr);
    SampleLibrary::Sample* sample = chain.Stored({Ramp(2000)}, 48000);
    for (PelvonarSampler* s : {own, other})
        s->LoadSample(sample, false, false);
    other->mModifier.values.placeStart = 100.0;
    own->mRender->mSaveStateFunc(own);
    struct Case
    {
        const char* name;
        PelvonarDevice* given;
        bool unchanged;
    };
    const Case cases[] = {
        {"the device the copy was taken of", own, true},
        {"no device", nullptr, false},
        {"another sampler placed elsewhere", other, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(own->mRender->mIsEqualFunc(c.given), c.unchanged) << c.name;
    other->mModifier.values = own->mModifier.values;
    EXPECT_TRUE(own->mRender->mIsEqualFunc(other)) << "equal values and curves count as unchanged";
}

} // namespace
} // namespace ZADRIX::test
