#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "framework/graphics/ig_editor_delegate.h"
#include "framework/graphics/igraphics.h"
#include "plugin/engine/idle_queue.h"
#include "theme/editor/theme_editor_panel.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plug_master.h"

namespace ZADRIX
{
namespace
{

constexpr const char* kRoboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

std::string NoDocuments()
{
    return "/nonexistent/Documents";
}

// The palette set-up of one instance, on an engine just made (with its
// demonstration theme) and members at their defaults.
void BM_SetupColors(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto engine = std::make_unique<ColorManager>();
        auto colors = std::make_unique<PaletteColors>();
        state.ResumeTiming();
        SetupPalette(*engine, *colors, NoDocuments);
        benchmark::DoNotOptimize(colors->Members.data());
        state.PauseTiming();
        engine.reset();
        colors.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetupColors)->Unit(benchmark::kMillisecond);

// The built-in palette in an open theme editor of a 1200 x 500 editor.
struct OpenThemeEditor
{
    OpenThemeEditor()
    {
        hub.EditorDelegate = &delegate;
        hub.Idle = &idle;
        hub.LayoutMan = std::make_unique<LayoutManager>(&hub);
        hub.Master = std::make_unique<PlugMaster>(&hub, "PlugMaster");
        hub.Master->Node().Rect = IRECT(0, 0, 1200, 500);
        SetupPalette(engine, colors, NoDocuments);
        panel = std::make_unique<ThemeEditorPanel>(&hub, engine);
        graphics = delegate.OpenGraphics();
        graphics->LoadFont("Roboto-Regular", kRoboto);
        panel->ToggleUIFunc();
        idle.RunOnIdleFuncs();
        graphics->OnFrame();
    }
    ~OpenThemeEditor()
    {
        panel.reset();
        delegate.CloseGraphics();
        graphics.reset();
    }

    // One step of a G.Sat drag, as the global controls make it, and the idle
    // step's notification of every control.
    void DragStep(double saturation)
    {
        panel->GlobalControls.GlobalSatValue = saturation;
        panel->GlobalControls.SatChanged();
        idle.RunOnIdleFuncs();
    }

    IGEditorDelegate delegate{1200, 500};
    IdleQueue idle;
    Hub hub;
    ColorManager engine;
    PaletteColors colors;
    std::unique_ptr<ThemeEditorPanel> panel;
    std::unique_ptr<IGraphics> graphics;
};

void BM_GlobalSaturationDragStep(benchmark::State& state)
{
    OpenThemeEditor scene;
    int i = 0;
    for (auto _ : state)
        scene.DragStep((++i % 2) ? -20.0 : 20.0);
}
BENCHMARK(BM_GlobalSaturationDragStep)->Unit(benchmark::kMillisecond);

// The same step followed by the frame that shows it.
void BM_GlobalSaturationDragStepAndFrame(benchmark::State& state)
{
    OpenThemeEditor scene;
    int i = 0;
    for (auto _ : state)
    {
        scene.DragStep((++i % 2) ? -20.0 : 20.0);
        scene.graphics->OnFrame();
    }
}
BENCHMARK(BM_GlobalSaturationDragStepAndFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
