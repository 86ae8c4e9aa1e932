/*
 * IdleStep::OnIdle is tested here as a fixed sequence of hooks, run only once Ready is set. The
 * first pass either loads the built-in initial preset or defers to a host restore queued in
 * HostStateHandOver, which is then applied on the next pass through Hook.LoadState. Deferred
 * OnIdleFuncStack tasks wait until the engine has seen an audio block. PlanRecordLength's handling
 * of odd lengths and TerminateAllASyncs' order of stops are also checked.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "plugin/engine/host_parameters.h"
#include "plugin/engine/host_state_hand_over.h"
#include "plugin/engine/idle_step.h"
#include "plugin/engine/initial_preset.h"
#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{
namespace
{

struct IdleFixture : ::testing::Test
{
    IdleFixture()
    {
        idle.Ready = true;
        // Each load is recorded as its first 14 characters, prefixed host: or reset: by the
        // fromHost flag. Returning true reports the load as applied.
        idle.Hook.LoadState = [this](std::string_view text, bool fromHost)
        {
            loads.push_back((fromHost ? "host:" : "reset:") + std::string(text.substr(0, 14)));
            return true;
        };
        idle.Hook.ResetView = [this] { calls.push_back("ResetView"); };
        idle.Hook.PublishStateCache = [this] { calls.push_back("Publish"); };
        idle.Hook.ProcessRenders = [this] { calls.push_back("Renders"); };
        idle.Hook.NoteEnvelopeOnIdle = [this] { calls.push_back("Envelope"); };
        idle.Hook.LengthSelectors = [this](bool changed)
        { calls.push_back(changed ? "Lengths!" : "Lengths"); };
        // HubIdle marks where the queue's every-pass functions run within a pass: first, before
        // the envelope hook.
        idle.Queue.OnIdleFuncs.push_back([this] { calls.push_back("HubIdle"); });
    }
    std::recursive_mutex mutex;
    PlaybackEngine engine;
    HostParameters parameters{engine};
    HostStateHandOver hostState;
    // IdleStep takes references to the members declared above it, so it must stay declared after
    // them.
    IdleStep idle{mutex, engine, parameters, hostState};
    std::vector<std::string> calls, loads;
};

TEST(InitialPreset, IsTheBuiltInText)
{
    const auto text = InitialPresetText();
    // The exact length pins the built-in preset text, so any edit to it must update this count.
    EXPECT_EQ(text.size(), 3821u);
    EXPECT_EQ(text.substr(0, 28), "<ZadrixPreset><PresetHeader>");
    EXPECT_NE(text.find("<RootNote>D0 </RootNote>"), std::string_view::npos);
    EXPECT_NE(
        text.find("<dblattri>3|294.5560072474284539|2.4924563036106586|1|-6.0926675796508789|0</dblattri>"),
        std::string_view::npos);
}

TEST_F(IdleFixture, StepsRunInOrderAndNothingBeforeReady)
{
    idle.Ready = false;
    idle.OnIdle();
    EXPECT_TRUE(calls.empty());
    idle.Ready = true;
    // A tempo change makes the pass call ResetView and pass true to LengthSelectors, shown as
    // "Lengths!". The next pass has neither, because the flag is cleared by then.
    engine.Sync.TempoChanged = true;
    idle.OnIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"HubIdle", "Envelope", "ResetView", "Lengths!", "Renders",
                                               "Publish"}));
    // With no host restore queued, the first pass loads the initial preset as a reset.
    EXPECT_EQ(loads, std::vector<std::string>{"reset:<ZadrixPreset>"});
    calls.clear();
    idle.OnIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"HubIdle", "Envelope", "Lengths", "Renders", "Publish"}))
        << "the initial load happens once; the transport flags were cleared";
}

// A host that restores a project before the first idle pass: the initial sound is never loaded,
// and until the restore is applied a host save returns the restored text.
TEST_F(IdleFixture, HostRestoreBeforeFirstPassWinsAndIsNeverLost)
{
    hostState.Receive("<HostStateText/>");
    // A save asked for before the restore is applied returns the pending restore text, not the
    // published state.
    EXPECT_EQ(hostState.TextForSave("published"), "<HostStateText/>");
    // On this first pass the queued restore replaces the initial load, and the text is applied
    // only on the following pass.
    idle.OnIdle();
    EXPECT_TRUE(loads.empty()) << "no reset";
    EXPECT_EQ(hostState.TextForSave("published"), "<HostStateText/>");
    idle.OnIdle();
    EXPECT_EQ(loads, std::vector<std::string>{"host:<HostStateText"});
    EXPECT_EQ(hostState.TextForSave("published"), "published");
}

// Each restore replaces the one before, so restores that pile up between idle passes (a host
// restoring in a loop, or while the idle step is held up) keep only the newest few, within a
// fixed total; the newest is always kept and they are applied in the order they came.
TEST(HostStateHandOver, KeepsOnlyTheNewestRestores)
{
    struct Case
    {
        const char* what;
        int restores;
        size_t bytes;
        size_t kept;
    };
    // The byte bound lets the cases size texts so that two cannot fit together, or one alone
    // exceeds the bound; even then the newest text is kept.
    constexpr size_t kMostBytes = HostStateHandOver::kMaxQueuedBytes;
    const Case cases[] = {
        {"two small", 2, 10, 2},
        {"many small", 50, 10, HostStateHandOver::kMaxQueuedTexts},
        {"many of 1 MB", 100, 1 << 20, HostStateHandOver::kMaxQueuedTexts},
        {"two that do not fit together", 2, kMostBytes / 2 + 1, 1},
        {"one larger than the bound", 1, kMostBytes + 1, 1},
    };
    for (const Case& c : cases)
    {
        HostStateHandOver hostState;
        for (int i = 0; i < c.restores; ++i)
        {
            std::string text = "<T" + std::to_string(i) + ">";
            // Padding with 'x' keeps the "<Tn>" tag at the front, so the tag survives any size.
            text.resize(c.bytes, 'x');
            hostState.Receive(std::move(text));
        }
        const std::string last = "<T" + std::to_string(c.restores - 1) + ">";
        EXPECT_EQ(hostState.TextForSave("published").substr(0, last.size()), last) << c.what;
        std::vector<std::string> taken;
        while (hostState.OnIdle())
        {
            // Cutting at the first '>' strips the padding, leaving just the tag that names the
            // restore.
            taken.push_back(hostState.HandOverText.substr(0, hostState.HandOverText.find('>') + 1));
            hostState.LoadApplied();
        }
        std::vector<std::string> newest;
        // The expected result is the last kept restores in arrival order: with 50 restores and
        // kept k, tags 50-k through 49.
        for (int i = c.restores - static_cast<int>(c.kept); i < c.restores; ++i)
            newest.push_back("<T" + std::to_string(i) + ">");
        EXPECT_EQ(taken, newest) << c.what;
    }
}

// Whether a text is the host's own restore travels with the text, not in a flag beside the queue
// that a later restore could change before the text is applied.
TEST(HostStateHandOver, EachTextCarriesWhetherItIsTheHostsRestore)
{
    HostStateHandOver hostState;
    hostState.Receive("<A/>", true);
    hostState.Receive("<B/>", false);
    // With no second argument, Receive marks the text as the host's own restore, as the {"<C/>",
    // true} entry expects.
    hostState.Receive("<C/>");
    std::vector<std::pair<std::string, bool>> taken;
    while (hostState.OnIdle())
    {
        taken.push_back({hostState.HandOverText, hostState.HandOverHostStateRestore});
        hostState.LoadApplied();
    }
    EXPECT_EQ(taken,
              (std::vector<std::pair<std::string, bool>>{{"<A/>", true}, {"<B/>", false}, {"<C/>", true}}));
}

TEST_F(IdleFixture, HostRestoreIsAppliedWithoutWaitingForAudio)
{
    idle.OnIdle();
    loads.clear();
    hostState.Receive("<Second/>");
    idle.OnIdle();
    // The restore was loaded even though TimeInfo is still null, so host restores do not wait for
    // an audio block.
    EXPECT_EQ(engine.Sync.TimeInfo.load(), nullptr) << "no audio block yet";
    EXPECT_EQ(loads, std::vector<std::string>{"host:<Second/>"});
}

TEST_F(IdleFixture, DeferredTasksWaitForTheFirstAudioBlockAndDropWhenDone)
{
    int runs = 0;
    std::function<bool()> task = [&] { return ++runs >= 2; };
    idle.Queue.OnIdleFuncStack.push_back(&task);
    idle.OnIdle();
    // Before any audio block, deferred tasks are not run at all.
    EXPECT_EQ(runs, 0);
    ITimeInfo info;
    // After this first block the three passes run the task twice: it returns true on its second
    // run and is dropped, so the third pass has nothing to run.
    engine.Sync.UpdateSyncEngine(&info, 0, 1);
    idle.OnIdle();
    idle.OnIdle();
    idle.OnIdle();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(idle.Queue.OnIdleFuncStack.empty());
}

TEST_F(IdleFixture, PushesLoadedVelocityToHost)
{
    std::vector<double> sent;
    parameters.Ready = true;
    parameters.SetParameterValue = [&](int, double v) { sent.push_back(v); };
    parameters.VelocityLoadedFromState(80.6);
    parameters.OnParamChange(kParamVelocitySensitivity, 20.0, false);
    idle.OnIdle();
    // The loaded 80.6 percent is sent to the host as 0.8, a normalised value at whole-percent
    // steps. The host's own change to 20 does not replace it.
    EXPECT_EQ(sent, std::vector<double>{0.8});
}

// Cases trace how PlanRecordLength handles odd lengths. 24000.2 rounds up to 24001 and stretches
// by 48000/24001, but stretching is off when stretch mode is off, while loading or after a rate
// change. A next length of 0 or NaN is invalid, except in wave design, where 0 becomes 4096. A
// previous length of INFINITY or 0 gives no stretch, and -DBL_MAX stretches with ratio 1.0, so the
// ratio is never non-finite.
TEST(RecordLength, PlanNeverStretchesByANonFiniteRatio)
{
    struct Case
    {
        double previous, next;
        bool waveDesign, stretchMode, loading, rateChanged;
        bool valid;
        int renderLength;
        bool stretch;
        double ratio;
    } cases[] = {
        {48000, 24000.2, false, true, false, false, true, 24001, true, 48000.0 / 24001},
        {48000, 24000, false, false, false, false, true, 24000, false, 1.0},
        {48000, 24000, false, true, true, false, true, 24000, false, 1.0},
        {48000, 24000, false, true, false, true, true, 24000, false, 1.0},
        {-DBL_MAX, 1000, false, true, false, false, true, 1000, true, 1.0},
        {48000, 0, false, true, false, false, false, 0, false, 1.0},   // tempo 0: length 0
        {48000, NAN, false, true, false, false, false, 0, false, 1.0}, // no number
        {INFINITY, 1000, false, true, false, false, true, 1000, false, 1.0},
        {0, 1000, false, true, false, false, true, 1000, false, 1.0},
        {48000, 0, true, true, false, false, true, 4096, true, 48000.0 / 4096},
    };
    for (const auto& c : cases)
    {
        const auto plan = IdleStep::PlanRecordLength(c.previous, c.next, c.waveDesign, c.stretchMode,
                                                     c.loading, c.rateChanged);
        EXPECT_EQ(plan.Valid, c.valid) << c.previous << " " << c.next;
        // An invalid plan's other fields are not checked.
        if (!c.valid) continue;
        EXPECT_EQ(plan.RenderLength, c.renderLength);
        EXPECT_EQ(plan.Stretch, c.stretch) << c.previous << " " << c.next;
        EXPECT_DOUBLE_EQ(plan.Ratio, c.ratio);
    }
}

TEST_F(IdleFixture, TerminateAllASyncsRunsEveryStopInOrder)
{
    idle.Hook.TerminateRenders = [&] { calls.push_back("renders"); };
    idle.Hook.StopPresetScan = [&] { calls.push_back("scan"); };
    idle.Hook.StopSampleAnalysis = [&] { calls.push_back("analysis"); };
    idle.Hook.RangeSelectorTerminate = [&] { calls.push_back("range"); };
    // The four stops run in this order: renders, preset scan, sample analysis, then range
    // selector.
    idle.TerminateAllASyncs();
    EXPECT_EQ(calls, (std::vector<std::string>{"renders", "scan", "analysis", "range"}));
}

} // namespace
} // namespace ZADRIX
