#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/graphics/igraphics.h"
#include "ui/headless_editor.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/tables/var_table.h"

namespace ZADRIX
{
namespace
{

// A table of 1,000 value rows in a 400 x 500 pane of a 1200 x 500 editor,
// 20 of them visible at a time, as a long browser or options list would be.
struct Scene : test::HeadlessEditor
{
    Scene()
    {
        Open(COLOR_BLACK);
        values.resize(1000);
        const IRECT rect(0, 0, 400, 500);
        table.Construct(&hub, "VT_Bench", -1, &rect, nullptr, nullptr, false, false);
        table.RowHeight = 25.f;
        for (size_t i = 0; i < values.size(); ++i)
        {
            values[i] = static_cast<double>(i % 100);
            table.AddVar(true, "Entry number " + std::to_string(i), &values[i], 0, 100, 0, 2);
        }
        table.Attach(graphics.get(), -1);
        graphics->OnFrame();
    }
    // Closed before the members go, as the editor closes before its planes do.
    ~Scene() override { Close(); }

    std::vector<double> values;
    VarTable table;
};

// One frame of the table after a change of one value: layout and fitted
// names come from the cache, the visible rows are drawn.
void BM_DrawTable1000(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        scene.values[3] += 0.01;
        scene.table.TablePlane.RePaint(nullptr);
        benchmark::DoNotOptimize(scene.graphics->OnFrame());
    }
}
BENCHMARK(BM_DrawTable1000)->Unit(benchmark::kMicrosecond);

// The same frame when every row name changed since the last one, so the names
// are measured again and the rows laid out again (what every frame would cost
// without the cache).
void BM_DrawTable1000_NamesChanged(benchmark::State& state)
{
    Scene scene;
    int n = 0;
    for (auto _ : state)
    {
        scene.table.TopLevel()[0]->Name = "Entry number 0." + std::to_string(++n);
        scene.table.RowHeight = (n % 2) ? 25.f : 25.001f;
        scene.table.TablePlane.RePaint(nullptr);
        benchmark::DoNotOptimize(scene.graphics->OnFrame());
    }
}
BENCHMARK(BM_DrawTable1000_NamesChanged)->Unit(benchmark::kMicrosecond);

// Finding the row under the pointer, with the layout the mouse callbacks run first.
void BM_HitTest1000(benchmark::State& state)
{
    Scene scene;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> y(1.f, 499.f);
    for (auto _ : state)
    {
        scene.table.UpdateVarRects();
        benchmark::DoNotOptimize(scene.table.RowAt(300.f, y(rng)));
    }
}
BENCHMARK(BM_HitTest1000);

// A mouse move over the table as the editor delivers it: hit test, the
// hovered row's mouse-over and every other row's mouse-out.
void BM_MouseOver1000(benchmark::State& state)
{
    Scene scene;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> y(1.f, 499.f);
    for (auto _ : state)
    {
        const float py = y(rng);
        scene.graphics->SetMouseLocation(300.f, py);
        benchmark::DoNotOptimize(scene.graphics->OnMouseOver(300.f, py, IMouseMod()));
    }
}
BENCHMARK(BM_MouseOver1000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
