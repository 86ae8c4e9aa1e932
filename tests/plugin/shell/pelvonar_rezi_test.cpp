// The plug-in class in-process: host parameter changes inside the audio
// callback never wait for the main object's mutex, an offline block plays
// the load asked for before it (also while other instances are being made),
// and a stop of processing resets the sound.
#include "plugin/shell/pelvonar_rezi.h"

#include "../crafted_states.h"
#include "devices/chain/device_dsp.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/render_bound.h"
#include "foundation/program_globals.h"
#include "framework/graphics/igraphics.h"
#include "host/host_commands.h"
#include "host/plugin_instance.h"
#include "plugin/engine/sync_engine.h"
#include "presets/factory_presets.h"
#include "support/held_mutex.h"
#include "support/pelvonar_rig.h"
#include "support/stepped_clock.h"
#include "ui/hub.h"
#include "ui/notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

using Rig = PelvonarRig;

// The rate the offline renders below are set up at unless they name another.
constexpr double kRate = 48000.0;

// One note's kick as a host renders it offline at `rate`: blocks of 512, the note at the first
// sample and its release 1/12 s later, 0.17 s in all, longer than the kicks played here.
// `beforeBlock` runs before each block with its number.
std::vector<double> RenderNote(Host::PluginInstance& host, double rate = kRate,
                               const std::function<void(int)>& beforeBlock = {})
{
    const int blocks = static_cast<int>(std::ceil(0.17 * rate / 512));
    const int release = static_cast<int>(rate / 12);
    std::vector<double> out;
    for (int block = 0; block < blocks; ++block)
    {
        if (beforeBlock) beforeBlock(block);
        Host::EventList events;
        if (block == 0) events.AddNoteOn(0, 0, 36, 1.0f);
        if (block == release / 512) events.AddNoteOff(release % 512, 0, 36);
        EXPECT_EQ(host.Process(512, &events), kResultOk);
        for (int i = 0; i < 512; ++i)
            out.push_back(host.Output(0, i));
    }
    return out;
}

// The host state of a new instance given the factory preset `name`, as our host gives it.
std::vector<uint8_t> StateOfFactoryPreset(std::string_view name)
{
    std::vector<uint8_t> state;
    Rig rig;
    for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
    {
        if (std::string_view(kFactoryPresetTable[i].Name) == name)
        {
            EXPECT_TRUE(Host::LoadPresetDocument(*rig.host, std::string(FactoryPresetDocument(i))));
        }
    }
    EXPECT_EQ(rig.host->GetState(state), kResultOk);
    return state;
}

// Two host states of different sounds: a new instance's, and the factory "shorty" (both short,
// quick to render). Index 1 is the other sound.
std::array<std::vector<uint8_t>, 2> TwoSounds()
{
    std::array<std::vector<uint8_t>, 2> states;
    {
        Rig rig;
        EXPECT_EQ(rig.host->GetState(states[0]), kResultOk);
    }
    states[1] = StateOfFactoryPreset("shorty");
    EXPECT_NE(states[0], states[1]);
    return states;
}

// What a state plays when it was restored before the activation, which takes it in and renders it
// before the first block.
std::vector<double> RenderOfRestored(const std::vector<uint8_t>& state, double rate = kRate)
{
    Rig rig;
    EXPECT_EQ(rig.host->SetState(state), kResultOk);
    EXPECT_TRUE(rig.host->Setup(rate, 512, false, 2, true));
    EXPECT_TRUE(rig.host->Activate());
    return RenderNote(*rig.host, rate);
}

// One offline block of 512 samples at kRate and 120 BPM as a host hands it to process() itself,
// 32-bit, with the host's events `events`. Its outputs start loud, so that a block that leaves them
// as they were shows.
struct OfflineBlock
{
    explicit OfflineBlock(IEventList& events)
    {
        out.numChannels = 2;
        out.channelBuffers32 = channels;
        context.sampleRate = kRate;
        context.tempo = 120.0;
        context.state = ProcessContext::kTempoValid;
        data.processMode = kOffline;
        data.symbolicSampleSize = kSample32;
        data.numSamples = 512;
        data.numOutputs = 1;
        data.outputs = &out;
        data.inputEvents = &events;
        data.processContext = &context;
    }
    OfflineBlock(const OfflineBlock&) = delete;
    OfflineBlock& operator=(const OfflineBlock&) = delete;

    bool Silent() const
    {
        const auto zero = [](float v) { return v == 0.0f; };
        return std::all_of(left.begin(), left.end(), zero) && std::all_of(right.begin(), right.end(), zero);
    }

    std::vector<float> left = std::vector<float>(512, 1.0f), right = std::vector<float>(512, 1.0f);
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers out{};
    ProcessContext context{};
    ProcessData data{};
};

// A block's events, which the block reads before it waits (whether a note starts decides the tempo it
// takes): at the first read the test does what a host does right then on another thread, after the
// block came into process() and before its wait begins.
class EventsReadAsTheBlockStarts final : public IEventList
{
  public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getEventCount() override
    {
        Read();
        return Events.getEventCount();
    }
    tresult PLUGIN_API getEvent(int32 index, Event& e) override
    {
        Read();
        return Events.getEvent(index, e);
    }
    tresult PLUGIN_API addEvent(Event& e) override { return Events.addEvent(e); }

    Host::EventList Events;
    std::function<void()> AtFirstRead;

  private:
    void Read()
    {
        if (AtFirstRead) std::exchange(AtFirstRead, nullptr)();
    }
};

// The host's calls that end an offline block's wait, from any thread.
enum class Ending
{
    kStopProcessing,
    kDeactivate,
    kTerminate,
};
constexpr std::array<std::pair<Ending, const char*>, 3> kEndings{{
    {Ending::kStopProcessing, "processing stopped"},
    {Ending::kDeactivate, "deactivated"},
    {Ending::kTerminate, "terminated"},
}};

void EndProcessing(Host::PluginInstance& host, Ending ending)
{
    switch (ending)
    {
    case Ending::kStopProcessing:
        host.Processor()->setProcessing(false);
        break;
    case Ending::kDeactivate:
        host.Component()->setActive(false);
        break;
    case Ending::kTerminate:
        host.Component()->terminate();
        break;
    }
}

struct OfflineLoads : ::testing::Test
{
    static void SetUpTestSuite()
    {
        states = TwoSounds();
        for (std::size_t i = 0; i < 2; ++i)
            sounds[i] = RenderOfRestored(states[i]);
    }
    static inline std::array<std::vector<uint8_t>, 2> states;
    static inline std::array<std::vector<double>, 2> sounds;
};

// An export right after a load: the host restores a state (its preset functions do so too) and
// processes offline at once, from the thread it restored on or from another. Every block plays the
// restored sound from its first sample, a hundred loads in a row, never the sound from before; and
// so at other rates.
TEST_F(OfflineLoads, AnOfflineBlockRightAfterARestorePlaysTheRestoredSound)
{
    ASSERT_NE(FirstDifference(sounds[0], sounds[1]), -1);
    struct Case
    {
        double rate;
        int loads;
    };
    for (const Case c : {Case{kRate, 100}, Case{44100.0, 10}, Case{96000.0, 10}})
    {
        SCOPED_TRACE(c.rate);
        const std::array<std::vector<double>, 2> expected =
            c.rate == kRate
                ? sounds
                : std::array{RenderOfRestored(states[0], c.rate), RenderOfRestored(states[1], c.rate)};
        Rig rig;
        ASSERT_TRUE(rig.host->Setup(c.rate, 512, false, 2, true));
        ASSERT_TRUE(rig.host->Activate());
        for (int round = 0; round < c.loads; ++round)
        {
            const std::size_t sound = round % 2;
            ASSERT_EQ(rig.host->SetState(states[sound]), kResultOk);
            const bool otherThread = round % 4 >= 2;
            auto render = [&] { return RenderNote(*rig.host, c.rate); };
            const std::vector<double> out =
                otherThread ? std::async(std::launch::async, render).get() : render();
            ASSERT_EQ(FirstDifference(out, expected[sound]), -1)
                << "load " << round << (otherThread ? ", processed on another thread" : "");
        }
    }
}

// A host that processes offline on its main thread while the editor's run loop brings the idle
// passes: nothing else runs them, so the block runs them itself until the load sounds.
TEST_F(OfflineLoads, AnOfflineBlockOnTheRunLoopsThreadRunsTheIdlePassesItself)
{
    Rig rig;
    rig.plug->HandIdleToRunLoop(); // the test's thread is the host's main thread, and turns no loop
    ASSERT_TRUE(rig.host->Setup(kRate, 512, false, 2, true));
    ASSERT_TRUE(rig.host->Activate());
    ASSERT_EQ(rig.host->SetState(states[1]), kResultOk);
    EXPECT_EQ(FirstDifference(RenderNote(*rig.host), sounds[1]), -1);
}

