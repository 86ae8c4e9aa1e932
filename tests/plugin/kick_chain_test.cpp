// The instrument plays its main chain: a fresh instance's first sound is the chain's render of the
// initial preset's oscillator, the global phase start has one store, a length change that keeps
// the curves' time moves the global phase start once, whatever the number of oscillators, a
// longer sound that arrives after the kick ended, or while it plays only its silent tail, waits
// for the next note, and a shorter one picked while a kick sounds fades that kick out.
#include <gtest/gtest.h>

#include <poll.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "devices/oscillator/initial_preset_chain.h"
#include "devices/oscillator/oscillator_model.h"
#include "host/host_commands.h"
#include "host/host_objects.h"
#include "host/plugin_instance.h"
#include "presets/factory_presets.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"

namespace ZADRIX::Testing
{
namespace
{

struct KickChain : ::testing::Test
{
    ZadrixPelvonar& Main() { return rig.Main(); }
    std::vector<PelvonarOscillator*> Oscillators()
    {
        return Main().MainChain.GetAllDevicesOfThisType<PelvonarOscillator>();
    }

    void Settle()
    {
        if (!rig.SettleMainChain()) ADD_FAILURE() << "the chain kept rendering";
    }

    // n samples of the audio path with a note at the first.
    std::vector<double> PlayNote(int n)
    {
        std::vector<sample> left, right;
        Testing::PlayNote(Main(), timeInfo, n, left, right);
        EXPECT_EQ(left, right);
        return {left.begin(), left.end()};
    }

    // n samples of the audio path that go on from the last, without a note.
    std::vector<double> Continue(int n)
    {
        std::vector<sample> left(static_cast<std::size_t>(n)), right(static_cast<std::size_t>(n));
        sample* outs[2] = {left.data(), right.data()};
        for (int i = 0; i < n; ++i)
        {
            Main().UpdateSyncEngine(timeInfo, i, n);
            Main().ProcessAudio(i, nullptr, outs, 2);
        }
        return {left.begin(), left.end()};
    }

    // The note's key goes up, and a sample is played for it.
    void ReleaseNote()
    {
        Main().ProcessMidiMsg(IMidiMsg(0, 0x80, 36, 0));
        Continue(1);
    }

    void LoadFactoryPreset(std::string_view name)
    {
        for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
            if (name == kFactoryPresetTable[i].Name)
            {
                std::lock_guard<std::recursive_mutex> lock(Main().Mutex);
                Main().State.LoadState(std::string(FactoryPresetDocument(i)), kPresetLoad,
                                       InstrumentState::LoadTiming::Now, false);
                return;
            }
        ADD_FAILURE() << "no factory preset " << name;
    }

    // Before the instance: no options file of the user's decides its first sound.
    test::OwnHome home{"pelvonar_kick"};
    ITimeInfo timeInfo; // outlives the instance, which keeps a pointer to it
    PelvonarRig rig{Hosting::kUnhosted};
};

// The benchmarks and device tests render the initial sound from a chain text of their own; it is
// the chain a fresh instance loads.
TEST_F(KickChain, TheTestsInitialChainIsTheOneAnInstanceLoads)
{
    // Each load draws new device ids.
    auto withoutIds = [](std::string text)
    { return std::regex_replace(text, std::regex("<DeviceID>[^<]*</DeviceID>"), ""); };
    Settle();
    const std::string loaded = withoutIds(Main().MainChain.DevicesToString());
    Main().MainChain.StringToDevices(test::InitialPresetChainText(), nullptr);
    EXPECT_EQ(withoutIds(Main().MainChain.DevicesToString()), loaded);
}

// An edit that changes the sound (a point of the pitch curve moved, as the editor moves it, or a
// render asked for) asks for an idle pass at once, which starts the render: it is heard without
// waiting for the next 20 ms tick.
TEST_F(KickChain, AnEditOfTheSoundAsksForAnIdlePassAtOnce)
{
    PelvonarRig hosted;
    ASSERT_NE(hosted.plug, nullptr);
    hosted.plug->HandIdleToRunLoop(); // the test turns the run loop
    ASSERT_TRUE(hosted.SettleMainChain());
    ZadrixPelvonar& main = hosted.Main();
    Processor& render = main.MainChain.mProcessor;
    const int fd = hosted.plug->IdleWakeFd();
    ASSERT_GE(fd, 0);
    auto readable = [fd]
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
    };
    struct Case
    {
        const char* what;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"a curve point moved",
         [&]
         {
             PelvonarOscillator* osc = main.MainChain.GetAllDevicesOfThisType<PelvonarOscillator>().front();
             osc->mPitchCurve.Points[1]->yperc = 0.7;
             osc->mNeedsUpdateFunc();
         }},
        {"a render asked for", [&] { render.UpdateKick(); }},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(hosted.SettleMainChain()) << c.what;
        hosted.plug->OnIdleWakeFd(); // what the settling asked for
        ASSERT_FALSE(readable()) << c.what;
        {
            std::lock_guard<std::recursive_mutex> lock(main.Mutex);
            c.edit();
        }
        EXPECT_TRUE(readable()) << c.what;
        hosted.plug->OnIdleWakeFd();
        EXPECT_TRUE(render.mRendering || render.NewRenderReady())
            << c.what << ": the pass started the render";
    }
    ASSERT_TRUE(hosted.SettleMainChain());
}

