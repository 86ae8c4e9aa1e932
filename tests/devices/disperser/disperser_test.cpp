// The disperser: its lanes, its stored text, and its render on the whole-signal path and on the
// path for inputs that follow their curves.

#include <gtest/gtest.h>

#include <cmath>

#include "devices/chain/device_types.h"
#include "devices/disperser/disperser_model.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/effect_common/expect_lane.h"

namespace ZADRIX::test
{
namespace
{

// Record length in samples, about 83 ms at 48 kHz.
constexpr int kRecord = 4000;

struct DisperserChain : EffectChain<PelvonarDisperser>
{
    explicit DisperserChain(int record = kRecord) : EffectChain<PelvonarDisperser>(record)
    {
        disperser = Effect();
        // Left is 150 Hz at 0.4 plus 2500 Hz at 0.3 with a 0.2 click every 97 samples; right is a
        // 700 Hz sine at 0.5, and only the left input is kept for comparison.
        std::vector<double> left = Sine(150.0, 48000.0, Length(), 0.4);
        const std::vector<double> high = Sine(2500.0, 48000.0, Length(), 0.3);
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] += high[i] + (i % 97 == 0 ? 0.2 : 0.0);
        input = left;
        Play(left, Sine(700.0, 48000.0, Length(), 0.5));
    }
    // Indexes the disperser's own lanes in LaneIndex order.
    DeviceAutomation& Lane(std::size_t i) { return *disperser->mLanes[i]; }
    PelvonarDisperser* disperser = nullptr;
    std::vector<double> input;
};

// The order of mLanes, which sits at automation indices 4..10.
enum LaneIndex : std::size_t
{
    kAmount,
    kTilt,
    kBandL,
    kBandH,
    kStereo,
    kLatency,
    kTrim
};

TEST(DisperserLanes, TableAndNoMenuEntry)
{
    DisperserChain chain;
    const PelvonarDisperser& d = *chain.disperser;
    ASSERT_EQ(d.mDeviceAutomations.size(), 11u);
    // A range fraction is (initial - min) / (max - min): Band-L gives (50 - 20) / 1980, Band-H
    // (12000 - 200) / 19800.
    const ExpectedLane lanes[] = {
        {"DSPRSR:Amount", "Amount", "Amount", "%", 0, 100, 50, 50, 0.5, 300, 0.5, 0.8},
        {"DSPRSR:Tilt", "Tilt", "Tilt", "%", -100, 100, 0, 0, 0.5, 300, 0.5, 0.8},
        {"DSPRSR:Band-L", "BandL", "Band-L", "Hz", 20, 2000, 50, 50, 30.0 / 1980.0, 300, 0.5, 0.8},
        {"DSPRSR:Band-H", "BandH", "Band-H", "Hz", 200, 20000, 12000, 12000, 11800.0 / 19800.0, 300, 0.5,
         0.8},
        {"DSPRSR:Stereo", "StereoOff", "Stereo", "ms", 0, 10, 0, 0, 0.0, 300, 0.5, 0.8},
        {"DSPRSR:Latency", "Latency", "Latency", "ms", 0, 20, 0, 0, 0.0, 300, 0.5, 0.8},
        {"DSPRSR:Trim", "GainTrim", "Trim", "dB", -24, 24, 0, 0, 0.5, 300, 0.5, 0.8},
    };
    for (std::size_t i = 0; i < std::size(lanes); ++i)
        ExpectLane(*d.mDeviceAutomations[4 + i], lanes[i], lanes[i].Initial);
    // The add-device menu offers none; only a stored text makes one.
    EXPECT_TRUE(FindDeviceType(PelvonarDisperser::kDeviceType)->MenuLabel.empty());
    EXPECT_EQ(FindDeviceType(PelvonarDisperser::kDeviceType)->Tag, "QX-DSPR");
}

TEST(DisperserText, RoundTripWithNotAssigned)
{
    std::string text;
    {
        DisperserChain chain;
        chain.Lane(kAmount).Value = 80.0;
        chain.Lane(kBandH).Value = 5000.0;
        SetFlatCurve(chain.Lane(kTilt), 0.75);
        text = chain.main.DevicesToString();
    }
    // The device's own part is the base's text.
    const std::size_t end = text.find("</QX-DSPR>");
    ASSERT_NE(end, std::string::npos);
    // The 12 characters before the closing tag are the base's "not assigned".
    EXPECT_EQ(text.substr(end - 12, 12), "not assigned");

    EffectChain<PelvonarDisperser> loaded(kRecord, 48000.0, false);
    loaded.Load(text);
    PelvonarDisperser* d = loaded.Effect();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mLanes[kAmount]->Value, 80.0);
    EXPECT_EQ(d->mLanes[kBandH]->Value, 5000.0);
    EXPECT_FALSE(d->mLanes[kTilt]->UseValue);
    EXPECT_EQ(d->mLanes[kTilt]->Curve.Points.front()->yperc, 0.75);
    EXPECT_EQ(loaded.main.DevicesToString(), text);
}