// In real time nothing waits for a load: with the idle side held up (its lock taken, as a long pass
// takes it), a block right after a restore returns and plays the sound from before. An offline
// block waits until the work towards the load stalls (no progress for a stall time, measured on the
// test's own clock), then goes on with that sound too, and the blocks after it do not wait again;
// the notice says so. A load asked for later is waited for again.
TEST_F(OfflineLoads, AnOfflineBlockGoesOnWhenTheIdleSideMakesNoProgress)
{
    for (const bool offline : {false, true})
    {
        SCOPED_TRACE(offline ? "offline" : "real time");
        Rig rig;
        ASSERT_TRUE(rig.host->Setup(kRate, 512, false, 2, offline));
        ASSERT_TRUE(rig.host->Activate());
        const std::vector<double> before = RenderNote(*rig.host);
        ASSERT_NE(FirstDifference(before, sounds[1]), -1);
        ZadrixPelvonar& main = rig.Main();
        SteppedClock clock(main.Loads);
        HeldMutex idleSide(main.Mutex);
        ASSERT_EQ(rig.host->SetState(states[1]), kResultOk);
        // On another thread than the test's: the idle side is the instance's own.
        const std::vector<double> played =
            std::async(std::launch::async, [&] { return RenderNote(*rig.host); }).get();
        if (offline)
        {
            EXPECT_GE(clock.Waits, 1);
            EXPECT_FALSE(main.Loads.Outstanding()) << "the blocks after the wait wait no more";
        }
        else
            EXPECT_EQ(clock.Waits, 0);
        idleSide.Release();
        EXPECT_EQ(FirstDifference(played, before), -1);
        ASSERT_TRUE(rig.SettleMainChain());
        {
            std::lock_guard<std::recursive_mutex> lock(main.Mutex);
            EXPECT_EQ(main.HubPtr->Notices->Text().find("An export went on without the sound"),
                      offline ? 0 : std::string::npos)
                << main.HubPtr->Notices->Text();
        }
        if (!offline) continue;
        main.Loads.Time = &LoadWait::Clock::Steady();
        ASSERT_EQ(rig.host->SetState(states[0]), kResultOk);
        EXPECT_EQ(FirstDifference(RenderNote(*rig.host), sounds[0]), -1);
    }
}

// A render longer than any fixed limit: every look of the wait on the test's clock comes once the
// work has made a step (a machine as slow as it gets), and the block waits on through them until the
// restored sound plays. The render reports its steps as it goes, many of them. The idle side is held
// up until the block waits, so that the block finds the restore still to come.
TEST_F(OfflineLoads, AnOfflineBlockWaitsForARenderAsLongAsItMakesProgress)
{
    Rig rig;
    ASSERT_TRUE(rig.host->Setup(kRate, 512, false, 2, true));
    ASSERT_TRUE(rig.host->Activate());
    ZadrixPelvonar& main = rig.Main();
    SteppedClock clock(main.Loads);
    HeldMutex idleSide(main.Mutex);
    bool waiting = false;
    clock.AtEachWait = [&]
    {
        if (!std::exchange(waiting, true)) idleSide.Release(); // the block waits: the idle side goes on
        UntilTheWorkSteps(main.Loads);
    };
    const std::uint64_t before = main.Loads.ProgressCount().load();
    ASSERT_EQ(rig.host->SetState(states[1]), kResultOk);
    const std::vector<double> played =
        std::async(std::launch::async, [&] { return RenderNote(*rig.host); }).get();
    idleSide.Release();
    EXPECT_EQ(FirstDifference(played, sounds[1]), -1);
    EXPECT_TRUE(waiting) << "the block waited";
    EXPECT_GT(main.Loads.ProgressCount().load() - before, 10u);
    main.Loads.Time = &LoadWait::Clock::Steady();
}

// The host ends an offline block's wait from another thread: it stops processing, deactivates the
// instance or terminates it. The block returns at once and plays nothing (its note-on is not taken:
// no key stays held); what it waited for is not given up, so the host's next export on the same key
// plays the restored sound from its first sample, and no notice says an export went on without it.
TEST_F(OfflineLoads, AWaitTheHostEndsPlaysNothingAndTheNextExportPlaysTheSound)
{
    for (const auto& [ending, name] : kEndings)
    {
        SCOPED_TRACE(name);
        Rig rig;
        Host::PluginInstance& host = *rig.host;
        ASSERT_TRUE(host.Setup(kRate, 512, false, 2, true));
        ASSERT_TRUE(host.Activate());
        ZadrixPelvonar& main = rig.Main();
        ASSERT_TRUE(rig.SettleMainChain());
        // The idle side held up: the restore stays to come while the block waits.
        HeldMutex idleSide(main.Mutex);
        // The wait makes progress at every look of the test's clock, and tells the test that it waits;
        // its looks go on once the host has ended it, giving way to the thread that ends it.
        SteppedClock clock(main.Loads);
        std::promise<void> waiting, ended;
        std::shared_future<void> hostEnded = ended.get_future().share();
        bool told = false;
        clock.AtEachWait = [&]
        {
            main.Loads.Progressed();
            if (std::exchange(told, true))
            {
                std::this_thread::yield();
                return;
            }
            waiting.set_value();
            hostEnded.wait();
        };
        ASSERT_EQ(host.SetState(states[1]), kResultOk);
        auto block = std::async(std::launch::async,
                                [&]
                                {
                                    Host::EventList events;
                                    events.AddNoteOn(0, 0, 36, 1.0f);
                                    EXPECT_EQ(host.Process(512, &events), kResultOk);
                                    // A block that never waited tells the test too, which fails on it.
                                    if (!std::exchange(told, true)) waiting.set_value();
                                    double loudest = 0.0;
                                    for (int i = 0; i < 512; ++i)
                                        loudest = std::max(loudest, std::abs(host.Output(0, i)));
                                    return loudest;
                                });
        waiting.get_future().wait();
        // The termination stops the idle thread, which waits for the held lock: on a thread of its own.
        std::future<void> terminated;
        if (ending == Ending::kTerminate)
            terminated =
                std::async(std::launch::async, [&, ending = ending] { EndProcessing(host, ending); });
        else
            EndProcessing(host, ending);
        ended.set_value();
        EXPECT_EQ(block.get(), 0.0) << "the ended block plays nothing";
        EXPECT_GE(clock.Waits, 1) << "the block waited";
        idleSide.Release();
        main.Loads.Time = &LoadWait::Clock::Steady();
        if (ending == Ending::kTerminate)
        {
            terminated.get();
            continue;
        }
        if (ending == Ending::kDeactivate) host.Component()->setActive(true);
        host.Processor()->setProcessing(true);
        EXPECT_EQ(FirstDifference(RenderNote(host), sounds[1]), -1) << "the next export, on the same key";
        ASSERT_TRUE(rig.SettleMainChain());
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        EXPECT_EQ(main.HubPtr->Notices->Text().find("An export went on"), std::string::npos);
    }
}

