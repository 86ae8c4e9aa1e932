// The render worker against the idle thread and the audio thread: edits, deletions and failures
// during a render, the wave designer's render, the designer's callbacks on every deletion path,
// and a stress run with a stand-in for the audio thread.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "chain_fixture.h"

namespace ZADRIX::test
{
namespace
{

// An edit that lands mid-render first lets the stale render through, and the change check then
// starts a second render. In the first case, halving the generator's level takes the first sample
// from 0.625 to 0.3125.
TEST(ChainRaces, AnEditDuringARenderGivesASecondRender)
{
    struct Case
    {
        const char* name;
        std::function<void(TestGenerator&, TestHalfEffect& hidden)> edit;
        double before, after;
    };
    const Case cases[] = {
        {"the generator's own state", [](TestGenerator& g, TestHalfEffect&) { g.Level = 0.5; }, 0.625,
         0.3125},
        {"a lane of a device in a band not shown",
         [](TestGenerator&, TestHalfEffect& hidden) { hidden.mMixVolLane->Value = 0.0; }, 0.625, 1.0},
    };
    for (const Case& c : cases)
    {
        ChainFixture f;
        auto* g = f.Add<TestGenerator>();
        auto* split = f.Add<TestBandSplit>();
        split->ShowBand(1);
        auto* hidden = f.Add<TestHalfEffect>(split);
        split->ShowBand(0);
        // The gate holds the generator's render on the worker. The Entered future tells the test
        // the worker has reached it, so the edit surely falls inside the render.
        RenderGate gate;
        auto entered = gate.Entered.get_future();
        g->mRender.Gate = &gate;
        f.main.OnIdle();
        // This Process call only starts the render; nothing is finished yet to hand over.
        EXPECT_FALSE(f.main.mProcessor.Process().HandedOver);
        entered.wait();
        c.edit(*g, *hidden); // while the worker renders the old state
        gate.Released = true;
        // The render is released and awaited, so the next Process call sees it finished.
        f.main.mProcessor.WaitForRender();

        const Processor::Outcome first = f.main.mProcessor.Process();
        EXPECT_TRUE(first.HandedOver) << c.name;
        EXPECT_FALSE(first.Settled) << c.name << ": the change check started another render";
        ASSERT_TRUE(f.audio.Take());
        EXPECT_EQ(f.audio.Left[0], c.before) << c.name;

        f.main.mProcessor.WaitForRender();
        const Processor::Outcome second = f.main.mProcessor.Process();
        EXPECT_TRUE(second.HandedOver) << c.name;
        EXPECT_TRUE(second.Settled) << c.name;
        ASSERT_TRUE(f.audio.Take());
        EXPECT_EQ(f.audio.Left[0], c.after) << c.name;
    }
}

TEST(ChainRaces, ANewerRenderReplacesOneNotYetTaken)
{
    ChainFixture f;
    auto* g = f.Add<TestGenerator>();
    ASSERT_TRUE(f.Render());
    g->Level = 0.5;
    // Flags the generator so that Settle finds a request and renders the new level.
    g->mNeedsUpdateFunc();
    ASSERT_TRUE(f.Settle(f.main)) << "handed over although the audio thread took nothing";
    EXPECT_EQ(f.main.mProcessor.mDrawAudio[0], 0.5) << "the views show the newest render";
    ASSERT_TRUE(f.audio.Take());
    EXPECT_EQ(f.audio.Left[0], 0.5);
    // Two renders were handed over with no take between them. Only the newest can be taken, and
    // the older one is gone.
    EXPECT_FALSE(f.audio.Take()) << "the older render is gone";
}

TEST(ChainRaces, SwitchesChangedDuringARenderWaitForTheNextOne)
{
    ChainFixture f;
    auto* g = f.Add<TestGenerator>();
    auto* soloed = f.Add<TestGenerator>();
    soloed->Level = 0.25;
    f.main.SetDeviceSolo(soloed, true, false);
    RenderGate gate;
    auto entered = gate.Entered.get_future();
    g->mRender.Gate = &gate;
    f.main.OnIdle();
    f.main.mProcessor.Process();
    entered.wait();
    // The soloed generator at 0.25 played alone when the render started.
    f.main.ResetAllSoloStates(); // the one switch change that does not stop the render
    gate.Released = true;
    f.main.mProcessor.WaitForRender();
    EXPECT_TRUE(f.main.mProcessor.Process().Settled);
    ASSERT_TRUE(f.audio.Take());
    EXPECT_EQ(f.audio.Left[0], 0.25) << "rendered with the switches it started with";
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());
    // Now both generators play: the other generator's 1.0 plus the formerly soloed 0.25 gives
    // 1.25.
    EXPECT_EQ(f.audio.Left[0], 1.25);
}

TEST(ChainRaces, ADeleteDuringARenderNeverHandsItOver)
{
    ChainFixture f;
    auto* g = f.Add<TestGenerator>();
    RenderGate gate;
    auto entered = gate.Entered.get_future();
    g->mRender.Gate = &gate;
    f.main.OnIdle();
    f.main.mProcessor.Process();
    entered.wait();

    f.main.DeleteDevice(g);
    // The render that was stopped is never handed over. The audio thread finds nothing to take.
    f.main.OnIdle(); // stops the render, waits for it, deletes
    EXPECT_FALSE(f.main.mProcessor.mRendering);
    EXPECT_FALSE(f.main.mProcessor.NewRenderReady());
    EXPECT_FALSE(f.audio.Take());

    ASSERT_TRUE(f.Settle(f.main)) << "the deletion asked for a fresh render";
    ASSERT_TRUE(f.audio.Take());
    // The fresh render has no devices, so it is 1000 samples of silence, the fixture's default
    // record length.
    EXPECT_EQ(f.audio.Left, std::vector<double>(1000, 0.0));
}

TEST(ChainRaces, AFailedRenderIsNeverHandedOver)
{
    ChainFixture f;
    f.Add<TestGenerator>();
    auto* effect = f.Add<TestHalfEffect>();
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());

