#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include <chrono>

#include "devices/chain_editor/editor_fixture.h"
#include "devices/oscillator/oscillator_editor.h"
#include "devices/oscillator/oscillator_fixture.h"

namespace ZADRIX::test
{
namespace
{

// One selected oscillator in an open editor with the keyboard strip beside the chain view: its
// pitch curve, keys, phase-start marker and lane table, and with the side panel open its
// wavetable panel and harmonics editor too.
struct Scene : EditorFixture
{
    explicit Scene(bool sidePanel)
    {
        keyStrip.Construct();
        keyStrip.Horizontal = false;
        keyStrip.Inverted = true;
        keyStrip.StartMargin = keyStrip.EndMargin = 0.f;
        keyStrip.SetRect(IRECT(0.f, 70.f, 10.f, 490.f));
        keyStrip.InitView(false, false);
        window.KeyStripBridge = &keyStrip;
        // The side panel beside the menu, 420 wide.
        window.SidePanelRight = 545.f;
        window.SidePanelRect = IRECT(125.f, 70.f, 545.f, 490.f);
        main.RegisterDeviceType<PelvonarOscillator>();
        osc = static_cast<PelvonarOscillator*>(main.AddDevice<PelvonarOscillator>(-1, nullptr, true));
        Open();
        Layout();
        if (sidePanel) osc->EditorFrame()->mShowSidePanel(true, -1.f);
        editor.Move(400.f, 300.f);
        editor.Frame();
    }
    DataPixelBridge keyStrip;
    PelvonarOscillator* osc = nullptr;
};

// One full repaint of the editor with the oscillator selected: every plane draws afresh, the side
// panel closed (arg 0) or open (arg 1). The first repaint after the editor opened is reported
// apart, as "first_ms".
void BM_OscillatorEditorRepaint(benchmark::State& state)
{
    Scene s(state.range(0) != 0);
    IGraphics& g = s.editor.G();
    auto repaint = [&]
    {
        for (int i = 0; i < g.NControls(); ++i)
            if (auto* control = dynamic_cast<Plane::Graphics*>(g.GetControl(i));
                control && control->OwnerPlane)
                control->OwnerPlane->RePaint(nullptr);
        s.editor.Frame();
    };
    const auto start = std::chrono::steady_clock::now();
    repaint();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state)
        repaint();
}
BENCHMARK(BM_OscillatorEditorRepaint)->ArgName("sidepanel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Oscillators built from stored text, as a load builds them: copies of one whole oscillator's
// element (a new oscillator, every part written) read into a chain whose editor is closed. Arg 0:
// a chain without an editor; arg 1: the main chain with its editor, the window closed. Reports the
// time and the heap each device takes (the chain is emptied by the next load, which is timed too).
void BM_OscillatorFromStoredText(benchmark::State& state)
{
    constexpr int kDevices = 64;
    const bool withEditor = state.range(0) != 0;
    std::unique_ptr<EditorFixture> editorChain;
    std::unique_ptr<OscillatorFixture> headlessChain;
    DeviceManager* chain = nullptr;
    if (withEditor)
    {
        editorChain = std::make_unique<EditorFixture>();
        editorChain->main.RegisterDeviceType<PelvonarOscillator>();
        chain = &editorChain->main;
        chain->AddDevice<PelvonarOscillator>(-1, nullptr, false);
    }
    else
    {
        headlessChain = std::make_unique<OscillatorFixture>();
        chain = &headlessChain->main;
    }
    const std::string one = chain->DeviceToString(chain->GetAllDevices().front());
    std::string devices;
    for (int i = 0; i < kDevices; ++i)
        devices += one;
    const std::string text = MakeStorageString("QX-Devices", devices);
    const StorageProcessor::StorageItem root(text, "");
    const StorageProcessor::StorageItem* item = root.GetSIByTag("QX-Devices", false);

    chain->DeleteAllDevices();
    const double emptyHeap = static_cast<double>(mallinfo2().uordblks);
    chain->StringToDevices(text, item);
    const double heapPerDevice = (static_cast<double>(mallinfo2().uordblks) - emptyHeap) / kDevices;
    for (auto _ : state)
        chain->StringToDevices(text, item);
    state.counters["device_us"] = benchmark::Counter(kDevices, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
    state.counters["device_KB"] = heapPerDevice / 1024.0;
    state.counters["text_KB"] = static_cast<double>(one.size()) / 1024.0;
}
BENCHMARK(BM_OscillatorFromStoredText)->ArgName("editor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX::test

BENCHMARK_MAIN();
