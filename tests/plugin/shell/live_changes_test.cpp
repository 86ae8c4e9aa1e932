// In real time, what the host does while a kick sounds never steps it: a restore that brings another
// gain ramps to it as a turned knob does (and a restore from silence plays its gain from the first
// sample), and a bypass fades what sounds out and forgets it, so that nothing of it resumes and the
// next note plays as a note of an instance never bypassed.
#include "plugin/shell/pelvonar_rezi.h"

#include "host/host_commands.h"
#include "host/plugin_instance.h"
#include "plugin/engine/host_parameters.h"
#include "presets/factory_presets.h"
#include "support/pelvonar_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Testing
{
namespace
{

constexpr double kLiveRate = 48000.0;
constexpr int kLiveBlock = 128;

constexpr int LiveSamples(double seconds)
{
    return static_cast<int>(seconds * kLiveRate);
}

// What the host does before a block: its events and parameter changes, at the block's first sample.
using BlockSteps = std::function<void(int firstSample, Host::EventList&, Host::ParameterChanges&)>;

// `seconds` of channel 0 in real-time blocks; `steps` runs before each block.
std::vector<double> PlayLive(Host::PluginInstance& host, double seconds, const BlockSteps& steps)
{
    std::vector<double> out;
    for (int at = 0; at < LiveSamples(seconds); at += kLiveBlock)
    {
        Host::EventList events;
        Host::ParameterChanges changes;
        if (steps) steps(at, events, changes);
        EXPECT_EQ(host.Process(kLiveBlock, &events, &changes), kResultOk);
        for (int i = 0; i < kLiveBlock; ++i)
            out.push_back(host.Output(0, i));
    }
    return out;
}

// A note at 0 s (its release at 0.4 s) and one at each of `more`.
BlockSteps Notes(std::vector<double> more = {})
{
    more.insert(more.begin(), 0.0);
    return [more](int at, Host::EventList& events, Host::ParameterChanges&)
    {
        for (const double start : more)
        {
            if (at == LiveSamples(start) / kLiveBlock * kLiveBlock) events.AddNoteOn(0, 0, 36, 1.0f);
            if (at == LiveSamples(start + 0.4) / kLiveBlock * kLiveBlock) events.AddNoteOff(0, 0, 36);
        }
    };
}

// Whether a block starting at `at` holds the moment `seconds`.
bool BlockHolds(int at, double seconds)
{
    return at == LiveSamples(seconds) / kLiveBlock * kLiveBlock;
}

double LargestStep(const std::vector<double>& v, std::size_t from = 1, std::size_t to = SIZE_MAX)
{
    double largest = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, v.size()); ++i)
        largest = std::max(largest, std::abs(v[i] - v[i - 1]));
    return largest;
}

std::vector<double> Part(const std::vector<double>& v, double from, double to)
{
    return std::vector<double>(v.begin() + LiveSamples(from), v.begin() + LiveSamples(to));
}

// An instance playing in real time, its idle passes on the test's thread, which runs none unless the
// test says so: a restore's render comes only where the test settles it.
struct LiveInstance
{
    explicit LiveInstance(const std::vector<uint8_t>* state = nullptr)
    {
        rig.plug->HandIdleToRunLoop();
        if (state)
        {
            EXPECT_EQ(rig.host->SetState(*state), kResultOk);
        }
        else
        {
            for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
                if (std::string_view(kFactoryPresetTable[i].Name) == "808")
                {
                    EXPECT_TRUE(Host::LoadPresetDocument(*rig.host, std::string(FactoryPresetDocument(i))));
                }
        }
        EXPECT_TRUE(rig.host->Setup(kLiveRate, kLiveBlock, false, 2, false));
        EXPECT_TRUE(rig.host->Activate());
    }
    Host::PluginInstance& Host() { return *rig.host; }

    PelvonarRig rig;
};

// "808" at two gains, each stored as a user stores it (the host's Gain control turned, then the state
// saved), with a note of each: at 0 dB, as the factory stores it, and at -12 dB.
struct LiveChanges : ::testing::Test
{
    static void SetUpTestSuite()
    {
        for (const int k : {0, 1})
        {
            LiveInstance made;
            const double gain = k == 0 ? 0.0 : -12.0;
            Host::ParameterChanges changes;
            changes.Add(kParamGain, 0, made.Host().Controller()->plainParamToNormalized(kParamGain, gain));
            ASSERT_EQ(made.Host().Process(kLiveBlock, nullptr, &changes), kResultOk);
            ASSERT_EQ(made.Host().GetState(states[k]), kResultOk);
            PlayLive(made.Host(), 0.1, {}); // the turned control's ramp, in silence
            notes[k] = PlayLive(made.Host(), 2.0, Notes());
        }
        ASSERT_NE(FirstDifference(notes[0], notes[1]), -1);
        ownLargestStep = std::max(LargestStep(notes[0]), LargestStep(notes[1]));
        ASSERT_GT(ownLargestStep, 0.0);
    }
    static inline std::vector<uint8_t> states[2];
    static inline std::vector<double> notes[2];
    static inline double ownLargestStep = 0.0;
};