// A note runs on past the end of its kick, and a longer sound arrives in the gap before the next
// note: a preset loaded, or an edit that lengthens the kick. The gap stays silent (no step larger
// than the new kick's own) rather than the new kick setting in at the note's position, in its
// middle and at full level, and the next note plays the new kick from its beginning, exactly as a
// note from silence does.
TEST_F(KickChain, ALongerSoundArrivingAfterTheKickEndedWaitsForTheNextNote)
{
    struct Case
    {
        const char* what;
        std::function<void()> before, after;
    };
    const Case cases[] = {
        {"a longer preset loaded", [&] { LoadFactoryPreset("thumb"); }, [&] { LoadFactoryPreset("808"); }},
        {"the kick lengthened", [&] { Main().ResetToInit(); },
         [&]
         {
             std::lock_guard<std::recursive_mutex> lock(Main().Mutex);
             Main().Settings.ViewLoop.SetWorkAreaLength(
                 3.0 * Main().MainChain.mRecordLength, SampleLengthMod::kInvalid, Main().Engine.Sync.Timing(),
                 Main().HubPtr->Globals->ConcertPitch);
         }},
    };
    const AudioStreamPlayer& player = Main().MainChain.mProcessor.mHandOver.LeftPlayer;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Settle();
        c.before();
        Settle();
        const int oldLength = Main().MainChain.mRecordLength;
        PlayNote(oldLength + 2000);
        ASSERT_FALSE(player.IsPlaying()) << "the kick has ended; its note runs on";

        c.after();
        Settle();
        ASSERT_GT(Main().MainChain.mRecordLength, oldLength + 4000);
        ASSERT_TRUE(Main().MainChain.mProcessor.NewRenderReady());
        std::vector<double> gap = Continue(2000);
        gap.insert(gap.begin(), 0.0); // the sample before: the old kick had ended
        ReleaseNote();
        const std::vector<double> next = PlayNote(4000);
        ReleaseNote();

        // The new kick from silence: its own steps, and what a note plays from there.
        while (player.IsPlaying())
            Continue(4096);
        const std::vector<double> fromSilence = PlayNote(Main().MainChain.mRecordLength);
        ReleaseNote();
        double ownStep = 0.0, gapStep = 0.0;
        for (std::size_t i = 1; i < fromSilence.size(); ++i)
            ownStep = std::max(ownStep, std::abs(fromSilence[i] - fromSilence[i - 1]));
        for (std::size_t i = 1; i < gap.size(); ++i)
            gapStep = std::max(gapStep, std::abs(gap[i] - gap[i - 1]));
        ASSERT_GT(ownStep, 0.0);
        EXPECT_LE(gapStep, ownStep);
        EXPECT_EQ(next, std::vector<double>(fromSilence.begin(), fromSilence.begin() + 4000))
            << "the next note plays the new kick from its beginning";
    }
}

using Stereo = std::array<std::vector<double>, 2>;

// The largest step from one sample to the next, from sample `from` on.
double LargestStep(const Stereo& out, std::size_t from = 0)
{
    double step = 0.0;
    for (const std::vector<double>& channel : out)
        for (std::size_t i = std::max<std::size_t>(from, 1); i < channel.size(); ++i)
            step = std::max(step, std::abs(channel[i] - channel[i - 1]));
    return step;
}

