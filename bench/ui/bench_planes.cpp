#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plane.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{
namespace
{

constexpr const char* kRoboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

// 300 labelled planes on a 1200 x 500 editor, as a busy panel would have.
struct Scene
{
    Scene()
    {
        hub.EditorDelegate = &delegate;
        hub.LayoutMan = std::make_unique<LayoutManager>(&hub);
        graphics = delegate.OpenGraphics();
        graphics->LoadFont("Roboto-Regular", kRoboto);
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
    ~Scene()
    {
        delegate.CloseGraphics();
        graphics.reset();
    }

    IGEditorDelegate delegate{1200, 500};
    Hub hub;
    std::unique_ptr<IGraphics> graphics;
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
    g->LoadFont("Roboto-Regular", kRoboto);
    IText style = DefaultTextStyle();
    for (auto _ : state)
        DrawTextInsideRect(*g, IRECT(10, 10, 190, 40), "Attack 12.5 ms", style, nullptr, 0.9f);
}
BENCHMARK(BM_DrawTextInsideRect)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
