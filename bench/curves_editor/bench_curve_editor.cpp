#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "curves/editor/curve_editor.h"
#include "framework/graphics/igraphics.h"
#include "ui/headless_editor.h"

namespace ZADRIX
{
namespace
{

// A 1200 x 300 curve plane on a 1200 x 500 editor, with the pointer resting on
// one of its points (adjusters, tags and the work-area border all drawn).
struct Scene : test::HeadlessEditor
{
    explicit Scene(int points)
    {
        Open();
        for (int i = 0; i < points; ++i)
        {
            const double x = i / (points - 1.0);
            chain.AddPoint(x, 0.5 + 0.35 * std::sin(x * 11.0), 0.3, 0.7, false, false, true, {}, {}, false);
        }
        chain.RepairPointChain(true);
        const IRECT rect(0, 100, 1200, 400);
        curve.Construct(&hub, "Curve", -1, &rect, nullptr, nullptr, false, false);
        curve.Tags.callbacks.PointTagFunc = [](Point p) {
            return TagSystem::Tag{{{{std::to_string(static_cast<int>(p.y))}, {}, {}}}, 1.f};
        };
        curve.CurvePlane.Attach(graphics.get(), -1);
        const BezierChain::SplinePoint& middle = *chain.Points[chain.Points.size() / 2];
        const float x = curve.Perc2PX(middle.xperc), y = static_cast<float>(curve.PercToPY(middle.yperc));
        graphics->SetMouseLocation(x, y);
        graphics->OnMouseOver(x, y, IMouseMod());
        graphics->OnFrame();
    }
    // Closed before the members go, as the editor closes before its planes do.
    ~Scene() override { Close(); }

    BezierChain chain;
    CurveEditor curve{chain};
};

// One full repaint of the curve plane, as after every pointer move over it.
void BM_CurvePlaneRepaint(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        scene.curve.CurvePlane.RePaint(scene.graphics.get());
        scene.graphics->OnFrame();
    }
}
BENCHMARK(BM_CurvePlaneRepaint)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// A pointer move across the plane: the hover evaluation and the repaint it asks for. The first
// move after the editor opened is reported apart, as "first_ms".
void BM_CurveHoverMove(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    float x = 10.f;
    auto move = [&]
    {
        x = x > 1190.f ? 10.f : x + 7.f;
        scene.graphics->SetMouseLocation(x, 250.f);
        scene.graphics->OnMouseOver(x, 250.f, IMouseMod());
        scene.graphics->OnFrame();
    };
    const auto start = std::chrono::steady_clock::now();
    move();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state)
        move();
}
BENCHMARK(BM_CurveHoverMove)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