double Loudest(const Stereo& out)
{
    double loudest = 0.0;
    for (const std::vector<double>& channel : out)
        for (double v : channel)
            loudest = std::max(loudest, std::abs(v));
    return loudest;
}

void Append(Stereo& to, const Stereo& more)
{
    for (std::size_t ch = 0; ch < to.size(); ++ch)
        to[ch].insert(to[ch].end(), more[ch].begin(), more[ch].end());
}

// The plug-in as a host drives it in real time at one rate: blocks of at most 256 frames, notes at a
// block's start and every 2 s, each key released at 1.5 s, and factory presets picked between two
// blocks through the host's state, as a host's preset functions pick them. The test turns the idle
// passes and waits for a pick's render before the next block, so the new sound arrives at the
// frame the test chose.
struct HostedKick
{
    static constexpr int kBlock = 256;
    static constexpr double kNoteSpacing = 2.0, kRelease = 1.5, kNextNoteSeconds = 0.1;

    explicit HostedKick(double rate) : Rate(rate)
    {
        rig.plug->HandIdleToRunLoop();
        EXPECT_TRUE(rig.host->Setup(rate, kBlock, false));
        EXPECT_TRUE(rig.host->Activate());
        Play(kBlock, false); // the first block reports the rate
        Settle();
    }

    int Frames(double seconds) const { return static_cast<int>(std::lround(seconds * Rate)); }
    const AudioStreamPlayer& Player() { return rig.Main().MainChain.mProcessor.mHandOver.LeftPlayer; }

    void Settle()
    {
        if (!rig.SettleMainChain()) ADD_FAILURE() << "the chain kept rendering";
    }

    void Pick(std::string_view name)
    {
        for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
            if (name == kFactoryPresetTable[i].Name)
            {
                EXPECT_TRUE(Host::LoadPresetDocument(*rig.host, std::string(FactoryPresetDocument(i))));
                Settle();
                return;
            }
        ADD_FAILURE() << "no factory preset " << name;
    }

    // n frames of both outputs; a note at the first when `note`, its key released at frame
    // `release` when that lies within them.
    Stereo Play(int n, bool note, int release = -1)
    {
        Stereo out;
        for (int at = 0; at < n; at += kBlock)
        {
            const int frames = std::min(kBlock, n - at);
            Host::EventList events;
            if (note && at == 0) events.AddNoteOn(0, 0, 36, 1.0f);
            if (release >= at && release < at + frames) events.AddNoteOff(release - at, 0, 36);
            EXPECT_EQ(rig.host->Process(frames, &events), Steinberg::kResultOk);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < frames; ++i)
                    out[static_cast<std::size_t>(ch)].push_back(rig.host->Output(ch, i));
        }
        return out;
    }

    // Blocks without a note until the kick has ended.
    void Quiet()
    {
        for (int block = 0; block < 10000 && Player().IsPlaying(); ++block)
            Play(kBlock, false);
        ASSERT_FALSE(Player().IsPlaying());
    }

    // A note of the preset from silence (the sample before it, then the note's kNoteSpacing), and
    // the note after it: its first kNextNoteSeconds.
    struct Sound
    {
        Stereo first, next;
    };
    const Sound& Reference(const std::string& name)
    {
        auto known = references.find(name);
        if (known != references.end()) return known->second;
        Pick(name);
        Quiet();
        Sound sound{{std::vector<double>{0.0}, std::vector<double>{0.0}}, {}};
        Append(sound.first, Play(Frames(kNoteSpacing), true, Frames(kRelease)));
        sound.next = Play(Frames(kNextNoteSeconds), true);
        Play(1, false, 0); // the next note's key goes up
        Quiet();
        return references.emplace(name, sound).first->second;
    }

    // A note of `old`, `now` picked `pickAt` seconds into it, and the next note: the note's output
    // up to the pick, after it up to the next note, and the next note's first kNextNoteSeconds;
    // and the old kick's render, as it played.
    struct Change
    {
        Stereo before, after, next, oldKick;
    };
    Change PickDuringANote(std::string_view old, std::string_view now, double pickAt)
    {
        Pick(old);
        Quiet();
        Change c;
        const int pick = Frames(pickAt);
        c.before = Play(pick, true);
        RenderHandOver& kick = rig.Main().MainChain.mProcessor.mHandOver;
        c.oldKick = {kick.PlayingLeft()->Samples, kick.PlayingRight()->Samples};
        Pick(now);
        c.after = Play(Frames(kNoteSpacing) - pick, false, Frames(kRelease) - pick);
        c.next = Play(Frames(kNextNoteSeconds), true);
        Play(1, false, 0);
        return c;
    }

    double Rate;
    // Before the instance: no options file of the user's decides its first sound.
    test::OwnHome home{"pelvonar_kick_hosted"};
    PelvonarRig rig;
    std::map<std::string, Sound, std::less<>> references;
};