    effect->ThrowOnRender = true;
    f.main.SetRecordLength(4000); // the next render is longer than any before
    // The throw leaves no render running and none ready, so the audio thread has nothing new.
    EXPECT_FALSE(f.Render());
    EXPECT_FALSE(f.main.mProcessor.mRendering);
    EXPECT_FALSE(f.main.mProcessor.NewRenderReady());
    EXPECT_FALSE(f.audio.Take());

    effect->ThrowOnRender = false;
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());
    // With the effect fixed, the longer render goes through at the new length, 4000 samples.
    EXPECT_EQ(f.audio.Left.size(), 4000u);
    EXPECT_EQ(f.audio.Left[2000], 0.5); // before the record's faded end
}

TEST(ChainRaces, TheMainChainWaitsForTheWaveDesignersRender)
{
    ChainFixture f;
    f.Add<TestGenerator>();
    auto* designed = f.Add<TestHalfEffect>(nullptr, &f.designer);
    RenderGate gate;
    auto entered = gate.Entered.get_future();
    designed->Gate = &gate;
    f.designer.OnIdle();
    f.designer.mProcessor.Process();
    entered.wait();

    // While the designer's render is held at the gate, the main chain starts nothing but keeps its
    // request.
    f.main.OnIdle();
    EXPECT_FALSE(f.main.mProcessor.Process().HandedOver);
    EXPECT_FALSE(f.main.mProcessor.mRendering) << "no render starts while the designer renders";
    EXPECT_TRUE(f.main.mProcessor.mRenderRequested) << "the request stays";

    gate.Released = true;
    ASSERT_TRUE(f.Settle(f.designer));
    // The designer settles first. Only then can the main chain's queued request render and hand
    // over.
    ASSERT_TRUE(f.Settle(f.main));
    ASSERT_TRUE(f.audio.Take());
    EXPECT_EQ(f.audio.Left[0], 1.0);
}

TEST(ChainRaces, SynchronousRenderOnTheCallingThread)
{
    ChainFixture f;
    f.Add<TestHalfEffect>(nullptr, &f.designer);
    // Clearing mAsyncBlocked first shows that RenderSynchronously restores the value it found.
    f.designer.mProcessor.mAsyncBlocked = false;
    ASSERT_TRUE(f.designer.mProcessor.RenderSynchronously());
    // The expected size is the designer's record length set by the fixture, 4096, plus 2001.
    EXPECT_EQ(f.designer.mProcessor.mEngine.mRenderL.size(), 4096u + 2001u);
    EXPECT_FALSE(f.designer.mProcessor.mAsyncBlocked) << "restored";
    EXPECT_FALSE(f.designer.mProcessor.mSynchronousRender);
    EXPECT_FALSE(f.designer.mProcessor.NewRenderReady()) << "nothing goes to playback";
}