// The host ends processing from its main thread just as a block comes in on its audio thread: the
// call lands once the block is inside process(), before its wait begins (while the block reads whether
// a note starts). The end is the block's all the same: it returns without a look at the work, plays
// nothing and takes none of its notes (no key stays held); what it would have waited for is not given
// up, and the host's next export on the same key plays the restored sound from its first sample.
// Nothing but the host's main thread (the test's) runs the idle passes, so that the restore stays to
// come until that export runs them.
TEST_F(OfflineLoads, AnEndAsABlockComesInEndsThatBlocksWait)
{
    for (const auto& [ending, name] : kEndings)
    {
        SCOPED_TRACE(name);
        Rig rig;
        rig.plug->HandIdleToRunLoop(); // the test's thread is the host's main thread, and turns no loop
        Host::PluginInstance& host = *rig.host;
        ASSERT_TRUE(host.Setup(kRate, 512, false, 2, true));
        ASSERT_TRUE(host.Activate());
        ZadrixPelvonar& main = rig.Main();
        // No step of the work comes: a wait that begins gives up after a stall time of its looks.
        SteppedClock clock(main.Loads);
        ASSERT_EQ(host.SetState(states[1]), kResultOk);
        ASSERT_TRUE(main.Loads.Outstanding());

        // The block tells the test when it reads its events (or returns without reading them), and
        // goes on once the host's call is made.
        std::promise<void> entered, ended;
        std::shared_future<void> hostEnded = ended.get_future().share();
        bool told = false;
        int looksBeforeTheEnd = -1;
        EventsReadAsTheBlockStarts events;
        events.Events.AddNoteOn(0, 0, 36, 1.0f);
        events.AtFirstRead = [&]
        {
            looksBeforeTheEnd = clock.Waits;
            told = true;
            entered.set_value();
            hostEnded.wait();
        };
        OfflineBlock offline(events);
        auto block = std::async(std::launch::async,
                                [&]
                                {
                                    const tresult result = rig.plug->process(offline.data);
                                    if (!std::exchange(told, true)) entered.set_value();
                                    return result;
                                });
        entered.get_future().wait();
        EndProcessing(host, ending);
        ended.set_value();
        EXPECT_EQ(block.get(), kResultOk);
        EXPECT_EQ(looksBeforeTheEnd, 0) << "the host's call lands after the block came in, before its wait";
        EXPECT_EQ(clock.Waits, 0) << "the block returns at once";
        EXPECT_TRUE(offline.Silent()) << "the ended block plays nothing";
        EXPECT_TRUE(main.Loads.Outstanding()) << "what it would have waited for is still to come";
        main.Loads.Time = &LoadWait::Clock::Steady();
        if (ending == Ending::kTerminate) continue;

        if (ending == Ending::kDeactivate) host.Component()->setActive(true);
        host.Processor()->setProcessing(true);
        EXPECT_EQ(FirstDifference(RenderNote(host), sounds[1]), -1) << "the next export, on the same key";
        ASSERT_TRUE(rig.SettleMainChain());
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        EXPECT_EQ(main.HubPtr->Notices->Text().find("An export went on"), std::string::npos);
    }
}

// A session of several instances opened at once, as Ardour opens one: it makes the instances one
// after another, and those made before take in their restored states on their own idle threads
// meanwhile. Held up until the others are made, the first instance's load works out the sound's
// length (stored in milliseconds) while they come; it plays what a lone instance plays all the same,
// and so does each of the others, restored and activated after it.
TEST_F(OfflineLoads, InstancesMadeWhileAnotherLoadsLeaveItsSoundAsItIs)
{
    constexpr int kOthers = 3;
    Rig first;
    ASSERT_TRUE(first.host->Setup(kRate, 512, false, 2, true));
    ASSERT_TRUE(first.host->Activate());
    std::vector<std::unique_ptr<Rig>> others;
    {
        HeldMutex idleSide(first.plug->GetMain()->Mutex);
        EXPECT_EQ(first.host->SetState(states[1]), kResultOk);
        for (int i = 0; i < kOthers; ++i)
            others.push_back(std::make_unique<Rig>());
        idleSide.Release();
    }
    EXPECT_EQ(FirstDifference(RenderNote(*first.host), sounds[1]), -1) << "the first instance";
    for (int i = 0; i < kOthers; ++i)
    {
        Host::PluginInstance& other = *others[static_cast<std::size_t>(i)]->host;
        ASSERT_EQ(other.SetState(states[1]), kResultOk);
        ASSERT_TRUE(other.Setup(kRate, 512, false, 2, true));
        ASSERT_TRUE(other.Activate());
        EXPECT_EQ(FirstDifference(RenderNote(other), sounds[1]), -1) << "instance " << i + 2;
    }
}

// ---- the first sound after a restore, whatever the order of the host's calls

// The orders in which hosts make their calls around a restore. Ardour sets the instance up and
// activates it, then restores, and its idle side takes the restore in; our host restores first, then
// sets up and activates. Between the calls the instance's own idle passes may run: after its first
// sound is made (before any set-up, at the framework's default rate), or after the restore and the
// set-up, before the activation (the restore taken in at the rate published then).
enum class Order
{
    kRestoreWhenActive,
    kRestoreBeforeSetUp,
    kPassBeforeRestore,
    kPassBeforeActivation,
};

constexpr std::array<std::pair<Order, const char*>, 4> kOrders{{
    {Order::kRestoreWhenActive, "set up, activated, restored"},
    {Order::kRestoreBeforeSetUp, "restored, set up, activated"},
    {Order::kPassBeforeRestore, "first sound rendered, restored, set up, activated"},
    {Order::kPassBeforeActivation, "first sound rendered, restored, set up, taken in, activated"},
}};

// The first note of a new instance after a restore of state (none: its own first sound) with the
// host's calls in `order`, offline at rate, as in a fresh process: nothing is published yet, so the
// instance publishes the framework's default rate. The idle passes run where the order has them and
// in the offline blocks, which run them until the restore sounds.
std::vector<double> FirstNote(const std::vector<uint8_t>* state, Order order, double rate)
{
    SampleRate.store(0.0);
    SamplesPerBeat.store(0.0);
    Rig rig;
    rig.plug->HandIdleToRunLoop(); // the test's thread is the host's main thread, and turns no loop
    Host::PluginInstance& host = *rig.host;
    const auto restore = [&]
    {
        if (state)
        {
            EXPECT_EQ(host.SetState(*state), kResultOk);
        }
    };
    const auto setUpAndActivate = [&]
    {
        EXPECT_TRUE(host.Setup(rate, 512, false, 2, true));
        EXPECT_TRUE(host.Activate());
    };
    switch (order)
    {
    case Order::kRestoreWhenActive:
        setUpAndActivate();
        restore();
        break;
    case Order::kRestoreBeforeSetUp:
        restore();
        setUpAndActivate();
        break;
    case Order::kPassBeforeRestore:
        EXPECT_TRUE(rig.SettleMainChain());
        restore();
        setUpAndActivate();
        break;
    case Order::kPassBeforeActivation:
        EXPECT_TRUE(rig.SettleMainChain());
        restore();
        EXPECT_TRUE(host.Setup(rate, 512, false, 2, true));
        EXPECT_TRUE(rig.SettleMainChain());
        EXPECT_TRUE(host.Activate());
        break;
    }
    return RenderNote(host, rate);
}

bool Silent(const std::vector<double>& out)
{
    return std::all_of(out.begin(), out.end(), [](double v) { return v == 0.0; });
}

// The state text of a saved state (its 32-bit length and the bytes it leads).
std::string TextOf(const std::vector<uint8_t>& state)
{
    int32_t size = 0;
    std::memcpy(&size, state.data(), sizeof size);
    return std::string(state.begin() + sizeof size, state.begin() + sizeof size + size);
}

// The factory "808" with 31 band splits after it, each in the one before, and an equaliser in the
// deepest, at the longest work length the length field takes (8 bars: 16 s at 120 BPM). The render
// bound refuses the sound from 176.4 kHz up (the asserts say so; a changed bound needs a sound it
// refuses), and renders it at low rates.
constexpr std::size_t kBandSplits = 31;
constexpr double kLowRate = 8000.0;
constexpr double kRefusedRate = 176400.0;
constexpr RenderShape EightBarsOfBandSplitsAt(double rate)
{
    return {static_cast<std::size_t>(16.0 * rate), 0, 0, kBandSplits, 0};
}
static_assert(!SoundFitsTheBound(EightBarsOfBandSplitsAt(kRefusedRate)) &&
              SoundFitsTheBound(EightBarsOfBandSplitsAt(96000.0)));

std::vector<uint8_t> DeepBandSplitsAtEightBars(std::vector<uint8_t> state)
{
    std::string text = ReplaceValues(TextOf(state), "SLMOD", "8 / 1|1");
    text = InsertAfterEach(text, "<QX-Devices>", "</QX-Devices>",
                           Repeat("<QX-MB><Children>", kBandSplits) + "<QX-EQ></QX-EQ>" +
                               Repeat("</Children></QX-MB>", kBandSplits));
    EXPECT_TRUE(Host::ReplaceStateText(state, text));
    return state;
}

struct FirstSound : ::testing::Test
{
    static void SetUpTestSuite()
    {
        shorty = TwoSounds()[1];
        // One device more than a chain holds: the restore is refused whole.
        refused = shorty;
        EXPECT_TRUE(Host::ReplaceStateText(refused, WithDevices(TextOf(shorty), "<QX-EQ></QX-EQ>", 257)));
        notRenderedAtHighRates = DeepBandSplitsAtEightBars(StateOfFactoryPreset("808"));
    }
    static inline std::vector<uint8_t> shorty, refused, notRenderedAtHighRates;
    static constexpr double kRates[] = {44100.0, 48000.0, 96000.0};
};

