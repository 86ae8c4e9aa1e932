// The wave designer's two renders at the designer chain's 4096 samples: the drawn cycle as a
// periodic signal, and the cut of one cycle with its modifiers and display.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "devices/wave_select/wave_cut.h"
#include "devices/wave_select/wave_designer_fixture.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kSignal = 4096;

// One pass of the cut on a periodic signal: crossings, snapped cut, the closed 2048-sample cycle.
void WaveCutSteps(benchmark::State& state)
{
    std::vector<double> sig(kSignal);
    for (std::size_t i = 0; i < sig.size(); ++i)
        sig[i] = std::sin(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.3) / 2047.0) +
                 0.2 * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) * 3.0 / 2047.0);
    for (auto _ : state)
    {
        const std::vector<double> crossings = WaveCut::ZeroCrossings(sig, {});
        double cutStart = 0.0, cutEnd = 0.0;
        const std::vector<double> cut =
            WaveCut::Cut(sig, crossings, 0.25 * kSignal, 0.75 * kSignal, true, cutStart, cutEnd);
        std::vector<double> cycle;
        WaveCut::CloseCycle(cut, false, cycle);
        benchmark::DoNotOptimize(cycle.data());
    }
}
BENCHMARK(WaveCutSteps)->Unit(benchmark::kMicrosecond);

// The wave select device's whole render (cut, modifiers, display) on the default designed cycle.
void WaveSelectRender(benchmark::State& state)
{
    DesignerChain chain;
    chain.RenderDesigner();
    PelvonarWaveSelector* select = chain.Select();
    PelvonarWaveSelector::dsp& render = *select->mRender;
    const std::vector<double> input = chain.Design()->mRender->mOutL;
    for (auto _ : state)
    {
        render.mOutL = input;
        render.mOutR = input;
        render.Process();
        benchmark::DoNotOptimize(render.display.data());
    }
}
BENCHMARK(WaveSelectRender)->Unit(benchmark::kMicrosecond);

// The wave design device's render of the default cycle.
void WaveDesignRender(benchmark::State& state)
{
    DesignerChain chain;
    chain.RenderDesigner();
    PelvonarWaveDesigner::dsp& render = *chain.Design()->mRender;
    for (auto _ : state)
    {
        render.Process();
        benchmark::DoNotOptimize(render.mOutL.data());
    }
}
BENCHMARK(WaveDesignRender)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ZADRIX::test

BENCHMARK_MAIN();
