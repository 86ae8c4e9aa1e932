#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
} // namespace ZADRIX
