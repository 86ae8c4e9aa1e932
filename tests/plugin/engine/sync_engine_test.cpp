#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "playback_fixture.h"
#include "plugin/engine/load_wait.h"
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

// Samples per beat at a host's tempo: a tempo outside the range a length is worked out in counts as
// its nearest end, a tempo or a rate that is not a positive finite number gives none.
TEST(SyncEngine, SamplesPerBeatHoldTheTempoInItsRange)
{
    struct Case
    {
        double rate, tempo, samplesPerBeat;
    };
    constexpr double kSlowest = 48000.0 * 60.0 / SyncEngine::kMinTempo;
    constexpr double kFastest = 48000.0 * 60.0 / SyncEngine::kMaxTempo;
    const Case cases[] = {
        {48000.0, 120.0, 24000.0},
        {44100.0, 60.0, 44100.0},
        {48000.0, SyncEngine::kMinTempo, kSlowest},
        {48000.0, SyncEngine::kMaxTempo, kFastest},
        {48000.0, 0.001, kSlowest},
        {48000.0, 1e-9, kSlowest},
        {48000.0, 5e-324, kSlowest},
        {48000.0, 1e9, kFastest},
        {48000.0, DBL_MAX, kFastest},
        {48000.0, 0.0, 0.0},
        {48000.0, -120.0, 0.0},
        {48000.0, NAN, 0.0},
        {48000.0, INFINITY, 0.0},
        {0.0, 120.0, 0.0},
        {NAN, 120.0, 0.0},
        {INFINITY, 120.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyncEngine::SamplesPerBeatAt(c.rate, c.tempo), c.samplesPerBeat)
            << c.rate << " Hz, " << c.tempo;
}

// A tiny tempo in a block, and one the processor holds when the host activates the instance, give
// the samples per beat of the slowest tempo; a huge one those of the fastest.
TEST_F(SyncFixture, TemposOutsideTheRangeAreHeldAtItsEnds)
{
    for (const double tempo : {1e-9, 1e9})
    {
        const double expected = SyncEngine::SamplesPerBeatAt(48000.0, tempo);
        info.mTempo = tempo;
        Block(4);
        EXPECT_EQ(sync.SamplesPerBeat.load(), expected) << tempo;
        processor.SetTempo(tempo);
        sync.SetProcessor(&processor);
        EXPECT_EQ(sync.SamplesPerBeat.load(), expected) << tempo;
        EXPECT_EQ(sync.Timing().SamplesPerBeat, expected);
        EXPECT_EQ(sync.Timing().SampleRate, 48000.0);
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

// The tempo the renders are made at, block by block: a real-time block publishes its own, and a
// changed one asks for its render; an offline block publishes it only where a note starts and in
// the first offline block after an activation or after real-time blocks, and keeps the one before
// elsewhere, so that a tempo ramp through an export asks for one render a note.
TEST(SyncEngine, OfflineBlocksTakeTheTempoWhereANoteStarts)
{
    struct Block
    {
        bool offline;
        double tempo;
        bool noteStarts;
        double published; // the samples per beat published after the block, at 48 kHz
    };
    struct Case
    {
        const char* what;
        std::vector<Block> blocks;
        std::uint64_t asks;
        int pieces = 1; // what the plug-in class cuts each block into (a host's block above its maximum)
    };
    const Case cases[] = {
        {"a ramp in real time",
         {{false, 120.0, false, 24000.0},
          {false, 90.0, false, 32000.0},
          {false, 80.0, true, 36000.0},
          {false, 80.0, false, 36000.0}},
         2},
        {"a ramp offline, notes at its start and in its middle",
         {{true, 120.0, true, 24000.0},
          {true, 100.0, false, 24000.0},
          {true, 90.0, false, 24000.0},
          {true, 80.0, true, 36000.0},
          {true, 60.0, false, 36000.0},
          {true, 40.0, false, 36000.0}},
         1},
        {"the same ramp, each block cut into pieces",
         {{true, 120.0, true, 24000.0},
          {true, 100.0, false, 24000.0},
          {true, 80.0, true, 36000.0},
          {true, 60.0, false, 36000.0}},
         1,
         3},
        {"the first offline block after the activation, without a note",
         {{true, 90.0, false, 32000.0}, {true, 80.0, false, 32000.0}},
         1},
        {"offline blocks after real-time ones at another tempo",
         {{false, 120.0, false, 24000.0},
          {true, 90.0, false, 32000.0},
          {true, 60.0, false, 32000.0},
          {false, 60.0, false, 48000.0},
          {true, 80.0, false, 36000.0}},
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RateProcessor processor{48000.0}; // at 120 BPM
        LoadWait loads;
        RenderRequest request{loads};
        SyncEngine sync;
        sync.Request = &request;
        sync.SetProcessor(&processor);
        ITimeInfo info;
        for (std::size_t b = 0; b < c.blocks.size(); ++b)
        {
            const Block& block = c.blocks[b];
            info.mTempo = block.tempo;
            processor.SetOfflineBlocks(block.offline);
            if (block.offline) sync.TakeOfflineBlockTiming(info, block.noteStarts);
            for (int piece = 0; piece < c.pieces; ++piece)
                for (int i = 0; i < 64; ++i)
                    sync.UpdateSyncEngine(&info, i, 64);
            EXPECT_EQ(SamplesPerBeat.load(), block.published) << "block " << b;
            EXPECT_EQ(sync.SamplesPerBeat.load(), block.published) << "block " << b;
        }
        EXPECT_EQ(loads.AskedSoFar(), c.asks);
    }
}

} // namespace
} // namespace ZADRIX
