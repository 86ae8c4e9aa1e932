// The wavetable panel over a three-wave table at the copies slider's default (150 copies, three wave
// lines, the morphed and the position line) in a 1200 x 500 editor, the panel at (0, 0)-(1000, 500):
// rebuilding its 3-D lines, drawing the whole panel, and redrawing the 3-D view alone as a drag does.

#include <benchmark/benchmark.h>

#include "ui/headless_editor.h"
#include "ui/tool_tips.h"
#include "wavetable/wave_table_gui_editor.h"

namespace ZADRIX::test
{
namespace
{

struct Scene : HeadlessEditor
{
    Scene()
    {
        hub.Tips = std::make_unique<ToolTips>(&hub, "ToolTips");
        Open(COLOR_BLACK);
        panel.Construct(&hub, "Bench:WaveTableEditor", &table, &library);
        panel.GetBoundsFunc = [] { return IRECT(0, 0, 1000, 500); };
        panel.UpdateBounds();
        panel.Attach(G(), -1);
        Frame();
    }
    ~Scene() override { Close(); }

    SampleLibrary library;
    WaveTable table;
    WaveTableEditorGUI panel;
};

void PanelRebuild3DLines(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        scene.panel.Rebuild3DLines();
        scene.panel.Prepare3DScene();
        benchmark::DoNotOptimize(scene.panel.View3D.Objects.data());
    }
    state.counters["objects"] = static_cast<double>(scene.panel.View3D.Objects.size());
}
BENCHMARK(PanelRebuild3DLines)->Unit(benchmark::kMillisecond);

void PanelDrawWhole(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        scene.G().SetAllControlsDirty();
        scene.Frame();
    }
}
BENCHMARK(PanelDrawWhole)->Unit(benchmark::kMillisecond);

// A step of a rotating drag: the angle moves and only the 3-D view is drawn again. The drag goes
// back and forth so that the view stays near its start.
void PanelRotateStep(benchmark::State& state)
{
    Scene scene;
    double step = 1.0;
    for (auto _ : state)
    {
        step = -step;
        scene.panel.View3D.Drag(false, step, 0.5 * step);
        scene.panel.View3DPlane.RePaint(nullptr);
        scene.Frame();
    }
}
BENCHMARK(PanelRotateStep)->Unit(benchmark::kMillisecond);

// A table edit: the panel rebuilds everything and draws again.
void PanelRebuildAndDraw(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        scene.panel.ReBuild();
        scene.Frame();
    }
}
BENCHMARK(PanelRebuildAndDraw)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX::test

BENCHMARK_MAIN();
