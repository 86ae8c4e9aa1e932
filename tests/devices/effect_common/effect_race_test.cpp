// Renders of every effect device on the chain's worker, stopped by new edits while they run (the
// engines watch the chain's stop flag; the pitch shift runs a thread of its own), and one left to
// finish and be handed over. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include "devices/chain/chain_fixture.h"
#include "devices/effect_common/every_effect.h"

namespace ZADRIX::test
{
namespace
{

TEST(EffectRaces, StoppedRendersThenAFinishedOne)
{
    EveryEffect chain(48000);
    chain.Build();
    chain.Play(Sine(90.0, 48000.0, static_cast<std::size_t>(chain.Length()), 0.7));
    Processor& processor = chain.main.mProcessor;
    for (int edit = 0; edit < 6; ++edit)
    {
        processor.UpdateKick();
        processor.Process(); // starts the render on the worker
        // A new edit stops it wherever it is and waits for the worker to let go.
        chain.main.TerminateProcessThread();
        EXPECT_FALSE(processor.mHandOver.NewReady());
        processor.Process(); // takes the stopped render's end
    }

    FakeAudioConsumer audio(processor.mHandOver);
    processor.UpdateKick();
    bool handedOver = false;
    for (int step = 0; step < 100 && !handedOver; ++step)
    {
        chain.main.OnIdle();
        handedOver = processor.Process().HandedOver;
        processor.WaitForRender();
    }
    ASSERT_TRUE(handedOver);
    ASSERT_TRUE(audio.Take());
    EXPECT_TRUE(AllFinite(audio.Left) && AllFinite(audio.Right));
    EXPECT_GT(audio.Peak, 0.0);
}

} // namespace
} // namespace ZADRIX::test
