// What the main window costs per frame with the initial sound's three devices (oscillator,
// equaliser, envelope) on show: a full redraw at three window sizes, every page drawn afresh, an
// idle frame, a frame while a point of the pitch curve is dragged, and the layout refresh a drag
// step runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "devices/oscillator/oscillator_editor.h"
#include "devices/oscillator/oscillator_model.h"
#include "framework/graphics/igraphics.h"
#include "support/pelvonar_rig.h"
#include "support/temp_folder.h"
#include "ui/plane_graphics.h"

namespace
{

using namespace ZADRIX;

// One instance with the initial sound rendered and its editor open and attached, at a size.
struct OpenWindow
{
    explicit OpenWindow(int w, int h)
    {
        if (!rig.SettleMainChain()) return;
        graphics = rig.plug->OpenGraphics();
        if (!graphics) return;
        // The window attaches at the first idle pass a little after the background.
        for (int pass = 0; pass < 200 && !Main().IsAttached; ++pass)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Main().OnIdle();
        }
        graphics->Resize(w, h, 1.f, false);
        Settle();
    }
    ~OpenWindow()
    {
        if (graphics) rig.plug->CloseGraphics();
    }
    ZadrixPelvonar& Main() { return rig.Main(); }
    bool Ok() const { return graphics && rig.plug->GetMain()->IsAttached; }
    // Idle passes and frames until nothing is left to draw.
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
        {
            Main().OnIdle();
            graphics->OnFrame();
        }
    }

    test::OwnHome home{"pelvonar_main_window_bench"};
    Testing::PelvonarRig rig{Testing::Hosting::kUnhosted};
    std::unique_ptr<IGraphics> graphics;
};

void BM_FullRedraw(benchmark::State& state)
{
    OpenWindow window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!window.Ok()) return state.SkipWithError("the window did not open");
    for (auto _ : state)
    {
        window.graphics->SetAllControlsDirty();
        window.graphics->OnFrame();
    }
}
BENCHMARK(BM_FullRedraw)
    ->Args({1200, 500})
    ->Args({600, 250})
    ->Args({2400, 1000})
    ->Unit(benchmark::kMillisecond);

// Every plane of the editor drops its kept drawing and draws afresh in the next frame.
void RepaintEveryPlane(IGraphics& g)
{
    for (int i = 0; i < g.NControls(); ++i)
        if (auto* control = dynamic_cast<Plane::Graphics*>(g.GetControl(i)); control && control->OwnerPlane)
            control->OwnerPlane->RePaint(nullptr);
}

// A page of the window at 1200 x 500 drawn afresh, every plane anew: the main window with each of
// the initial sound's devices selected (pages 0 to 2), the options panel's presets page (3) and its
// configuration page (4). The first frame that shows the page is reported apart, as "first_ms".
void BM_PageRepaint(benchmark::State& state)
{
    OpenWindow window(1200, 500);
    if (!window.Ok()) return state.SkipWithError("the window did not open");
    ZadrixPelvonar& m = window.Main();
    IGraphics& g = *window.graphics;
    const auto page = static_cast<std::size_t>(state.range(0));
    const auto start = std::chrono::steady_clock::now();
    if (page < 3)
    {
        const std::vector<PelvonarDevice*> devices = m.MainChain.GetAllDevices();
        if (page >= devices.size()) return state.SkipWithError("the initial sound has fewer devices");
        m.MainChain.SelectDevice(devices[page], true, true);
    }
    else
    {
        m.SetShowOptions(true);
        m.SetOptionsSubMenu(page == 3);
    }
    m.OnIdle();
    g.OnFrame();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    window.Settle();
    for (auto _ : state)
    {
        RepaintEveryPlane(g);
        g.OnFrame();
    }
}
BENCHMARK(BM_PageRepaint)->ArgName("page")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_IdleFrame(benchmark::State& state)
{
    OpenWindow window(1200, 500);
    if (!window.Ok()) return state.SkipWithError("the window did not open");
    IRECTList painted;
    double area = 0.0;
    for (auto _ : state)
    {
        window.graphics->OnFrame(&painted);
        for (int i = 0; i < painted.Size(); ++i)
            area += painted.Get(i).W() * painted.Get(i).H();
    }
    state.counters["painted px/frame"] = benchmark::Counter(area / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

void BM_CurveDragFrame(benchmark::State& state)
{
    OpenWindow window(1200, 500);
    if (!window.Ok()) return state.SkipWithError("the window did not open");
    const auto oscillators = window.Main().MainChain.GetAllDevicesOfThisType<PelvonarOscillator>();
    if (oscillators.empty() || !oscillators[0]->mEditor || oscillators[0]->mPitchCurve.Points.size() < 3)
        return state.SkipWithError("no pitch curve to drag");
    CurveEditor& curve = oscillators[0]->mEditor->mCurve;
    const IRECT point = curve.GetPointRect(oscillators[0]->mPitchCurve.Points[2].get());
    IGraphics& g = *window.graphics;
    float x = point.MW(), y = point.MH();
    g.SetMouseLocation(x, y);
    g.OnMouseOver(x, y, {});
    g.OnMouseDown({IMouseInfo{x, y, 0.f, 0.f, IMouseMod(true)}});
    float dy = 1.f;
    using Clock = std::chrono::steady_clock;
    double idleMs = 0.0, frameMs = 0.0, area = 0.0;
    IRECTList painted;
    for (auto _ : state)
    {
        // Up and down by a pixel: the point moves on every frame.
        y += dy;
        dy = -dy;
        g.SetMouseLocation(x, y);
        g.OnMouseDrag({IMouseInfo{x, y, 0.f, dy, IMouseMod(true)}});
        const auto t0 = Clock::now();
        window.Main().OnIdle();
        const auto t1 = Clock::now();
        g.OnFrame(&painted);
        const auto t2 = Clock::now();
        idleMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        frameMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        for (int i = 0; i < painted.Size(); ++i)
            area += painted.Get(i).W() * painted.Get(i).H();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["idle ms"] = idleMs / n;
    state.counters["frame ms"] = frameMs / n;
    state.counters["painted px/frame"] = area / n;
    g.OnMouseUp({IMouseInfo{x, y, 0.f, 0.f, IMouseMod(true)}});
}
BENCHMARK(BM_CurveDragFrame)->Unit(benchmark::kMillisecond);

void BM_PixelBridgeUpdate(benchmark::State& state)
{
    OpenWindow window(1200, 500);
    if (!window.Ok()) return state.SkipWithError("the window did not open");
    DataPixelBridge& bridge = window.Main().ChainViewPort.DataBridge;
    float dy = 1.f;
    for (auto _ : state)
    {
        // A zoom step of a drag, then the refresh that every drag step runs.
        state.PauseTiming();
        bridge.AdjustView(600.f, 300.f, 0.f, dy);
        dy = -dy;
        state.ResumeTiming();
        window.Main().PixelBridgeUpdate();
    }
}
BENCHMARK(BM_PixelBridgeUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
