#include <benchmark/benchmark.h>
#include <cmath>

#include "curves/bezier_chain.h"
#include "curves/draw_cache_v2.h"
#include "curves/waveform_columns.h"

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

// A drawn curve whose simplification records `recorded` points (each chain point
// and the curve's value halfway to the next).
void DrawnCurve(BezierChain& chain, int recorded)
{
    const int points = (recorded + 1) / 2;
    for (int i = 0; i < points; ++i)
    {
        const double x = i / (points - 1.0);
        chain.AddPoint(x, 0.5 + 0.3 * std::sin(x * 17.0) * (1.0 - x) + 0.01 * std::sin(i * 2.3), 0.5, 0.5,
                       false, false, true, {}, {}, false);
    }
    chain.RepairPointChain(true);
}

// The editor thread's share of starting a simplify gesture: recording the points
// and handing them to the worker.
void BM_StartSimplify(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        BezierChain chain;
        DrawnCurve(chain, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        chain.StartSimplify();
        benchmark::DoNotOptimize(chain.RecordedPoints.data());
        state.PauseTiming();
        chain.EndSimplify(false); // stops the worker outside the timing
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartSimplify)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// From the start of a gesture until the worker knows the slider's range.
void BM_SimplifyToleranceSearch(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        BezierChain chain;
        DrawnCurve(chain, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        chain.StartSimplify();
        chain.WaitForSimplify();
        chain.OnIdle();
        benchmark::DoNotOptimize(chain.MaxTolerance);
    }
}
BENCHMARK(BM_SimplifyToleranceSearch)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// One slider move to the middle, from the request until the fit is shown.
void BM_SimplifySliderMove(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        BezierChain chain;
        DrawnCurve(chain, static_cast<int>(state.range(0)));
        chain.StartSimplify();
        chain.WaitForSimplify();
        chain.OnIdle();
        chain.TolerancePosition = 0.5;
        state.ResumeTiming();
        chain.ApplySimplify();
        chain.WaitForSimplify();
        chain.OnIdle();
        benchmark::DoNotOptimize(chain.Points.data());
    }
}
BENCHMARK(BM_SimplifySliderMove)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The columns of a 10 s oscillogram at 48 kHz shown whole across 1200 pixels
// (400 samples per pixel, four columns each), answered by the min/max cache.
void BM_ColumnWalk(benchmark::State& state)
{
    const int n = 480000;
    std::vector<double> signal(n);
    for (int i = 0; i < n; ++i)
        signal[i] = std::sin(i * 0.013) * std::exp(-i / 120000.0);
    std::vector<float> floats(signal.begin(), signal.end());
    DrawCacheV2 cache;
    cache.Init(n);
    cache.PushChunk(floats.data(), n, 0);
    const ZADRIX::Waveform::ViewSpan span{0.0, 1200.0, n, n / 1200.0};
    std::vector<ZADRIX::Waveform::OSCLine> lines;
    for (auto _ : state)
    {
        lines.clear();
        ZADRIX::Waveform::WalkColumns(span, signal, &cache, 0.f, 1200.f, 0.33f, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_ColumnWalk)->Unit(benchmark::kMicrosecond);

// Building the cache of a new 10 s signal, as owners do after each render.
void BM_BuildDrawCache(benchmark::State& state)
{
    const int n = 480000;
    std::vector<float> floats(n);
    for (int i = 0; i < n; ++i)
        floats[i] = static_cast<float>(std::sin(i * 0.013));
    DrawCacheV2 cache;
    for (auto _ : state)
    {
        cache.Init(n);
        cache.PushChunk(floats.data(), n, 0);
        benchmark::DoNotOptimize(cache.Levels.data());
    }
}
BENCHMARK(BM_BuildDrawCache)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
