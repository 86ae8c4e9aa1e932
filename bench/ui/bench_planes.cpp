#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/headless_editor.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plane.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{
namespace
{

// 300 labelled planes on a 1200 x 500 editor, as a busy panel would have.
struct Scene : test::HeadlessEditor
{
    Scene()
    {
        Open();
        PlaneStyle style(0.2f, IColor(255, 60, 60, 70), IBlend());
        style.BorderOn = true;
        for (int i = 0; i < 300; ++i)
        {
            auto plane = std::make_unique<Plane>();
            const float x = static_cast<float>((i % 20) * 60), y = static_cast<float>((i / 20) * 33);
            const IRECT rect(x + 2, y + 2, x + 58, y + 31);
            style.Text = "Knob " + std::to_string(i);
            plane->ConstructAndRegister(&hub, "P:" + std::to_string(i), -1, &rect, &style, nullptr, false);
            plane->Attach(graphics.get(), -1);
            planes.push_back(std::move(plane));
        }
        graphics->OnFrame();
    }
    // Closed before the members go, as the editor closes before its planes do.
    ~Scene() override { Close(); }

    std::vector<std::unique_ptr<Plane>> planes;
};

// Every plane repainted from its cached layer (dirty, not invalidated).
void BM_FullFrameFromCachedLayers(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        for (auto& p : scene.planes)
            p->Control->SetDirty(false, -1);
        scene.graphics->OnFrame();
    }
}
BENCHMARK(BM_FullFrameFromCachedLayers)->Unit(benchmark::kMillisecond);

// Every plane re-rendered: style, border and fitted text.
void BM_FullFrameRerendered(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        for (auto& p : scene.planes)
            p->RePaint(nullptr);
        scene.graphics->OnFrame();
    }
}
BENCHMARK(BM_FullFrameRerendered)->Unit(benchmark::kMillisecond);

void BM_DrawTextInsideRect(benchmark::State& state)
{
    IGEditorDelegate delegate{400, 200};
    auto g = MakeGraphics(delegate, 400, 200);
    g->LoadFont("Roboto-Regular", test::kRobotoPath);
    IText style = DefaultTextStyle();
    for (auto _ : state)
        DrawTextInsideRect(*g, IRECT(10, 10, 190, 40), "Attack 12.5 ms", style, nullptr, 0.9f);
}
BENCHMARK(BM_DrawTextInsideRect)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