TEST(DisperserRender, AmountZeroPassesThrough32BitFloats)
{
    DisperserChain chain;
    chain.Lane(kAmount).Value = 0.0;
    const Stereo out = chain.Render();
    ASSERT_EQ(out.L.size(), chain.input.size());
    for (std::size_t i = 0; i < out.L.size(); ++i)
    {
        // Each output sample must survive a round trip through float exactly, and still match the
        // input within 1e-6.
        ASSERT_EQ(static_cast<double>(static_cast<float>(out.L[i])), out.L[i]) << i;
        ASSERT_NEAR(out.L[i], chain.input[i], 1e-6) << i;
    }
}

TEST(DisperserRender, LatencyAddsLeadingZerosAndKeepsTheLength)
{
    DisperserChain chain;
    const Stereo plain = chain.Render();
    // 20 ms at 48 kHz is 960 samples.
    chain.Lane(kLatency).Value = 20.0;
    const Stereo late = chain.Render();
    ASSERT_EQ(late.L.size(), plain.L.size());
    for (std::size_t i = 0; i < 960; ++i)
        ASSERT_EQ(late.L[i], 0.0) << i;
    EXPECT_NE(late.L[960], 0.0);
    for (std::size_t i = 960; i < late.L.size(); ++i)
    {
        // Past the delay the output is the plain one shifted by exactly 960 samples; the length
        // stays the same, so the last 960 plain samples are cut off.
        ASSERT_EQ(late.L[i], plain.L[i - 960]) << i;
        ASSERT_EQ(late.R[i], plain.R[i - 960]) << i;
    }
}

TEST(DisperserRender, CurvePathEqualsWholeSignalPathForStaticInputs)
{
    struct Case
    {
        const char* name;
        std::size_t lane; // 99: the MIX lane
        double value;     // the lane's static value
        double y;         // the same as a curve height
    };
    // Each curve height is the static value's fraction of the lane's range: tilt 50 on -100..100
    // is 0.75, trim -12 on -24..24 is 0.25, latency 5 of 20 ms is 0.25.
    const Case cases[] = {
        {"amount", kAmount, 50.0, 0.5},   {"tilt", kTilt, 50.0, 0.75}, {"trim", kTrim, -12.0, 0.25},
        {"latency", kLatency, 5.0, 0.25}, {"mix", 99, 1.0, 1.0},       {"stereo", kStereo, 5.0, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DisperserChain chain;
        // 99 picks the mix lane, which lies outside the LaneIndex lanes.
        DeviceAutomation& lane = c.lane == 99 ? *chain.disperser->mMixVolLane : chain.Lane(c.lane);
        lane.Value = c.value;
        const Stereo whole = chain.Render();
        SetFlatCurve(lane, c.y);
        const Stereo blocks = chain.Render();
        ASSERT_EQ(blocks.L.size(), whole.L.size());
        // The two paths must agree bit for bit, on both channels.
        for (std::size_t i = 0; i < whole.L.size(); ++i)
        {
            ASSERT_EQ(blocks.L[i], whole.L[i]) << i;
            ASSERT_EQ(blocks.R[i], whole.R[i]) << i;
        }
    }
}

TEST(DisperserRender, CurvesChangeTheSoundAndStereoStaysInert)
{
    DisperserChain chain;
    const Stereo plain = chain.Render();
    // 10 ms of stereo offset leaves the left channel identical.
    chain.Lane(kStereo).Value = 10.0;
    EXPECT_EQ(chain.Render().L, plain.L);

    // An amount falling from 100 % to 0 over the record: dispersed at the start, plain at the end.
    DeviceAutomation& amount = chain.Lane(kAmount);
    amount.Curve.Points.front()->yperc = 1.0;
    amount.Curve.Points.back()->yperc = 0.0;
    amount.UseValue = false;
    const Stereo varying = chain.Render();
    ASSERT_TRUE(AllFinite(varying.L) && AllFinite(varying.R));
    EXPECT_NE(varying.L, plain.L);
    const std::size_t last = static_cast<std::size_t>(chain.main.mRecordLength) - 1;
    // 500 samples past the record end the amount is held at 0, so the output is close to the dry
    // input.
    EXPECT_NEAR(varying.L[last + 500], chain.input[last + 500], 1e-3);
}

TEST(DisperserRender, MixActsInsideAndInTheBase)
{
    DisperserChain chain;
    chain.disperser->mMixVolLane->Value = 0.5;
    const Stereo out = chain.Render();

    // The dispersion at 50 % wet, then the base's mix of 50 % with the dry signal.
    Disperser engine(48000.0);
    Disperser::Params params;
    params.mix = 50.0;
    const std::vector<float> narrow(chain.input.begin(), chain.input.end());
    const std::vector<float> wet = engine.DisperseWholeFile(narrow, params);
    for (std::size_t i = 0; i < out.L.size(); ++i)
        ASSERT_NEAR(out.L[i], 0.5 * chain.input[i] + 0.5 * static_cast<double>(wet[i]), 1e-12) << i;
}

} // namespace
} // namespace ZADRIX::test