// Whatever the order of the host's calls and whatever ran between them, the first note after a
// restore is the one Ardour's order plays: the state's sound rendered at the host's rate and the
// state's length; and a restore refused whole leaves the first sound, rendered at the host's rate
// (not at the framework's default rate the instance was made at).
TEST_F(FirstSound, EveryOrderOfTheHostsCallsPlaysTheSameFirstNote)
{
    for (const double rate : kRates)
    {
        SCOPED_TRACE(rate);
        const std::vector<double> restored = FirstNote(&shorty, Order::kRestoreWhenActive, rate);
        const std::vector<double> first = FirstNote(nullptr, Order::kRestoreWhenActive, rate);
        ASSERT_FALSE(Silent(restored));
        ASSERT_NE(FirstDifference(restored, first), -1);
        for (const auto& [order, name] : kOrders)
        {
            EXPECT_EQ(FirstDifference(FirstNote(&shorty, order, rate), restored), -1) << name;
            EXPECT_EQ(FirstDifference(FirstNote(&refused, order, rate), first), -1) << name << ", refused";
        }
    }
}

// A restored sound that is not rendered at the host's rate (the render bound refuses it) plays
// nothing, in every order: neither the first sound rendered at the host's rate before the restore
// (Ardour's order), nor the one made at the framework's default rate (a pass before the restore).
TEST_F(FirstSound, ARestoredSoundThatIsNotRenderedPlaysNothingInEveryOrder)
{
    for (const auto& [order, name] : kOrders)
        EXPECT_TRUE(Silent(FirstNote(&notRenderedAtHighRates, order, kRefusedRate))) << name;
}

// The host sets the instance up again at a higher rate, at which its sound is not rendered: the
// kick rendered at the lower rate is not played at the higher one.
TEST_F(FirstSound, ANewRateTheSoundIsNotRenderedAtPlaysNothingOfTheOldRatesKick)
{
    Rig rig;
    rig.plug->HandIdleToRunLoop();
    Host::PluginInstance& host = *rig.host;
    ASSERT_EQ(host.SetState(notRenderedAtHighRates), kResultOk);
    ASSERT_TRUE(host.Setup(kLowRate, 512, false, 2, true));
    ASSERT_TRUE(host.Activate());
    ASSERT_FALSE(Silent(RenderNote(host, kLowRate)));
    host.Deactivate();
    ASSERT_TRUE(host.Setup(kRefusedRate, 512, false, 2, true));
    ASSERT_TRUE(host.Activate());
    EXPECT_TRUE(Silent(RenderNote(host, kRefusedRate)));
}

// A device whose render throws, as a render that runs out of memory does.
class FailingDevice : public PelvonarDevice
{
  public:
    static constexpr int kDeviceType = PelvonarDevice::kEnvelope;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
    {
        ConstructDevice(hub, "FAILS", -1, nullptr, nullptr, nullptr, false, false, PelvonarDevice::kEnvelope,
                        this, &mRender, main, manager);
        mRender.ProcessThread = [] { throw std::bad_alloc(); };
    }
    std::string DeviceToString() override { return {}; }

    DeviceDSP mRender;
};

// The host sets the instance up again at a higher rate, and the activation's render fails: the kick
// rendered at the lower rate is not played at the higher one.
TEST_F(FirstSound, AnActivationWhoseRenderFailsPlaysNothingOfTheOldRatesKick)
{
    Rig rig;
    rig.plug->HandIdleToRunLoop();
    Host::PluginInstance& host = *rig.host;
    ASSERT_TRUE(host.Setup(kLowRate, 512, false, 2, true));
    ASSERT_TRUE(host.Activate());
    ASSERT_FALSE(Silent(RenderNote(host, kLowRate)));
    host.Deactivate();
    {
        std::lock_guard<std::recursive_mutex> lock(rig.Main().Mutex);
        ASSERT_NE(rig.Main().MainChain.AddDevice<FailingDevice>(-1, nullptr, false), nullptr);
    }
    ASSERT_TRUE(host.Setup(2 * kLowRate, 512, false, 2, true));
    ASSERT_TRUE(host.Activate());
    EXPECT_TRUE(Silent(RenderNote(host, 2 * kLowRate)));
}

// In real time nothing waits for a restore, and the kick in force plays until the restore's render is
// handed over (a preset loaded from the host's menu while the loop plays takes no kick away): a note
// that starts once the restore is taken in plays the sound before, and where the render comes while
// it sounds, it crossfades into the restored sound at its playing position; the next note plays the
// restored sound. Restoring the sound in force changes nothing a note plays. The restore is taken in
// as a pass or an activation takes it; the passes that render it and hand it over run where the test
// runs them: `handOver` blocks into the note.
TEST_F(FirstSound, InRealTimeTheKickInForcePlaysUntilTheRestoresRenderIsHandedOver)
{
    constexpr int handOver = 4;
    constexpr std::size_t at = handOver * 512, faded = at + PlaybackEngine::kRenderFadeLength;
    const auto from = [](const std::vector<double>& v, std::size_t i)
    { return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(i), v.end()); };
    const auto until = [](const std::vector<double>& v, std::size_t i)
    { return std::vector<double>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i)); };
    for (const double rate : kRates)
    {
        SCOPED_TRACE(rate);
        const std::vector<double> restored = RenderOfRestored(shorty, rate);
        Rig rig;
        rig.plug->HandIdleToRunLoop();
        Host::PluginInstance& host = *rig.host;
        ZadrixPelvonar& main = rig.Main();
        ASSERT_TRUE(host.Setup(rate, 512, false, 2, false));
        ASSERT_TRUE(host.Activate());
        const std::vector<double> before = RenderNote(host, rate);
        ASSERT_FALSE(Silent(from(before, faded)));
        ASSERT_FALSE(Silent(from(restored, faded)));
        ASSERT_NE(FirstDifference(from(before, faded), from(restored, faded)), -1);
        const auto handedOverAt = [&](int block)
        {
            if (block == handOver) ASSERT_TRUE(rig.SettleMainChain());
        };

        ASSERT_EQ(host.SetState(shorty), kResultOk);
        main.ApplyPendingState(); // taken in; its render is asked for, not started
        ASSERT_TRUE(main.MainChain.mProcessor.mRenderRequested);
        const std::vector<double> crossed = RenderNote(host, rate, handedOverAt);
        EXPECT_EQ(FirstDifference(until(crossed, at), until(before, at)), -1)
            << "the sound before, until the restore's render comes";
        EXPECT_EQ(FirstDifference(from(crossed, faded), from(restored, faded)), -1)
            << "the restored sound at the note's position once the crossfade is over";
        for (std::size_t i = at; i < faded; ++i)
            ASSERT_LE(std::abs(crossed[i]), std::max(std::abs(before[i]), std::abs(restored[i])) + 1e-12)
                << "the crossfade at sample " << i;
        EXPECT_EQ(FirstDifference(RenderNote(host, rate), restored), -1) << "the next note";

        ASSERT_EQ(host.SetState(shorty), kResultOk);
        main.ApplyPendingState();
        const std::vector<double> same = RenderNote(host, rate, handedOverAt);
        ASSERT_EQ(same.size(), restored.size());
        for (std::size_t i = 0; i < same.size(); ++i)
            ASSERT_NEAR(same[i], restored[i], 1e-12) << "the sound in force restored, at sample " << i;
        EXPECT_EQ(FirstDifference(RenderNote(host, rate), restored), -1);
    }
}

// An export at a tempo other than the framework's 120 BPM, of a sound whose work length is in bars:
// the first block tells the tempo, and the sound is rendered at the length the bars take at it before
// the block plays, in our host's order of calls and in Ardour's. "808" at 8 bars at 60 BPM plays
// for 32 s, where at 120 BPM it ends before 16 s.
TEST_F(FirstSound, TheFirstOfflineBlocksTempoSetsAWorkLengthInBars)
{
    constexpr double kTempo = 60.0;
    const std::vector<uint8_t> kick = StateOfFactoryPreset("808");
    std::vector<uint8_t> eightBars = kick;
    ASSERT_TRUE(Host::ReplaceStateText(eightBars, ReplaceValues(TextOf(kick), "SLMOD", "8 / 1|1")));
    for (const Order order : {Order::kRestoreWhenActive, Order::kRestoreBeforeSetUp})
    {
        SCOPED_TRACE(order == Order::kRestoreWhenActive ? "set up, activated, restored"
                                                        : "restored, set up, activated");
        SampleRate.store(0.0);
        SamplesPerBeat.store(0.0);
        Rig rig;
        rig.plug->HandIdleToRunLoop();
        Host::PluginInstance& host = *rig.host;
        if (order == Order::kRestoreBeforeSetUp) ASSERT_EQ(host.SetState(eightBars), kResultOk);
        ASSERT_TRUE(host.Setup(kLowRate, 512, false, 2, true));
        ASSERT_TRUE(host.Activate());
        if (order == Order::kRestoreWhenActive) ASSERT_EQ(host.SetState(eightBars), kResultOk);
        host.Context().tempo = kTempo;
        Host::EventList note;
        note.AddNoteOn(0, 0, 36, 1.0f);
        ASSERT_EQ(host.Process(512, &note), kResultOk);
        EXPECT_EQ(rig.Main().MainChain.mRecordLength, static_cast<int>(32 * kLowRate));
        double late = 0.0; // the loudest sample from 20 s on
        for (int block = 1; block < static_cast<int>(31 * kLowRate / 512); ++block)
        {
            ASSERT_EQ(host.Process(512), kResultOk);
            if (block * 512 >= 20 * kLowRate)
                for (int i = 0; i < 512; ++i)
                    late = std::max(late, std::abs(host.Output(0, i)));
        }
        EXPECT_GT(late, 1e-3) << "the note sounds on past 16 s";
    }
}

