// The initial sound: the built-in preset's chain renders a kick whose pitch falls through the sound
// and settles on the pitch curve's lowest point.

#include <gtest/gtest.h>

#include <cmath>

#include "initial_preset_chain.h"
#include "oscillator_fixture.h"

namespace ZADRIX::test
{
namespace
{

// The chain of the initial preset at a record length, rendered and handed to playback.
std::vector<double> RenderInitialPreset(int record)
{
    OscillatorFixture f(record);
    f.main.StringToDevices(InitialPresetChainText(), nullptr);
    const std::vector<PelvonarDevice*> devices = f.main.GetAllDevices();
    EXPECT_EQ(devices.size(), 3u);
    if (devices.size() != 3u) return {};
    EXPECT_EQ(devices[0]->mType, PelvonarDevice::kOscillator);
    EXPECT_EQ(devices[1]->mType, PelvonarDevice::kEQ);
    EXPECT_EQ(devices[2]->mType, PelvonarDevice::kEnvelope);
    const auto* o = static_cast<const PelvonarOscillator*>(devices[0]);
    EXPECT_EQ(o->LowestNote(), 5.0);
    EXPECT_EQ(o->PhaseStartPerc, 1.0);
    EXPECT_EQ(o->mPitchCurve.Points.size(), 6u);
    EXPECT_TRUE(f.Render());
    EXPECT_TRUE(f.audio.Take());
    EXPECT_EQ(f.audio.Left, f.audio.Right);
    return f.audio.Left;
}

// The curve's last two points sit at the same height: note (131 + 1) y + 5 - 0.5 = 26, D1.
const double kLowestHertz = 440.0 / 32.0 * std::exp2((26.0 - 9.0) / 12.0);

TEST(InitialPreset, PlaysAKickWithinTheOutputRange)
{
    const std::vector<double> kick = RenderInitialPreset(kInitialPresetRecord);
    ASSERT_EQ(kick.size(), static_cast<std::size_t>(kInitialPresetRecord));
    double peak = 0.0;
    for (double v : kick)
    {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_GT(peak, 0.5);
    EXPECT_LE(peak, 1.2) << "within the output clamp";
    // Phase 0 at the end of the record: the render was read backward from there.
    EXPECT_EQ(kick.back(), 0.0);
}

TEST(InitialPreset, PitchFallsThroughTheSoundAndSettlesOnTheLowestPoint)
{
    // A second rather than the preset's sixteenth note, so that the settled part holds cycles enough
    // to measure; the curve stretches with the record.
    constexpr int kRecord = 48000;
    const std::vector<double> kick = RenderInitialPreset(kRecord);
    ASSERT_EQ(kick.size(), static_cast<std::size_t>(kRecord));
    constexpr std::size_t kWindows = 8;
    constexpr std::size_t kWidth = kRecord / kWindows;
    std::vector<double> hertz;
    for (std::size_t w = 0; w < kWindows; ++w)
        hertz.push_back(FrequencyByZeroCrossings(kick, w * kWidth, (w + 1) * kWidth, ChainFixture::kRate));
    for (std::size_t w = 1; w < kWindows; ++w)
        EXPECT_LE(hertz[w], hertz[w - 1] * 1.001) << "window " << w;
    EXPECT_GT(hertz[0], 4.0 * hertz[kWindows - 1]);
    // From 70 % of the record on the curve is flat.
    EXPECT_NEAR(hertz[kWindows - 1], kLowestHertz, 0.05);
    EXPECT_NEAR(hertz[kWindows - 2], kLowestHertz, 0.05);
}

} // namespace
} // namespace ZADRIX::test