constexpr double kRates[] = {44100.0, 48000.0, 96000.0};

// "808" is picked while a note of "snare 01" or "acoustic 01" plays the silent tail of its buffer
// (zeros, or values 100 dB or more below its peak) before the buffer's end. Nothing is left to hear
// of the old kick, so the 808 waits for the next note as it does when picked after the old buffer's
// end: the rest of the note stays silent, rather than the 808 fading in at the note's position, in
// its middle, and ringing to its end. The next note plays the 808 from its first sample. Picked
// while the old kick still sounds, the 808 is crossfaded in at the position and heard at once.
TEST(PresetPickedBetweenBlocks, InTheOldKicksSilentTailTheNewKickWaitsForTheNextNote)
{
    struct Case
    {
        const char* old;
        double pickAt; // seconds into the note
        bool silentTail;
    } cases[] = {
        {"snare 01", 0.215, true},
        {"acoustic 01", 0.29, true},
        {"snare 01", 0.1, false},
    };
    for (double rate : kRates)
    {
        HostedKick host(rate);
        const HostedKick::Sound& kick808 = host.Reference("808");
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.old << " at " << c.pickAt << " s, " << rate << " Hz");
            const HostedKick::Change change = host.PickDuringANote(c.old, "808", c.pickAt);
            const Stereo& old = change.oldKick;
            const std::size_t pick = change.before[0].size();
            ASSERT_LT(pick, old[0].size()) << "picked before the old buffer's end";
            const double peak = Loudest(old);
            const double rest = Loudest({std::vector<double>(old[0].begin() + pick, old[0].end()),
                                         std::vector<double>(old[1].begin() + pick, old[1].end())});
            if (c.silentTail)
            {
                ASSERT_LE(rest, 1e-5 * peak) << "nothing to hear of the old kick from the pick on";
                EXPECT_LE(Loudest(change.after), 1e-5) << "silent until the next note";
            }
            else
            {
                ASSERT_GT(rest, 1e-2 * peak) << "the old kick still sounds at the pick";
                EXPECT_GT(Loudest(change.after), 0.1) << "the 808 is heard at once";
            }
            EXPECT_EQ(change.next, kick808.next) << "the next note plays the 808 from its first sample";
        }
    }
}

// A note of "808" sounds, and "thumb" or "shorty" is picked before, near or past the new kick's
// end. The 808 fades out over the crossfade, never cut in one sample: from the pick on no step is
// larger than the larger of the 808's own largest step and the new kick's own from there on (what
// it plays at all there: "shorty" starts with a click of its own). The next note plays the new kick
// from its first sample, with nothing of the 808's fade ahead of it.
TEST(PresetPickedBetweenBlocks, AShorterKickPickedWhileOneSoundsFadesItOutAndTheNextNoteStartsClean)
{
    struct Case
    {
        const char* now;
        double pickAt; // seconds into the 808's note
    } cases[] = {
        {"thumb", 0.3}, {"thumb", 0.37}, {"thumb", 0.45}, {"shorty", 0.1}, {"shorty", 0.3}, {"shorty", 0.5},
    };
    for (double rate : kRates)
    {
        HostedKick host(rate);
        const double step808 = LargestStep(host.Reference("808").first);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.now << " at " << c.pickAt << " s, " << rate << " Hz");
            const HostedKick::Sound& now = host.Reference(c.now);
            const HostedKick::Change change = host.PickDuringANote("808", c.now, c.pickAt);
            const std::size_t pick = change.before[0].size();
            Stereo fromPick{std::vector<double>{change.before[0].back()},
                            std::vector<double>{change.before[1].back()}};
            Append(fromPick, change.after);
            // The reference holds a sample before the note: its sample pick + 1 is the note's pick.
            EXPECT_LE(LargestStep(fromPick), std::max(step808, LargestStep(now.first, pick + 1)));
            EXPECT_EQ(change.next, now.next) << "the next note plays the new kick from its first sample";
        }
    }
}