// A state of "808" at a work length of `bars` bars.
std::vector<uint8_t> EightOhEightAt(const char* bars)
{
    std::vector<uint8_t> state = StateOfFactoryPreset("808");
    EXPECT_TRUE(Host::ReplaceStateText(state, ReplaceValues(TextOf(state), "SLMOD", bars)));
    return state;
}

// `seconds` of an offline render at kLowRate with a note at the start, every block at the tempo
// tempoOf(block) gives: blocks of 512, the first after the calls made so far.
template <typename TempoOf>
std::vector<double> RenderNoteAtTempi(Host::PluginInstance& host, double seconds, TempoOf tempoOf)
{
    std::vector<double> out;
    for (int block = 0; block < static_cast<int>(seconds * kLowRate / 512); ++block)
    {
        host.Context().tempo = tempoOf(block);
        Host::EventList events;
        if (block == 0) events.AddNoteOn(0, 0, 36, 1.0f);
        EXPECT_EQ(host.Process(512, &events), kResultOk);
        for (int i = 0; i < 512; ++i)
            out.push_back(host.Output(0, i));
    }
    return out;
}

// What our host's render at a tempo gives: restored, set up offline and activated, the note in the
// first block at that tempo.
std::vector<double> ExportAtTempo(const std::vector<uint8_t>& state, double tempo, double seconds)
{
    Rig rig;
    rig.plug->HandIdleToRunLoop();
    EXPECT_EQ(rig.host->SetState(state), kResultOk);
    EXPECT_TRUE(rig.host->Setup(kLowRate, 512, false, 2, true));
    EXPECT_TRUE(rig.host->Activate());
    return RenderNoteAtTempi(*rig.host, seconds, [tempo](int) { return tempo; });
}

// A running session plays at one tempo, the tempo is changed, and the session is exported at once,
// as Ardour exports: blocks that say kOffline while the set-up said real time. The export plays the
// sound rendered at the new tempo from its first sample (1 bar: 1 s at 240 BPM, 3 s at 80 BPM), not
// the old tempo's, whether real-time blocks came at the new tempo first or the export's first block
// tells it, and whether the idle passes run on their own thread or only in the export's wait.
TEST_F(FirstSound, AnExportRightAfterATempoChangePlaysTheSoundAtTheNewTempo)
{
    constexpr double kOld = 240.0, kNew = 80.0, kSeconds = 3.2;
    const std::vector<uint8_t> oneBar = EightOhEightAt("1 / 1|1");
    const std::vector<double> expected = ExportAtTempo(oneBar, kNew, kSeconds);
    ASSERT_NE(FirstDifference(ExportAtTempo(oneBar, kOld, kSeconds), expected), -1);
    for (const bool realTimeAtNewTempo : {true, false})
        for (const bool idleOnRunLoop : {true, false})
        {
            SCOPED_TRACE(std::string(realTimeAtNewTempo ? "real-time blocks at the new tempo first"
                                                        : "the new tempo in the first offline block") +
                         (idleOnRunLoop ? ", passes in the wait" : ", passes on their own thread"));
            Rig rig;
            if (idleOnRunLoop) rig.plug->HandIdleToRunLoop();
            Host::PluginInstance& host = *rig.host;
            ASSERT_EQ(host.SetState(oneBar), kResultOk);
            ASSERT_TRUE(host.Setup(kLowRate, 512, false, 2, false));
            ASSERT_TRUE(host.Activate());
            host.Context().tempo = kOld;
            ASSERT_EQ(host.Process(512), kResultOk);
            ASSERT_TRUE(rig.SettleMainChain());
            {
                // The instance's idle thread may run a pass meanwhile.
                std::lock_guard<std::recursive_mutex> lock(rig.Main().Mutex);
                ASSERT_EQ(rig.Main().MainChain.mRecordLength, static_cast<int>(kLowRate));
            }
            host.Context().tempo = kNew;
            if (realTimeAtNewTempo) ASSERT_EQ(host.Process(512), kResultOk);
            host.SetBlocksOffline(true);
            const std::vector<double> exported = RenderNoteAtTempi(host, kSeconds, [](int) { return kNew; });
            EXPECT_EQ(FirstDifference(exported, expected), -1);
        }
}

// A tempo that changes in every block of an export (a ramp) is taken where a note starts: the note
// plays the sound rendered at the tempo of its first block, to its end, with no render at a later
// tempo handed over in the middle of it (where it would land depends on the machine's speed), and
// the ramp asks for no render but the note's.
TEST_F(FirstSound, AnExportThroughATempoRampPlaysEachNoteAtTheTempoItStartedAt)
{
    constexpr double kSeconds = 2.2;
    const std::vector<uint8_t> oneBar = EightOhEightAt("1 / 1|1");
    const std::vector<double> expected = ExportAtTempo(oneBar, 120.0, kSeconds);
    Rig rig; // the idle passes on their own thread, free to hand a render over at any moment
    Host::PluginInstance& host = *rig.host;
    ASSERT_EQ(host.SetState(oneBar), kResultOk);
    ASSERT_TRUE(host.Setup(kLowRate, 512, false, 2, true));
    ASSERT_TRUE(host.Activate());
    const std::uint64_t asked = rig.Main().Loads.AskedSoFar();
    const std::vector<double> exported =
        RenderNoteAtTempi(host, kSeconds, [](int block) { return 120.0 - block; });
    EXPECT_EQ(FirstDifference(exported, expected), -1);
    EXPECT_EQ(rig.Main().Loads.AskedSoFar(), asked);
}

// A sound the render bound refuses at the tempo of the export's first block (8 bars at 5 BPM, 384 s)
// and renders at the tempo before it (16 s at 120 BPM) plays nothing in the export, in our host's
// order and in Ardour's, and the notice says why; it plays the 120 BPM render in neither.
TEST_F(FirstSound, ASoundRefusedAtTheExportsTempoPlaysNothingInEveryOrder)
{
    constexpr double kSlow = 5.0;
    static_assert(SoundFitsTheBound(EightBarsOfBandSplitsAt(kLowRate)));
    static_assert(!SoundFitsTheBound(EightBarsOfBandSplitsAt(kLowRate * 120.0 / kSlow)),
                  "8 bars at the slow tempo are as many samples as 8 bars at 120 BPM at that rate");
    for (const Order order : {Order::kRestoreBeforeSetUp, Order::kRestoreWhenActive})
    {
        SCOPED_TRACE(order == Order::kRestoreWhenActive ? "set up, activated, restored"
                                                        : "restored, set up, activated");
        Rig rig;
        rig.plug->HandIdleToRunLoop();
        Host::PluginInstance& host = *rig.host;
        if (order == Order::kRestoreBeforeSetUp) ASSERT_EQ(host.SetState(notRenderedAtHighRates), kResultOk);
        ASSERT_TRUE(host.Setup(kLowRate, 512, false, 2, true));
        ASSERT_TRUE(host.Activate());
        if (order == Order::kRestoreWhenActive)
        {
            ASSERT_TRUE(rig.SettleMainChain());
            ASSERT_EQ(host.SetState(notRenderedAtHighRates), kResultOk);
        }
        EXPECT_TRUE(Silent(RenderNoteAtTempi(host, 0.5, [](int) { return kSlow; })));
        EXPECT_NE(rig.Main().HubPtr->Notices->Text().find("not rendered"), std::string::npos)
            << rig.Main().HubPtr->Notices->Text();
    }
}

