// The room: its lanes and reverb-time law, the pre-delay, one value per lane in curve mode, the
// render's own sample rate, and finite output at the lanes' extremes.

#include <gtest/gtest.h>

#include <cmath>

#include "devices/chain/chain_renderer.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/effect_common/expect_lane.h"
#include "devices/room/room_model.h"
#include "support/allocation_counter.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kRecord = 20000;
constexpr std::size_t kImpulseAt = 2000;

// A room in a chain that hears its reverb alone (MIX 100 %), fed an impulse.
struct RoomChain : EffectChain<PelvonarRoom>
{
    explicit RoomChain(int record = kRecord, double rate = 48000.0) : EffectChain<PelvonarRoom>(record, rate)
    {
        room = Effect();
        room->mMixVolLane->Value = 1.0;
        std::vector<double> impulse(static_cast<std::size_t>(Length()), 0.0);
        impulse[kImpulseAt] = 1.0;
        Play(impulse);
    }
    PelvonarRoom* room = nullptr;
};

TEST(RoomLanes, TableAndReverbTimeLaw)
{
    RoomChain chain;
    PelvonarRoom& room = *chain.room;
    ASSERT_EQ(room.mDeviceAutomations.size(), 7u);
    ExpectLane(*room.mDeviceAutomations[4],
               {"REVERB:DA_Size", "Size", "Size", "%", 0.0, 100.0, 20.0, 20.0, 0.5, 200, 0.4, 0.8}, 20.0);
    // ReverbTime is stored 0..1 with its reset value 0.2 (about 47.65 ms); a new room shows 100 ms.
    ExpectLane(
        *room.mDeviceAutomations[5],
        {"REVERB:DA_ReverbTime60", "ReverbTime", "Time", "ms", 0.0, 1.0, 0.2, 0.25, 0.5, 200, 0.4, 0.8},
        100.0);
    ExpectLane(
        *room.mDeviceAutomations[6],
        {"REVERB:DA_PreDelay", "PreDelay", "PreDelay", "ms", -500.0, 500.0, -20.0, -20.0, 0.5, 200, 0.4, 0.8},
        -20.0);
    EXPECT_TRUE(room.mReverbTimeLane->Changer.RawPerc);
    EXPECT_TRUE(PelvonarRoom::kSizeSpec.TooltipOff && PelvonarRoom::kReverbTimeSpec.TooltipOff &&
                PelvonarRoom::kPreDelaySpec.TooltipOff);

    // A new room mixes 10 % of its reverb in.
    EffectChain<PelvonarRoom> fresh;
    EXPECT_DOUBLE_EQ(fresh.Effect()->mMixVolLane->Value, 0.1);

    struct Case
    {
        double stored, ms;
    };
    const Case cases[] = {{0.0, 0.0}, {0.2, 47.6538}, {0.25, 100.0}, {0.5, 1000.0}, {1.0, 10000.0}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(PelvonarRoom::ReverbTimeMs(c.stored), c.ms, 1e-3 * std::max(1.0, c.ms)) << c.stored;
        if (c.ms > 0)
        {
            EXPECT_NEAR(PelvonarRoom::ReverbTimeStored(c.ms), c.stored, 1e-5) << c.ms;
        }
    }
    EXPECT_EQ(PelvonarRoom::ReverbTimeStored(-5.0), 0.0);
    EXPECT_EQ(PelvonarRoom::ReverbTimeStored(1e9), 1.0);
}