TEST_F(KickChain, FreshInstancePlaysTheInitialPresetsOscillator)
{
    Settle();
    ASSERT_EQ(Oscillators().size(), 1u);
    const PelvonarOscillator& osc = *Oscillators()[0];
    EXPECT_EQ(osc.LowestNote(), 5.0);
    EXPECT_EQ(osc.mPitchCurve.Points.size(), 6u);
    // A sixteenth note at 120 beats per minute and the processor's 44.1 kHz.
    const int record = Main().MainChain.mRecordLength;
    EXPECT_EQ(record, 5513);
    EXPECT_EQ(Main().Engine.Kick, &Main().MainChain.mProcessor.mHandOver);

    const std::vector<double> kick = PlayNote(record + 1000);
    double peak = 0.0;
    for (int i = 0; i < record; ++i)
    {
        ASSERT_TRUE(std::isfinite(kick[static_cast<std::size_t>(i)]));
        peak = std::max(peak, std::abs(kick[static_cast<std::size_t>(i)]));
    }
    EXPECT_GT(peak, 0.3);
    EXPECT_LE(peak, PlaybackEngine::kOutputLimit);
    for (std::size_t i = static_cast<std::size_t>(record); i < kick.size(); ++i)
        ASSERT_EQ(kick[i], 0.0) << "the kick ends with the record, at " << i;
}

TEST_F(KickChain, OscillatorsReadTheSettingsGlobalPhaseStart)
{
    Settle();
    ASSERT_EQ(Oscillators().size(), 1u);
    const PelvonarOscillator& osc = *Oscillators()[0];
    Main().Settings.GPhaseStartPerc = 0.25;
    Main().Settings.GPhaseStartInverted = true;
    EXPECT_EQ(osc.EffectivePhaseStartPerc(), osc.PhaseStartPerc) << "unused";
    Main().Settings.UseGlobalPhase = true;
    EXPECT_EQ(osc.EffectivePhaseStartPerc(), 0.25);
    EXPECT_TRUE(osc.EffectivePhaseStartInverted());
}

TEST_F(KickChain, LengthChangeMovesTheGlobalPhaseStartOnce)
{
    struct Case
    {
        bool keepTime; // the length mode's second state
        double globalAfter, ownAfter;
    };
    for (const Case c : {Case{false, 0.5, 1.0}, Case{true, 0.25, 0.5}})
    {
        SCOPED_TRACE(c.keepTime);
        Settle();
        ZadrixPelvonar& main = Main();
        main.MainChain.AddDevice<PelvonarOscillator>(-1, nullptr, false);
        ASSERT_EQ(Oscillators().size(), 2u);
        const double pitch = main.HubPtr->Globals->ConcertPitch;
        main.Settings.ViewLoop.SetWorkAreaLength(6000.0, SampleLengthMod::kInvalid, main.Engine.Sync.Timing(),
                                                 pitch);
        Settle();
        ASSERT_EQ(main.MainChain.mRecordLength, 6000);

        for (PelvonarOscillator* o : Oscillators())
            o->PhaseStartPerc = 1.0;
        main.Settings.GPhaseStartPerc = 0.5;
        main.Settings.KeepLength = c.keepTime;
        main.Settings.ViewLoop.SetWorkAreaLength(12000.0, SampleLengthMod::kInvalid,
                                                 main.Engine.Sync.Timing(), pitch);
        Settle();
        EXPECT_EQ(main.MainChain.mRecordLength, 12000);
        EXPECT_EQ(main.Settings.GPhaseStartPerc, c.globalAfter);
        for (const PelvonarOscillator* o : Oscillators())
            EXPECT_EQ(o->PhaseStartPerc, c.ownAfter);
        main.Settings.KeepLength = false;
        main.ResetToInit();
    }
}

} // namespace
} // namespace ZADRIX::Testing
