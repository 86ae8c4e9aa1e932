#include <benchmark/benchmark.h>

#include "chain_fixture.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kOneSecond = 48000;

// A generator and four effects; with curves, every lane is in curve mode, so the render evaluates
// every lane and runs every stage sample by sample.
void BuildChain(ChainFixture& f, bool curves)
{
    PelvonarDevice* parent = f.Add<TestGenerator>();
    for (int i = 0; i < 4; ++i)
        parent = f.Add<TestHalfEffect>(i == 2 ? parent : nullptr);
    if (!curves) return;
    for (PelvonarDevice* device : f.main.GetAllDevices())
        for (const auto& lane : device->mDeviceAutomations)
        {
            lane->SetUseValue(false);
            lane->Curve.AddPoint(0.3, 0.6, 0.3, 0.7, false, false, true, {}, {}, true);
        }
}

// The chain's own work for one second of stereo at 48 kHz on the render worker: lane curves,
// buffer copies, the gain, pan, width and mix stages and the tree walk (the test devices' own
// hooks are a fill and a halving).
void BM_ChainRenderOneSecond(benchmark::State& state)
{
    ChainFixture f(kOneSecond);
    BuildChain(f, state.range(0) != 0);
    f.main.SaveDeviceStates();
    for (auto _ : state)
    {
        const bool completed = f.main.mProcessor.mEngine.Render(&f.main, kOneSecond);
        benchmark::DoNotOptimize(completed);
        benchmark::DoNotOptimize(f.main.mProcessor.mEngine.mRenderL.data());
    }
}
BENCHMARK(BM_ChainRenderOneSecond)->ArgName("curves")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From a request to the hand-over: snapshot, the render on its worker thread, the tail fade, the
// oscillograms of every device and of the chain, and the change check.
void BM_ChainRequestToHandOver(benchmark::State& state)
{
    ChainFixture f(kOneSecond);
    BuildChain(f, state.range(0) != 0);
    for (auto _ : state)
    {
        const bool handedOver = f.Render();
        benchmark::DoNotOptimize(handedOver);
        f.audio.HandOver.TakeNewest();
    }
}
BENCHMARK(BM_ChainRequestToHandOver)->ArgName("curves")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX::test

BENCHMARK_MAIN();
