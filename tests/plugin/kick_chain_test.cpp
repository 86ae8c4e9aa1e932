// The instrument plays its main chain: a fresh instance's first sound is the chain's render of the
// initial preset's oscillator, the global phase start has one store, and a length change that keeps
// the curves' time moves the global phase start once, whatever the number of oscillators.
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
