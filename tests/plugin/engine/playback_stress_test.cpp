#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cmath>
#include <thread>

#include "parameter_store.h"
#include "playback_fixture.h"
#include "plugin/engine/host_parameters.h"

namespace ZADRIX
{
namespace
{

// A renderer thread hands over new renders and a parameter thread moves the host parameters while
// the audio thread plays notes, crossfades and retriggers. Under ThreadSanitizer any unordered
// access fails; every output sample must stay finite and inside the clamp.
TEST(PlaybackStress, RendersAndParametersWhileAudioRuns)
{
    PlaybackHarness h;
    HostParameters parameters(h.engine);
    ParameterStore store(parameters);
    parameters.Ready = true;
    h.engine.Envelope.SetOnRequested(true);
    std::atomic<bool> stop{false};

    std::thread renderer(
        [&]
        {
            for (int k = 1; !stop.load(std::memory_order_relaxed); ++k)
            {
                const double v = 0.1 * (k % 10);
                h.kick.WriterLeft().Samples.assign(2000 + k % 500, v);
                h.kick.WriterRight().Samples.assign(2000 + k % 500, -v);
                h.kick.SetWriterPeak(v == 0.0 ? 1.0 : v);
                h.kick.Publish();
                std::this_thread::yield();
            }
        });
    std::thread host(
        [&]
        {
            for (int k = 0; !stop.load(std::memory_order_relaxed); ++k)
            {
                store.Change(kParamGain, -(k % 20));
                store.Change(kParamAttack + k % 4, k % 100);
                store.Change(kParamVelocitySensitivity, k % 101);
                h.engine.Limiter = (k % 2) == 0;
                h.engine.RetriggerRequested = (k % 7) == 0;
                std::this_thread::yield();
            }
        });

    for (int block = 0; block < 200; ++block)
    {
        h.recordedLeft.clear();
        h.recordedRight.clear();
        h.Block(256, {PlaybackHarness::NoteOn(block % 50, 100, 36 + block % 3),
                      PlaybackHarness::NoteOff(100 + block % 50, 36 + block % 3)});
        for (double v : h.recordedLeft)
            ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 1.2);
    }
    stop = true;
    renderer.join();
    host.join();
}

// Two threads of the host change different envelope stages at the same moment, as a host's audio
// thread and its main thread may: each applies the stages as it reads them, and neither may put
// back the other's stage as it was before. After every round the targets hold both new values.
TEST(PlaybackStress, ConcurrentHostChangesOfTwoStagesBothStay)
{
    PlaybackHarness h;
    HostParameters parameters(h.engine);
    ParameterStore store(parameters);
    parameters.Ready = true;
    constexpr int kRounds = 20000;
    const auto attackOf = [](int round) { return 10.0 + round % 80; };
    const auto decayOf = [](int round) { return 10.0 + (round * 7) % 80; };
    std::barrier changed(3), checked(3);
    const auto changer = [&](int param, auto valueOf)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            store.Change(param, valueOf(round));
            changed.arrive_and_wait();
            checked.arrive_and_wait();
        }
    };
    std::thread attack(changer, kParamAttack, attackOf);
    std::thread decay(changer, kParamDecay, decayOf);
    const double third = 1.0 / 3.0;
    int lost = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        changed.arrive_and_wait();
        const double a = attackOf(round) / 100.0 * third;
        const double d = a + decayOf(round) / 100.0 * third;
        if (std::abs(h.engine.Envelope.AttackX.GetTarget() - a) > 1e-12 ||
            std::abs(h.engine.Envelope.DecayX.GetTarget() - d) > 1e-12)
            ++lost;
        checked.arrive_and_wait();
    }
    attack.join();
    decay.join();
    EXPECT_EQ(lost, 0) << "rounds that lost a change, of " << kRounds;
}

} // namespace
} // namespace ZADRIX
