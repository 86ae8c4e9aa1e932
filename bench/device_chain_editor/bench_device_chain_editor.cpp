#include <benchmark/benchmark.h>

#include <chrono>

#include "devices/chain_editor/editor_fixture.h"

namespace ZADRIX::test
{
namespace
{

// Eight effects of four lanes each (mix, gain, pan, width) in an open editor, the pointer over
// the device table so that every tile draws its decorations fully.
struct Panel : EditorFixture
{
    Panel()
    {
        Open();
        devices = {Add<PelvonarDevice::kEnvelope>(), Add<PelvonarDevice::kEQ>(),
                   Add<PelvonarDevice::kPitch>(),    Add<PelvonarDevice::kSaturator>(),
                   Add<PelvonarDevice::kClipper>(),  Add<PelvonarDevice::kRoom>(),
                   Add<PelvonarDevice::kTool>(),     Add<PelvonarDevice::kFilter>()};
        main.SelectDevice(devices[3], true, true);
        devices[3]->mPanLane->SetUseValue(false);
        Layout();
        const IRECT t = main.mDeviceTable.TablePlane.Rect();
        editor.Move(t.MW(), t.MH());
        editor.nowMs += 1000; // the fade has run its course
        editor.Frame();
    }
    std::vector<PelvonarDevice*> devices;
};

// One redraw of the device table with its eight tiles (arg 0), or of everything of the chain in
// the editor: the table, the selected device's controls with its lanes and its curve (arg 1).
void BM_DevicePanelRedraw(benchmark::State& state)
{
    Panel p;
    const bool everything = state.range(0) != 0;
    bool first = true;
    std::chrono::steady_clock::time_point start;
    // The first redraw after the editor opened is reported apart, as "first_ms".
    for (auto _ : state)
    {
        if (first) start = std::chrono::steady_clock::now();
        if (everything)
        {
            // Every cached drawing is dropped, so every plane of the chain draws afresh.
            IGraphics& g = p.editor.G();
            for (int i = 0; i < g.NControls(); ++i)
                if (auto* control = dynamic_cast<Plane::Graphics*>(g.GetControl(i));
                    control && control->OwnerPlane)
                    control->OwnerPlane->RePaint(nullptr);
        }
        else
            p.main.mDeviceTable.TablePlane.RePaint(nullptr);
        p.editor.Frame();
        if (first)
        {
            state.counters["first_ms"] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            first = false;
        }
    }
}
BENCHMARK(BM_DevicePanelRedraw)->ArgName("everything")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A selection change: every device's planes re-attached in drawing order, the oscillograms and the
// collapse states refreshed.
void BM_AttachOrderOnSelectionChange(benchmark::State& state)
{
    Panel p;
    std::size_t next = 0;
    for (auto _ : state)
    {
        p.main.SelectDevice(p.devices[next], true, true);
        next = (next + 1) % p.devices.size();
    }
}
BENCHMARK(BM_AttachOrderOnSelectionChange)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ZADRIX::test

BENCHMARK_MAIN();