// A host that stops and starts processing resets the instrument (Ardour does so after each export):
// what it processes next starts from silence, not with the rest of a kick from before.
TEST(PelvonarRezi, ProcessingStoppedAndStartedAgainStartsFromSilence)
{
    Rig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 512, false));
    ASSERT_TRUE(rig.host->Activate());
    Host::EventList note;
    note.AddNoteOn(0, 0, 36, 1.0f);
    ASSERT_EQ(rig.host->Process(512, &note), kResultOk);
    ASSERT_EQ(rig.host->Process(512), kResultOk);
    double sounding = 0.0;
    for (int i = 0; i < 512; ++i)
        sounding = std::max(sounding, std::abs(rig.host->Output(0, i)));
    ASSERT_GT(sounding, 0.01) << "the kick sounds on";
    rig.host->Processor()->setProcessing(false);
    rig.host->Processor()->setProcessing(true);
    ASSERT_EQ(rig.host->Process(512), kResultOk);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(rig.host->Output(0, i), 0.0) << i;
}

// A host that destroys the instance while a block of its waits offline for a restore (it breaks the
// contract, but the instance need not make it worse): the wait ends, the block returns with silence
// and touches nothing of the instance as it goes (the sanitizers judge), and only then do the members
// go. No idle thread: nothing else would end the wait.
// A host that deactivates and activates again with nothing changed (Ardour does so on its audio
// thread as its transport stops, after every export) finds the kick in force at hand: the activation
// renders nothing, which would hold that thread up for a render's length, also where the transport
// stopped meanwhile (the stop asks for the render of the sound in force). A change made meanwhile, or
// another rate, is rendered by the activation, before the first block.
TEST(PelvonarRezi, AnActivationRendersOnlyWhereTheKickAtHandIsNotTheSoundInForce)
{
    struct Case
    {
        const char* what;
        void (*meanwhile)(ZadrixPelvonar&);
        double rate;
        bool renders;
    };
    const Case cases[] = {
        {"nothing changed", nullptr, kRate, false},
        {"a transport stop", [](ZadrixPelvonar& m) { m.TransportStopped(); }, kRate, false},
        {"an edit",
         [](ZadrixPelvonar& m)
         {
             for (PelvonarDevice* device : m.MainChain.GetAllDevices())
                 if (device->mType == PelvonarDevice::kEQ)
                 {
                     m.MainChain.TerminateProcessThread();
                     device->mDeviceIsOn = !device->mDeviceIsOn;
                     device->mNeedsUpdateFunc();
                     return;
                 }
             ADD_FAILURE() << "no equaliser";
         },
         kRate, true},
        {"another rate", nullptr, 96000.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.plug->HandIdleToRunLoop();
        Host::PluginInstance& host = *rig.host;
        ZadrixPelvonar& main = rig.Main();
        ASSERT_TRUE(host.Setup(kRate, 512, false, 2, true));
        ASSERT_TRUE(host.Activate());
        ASSERT_TRUE(rig.SettleMainChain());
        RenderNote(host); // the audio path takes the kick at hand
        ASSERT_FALSE(main.MainChain.mProcessor.NewRenderReady());
        host.Deactivate();
        if (c.meanwhile)
        {
            std::lock_guard<std::recursive_mutex> lock(main.Mutex);
            c.meanwhile(main);
        }
        ASSERT_TRUE(host.Setup(c.rate, 512, false, 2, true));
        ASSERT_TRUE(host.Activate());
        EXPECT_EQ(main.MainChain.mProcessor.NewRenderReady(), c.renders);
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        EXPECT_TRUE(main.LoadsSettled());
        EXPECT_FALSE(main.Loads.Outstanding());
    }
}

TEST(PelvonarRezi, AnInstanceDestroyedWhileABlockWaitsLetsTheBlockGoFirst)
{
    Rig rig{Hosting::kUnhosted};
    PelvonarRezi& plug = *rig.plug;
    ProcessSetup setup{kOffline, kSample32, 512, kRate};
    ASSERT_EQ(plug.setupProcessing(setup), kResultOk);
    ASSERT_EQ(plug.setActive(true), kResultOk);
    ASSERT_EQ(plug.setProcessing(true), kResultOk);
    ZadrixPelvonar& main = *plug.GetMain();
    SteppedClock clock(main.Loads); // outlives the instance, which goes below
    std::promise<void> waiting;
    bool told = false;
    clock.AtEachWait = [&]
    {
        main.Loads.Progressed();
        if (!std::exchange(told, true)) waiting.set_value();
        std::this_thread::yield();
    };
    main.QueueHostStateText(std::string(FactoryPresetDocument(0)));

    Host::EventList events;
    events.AddNoteOn(0, 0, 36, 1.0f);
    OfflineBlock offline(events);
    auto block = std::async(std::launch::async,
                            [&]
                            {
                                const tresult result = plug.process(offline.data);
                                // A block that never waited tells the test too, which fails on it.
                                if (!std::exchange(told, true)) waiting.set_value();
                                return result;
                            });
    waiting.get_future().wait();
    rig.plug = nullptr;
    plug.release(); // the last reference: the instance goes
    EXPECT_EQ(block.get(), kResultOk);
    EXPECT_GE(clock.Waits, 1) << "the block waited";
    EXPECT_TRUE(offline.Silent());
}

TEST(PelvonarRezi, ConstructsTheMainObjectAndItsParameters)
{
    Rig rig;
    ASSERT_NE(rig.plug->GetMain(), nullptr);
    EXPECT_TRUE(rig.plug->GetMain()->IsConstructed);
    EXPECT_EQ(rig.plug->NParams(), 6);
    EXPECT_EQ(rig.plug->GetParam(kParamSustain)->Value(), 75.0);
}

TEST(PelvonarRezi, AudioThreadParameterChangeDoesNotWaitForTheMainMutex)
{
    Rig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 64, false));
    ASSERT_TRUE(rig.host->Activate());

    // Another thread holds the main object's mutex, as a long idle step would.
    HeldMutex idleSide(rig.plug->GetMain()->Mutex);

    auto block = std::async(std::launch::async,
                            [&]
                            {
                                Host::ParameterChanges changes;
                                changes.Add(kParamGain, 10, 0.25);
                                return rig.host->Process(64, nullptr, &changes);
                            });
    const bool finished = block.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    idleSide.Release();
    ASSERT_TRUE(finished) << "process() waited for the main object's mutex";
    EXPECT_EQ(block.get(), kResultOk);
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(kParamGain)->Value(), -12.5);
}

// One automation point is applied once, inside the block; the idle pass that
// follows hands the editor its notification and applies nothing again.
TEST(PelvonarRezi, AHostChangeIsAppliedOnce)
{
    Rig rig;
    ASSERT_TRUE(rig.host->Setup(48000, 64, false));
    ASSERT_TRUE(rig.host->Activate());
    ZadrixPelvonar& main = *rig.plug->GetMain();
    main.Parameters.GainChanged = false;
    Host::ParameterChanges changes;
    changes.Add(kParamGain, 10, 0.5);
    ASSERT_EQ(rig.host->Process(64, nullptr, &changes), kResultOk);
    EXPECT_TRUE(main.Parameters.GainChanged.exchange(false));
    EXPECT_DOUBLE_EQ(main.Engine.GainDb.load(), -5.0);
    rig.plug->ProcessIdleTasks();
    rig.plug->ProcessIdleTasks();
    EXPECT_FALSE(main.Parameters.GainChanged.load()) << "the change was applied again on the idle side";
}

// A host learns a new instance's values by asking for them. Told as edits, they would be played
// back by a host that queues edits for the next block (Ardour does) over the session it restores
// meanwhile.
TEST(PelvonarRezi, ANewInstanceTellsTheHostNoEditThatCouldUndoARestore)
{
    // The session's state: the gain at -6 dB.
    std::vector<uint8_t> session;
    {
        Rig saved;
        saved.plug->HandIdleToRunLoop();
        ASSERT_TRUE(saved.SettleMainChain());
        IEditController& c = *saved.host->Controller();
        c.setParamNormalized(kParamGain, c.plainParamToNormalized(kParamGain, -6.0));
        ASSERT_EQ(saved.host->GetState(session), kResultOk);
    }

    Rig rig;
    rig.plug->HandIdleToRunLoop();
    ASSERT_TRUE(rig.SettleMainChain());
    rig.plug->ProcessIdleTasks();
    // The run loop's next turn hands on what the instance has queued for the host.
    rig.plug->OnRunLoopIdleTimer();
    Host::ParameterChanges queued;
    for (const Host::HandlerCall& call : rig.host->Handler().Calls())
        if (call.kind == Host::HandlerCall::kPerformEdit) queued.Add(call.id, 0, call.value);

    ASSERT_EQ(rig.host->SetState(session), kResultOk);
    ASSERT_TRUE(rig.host->Setup(48000, 64, false));
    ASSERT_TRUE(rig.host->Activate());
    ASSERT_EQ(rig.host->Process(64, nullptr, &queued), kResultOk);
    ASSERT_TRUE(rig.SettleMainChain());
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(kParamGain)->Value(), -6.0);
}