TEST(RoomPreDelay, RoundsHalvesAwayFromZero)
{
    struct Case
    {
        double ms, rate;
        long long samples;
    };
    const Case cases[] = {
        {-20.5, 1000.0, -21}, {20.5, 1000.0, 21}, {-20.0, 48000.0, -960}, {0.0, 48000.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(PelvonarRoom::PreDelaySamples(c.ms, c.rate), c.samples) << c.ms;
}

TEST(RoomRender, PreDelayShiftsTheReverb)
{
    RoomChain chain;
    chain.room->mPreDelayLane->Value = 0.0;
    const Stereo base = chain.Render();
    ASSERT_EQ(base.L.size(), static_cast<std::size_t>(chain.Length()));
    ASSERT_GT(Peak(base.L), 0.0);
    // The reverb alone: nothing before the impulse.
    EXPECT_EQ(Peak(std::vector<double>(base.L.begin(), base.L.begin() + kImpulseAt)), 0.0);

    constexpr std::size_t d = 480; // 10 ms
    chain.room->mPreDelayLane->Value = 10.0;
    const Stereo later = chain.Render();
    chain.room->mPreDelayLane->Value = -10.0;
    const Stereo earlier = chain.Render();
    ASSERT_EQ(later.L.size(), base.L.size());
    ASSERT_EQ(earlier.L.size(), base.L.size());
    for (std::size_t i = 0; i < d; ++i)
        ASSERT_EQ(later.L[i], 0.0);
    for (std::size_t i = d; i < base.L.size(); ++i)
    {
        ASSERT_EQ(later.L[i], base.L[i - d]) << i;
        ASSERT_EQ(later.R[i], base.R[i - d]) << i;
    }
    // Moved earlier, the render runs that much longer, so only its final fade differs.
    for (std::size_t i = 0; i + d + 1000 < base.L.size(); ++i)
    {
        ASSERT_NEAR(earlier.L[i], base.L[i + d], 1e-12) << i;
        ASSERT_NEAR(earlier.R[i], base.R[i + d], 1e-12) << i;
    }

    // A pre-delay as long as the render silences it.
    RoomChain short_(999);
    short_.room->mPreDelayLane->Value = 100.0;
    const Stereo silent = short_.Render();
    EXPECT_EQ(Peak(silent.L) + Peak(silent.R), 0.0);
}

TEST(RoomRender, CurveModeMapsTheFirstValueThroughTheRange)
{
    RoomChain chain;
    PelvonarRoom& room = *chain.room;
    room.mSizeLane->Value = 35.0;
    room.mReverbTimeLane->Value = 0.4;
    room.mPreDelayLane->Value = -100.0;
    const Stereo statics = chain.Render();

    // The same values as curves: 35 % of 0..100, 0.4 of the stored scale, 40 % of -500..500.
    SetFlatCurve(*room.mSizeLane, 0.35);
    SetFlatCurve(*room.mReverbTimeLane, 0.4);
    SetFlatCurve(*room.mPreDelayLane, 0.4);
    const Stereo curves = chain.Render();
    ASSERT_EQ(curves.L.size(), statics.L.size());
    for (std::size_t i = 0; i < statics.L.size(); ++i)
    {
        ASSERT_NEAR(curves.L[i], statics.L[i], 1e-9) << i;
        ASSERT_NEAR(curves.R[i], statics.R[i], 1e-9) << i;
    }
}

TEST(RoomRender, UsesTheRateOfItsSnapshot)
{
    RoomChain chain;
    chain.room->mPreDelayLane->Value = 10.0;
    const Stereo expected = chain.Render();

    // The host's rate changes after the snapshot, while the render runs.
    chain.main.SaveDeviceStates();
    chain.processor.SetRate(96000.0);
    ASSERT_TRUE(chain.main.mProcessor.mEngine.Render(&chain.main, chain.main.mRecordLength));
    EXPECT_EQ(chain.main.mProcessor.mEngine.mRenderL, expected.L);
    EXPECT_EQ(chain.main.mProcessor.mEngine.mRenderR, expected.R);
}

// The room keeps its engine's storage from render to render: a second render at the same sizes
// allocates nothing (so it touches no fresh memory) and sounds as the first, at every usual rate.
TEST(RoomRender, ASecondRenderAllocatesNothingAndSoundsAsTheFirst)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        RoomChain chain(kRecord, rate);
        const Stereo first = chain.Render();
        ASSERT_GT(Peak(first.L), 0.0);
        PelvonarRoom::dsp& render = *chain.room->mRender;
        // What the room gave in the chain, on the source's output.
        std::vector<double> inL, inR;
        ASSERT_TRUE(ChainProcessor::RenderDeviceAlone(*chain.Source()->mDSP, inL, inR));
        std::vector<double> wetL = inL, wetR = inR;
        ASSERT_TRUE(ChainProcessor::RenderDeviceAlone(render, wetL, wetR));
        // The room's input and output buffers are the chain's, lent for its render: given again,
        // the input the source's output, and sized by a render as the chain's are.
        render.mInL = inL;
        render.mInR = inR;
        render.Process();
        StartCountingAllocations();
        render.Process();
        EXPECT_EQ(StopCountingAllocations(), 0);
        EXPECT_EQ(render.mOutL, wetL);
        EXPECT_EQ(render.mOutR, wetR);
        const Stereo second = chain.Render();
        EXPECT_EQ(second.L, first.L);
        EXPECT_EQ(second.R, first.R);
    }
}

TEST(RoomRender, ExtremesStayFiniteAndFadeOut)
{
    struct Case
    {
        double size, time;
    };
    // Size 0 with time 0 would make the decay 0 / 0; size 0 with time above 0 a loop that never
    // decays.
    const Case cases[] = {{0.0, 0.0}, {0.0, 1.0}, {100.0, 0.0}, {100.0, 1.0}, {0.001, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " ms, " << c.time);
        RoomChain chain(4000);
        chain.room->mSizeLane->Value = c.size;
        chain.room->mReverbTimeLane->Value = c.time;
        const Stereo out = chain.Render();
        ASSERT_TRUE(AllFinite(out.L) && AllFinite(out.R));
        // Whatever rings is faded out by the end of the render.
        for (const std::vector<double>* side : {&out.L, &out.R})
        {
            const std::vector<double> end(side->end() - 5, side->end());
            EXPECT_LE(Peak(end), 0.1 * Peak(*side));
        }
    }
}

} // namespace
} // namespace ZADRIX::test