// The designer's owner is the generator nested inside `parent`. Each path that removes that
// generator clears the owner and disarms both callbacks. Deleting an unrelated device leaves them
// armed.
TEST(ChainRaces, EveryDeletionPathDisarmsTheWaveDesignersCallbacks)
{
    struct Case
    {
        const char* name;
        std::function<void(ChainFixture&, PelvonarDevice* designedParent, PelvonarDevice* other)> remove;
        bool disarmed;
    };
    const Case cases[] = {
        {"deleting the designed device's parent",
         [](ChainFixture& f, PelvonarDevice* parent, PelvonarDevice*)
         {
             f.main.DeleteDevice(parent);
             f.main.OnIdle();
         },
         true},
        {"deleting another device",
         [](ChainFixture& f, PelvonarDevice*, PelvonarDevice* other)
         {
             f.main.DeleteDevice(other);
             f.main.OnIdle();
         },
         false},
        {"deleting all devices",
         [](ChainFixture& f, PelvonarDevice*, PelvonarDevice*) { f.main.DeleteAllDevices(); }, true},
        {"a queued delete-all",
         [](ChainFixture& f, PelvonarDevice*, PelvonarDevice*)
         {
             f.main.mDeleteAllPending = true;
             f.main.OnIdle();
         },
         true},
        {"loading a chain",
         [](ChainFixture& f, PelvonarDevice*, PelvonarDevice*) { f.main.StringToDevices("", nullptr); },
         true},
    };
    for (const Case& c : cases)
    {
        ChainFixture f;
        auto* parent = f.Add<TestHalfEffect>();
        auto* designed = f.Add<TestGenerator>(parent);
        auto* other = f.Add<TestHalfEffect>();
        // Points the designer at the nested generator, so the deletion paths below can find it and
        // disarm it.
        f.designer.mOwnerDevice = designed;
        int calls = 0;
        f.designer.mProcessor.AudioReady = [&calls] { ++calls; };
        f.designer.UserInteractedCallback = [&calls] { ++calls; };

        c.remove(f, parent, other);
        // The test calls both callbacks directly. After disarming they still run, but they no
        // longer reach the counter.
        f.designer.mProcessor.AudioReady();
        f.designer.UserInteractedCallback();
        EXPECT_EQ(calls, c.disarmed ? 0 : 2) << c.name;
        EXPECT_EQ(f.designer.mOwnerDevice == nullptr, c.disarmed) << c.name;
    }
}

// The idle thread edits, adds, deletes and renders while a stand-in for the audio thread takes
// every hand-over. Each render is a constant level, so a torn render (samples of two renders,
// or a peak of another) shows; ThreadSanitizer reports any unsynchronised access.
TEST(ChainRaces, StressWithAnAudioConsumer)
{
    // A 512-sample record keeps each render short, so many renders pass in one run.
    ChainFixture f(512);
    auto* g = f.Add<TestGenerator>();
    f.Add<TestHalfEffect>();
    RenderHandOver& handOver = f.main.mProcessor.mHandOver;

    std::atomic<bool> done{false};
    std::atomic<bool> torn{false};
    std::atomic<long> taken{0};
    std::thread audio(
        [&]
        {
            while (!done.load())
            {
                if (!handOver.TakeNewest())
                {
                    std::this_thread::yield();
                    continue;
                }
                const std::vector<double>& l = handOver.PlayingLeft()->Samples;
                const std::vector<double>& r = handOver.PlayingRight()->Samples;
                const double peak = handOver.PlayingPeak();
                // A render is whole when both channels are 512 samples long and equal sample for
                // sample. Up to the faded second half, every sample must also equal the
                // handed-over peak.
                bool ok = l.size() == 512 && r.size() == 512;
                // Both channels of one render; its level up to the record's faded end.
                for (std::size_t i = 0; ok && i < l.size(); ++i)
                    ok = l[i] == r[i] && (i >= l.size() / 2 || l[i] == peak);
                if (!ok) torn = true;
                ++taken;
            }
        });

    int handOvers = 0;
    // The loop stops after 200 hand-overs. The 200000-step cap only bounds a run that never gets
    // there.
    for (int step = 0; handOvers < 200 && step < 200000; ++step)
    {
        // The level cycles from 0.2 to 0.69 in steps of 0.01, so consecutive renders differ and a
        // mix of two would show.
        g->Level = 0.2 + (step % 50) * 0.01;
        g->mNeedsUpdateFunc();
        if (step % 7 == 0) f.main.SetAllDevicesOnOff(true);
        if (step % 11 == 0) f.Add<TestHalfEffect>();
        // The last device is deleted only while more than two remain, so the generator and its
        // effect are kept.
        if (step % 11 == 5 && f.main.GetAllDevices().size() > 2)
            f.main.DeleteDevice(f.main.GetAllDevices().back());
        f.main.OnIdle();
        if (f.main.mProcessor.Process().HandedOver) ++handOvers;
        // The test waits for the render only on every third step. The other steps reach Process
        // while a render may still be running.
        if (step % 3 == 0) f.main.mProcessor.WaitForRender();
    }
    // The audio thread is stopped and joined before its counters are read.
    done = true;
    audio.join();
    // The loop ends at exactly 200 hand-overs, so any other count means the step cap ended it
    // first.
    EXPECT_EQ(handOvers, 200);
    EXPECT_GT(taken.load(), 0);
    EXPECT_FALSE(torn.load());
}

} // namespace
} // namespace ZADRIX::test
