#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "playback_fixture.h"
#include "plugin/engine/sync_engine.h"

namespace ZADRIX
{
namespace
{

struct SyncFixture : ::testing::Test
{
    SyncFixture()
    {
        sync.SetProcessor(&processor);
        info.mTempo = 120.0; // 24000 samples per beat at 48 kHz
    }
    void Block(int n)
    {
        for (int i = 0; i < n; ++i)
            sync.UpdateSyncEngine(&info, i, n);
    }
    RateProcessor processor{48000.0};
    SyncEngine sync;
    ITimeInfo info;
};

TEST_F(SyncFixture, StoppedTransportAdvancesOneSamplePerSample)
{
    Block(100);
    const long long before = sync.PositionSamples;
    Block(64);
    EXPECT_EQ(sync.PositionSamples - before, 64);
    EXPECT_EQ(SamplesPerBeat.load(), 24000.0);
    EXPECT_EQ(SampleRate.load(), 48000.0);
}

TEST_F(SyncFixture, RunningTransportFollowsHostPosition)
{
    info.mTransportIsRunning = true;
    info.mPPQPos = 4.0;
    for (int i = 0; i <= 12000; ++i)
        sync.UpdateSyncEngine(&info, i, 24000);
    EXPECT_DOUBLE_EQ(sync.PPQ, 4.5);
    EXPECT_EQ(sync.PositionSamples, 108000);
}

TEST_F(SyncFixture, LoopWrapContinuesFromLoopStart)
{
    info.mTransportIsRunning = true;
    info.mTransportLoopEnabled = true;
    info.mCycleStart = 0.0;
    info.mCycleEnd = 4.0;
    info.mPPQPos = 3.99;
    const double bps = 1.0 / 24000.0;
    const int firstPast = static_cast<int>(std::floor(0.01 / bps)) + 1; // first sample past PPQ 4
    for (int i = 0; i < firstPast; ++i)
        sync.UpdateSyncEngine(&info, i, 1024);
    EXPECT_LE(sync.PPQ, 4.0);
    sync.UpdateSyncEngine(&info, firstPast, 1024);
    EXPECT_DOUBLE_EQ(sync.PPQ, 0.0);
    sync.UpdateSyncEngine(&info, firstPast + 1, 1024);
    EXPECT_DOUBLE_EQ(sync.PPQ, bps);
}

TEST_F(SyncFixture, StopFlagForOneSampleAndCallbackOnce)
{
    int calls = 0;
    std::function<void()> stopped = [&] { ++calls; };
    sync.OnTransportStopped = &stopped;
    info.mTransportIsRunning = true;
    Block(8);
    info.mTransportIsRunning = false;
    sync.UpdateSyncEngine(&info, 0, 8);
    EXPECT_TRUE(sync.Stopped);
    sync.UpdateSyncEngine(&info, 1, 8);
    EXPECT_FALSE(sync.Stopped);
    Block(8);
    EXPECT_EQ(calls, 1);
}

TEST_F(SyncFixture, ChangeFlagsSetAtBlockStartUntilCleared)
{
    Block(4);
    sync.TempoChanged = sync.SamplesPerBeatChanged = sync.SampleRateChanged = false;
    info.mTempo = 60.0;
    sync.UpdateSyncEngine(&info, 0, 4);
    EXPECT_TRUE(sync.TempoChanged);
    EXPECT_TRUE(sync.SamplesPerBeatChanged);
    EXPECT_FALSE(sync.SampleRateChanged);
    Block(4);
    EXPECT_TRUE(sync.TempoChanged) << "stays set until the idle step takes it";
}

// The idle step takes the flags as it reads them: a change a block makes after that, while the pass
// goes on, is the next pass's (a pass that lowered the flags at its end lost it, and with it a work
// length in bars that the first block of an export changes).
TEST_F(SyncFixture, AChangeMadeAfterAPassTookTheFlagsIsTakenByTheNext)
{
    Block(4);
    sync.TakeTimingChanges();
    const SyncEngine::TimingChanges none = sync.TakeTimingChanges();
    EXPECT_FALSE(none.Tempo || none.SamplesPerBeat || none.SampleRate);
    info.mTempo = 60.0;
    sync.UpdateSyncEngine(&info, 0, 4);
    const SyncEngine::TimingChanges taken = sync.TakeTimingChanges();
    EXPECT_TRUE(taken.Tempo);
    EXPECT_TRUE(taken.SamplesPerBeat);
    EXPECT_FALSE(taken.SampleRate);
    EXPECT_FALSE(sync.TempoChanged) << "taken once";
}

// A host tempo of 0 (or NaN) keeps the last valid samples per beat: positions stay finite.
TEST_F(SyncFixture, TempoZeroKeepsLastValidSamplesPerBeat)
{
    for (double bad : {0.0, -5.0, static_cast<double>(NAN)})
    {
        info.mTempo = 120.0;
        Block(4);
        info.mTempo = bad;
        info.mTransportIsRunning = true;
        info.mPPQPos = 2.0;
        Block(16);
        EXPECT_EQ(sync.SamplesPerBeat.load(), 24000.0) << bad;
        EXPECT_EQ(SamplesPerBeat.load(), 24000.0);
        EXPECT_TRUE(std::isfinite(sync.PPQ));
        EXPECT_EQ(sync.PositionSamples, 48015);
        info.mTransportIsRunning = false;
    }
}

TEST(SyncEngine, NoSampleRateYetStaysFinite)
{
    RateProcessor noRate(0.0);
    SyncEngine sync;
    sync.SetProcessor(&noRate);
    ITimeInfo info;
    for (int i = 0; i < 4; ++i)
        sync.UpdateSyncEngine(&info, i, 4);
    EXPECT_EQ(sync.BeatsPerSample, 0.0);
    EXPECT_EQ(sync.PositionSamples, 0);
}

} // namespace
} // namespace ZADRIX
