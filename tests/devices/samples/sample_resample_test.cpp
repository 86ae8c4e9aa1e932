/*
 * Checks how a sample stores, caches and reshapes its channel data. SetChannelData and
 * AddSampleToLibrary fold equal channels into one and give equal content the same UniqueID.
 * UpdateCache resamples each stored channel to the requested rate, PathToChannelData reads a
 * written WAV at a chosen rate, and getUpdatedSample turns one channel into its cropped, stretched
 * and inverted render. The tests share only the Ramp helper and build their own objects.
 */
#include "devices/samples/sample_library.h"
#include "devices/samples/sample_modifier.h"

#include "devices/samples/audio_file_builder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZADRIX;
using Sample = SampleLibrary::Sample;

namespace
{
// Ramp(n) holds i/n, so every frame is distinct (Ramp(100) runs 0, 0.01 … 0.99); the endpoint
// checks can then tell which source frame landed first and last.
std::vector<double> Ramp(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<double>(i) / static_cast<double>(n);
    return v;
}
} // namespace

TEST(SampleChannels, EqualChannelsAreStoredOnce)
{
    std::vector<double> left = Ramp(50), right = left;
    Sample stereo;
    stereo.SetChannelData(left, right, 48000);
    EXPECT_EQ(stereo.Channels.size(), 1u);
    Sample mono;
    std::vector<double> empty;
    SampleLibrary library;
    // A mono add with an empty second channel must get the same UniqueID as the stereo sample of
    // two equal channels. 50 frames at 48 kHz give 50 / 48 ≈ 1.042 ms.
    Sample* stored = library.AddSampleToLibrary("m", 48000, left, empty);
    EXPECT_EQ(stored->UniqueID, stereo.UniqueID);
    EXPECT_EQ(stored->Channels.size(), 1u);
    EXPECT_DOUBLE_EQ(stored->ms, 50 / 48.0);

    // A render's values that are not finite numbers read as silence, so its channels still match.
    std::vector<double> withNan = left, withInfinity = left;
    // The NaN and the -infinity sit in different channels at the same frame; both must become 0.0
    // for the two channels to compare equal and fold into one.
    withNan[3] = std::nan("");
    withInfinity[3] = -INFINITY;
    Sample cleaned;
    cleaned.SetChannelData(withNan, withInfinity, 48000);
    ASSERT_EQ(cleaned.Channels.size(), 1u);
    EXPECT_EQ(cleaned.Channels[0][3], 0.0);
    EXPECT_TRUE(cleaned.IsFinite());
}

TEST(SampleChannels, CacheIsBuiltForTheRequestedRate)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        std::size_t channels;
        double rate;
        std::size_t cached;
    };
    // Cached lengths follow 100 × rate / sampleRate: 96 kHz gives 50, 1 kHz gives 4800, and 1 MHz
    // gives 4.8, which becomes 5.
    const Case cases[] = {
        {"44.1 to 48 kHz", 44100, 1, 48000, 109}, // 100 x 48000 / 44100 = 108.84
        {"stereo halves", 96000, 2, 48000, 50},
        {"same rate", 48000, 2, 48000, 100},
        {"rate 0 gives empty entries", 0, 2, 48000, 0},
        {"absurd rate gives empty entries", 1e-300, 1, 48000, 0},
        // No audio file has a rate below 1 kHz: a damaged text's 4 Hz would make 100 frames 1.2 M.
        {"a rate below every audio file's gives empty entries", 4, 2, 48000, 0},
        {"the lowest audio file rate is resampled", 1000, 1, 48000, 4800},
        {"a rate above every audio file's is resampled", 1e6, 1, 48000, 5},
    };
    for (const auto& c : cases)
    {
        Sample s;
        s.Channels.assign(c.channels, Ramp(100));
        s.SampleRate = c.sampleRate;
        s.UpdateCache(c.rate);
        // The cache keeps one entry per channel even when that entry is empty, as with the rates
        // 0, 1e-300 and 4.
        ASSERT_EQ(s.Cache.size(), c.channels) << c.name;
        EXPECT_EQ(s.Cache.back().size(), c.cached) << c.name;
        EXPECT_EQ(s.CacheRate, c.rate) << c.name;
        if (c.cached > 0)
        {
            // Resampling must reproduce the first and last source frames exactly, not just
            // approximately.
            EXPECT_EQ(s.Cache[0].front(), s.Channels[0].front()) << c.name;
            EXPECT_EQ(s.Cache[0].back(), s.Channels[0].back()) << c.name;
        }
    }
}

