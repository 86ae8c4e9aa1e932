#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "parameter_store.h"
#include "playback_fixture.h"
#include "plugin/engine/host_parameters.h"
#include "support/allocation_counter.h"

namespace ZADRIX
{
namespace
{

void ExpectNoAllocation(bool blocks)
{
    PlaybackHarness h;
    h.BlockWise = blocks;
    HostParameters parameters(h.engine);
    ParameterStore store(parameters);
    parameters.Ready = true;
    AudioStreamer streamer;
    AudioStreamer::Player* audition = streamer.AddPlayer();
    audition->WriterLeft().Samples.assign(300, 0.1);
    audition->WriterRight().Samples.assign(300, 0.1);
    audition->Publish();
    h.engine.Audition = audition;
    h.engine.Envelope.SetOnRequested(true);
    h.engine.Limiter = true;
    h.recordedLeft.reserve(1 << 16);
    h.recordedRight.reserve(1 << 16);
    std::vector<double> render(6000, 0.5);
    h.Render(render, render, 0.5);
    const std::vector<IMidiMsg> notes = {PlaybackHarness::NoteOn(3), PlaybackHarness::NoteOff(700),
                                         IMidiMsg(900, 0x91, 40, 0), IMidiMsg(1000, 0xB0, 7, 100),
                                         PlaybackHarness::NoteOn(1500, 90, 38)};

    const std::vector<IMidiMsg> oneNote = {PlaybackHarness::NoteOn(10)};
    const std::vector<IMidiMsg> none;

    test::StartCountingAllocations();
    h.Block(2048, notes);
    store.Change(kParamGain, -6.0);
    store.Change(kParamAttack, 40.0);
    store.Change(kParamVelocitySensitivity, 50.0);
    h.engine.RetriggerRequested = true;
    h.Block(2048, none);
    long allocations = test::StopCountingAllocations();
    h.Render(render, render, 0.25); // the writer may allocate
    test::StartCountingAllocations();
    audition->Enabled = true;
    h.Block(2048, oneNote);
    h.info.mTransportIsRunning = true;
    h.Block(512, none);
    h.info.mTransportIsRunning = false;
    h.Block(512, none);
    h.engine.StopSounding(); // the host stopped and started processing
    h.Block(512, oneNote);
    allocations += test::StopCountingAllocations();
    // A longer render that arrives after the kick ended, while its note runs on.
    audition->Enabled = false;
    while (h.kick.LeftPlayer.IsPlaying())
        h.Block(4096, none);
    std::vector<double> longer(12000, 0.25);
    h.Render(longer, longer, 0.25);
    test::StartCountingAllocations();
    h.Block(2048, none);
    allocations += test::StopCountingAllocations();
    // A render that arrives while the kick plays only its silent tail, and a shorter one while it
    // sounds (the old kick's fade plays on past the new one's end).
    std::vector<double> tailed(6000, 0.0);
    std::fill_n(tailed.begin(), 3000, 0.5);
    h.kick.WriterLeft().Samples = tailed;
    h.kick.WriterRight().Samples = tailed;
    MarkSilentTail(h.kick.WriterLeft(), h.kick.WriterRight(), 0.5);
    h.kick.SetWriterPeak(0.5);
    h.kick.Publish();
    h.Block(2048, oneNote);
    h.Block(2048, none);
    h.Render(render, render, 0.5);
    std::vector<double> shorter(1000, 0.25);
    test::StartCountingAllocations();
    h.Block(2048, none);
    h.Block(2048, oneNote);
    allocations += test::StopCountingAllocations();
    h.Render(shorter, shorter, 0.25);
    test::StartCountingAllocations();
    h.Block(2048, none);
    allocations += test::StopCountingAllocations();

    EXPECT_EQ(allocations, 0);
}

// Notes, stops, retriggers, new renders with the limiter (one after the kick ended, one in its
// silent tail, a shorter one while it sounds), the envelope, gain changes, host parameter changes, the
// audition player, a transport stop and the host stopping processing: the audio path allocates nothing,
// sample by sample or a block at a time.
TEST(AudioPath, AllocatesNothing)
{
    for (const bool blocks : {false, true})
    {
        SCOPED_TRACE(blocks ? "block-wise" : "sample by sample");
        ExpectNoAllocation(blocks);
    }
}

} // namespace
} // namespace ZADRIX
