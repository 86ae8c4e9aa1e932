// A render's long stages count their steps as they go: whoever waits for a render (an export's
// block) measures a stall as a time without a step, so a stage that worked through a whole signal
// without one would look stalled however fast it went.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "devices/disperser/disperser_model.h"
#include "devices/distortion/distortion_model.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/equalizer/equalizer_model.h"
#include "devices/filter/filter_model.h"
#include "devices/pitch/pitch_model.h"
#include "devices/room/room_model.h"
#include "devices/saturator/saturator_model.h"
#include "foundation/stop_check.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kLength = 100000;

// Renders a source and the device (set up by setup) over kLength samples of two different
// channels, synchronously as the wave designer does and as a worker would, and returns the steps
// the render counted.
template <class Device> std::uint64_t StepsOfARender(const std::function<void(Device&)>& setup, bool worker)
{
    EffectChain<Device> chain(kLength);
    chain.main.mTailLength = 0;
    if (setup) setup(*chain.Effect());
    chain.Play(Sine(60.0, 48000.0, kLength, 0.8), Sine(90.0, 48000.0, kLength, 0.5));
    std::atomic<std::uint64_t> progress{0};
    chain.main.mProcessor.mProgress = &progress;
    if (worker)
    {
        chain.main.mProcessor.UpdateKick();
        for (int pass = 0; pass < 10 && !chain.main.mProcessor.Process().HandedOver; ++pass)
            chain.main.mProcessor.WaitForRender();
    }
    else
        EXPECT_TRUE(chain.main.mProcessor.RenderSynchronously());
    chain.main.mProcessor.mProgress = nullptr;
    return progress.load();
}

// Each stage works through every sample of both channels at least once and asks its stop question
// every StopCheck::kInterval samples of that: a render of kLength samples counts at least one step
// for each kInterval samples, where the chain's own questions (a few per device) come nowhere near.
TEST(StageProgress, EveryLongStageCountsAStepEveryFewThousandSamples)
{
    struct Case
    {
        const char* name;
        std::function<std::uint64_t(bool worker)> steps;
    };
    const Case cases[] = {
        {"pitch shift along a curve",
         [](bool worker)
         {
             return StepsOfARender<PelvonarPitch>(
                 [](PelvonarPitch& p) { p.mPitchLane->Curve.Points.back()->yperc = 0.9; }, worker);
         }},
        {"dispersion",
         [](bool worker)
         {
             return StepsOfARender<PelvonarDisperser>([](PelvonarDisperser& d) { d.mLanes[0]->Value = 90.0; },
                                                      worker);
         }},
        {"dispersion along curves",
         [](bool worker)
         {
             return StepsOfARender<PelvonarDisperser>(
                 [](PelvonarDisperser& d) { SetFlatCurve(*d.mLanes[1], 0.8); }, worker);
         }},
        {"reverb", [](bool worker) { return StepsOfARender<PelvonarRoom>(nullptr, worker); }},
        {"equaliser",
         [](bool worker)
         {
             return StepsOfARender<PelvonarEQ>(
                 [](PelvonarEQ& eq) { eq.Bands().AddEQBand(200.0, Filter::Bell, 6.0, 1.0, 1, false); },
                 worker);
         }},
        {"distortion",
         [](bool worker)
         {
             return StepsOfARender<PelvonarDistortion>(
                 [](PelvonarDistortion& d) { d.mAmountLane->Value = 1.0; }, worker);
         }},
        {"saturation", [](bool worker) { return StepsOfARender<PelvonarSaturator>(nullptr, worker); }},
        {"filter", [](bool worker) { return StepsOfARender<PelvonarFilter>(nullptr, worker); }},
    };
    for (const Case& c : cases)
        for (const bool worker : {false, true})
        {
            SCOPED_TRACE(worker ? "on the render worker" : "synchronous");
            EXPECT_GE(c.steps(worker), kLength / StopCheck::kInterval) << c.name;
        }
}

} // namespace
} // namespace ZADRIX::test