TEST(PelvonarRezi, EditorEditsTakeTheShellsRoadToTheHost)
{
    Rig rig;
    IGEditorDelegate& delegate = *rig.plug;
    EXPECT_EQ(delegate.GetEditorWidth(), 1200);
    EXPECT_EQ(delegate.GetEditorHeight(), 500);
    EXPECT_DOUBLE_EQ(delegate.GetParamNormalized(kParamSustain), 0.75);
    EXPECT_EQ(delegate.GetParamNormalized(99), 0.0);
    rig.host->Handler().Clear();
    {
        IPlugAPIBase::RunLoopTurn turn; // the editor's events run on the host's run loop
        delegate.SendParameterValueFromUI(kParamAttack, 0.5);
    }
    const auto calls = rig.host->Handler().Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Host::HandlerCall::kBeginEdit);
    EXPECT_EQ(calls[1].kind, Host::HandlerCall::kPerformEdit);
    EXPECT_DOUBLE_EQ(calls[1].value, 0.5);
    EXPECT_EQ(calls[2].kind, Host::HandlerCall::kEndEdit);
    EXPECT_DOUBLE_EQ(rig.plug->GetParam(kParamAttack)->Value(), 50.0);
    std::string path;
    EXPECT_FALSE(delegate.LocateResource("Roboto-Regular.ttf", path)); // this test is not a bundle
}

// The editor's calls come from the test's thread, as a host makes them from its UI
// thread; no idle thread of the instance's own runs beside them.
TEST(PelvonarRezi, AnEditorOpensAtTheStoredSizeAndClosingDetachesTheWindow)
{
    Rig rig(Hosting::kUnhosted);
    rig.plug->SetEditorSize(1333, 555);
    std::unique_ptr<IGraphics> graphics = rig.plug->OpenGraphics();
    ASSERT_TRUE(graphics);
    EXPECT_EQ(graphics->Width(), 1333);
    EXPECT_EQ(graphics->Height(), 555);
    EXPECT_GE(graphics->NControls(), 1); // the layout function ran
    EXPECT_EQ(rig.plug->GetUI(), graphics.get());
    ZadrixPelvonar& main = *rig.plug->GetMain();
    {
        std::lock_guard<std::recursive_mutex> lock(main.Mutex); // the idle thread reads it
        main.IsAttached = true;
    }
    rig.plug->CloseGraphics();
    EXPECT_EQ(rig.plug->GetUI(), nullptr);
    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    EXPECT_FALSE(main.IsAttached);
}

// The editor's size has one store, the delegate's: a resize from the editor's
// corner and one chosen by the host both carry over to the next context.
TEST(PelvonarRezi, AResizedEditorReopensAtItsLastSize)
{
    Rig rig(Hosting::kUnhosted);
    std::unique_ptr<IGraphics> graphics = rig.plug->OpenGraphics();
    ASSERT_TRUE(graphics);
    graphics->Resize(900, 400, 1.f, true);
    rig.plug->CloseGraphics();
    graphics = rig.plug->OpenGraphics();
    ASSERT_TRUE(graphics);
    EXPECT_EQ(graphics->Width(), 900);
    EXPECT_EQ(graphics->Height(), 400);
    EXPECT_EQ(rig.plug->GetMain()->HubPtr->EditorWidth(), 900.f);

    rig.plug->OnHostSelectedViewConfiguration(1000, 450);
    rig.plug->CloseGraphics();
    graphics = rig.plug->OpenGraphics();
    ASSERT_TRUE(graphics);
    EXPECT_EQ(graphics->Width(), 1000);
    EXPECT_EQ(graphics->Height(), 450);
    rig.plug->CloseGraphics();
}

TEST(PelvonarRezi, StateChunkCheckMatchesTheReader)
{
    Rig rig;
    IByteChunk good;
    good.PutStr("<x>1</x>");
    rig.plug->SerializeParams(good);
    EXPECT_EQ(rig.plug->CheckStateChunk(good, 0), good.Size());
    EXPECT_EQ(rig.plug->UnserializeState(good, 0), good.Size());
    EXPECT_EQ(rig.plug->GetMain()->StateTextForHost(), "<x>1</x>");

    IByteChunk negative;
    const int32_t length = -8;
    negative.Put(&length);
    rig.plug->SerializeParams(negative);
    EXPECT_LT(rig.plug->CheckStateChunk(negative, 0), 0);
}

// Checking and restoring are one walk: they stop at the same place, and a chunk the
// check refuses is not restored either.
TEST(PelvonarRezi, CheckAndRestoreReadTheSameWay)
{
    struct Case
    {
        const char* name;
        int32_t declaredLength; // of the text
        int textBytes;          // really present
        int paramBytes;         // 48 for six values
        bool ok;
    } cases[] = {
        {"whole", 3, 3, 48, true},
        {"empty text", 0, 0, 48, true},
        {"text cut short", 10, 3, 0, false},
        {"parameters cut short", 3, 3, 40, false},
        {"length past the end", 1 << 30, 3, 48, false},
        {"negative length", -1, 3, 48, false},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        IByteChunk chunk;
        chunk.Put(&c.declaredLength);
        chunk.PutBytes(reinterpret_cast<const uint8_t*>("abcdefghij"), c.textBytes);
        for (int i = 0; i < c.paramBytes; ++i)
            chunk.PutBytes(reinterpret_cast<const uint8_t*>("\0"), 1);
        const std::string before = rig.plug->GetMain()->StateTextForHost();
        const int checked = rig.plug->CheckStateChunk(chunk, 0);
        EXPECT_EQ(checked >= 0, c.ok) << c.name;
        EXPECT_EQ(rig.plug->GetMain()->StateTextForHost(), before)
            << c.name << ": the check changed the state";
        EXPECT_EQ(rig.plug->UnserializeState(chunk, 0), checked) << c.name;
        EXPECT_EQ(rig.plug->GetMain()->StateTextForHost(), c.ok && c.declaredLength > 0 ? "abc" : before)
            << c.name;
    }
}

// ---- several instances in one process, each at its own timing

// The main chain's record length in samples, read under the instance's lock (its idle thread may
// run a pass meanwhile).
int RecordLength(ZadrixPelvonar& main)
{
    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    return main.MainChain.mRecordLength;
}

// An offline block of 512 with a note at its first sample.
tresult OfflineNote(Host::PluginInstance& host)
{
    Host::EventList note;
    note.AddNoteOn(0, 0, 36, 1.0f);
    return host.Process(512, &note);
}

// A host that runs two tracks at two timeline positions at once (processing ahead on several
// threads): B's offline note at 60 BPM asks for its render at that tempo, and A's note at 240 BPM
// comes while B's idle side has yet to work B's length out (held up, as a busy machine holds it).
// Each instance keeps a work length of one bar at its own tempo, and so after its next note.
TEST(SeveralInstances, EachKeepsAWorkLengthInBarsAtItsOwnTempo)
{
    constexpr double kSlow = 60.0, kFast = 240.0;
    const std::vector<uint8_t> oneBar = EightOhEightAt("1 / 1|1");
    Rig a, b;
    for (Rig* rig : {&a, &b})
    {
        ASSERT_EQ(rig->host->SetState(oneBar), kResultOk);
        ASSERT_TRUE(rig->host->Setup(kLowRate, 512, false, 2, true));
        ASSERT_TRUE(rig->host->Activate());
    }
    a.host->Context().tempo = kFast;
    b.host->Context().tempo = kSlow;
    ZadrixPelvonar& mainB = b.Main();
    SteppedClock clock(mainB.Loads);
    HeldMutex idleSide(mainB.Mutex);
    bool first = true;
    clock.AtEachWait = [&]
    {
        if (first)
        {
            // B's block has taken its tempo and waits for its render: A's note comes now, then B's
            // idle side goes on.
            first = false;
            EXPECT_EQ(OfflineNote(*a.host), kResultOk);
            idleSide.Release();
        }
        UntilTheWorkSteps(mainB.Loads);
    };
    EXPECT_EQ(OfflineNote(*b.host), kResultOk);
    ASSERT_FALSE(first) << "B's note waited for its render";
    constexpr int kSlowBar = static_cast<int>(4 * 60.0 / kSlow * kLowRate);
    constexpr int kFastBar = static_cast<int>(4 * 60.0 / kFast * kLowRate);
    EXPECT_EQ(RecordLength(mainB), kSlowBar);
    EXPECT_EQ(RecordLength(a.Main()), kFastBar);
    for (int note = 0; note < 2; ++note)
    {
        SCOPED_TRACE(note);
        ASSERT_EQ(OfflineNote(*b.host), kResultOk);
        ASSERT_EQ(OfflineNote(*a.host), kResultOk);
        EXPECT_EQ(RecordLength(mainB), kSlowBar);
        EXPECT_EQ(RecordLength(a.Main()), kFastBar);
    }
    mainB.Loads.Time = &LoadWait::Clock::Steady();
}