// A restore of the sound in force at another gain lands 150 ms into a note, its render is handed over
// 40 ms later (the crossfade into the same kick): the gain ramps, no sample steps further than the
// kick does on its own, and the note ends at the restored gain. Back to the first gain from silence,
// the next note plays it from its first sample.
TEST_F(LiveChanges, ARestoresGainRampsWhileAKickSoundsAndIsInForceFromSilence)
{
    for (const int from : {0, 1})
    {
        const int to = 1 - from;
        SCOPED_TRACE(from == 0 ? "0 dB, then a restore at -12 dB" : "-12 dB, then a restore at 0 dB");
        LiveInstance live(&states[from]);
        const std::vector<double> played =
            PlayLive(live.Host(), 4.0,
                     [&](int at, Host::EventList& events, Host::ParameterChanges& c)
                     {
                         Notes({2.0})(at, events, c);
                         if (BlockHolds(at, 0.15))
                         {
                             EXPECT_EQ(live.Host().SetState(states[to]), kResultOk);
                         }
                         if (BlockHolds(at, 0.19))
                         {
                             ASSERT_TRUE(live.rig.SettleMainChain());
                         }
                         if (BlockHolds(at, 1.8))
                         {
                             EXPECT_EQ(live.Host().SetState(states[from]), kResultOk);
                         }
                     });
        EXPECT_LE(LargestStep(played), ownLargestStep) << "no step beyond the kick's own";
        const std::vector<double> after = Part(played, 0.3, 1.4), expected = Part(notes[to], 0.3, 1.4);
        for (std::size_t i = 0; i < after.size(); ++i)
            ASSERT_NEAR(after[i], expected[i], 1e-9) << "at the restored gain, sample " << i;
        EXPECT_EQ(FirstDifference(Part(played, 2.0, 4.0), Part(notes[from], 0.0, 2.0)), -1)
            << "the note after a restore from silence";
    }
}

// Bypass switched on 150 ms into a note and off 450 ms later, then on and off while nothing sounds: the
// kick fades out, nothing steps further than it does on its own, nothing of it resumes, and each next
// note plays as a note of an instance never bypassed (the kick's release, which came while bypassed,
// is not held over it).
TEST_F(LiveChanges, BypassFadesWhatSoundsOutAndTheNextNotePlaysAsWithoutIt)
{
    LiveInstance live(&states[0]);
    const auto bypass = [](Host::ParameterChanges& changes, bool on)
    { changes.Add(IPlugVST3::kBypassParamID, 0, on ? 1.0 : 0.0); };
    const std::vector<double> played =
        PlayLive(live.Host(), 6.0,
                 [&](int at, Host::EventList& events, Host::ParameterChanges& c)
                 {
                     Notes({2.0, 4.0})(at, events, c);
                     if (BlockHolds(at, 0.15)) bypass(c, true);
                     if (BlockHolds(at, 0.6)) bypass(c, false);
                     if (BlockHolds(at, 3.5)) bypass(c, true);
                     if (BlockHolds(at, 3.7)) bypass(c, false);
                 });
    EXPECT_LE(LargestStep(played), ownLargestStep) << "no step beyond the kick's own";
    const int faded = LiveSamples(0.15) / kLiveBlock * kLiveBlock +
                      static_cast<int>(kLiveRate * IPlugVST3::kBypassFadeMs / 1000.0);
    const std::vector<double> silent(played.begin() + faded, played.begin() + LiveSamples(2.0));
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](double v) { return v == 0.0; }))
        << "nothing after the fade until the next note";
    EXPECT_EQ(FirstDifference(Part(played, 2.0, 3.5), Part(notes[0], 0.0, 1.5)), -1) << "the next note";
    EXPECT_EQ(FirstDifference(Part(played, 4.0, 6.0), Part(notes[0], 0.0, 2.0)), -1)
        << "the note after a bypass while nothing sounds";
}

} // namespace
} // namespace ZADRIX::Testing