TEST(SampleChannels, PathToChannelDataResamplesWithoutLimit)
{
    const test::TempFolder temp("pelvonar_channel_data");
    const auto path = temp / "channel_data.wav";
    // 4 × 441 bytes of 16-bit stereo make 441 frames; 441 × 48000 / 44100 gives 480 resampled
    // frames.
    AudioFileBuilder::WriteFile(path, AudioFileBuilder::Wav(1, 2, 44100, 16, std::string(4 * 441, '\x20')));
    SampleLibrary library;
    library.MaxSeconds = 0.001; // does not apply here
    const auto same = library.PathToChannelData(path, 44100);
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0].size(), 441u);
    const auto resampled = library.PathToChannelData(path, 48000);
    ASSERT_EQ(resampled.size(), 2u);
    EXPECT_EQ(resampled[1].size(), 480u);
    EXPECT_TRUE(library.PathToChannelData(path.string() + ".missing", 48000).empty());
}

TEST(SampleModifierRender, CropStretchAndInvert)
{
    const std::vector<double> channel = Ramp(100);
    struct Case
    {
        const char* name;
        double cropStart, cropEnd, stretch;
        bool invert;
        std::size_t length;
        double first, last;
    };
    // The output length is (cropEnd − cropStart) × stretch. For example, 10.1 × 11 / 10.1 = 11
    // frames, 100 × 0.5 = 50 frames, and a crop of 150 frames at stretch 1 spreads frames 0..99
    // over 150 frames.
    const Case cases[] = {
        {"crop 10.4 to 20.5 keeps 10..20", 10.4, 20.5, 11 / 10.1, false, 11, channel[10], channel[20]},
        {"crop beyond the end stretches what exists", 0, 150, 1, false, 150, channel[0], channel[99]},
        {"inverted", 0, 100, 0.5, true, 50, -channel[0], -channel[99]},
        {"empty crop", 30, 30, 1, false, 0, 0, 0},
        {"start after end", 50, 40, 1, true, 0, 0, 0},
        {"crop outside the channel", 200, 300, 1, false, 0, 0, 0},
        {"zero length", 0, 100, 0, false, 0, 0, 0},
        {"absurd length", 0, 100, 1e12, false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SampleModifier::Values v;
        v.cropStart = c.cropStart;
        v.cropEnd = c.cropEnd;
        v.stretch = c.stretch;
        v.invert = c.invert;
        const auto out = SampleModifier::getUpdatedSample(&v, channel);
        ASSERT_EQ(out.size(), c.length) << c.name;
        if (c.length > 0)
        {
            EXPECT_EQ(out.front(), c.first) << c.name;
            EXPECT_EQ(out.back(), c.last) << c.name;
        }
    }
    const auto crop = SampleModifier::Values{.cropStart = 10.4, .cropEnd = 20.5, .stretch = 11 / 10.1};
    auto values = crop;
    const auto out = SampleModifier::getUpdatedSample(&values, channel);
    ASSERT_EQ(out.size(), 11u);
    // With this stretch, output frame i matches source frame 10 + i, so the render is a plain copy
    // of frames 10..20.
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], channel[10 + i], 1e-12) << i;
    // Passing no values returns the channel unchanged.
    EXPECT_EQ(SampleModifier::getUpdatedSample(nullptr, channel), channel);
}