// The values of every element `tag` of a text.
std::vector<std::string> ValuesOf(const std::string& text, const std::string& tag)
{
    std::vector<std::string> values;
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at))
    {
        at += open.size();
        values.push_back(text.substr(at, text.find(close, at) - at));
    }
    return values;
}

// Two instances at two rates (an offline and a real-time instance of one process): B restores a
// sound whose work length is in milliseconds ("hood": 800 ms, with an equaliser) and takes it in
// while A plays at another rate. B plays what the sound plays alone in its process at B's rate: its
// length in samples and its equaliser's bands at B's rate. Its stored curves carry that length in
// milliseconds and its devices the samples it takes, and a state saved comes back byte for byte.
TEST(SeveralInstances, EachRestoresStoresAndPlaysItsSoundAtItsOwnRate)
{
    constexpr double kRateB = 8000.0, kRateA = 16000.0;
    constexpr int kLength = static_cast<int>(0.8 * kRateB);
    const std::vector<uint8_t> kick = StateOfFactoryPreset("hood");
    const std::vector<double> alone = RenderOfRestored(kick, kRateB);
    ASSERT_FALSE(Silent(alone));

    Rig b;
    ASSERT_TRUE(b.host->Setup(kRateB, 512, false, 2, true));
    ASSERT_TRUE(b.host->Activate());
    Rig a;
    ASSERT_EQ(a.host->SetState(kick), kResultOk);
    ASSERT_TRUE(a.host->Setup(kRateA, 512, false, 2, false));
    ASSERT_TRUE(a.host->Activate());
    ASSERT_EQ(a.host->Process(512), kResultOk);
    // B's idle side takes the restore in before B's next block.
    ASSERT_EQ(b.host->SetState(kick), kResultOk);
    ASSERT_TRUE(b.SettleMainChain());
    EXPECT_EQ(FirstDifference(RenderNote(*b.host, kRateB), alone), -1);
    EXPECT_EQ(RecordLength(b.Main()), kLength);
    EXPECT_EQ(RecordLength(a.Main()), static_cast<int>(0.8 * kRateA));

    std::vector<uint8_t> saved, again;
    ASSERT_EQ(b.host->GetState(saved), kResultOk);
    const std::string text = TextOf(saved);
    const std::vector<std::string> lengths = ValuesOf(text, "DPBDataSizeMs");
    ASSERT_FALSE(lengths.empty());
    // The lanes' and the devices' curves over the record; the equaliser's band curve over its 100
    // points of frequency (12.5 ms at B's rate); -1: the note envelope's, over no record.
    for (const std::string& ms : lengths)
        EXPECT_TRUE(ms == "800" || ms == "12.5" || ms == "-1") << ms;
    for (const std::string& samples : ValuesOf(text, "DeviceSignalLength"))
        EXPECT_EQ(samples, std::to_string(kLength));
    ASSERT_EQ(a.host->Process(512), kResultOk);
    ASSERT_EQ(b.host->SetState(saved), kResultOk);
    ASSERT_TRUE(b.SettleMainChain());
    EXPECT_EQ(RecordLength(b.Main()), kLength);
    ASSERT_EQ(b.host->GetState(again), kResultOk);
    const std::string second = TextOf(again);
    const auto [at, _] = std::mismatch(text.begin(), text.end(), second.begin(), second.end());
    EXPECT_TRUE(text == second) << "the texts differ from character " << at - text.begin() << ": "
                                << second.substr(static_cast<std::size_t>(at - text.begin()), 80);
}

// Host tempos outside what a transport can mean (the tiniest and the hugest positive numbers)
// are taken as the nearest end of the tempo range where the work length is worked out: a length in
// note values stays a number of samples a chain holds, and nothing overflows (the sanitizer build
// aborts at the first cast that would). A tempo that is not a positive number (0, below 0, NaN,
// infinity) keeps the one before. Here the work length is 8 bars, in real-time blocks and in an
// offline note, at a rate low enough for the renders to be quick; at the slowest end the sound is
// not rendered (the render bound refuses it), so nothing of that length is allocated.
constexpr double kTempoTestRate = 2000.0;
constexpr int EightBarsAt(double tempo)
{
    return static_cast<int>(32 * 60.0 / tempo * kTempoTestRate);
}
static_assert(!SoundFitsTheBound({static_cast<std::size_t>(EightBarsAt(SyncEngine::kMinTempo)), 0, 0,
                                  kBandSplits, 0}));
static_assert(32 * 60.0 / 0.001 * kTempoTestRate > INT_MAX,
              "8 bars at 0.001 BPM: more samples than an int holds");

TEST(TempoRange, TemposOutsideTheRangeWorkLengthsOutAtItsEnds)
{
    const int slowest = EightBarsAt(SyncEngine::kMinTempo), fastest = EightBarsAt(SyncEngine::kMaxTempo);
    struct Case
    {
        double tempo;
        int record;
    };
    // In this order: a row that keeps a tempo keeps the one of the row before, at the other end.
    const Case cases[] = {
        {0.001, slowest},
        {1e-9, slowest},
        {1e9, fastest},
        {std::nan(""), fastest},
        {1e-300, slowest},
        {DBL_MAX, fastest},
        {0.0, fastest},
        {5e-324, slowest}, // 60 times a rate over it is infinite
        {HUGE_VAL, slowest},
        {120.0, EightBarsAt(120.0)},
        {-120.0, EightBarsAt(120.0)},
    };
    const std::vector<uint8_t> eightBars = DeepBandSplitsAtEightBars(StateOfFactoryPreset("808"));
    Rig rig;
    rig.plug->HandIdleToRunLoop(); // the passes run where the test runs them
    Host::PluginInstance& host = *rig.host;
    ASSERT_TRUE(host.Setup(kTempoTestRate, 512, false, 2, false));
    ASSERT_TRUE(host.Activate());
    // Restored into the running instance, as a DAW loads a preset: the first row's pass takes it in.
    ASSERT_EQ(host.SetState(eightBars), kResultOk);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tempo);
        host.Context().tempo = c.tempo;
        ASSERT_EQ(host.Process(512), kResultOk);
        rig.Main().OnIdle();
        EXPECT_EQ(RecordLength(rig.Main()), c.record);
    }
    // An offline note at a tiny tempo plays the sound at the slowest end: none.
    host.SetBlocksOffline(true);
    host.Context().tempo = 1e-9;
    ASSERT_EQ(OfflineNote(host), kResultOk);
    EXPECT_EQ(RecordLength(rig.Main()), slowest);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(host.Output(0, i), 0.0) << i;
}

// A host that restores before it sets up (our host's restore-first order, a DAW opening a session)
// has set its rate when the activation takes the restore in, but told no tempo yet: a work length in
// milliseconds is worked out at that rate, at the tempo before, neither cut nor rewritten. 16 s at
// 48 kHz is 8 bars at 120 BPM, over 8 bars' samples at the framework's default rate.
TEST(PelvonarRezi, ALengthInMillisecondsRestoredBeforeTheSetUpIsWorkedOutAtTheSetUpsRate)
{
    const std::vector<uint8_t> state = EightOhEightAt("16000.00 ms|2");
    Rig rig;
    Host::PluginInstance& host = *rig.host;
    ASSERT_EQ(host.SetState(state), kResultOk);
    ASSERT_TRUE(host.Setup(48000, 512, false, 2, false));
    ASSERT_TRUE(host.Activate());
    EXPECT_EQ(RecordLength(rig.Main()), 16 * 48000);
    std::vector<uint8_t> saved;
    ASSERT_EQ(host.GetState(saved), kResultOk);
    const std::vector<std::string> lengths = ValuesOf(TextOf(saved), "SLMOD");
    ASSERT_FALSE(lengths.empty());
    for (const std::string& length : lengths)
        EXPECT_EQ(length, "16000.00 ms|2");
}

} // namespace
} // namespace ZADRIX::Testing
