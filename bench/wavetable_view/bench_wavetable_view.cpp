// The wire-frame view of a three-wave table at the copies slider's default (155 lines of 256
// points): rebuilding its lines, and one drawing of them into a 600 x 300 view.

#include <benchmark/benchmark.h>

#include "ui/headless_editor.h"
#include "wavetable/simple3d.h"
#include "wavetable/wave_lines.h"

namespace ZADRIX::test
{
namespace
{

WaveTable ThreeWaves()
{
    WaveTable table;
    table.AddWaveFunction(0.0, WaveTable::Sine, 0);
    table.AddWaveFunction(0.5, WaveTable::Square, 0);
    table.AddWaveFunction(1.0, WaveTable::Saw, 0);
    return table;
}

void Rebuild3DLines(benchmark::State& state)
{
    const WaveTable table = ThreeWaves();
    const WaveLines::Settings settings;
    for (auto _ : state)
    {
        WaveLines::Lines lines = WaveLines::Rebuild(table, settings);
        benchmark::DoNotOptimize(lines.Objects.data());
    }
}
BENCHMARK(Rebuild3DLines)->Unit(benchmark::kMillisecond);

void DrawScene(benchmark::State& state)
{
    HeadlessEditor editor(600, 300);
    IGraphics& g = editor.Open();
    Simple3D view;
    view.Objects = WaveLines::Rebuild(ThreeWaves(), WaveLines::Settings()).Objects;
    g.AttachControl(new FuncControl(IRECT(0, 0, 600, 300), [&view](IGraphics& gg, const IRECT& r)
                                    { view.DrawScene(gg, r, {}, {}); }));
    for (auto _ : state)
    {
        g.SetAllControlsDirty();
        editor.Frame();
    }
}
BENCHMARK(DrawScene)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX::test

BENCHMARK_MAIN();
