// The equaliser's spectrum hand-over: the render worker writes the measured spectrum under the
// device's mutex while the idle thread keeps trying to copy it out. Also run under ThreadSanitizer.

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "devices/equalizer/equalizer_model.h"
#include "devices/signal_chain_fixture.h"

namespace ZADRIX
{
namespace
{

TEST(EqualizerRace, IdleCopiesTheSpectrumWhileRendersRun)
{
    test::SignalChain chain(test::Sine(12000, 220.0));
    auto* eq = chain.Add<PelvonarEQ>();
    eq->Bands().AddEQBand(220.0, Filter::Bell, 2.0, 6.0, 1, false);
    Processor& processor = chain.main.mProcessor;
    int copies = 0;
    for (int render = 0; render < 12; ++render)
    {
        // Each render sees a changed band, as the editor would give it.
        const double gain = render % 2 ? 6.0 : -6.0;
        eq->Bands().EditEQBand(eq->Bands().BandChain.Points[1].get(), nullptr, nullptr, nullptr, &gain,
                               nullptr, nullptr);
        processor.UpdateKick();
        for (int step = 0; step < 100; ++step)
        {
            chain.main.OnIdle();
            const Processor::Outcome outcome = processor.Process();
            if (outcome.Settled) break;
            // While the worker filters, the idle step only tries the lock.
            while (processor.mRendering && processor.mFuture.valid() &&
                   processor.mFuture.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                copies += eq->CopySpectrum() ? 1 : 0;
        }
        copies += eq->CopySpectrum() ? 1 : 0;
    }
    EXPECT_GT(copies, 0);
    ASSERT_TRUE(eq->Bands().SpectrumReady);
    EXPECT_EQ(eq->Bands().Spectrum.size(), 132u * 12u);
}

} // namespace
} // namespace ZADRIX
