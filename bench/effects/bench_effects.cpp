// Each effect device's render of one second of stereo at 48 kHz, as the chain's render worker
// runs it: lane curves, the device's own render and the common lane stages.

#include <benchmark/benchmark.h>

#include <functional>

#include "devices/clipper/clipper_model.h"
#include "devices/disperser/disperser_model.h"
#include "devices/distortion/distortion_model.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/envelope/envelope_model.h"
#include "devices/pitch/pitch_model.h"
#include "devices/room/room_model.h"
#include "devices/saturator/saturator_model.h"
#include "devices/tool/tool_model.h"

namespace ZADRIX::test
{
namespace
{

// Samples in one second at 48 kHz: the length of each input and of the chain, and also the rate
// Kick divides by.
constexpr int kOneSecond = 48000;

// A kick-like input: a falling sine under a decaying envelope, louder on the left.
std::vector<double> Kick(double gain)
{
    std::vector<double> s(kOneSecond);
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i) / kOneSecond;
        // The frequency starts at 445 Hz (45 + 400) and falls towards 45 Hz; at t = 0.1 s, exp(-3)
        // is about 0.05, so about 65 Hz. Summing a per-sample phase step keeps the sine continuous
        // while its frequency changes.
        phase += 2.0 * std::numbers::pi * (45.0 + 400.0 * std::exp(-t * 30.0)) / kOneSecond;
        // The level falls as exp(-4t), so by the end of the second it is about 0.018 of the gain:
        // 0.016 on the left (0.9) and 0.013 on the right (0.7).
        s[i] = gain * std::exp(-t * 4.0) * std::sin(phase);
    }
    return s;
}

// Builds a chain holding one device of the given type, sized to one second. The optional setup
// runs before SaveDeviceStates, so the changes are in place when the chain saves its states.
template <class Device>
void RenderOneSecond(benchmark::State& state, const std::function<void(Device&)>& setup)
{
    EffectChain<Device> chain(kOneSecond);
    // Tail length zero: the timed work covers the second only.
    chain.main.mTailLength = 0;
    Device& device = *chain.Effect();
    // An empty std::function, such as one made from nullptr, tests false, so the device keeps its
    // own settings.
    if (setup) setup(device);
    chain.main.SaveDeviceStates();
    const std::vector<double> left = Kick(0.9), right = Kick(0.7);
    std::vector<double> L, R;
    for (auto _ : state)
    {
        // Both channels are reset from the fixed kick on every pass, so each render starts from
        // the same input whatever the previous pass did to L and R.
        L = left;
        R = right;
        // Lane evaluation is inside the timed loop, so the curve variants show what a moving lane
        // costs over a fixed one.
        device.mDSP->EvaluateLanes();
        const bool completed = device.mDSP->Process_Single(L, R);
        device.mDSP->GainPanWidth(device.mDSP->mOutL, device.mDSP->mOutR);
        // DoNotOptimize on the result and the output buffer stops the compiler from dropping the
        // render as unused.
        benchmark::DoNotOptimize(completed);
        benchmark::DoNotOptimize(device.mDSP->mOutL.data());
    }
}

// Sets the curve's first and last points to the given heights and clears UseValue, the flag
// BM_PitchStatic sets together with a fixed value. The curve needs at least one point: front() and
// back() on an empty list are undefined. With a single point, both writes land on it and it ends
// at `to`.
void Ramp(DeviceAutomation& lane, double from, double to)
{
    lane.Curve.Points.front()->yperc = from;
    lane.Curve.Points.back()->yperc = to;
    lane.UseValue = false;
}

void BM_Distortion(benchmark::State& state)
{
    // The comma operator runs both assignments, left to right.
    RenderOneSecond<PelvonarDistortion>(state, [](PelvonarDistortion& d)
                                        { d.mAmountLane->Value = 1.0, d.mMorphLane->Value = 0.4; });
}
void BM_DistortionMorphCurve(benchmark::State& state)
{
    // Same amount as BM_Distortion, but the morph ramps from 0 to 1 instead of staying at 0.4.
    RenderOneSecond<PelvonarDistortion>(state,
                                        [](PelvonarDistortion& d)
                                        {
                                            d.mAmountLane->Value = 1.0;
                                            Ramp(*d.mMorphLane, 0.0, 1.0);
                                        });
}
void BM_Saturator(benchmark::State& state)
{
    RenderOneSecond<PelvonarSaturator>(state, nullptr);
}
void BM_SaturatorCurves(benchmark::State& state)
{
    RenderOneSecond<PelvonarSaturator>(state, [](PelvonarSaturator& s) { Ramp(*s.mDriveLane, 0.2, 0.9); });
}
void BM_Clipper(benchmark::State& state)
{
    RenderOneSecond<PelvonarClipper>(state, [](PelvonarClipper& c) { c.mSoftnessLane->Value = 50.0; });
}
void BM_ClipperCurves(benchmark::State& state)
{
    // The ceiling ramps down from 1.0 to 0.3 over the second.
    RenderOneSecond<PelvonarClipper>(state, [](PelvonarClipper& c) { Ramp(*c.mCeilingLane, 1.0, 0.3); });
}
void BM_Room(benchmark::State& state)
{
    RenderOneSecond<PelvonarRoom>(state, nullptr);
}
void BM_RoomLong(benchmark::State& state)
{
    // Size and reverb time are raised to 100 and 1.0, against BM_Room's defaults.
    RenderOneSecond<PelvonarRoom>(state,
                                  [](PelvonarRoom& r)
                                  {
                                      r.mSizeLane->Value = 100.0;
                                      r.mReverbTimeLane->Value = 1.0;
                                  });
}
void BM_Disperser(benchmark::State& state)
{
    RenderOneSecond<PelvonarDisperser>(state, nullptr);
}
void BM_DisperserCurves(benchmark::State& state)
{
    RenderOneSecond<PelvonarDisperser>(state, [](PelvonarDisperser& d) { Ramp(*d.mLanes[0], 1.0, 0.0); });
}
void BM_Envelope(benchmark::State& state)
{
    // Only the amplitude curve's last point changes: it is moved to height 0.
    RenderOneSecond<PelvonarEnvelope>(state, [](PelvonarEnvelope& e)
                                      { e.mAmplitudeCurve.Points.back()->yperc = 0.0; });
}
void BM_PitchStatic(benchmark::State& state)
{
    RenderOneSecond<PelvonarPitch>(state,
                                   [](PelvonarPitch& p)
                                   {
                                       // A fixed pitch value of 7.0 with UseValue set, the static
                                       // counterpart of BM_PitchCurve's ramp from 0.9 to 0.3.
                                       p.mPitchLane->Changer.SetValue(7.0, true);
                                       p.mPitchLane->UseValue = true;
                                   });
}
void BM_PitchCurve(benchmark::State& state)
{
    RenderOneSecond<PelvonarPitch>(state, [](PelvonarPitch& p) { Ramp(*p.mPitchLane, 0.9, 0.3); });
}
void BM_Tool(benchmark::State& state)
{
    RenderOneSecond<PelvonarTool>(state,
                                  [](PelvonarTool& t)
                                  {
                                      t.mModifier.values.stretch = 1.5;
                                      t.mModifier.values.placeStart = 2000;
                                  });
}

// Every effect is reported in milliseconds per one-second render.
BENCHMARK(BM_Distortion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistortionMorphCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Saturator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaturatorCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clipper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Room)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disperser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisperserCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Envelope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PitchStatic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PitchCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tool)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX::test

BENCHMARK_MAIN();
