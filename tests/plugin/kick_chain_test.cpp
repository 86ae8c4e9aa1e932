// The instrument plays its main chain: a fresh instance's first sound is the chain's render of the
// initial preset's oscillator, the global phase start has one store, a length change that keeps
// the curves' time moves the global phase start once, whatever the number of oscillators, and a
// longer sound that arrives after the kick ended waits for the next note.
#include <gtest/gtest.h>

#include <poll.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <regex>
#include <vector>

#include "devices/oscillator/initial_preset_chain.h"
#include "devices/oscillator/oscillator_model.h"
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
             Main().Settings.ViewLoop.SetWorkAreaLength(3.0 * Main().MainChain.mRecordLength,
                                                        SampleLengthMod::kInvalid,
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
        main.Settings.ViewLoop.SetWorkAreaLength(6000.0, SampleLengthMod::kInvalid, pitch);
        Settle();
        ASSERT_EQ(main.MainChain.mRecordLength, 6000);

        for (PelvonarOscillator* o : Oscillators())
            o->PhaseStartPerc = 1.0;
        main.Settings.GPhaseStartPerc = 0.5;
        main.Settings.KeepLength = c.keepTime;
        main.Settings.ViewLoop.SetWorkAreaLength(12000.0, SampleLengthMod::kInvalid, pitch);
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
