#include <benchmark/benchmark.h>
#include <cmath>

#include "curves/bezier_chain.h"

namespace
{

using ZADRIX::BezierChain;

// A lane as a user draws one: 20 points, bent segments, some rounded corners.
BezierChain::PointVector MakeLane(bool rounded)
{
    BezierChain chain;
    for (int i = 0; i < 20; ++i)
    {
        const double x = i / 19.0;
        auto* p = chain.AddPoint(x, 0.5 + 0.4 * std::sin(i * 1.7), 0.2 + 0.03 * i, 0.9 - 0.04 * i, false,
                                 false, true, {}, {}, false);
        p->smooth = rounded && i % 3 == 1 ? 0.05 : 0.0;
    }
    chain.RepairPointChain(true);
    return chain.GetPointChainCopy();
}

void BM_GetBezierData(benchmark::State& state)
{
    BezierChain::PointVector lane = MakeLane(state.range(1) != 0);
    std::vector<double> out;
    const int samples = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        BezierChain::GetBezierData(&out, samples, &lane);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_GetBezierData)->Args({96000, 0})->Args({96000, 1})->Unit(benchmark::kMicrosecond);

void BM_GetYPercByXPerc(benchmark::State& state)
{
    BezierChain::PointVector lane = MakeLane(true);
    double x = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(BezierChain::GetYPercByXPerc(x, &lane, true));
        x += 0.000123;
        if (x > 1.0) x -= 1.0;
    }
}
BENCHMARK(BM_GetYPercByXPerc);

// Starting a simplify gesture runs 20 complete fits on the user-interface thread.
void BM_StartSimplify(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        BezierChain chain;
        for (int i = 0; i < points; ++i)
        {
            const double x = i / (points - 1.0);
            chain.AddPoint(x, 0.5 + 0.3 * std::sin(x * 17.0) * (1.0 - x), 0.5, 0.5, false, false, true, {},
                           {}, false);
        }
        chain.RepairPointChain(true);
        state.ResumeTiming();
        chain.StartSimplify();
        benchmark::DoNotOptimize(chain.MaxTolerance);
    }
}
BENCHMARK(BM_StartSimplify)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
