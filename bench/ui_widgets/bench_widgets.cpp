#include <benchmark/benchmark.h>

#include <memory>

#include "curves/data_pixel_bridge.h"
#include "foundation/program_globals.h"
#include "framework/graphics/igraphics.h"
#include "ui/headless_editor.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/grid_lines.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/lib_credits.h"

namespace ZADRIX
{
namespace
{

// A headless 1200 x 500 editor with the services the widgets reach.
struct Editor : test::HeadlessEditor
{
    Editor() { Open(); }
};

// The oscillator's keyboard: 132 keys up the side of a 500 px view, one held.
void BM_KeyBoard132Keys(benchmark::State& state)
{
    Editor editor;
    KeyBoard keyboard;
    const IRECT rect(0, 0, 60, 500);
    keyboard.Construct(&editor.hub, "KeyBoard", -1, &rect, nullptr, nullptr, false, false);
    keyboard.Keys.resize(132);
    for (size_t i = 0; i < keyboard.Keys.size(); ++i)
        keyboard.Keys[i].Note = static_cast<double>(i);
    keyboard.Keys[60].Pressed = true;
    keyboard.KeyBoardPlane.Attach(editor.graphics.get(), -1);
    editor.graphics->OnFrame();
    for (auto _ : state)
    {
        keyboard.KeyBoardPlane.RePaint(nullptr);
        editor.graphics->OnFrame();
    }
}
BENCHMARK(BM_KeyBoard132Keys)->Unit(benchmark::kMicrosecond);

// The automatic grid over one second at 48 kHz shown across 1200 px, at 120 bpm:
// calculated and drawn with its labels.
void BM_GridAcross1200Pixels(benchmark::State& state)
{
    SamplesPerBeat.store(24000.0);
    SampleRate.store(48000.0);
    Editor editor;
    int32_t samples = 48000;
    double origin = 0.0;
    DataPixelBridge bridge;
    bridge.Construct();
    bridge.DataSize = &samples;
    bridge.StartMargin = bridge.EndMargin = 0.f;
    bridge.SetRect(IRECT(0, 0, 1200, 500));
    bridge.InitView(false, false);
    GridLines grid;
    const IRECT rect(0, 0, 1200, 500);
    grid.Construct(&bridge, &origin, &editor.hub, "Plane:GridLines", -1, &rect, nullptr, nullptr, false,
                   false);
    grid.Calculate(true); // before the attach's resize makes the grid in force the spacing
    grid.GridPlane.Attach(editor.graphics.get(), -1);
    for (auto _ : state)
    {
        grid.Calculate(true);
        grid.GridPlane.RePaint(nullptr);
        editor.graphics->OnFrame();
    }
    state.counters["lines"] = static_cast<double>(grid.Lines.size());
}
BENCHMARK(BM_GridAcross1200Pixels)->Unit(benchmark::kMicrosecond);

// A frame in which nothing changed, with the credits panel shown (in full mode,
// the pointer on a row): nothing should be drawn. "painted" is the share of
// such frames that drew anything.
void BM_IdleFrameWithCreditsShown(benchmark::State& state)
{
    Editor editor;
    LibCredits credits;
    const IRECT rect(20, 100, 620, 480);
    credits.Construct(&editor.hub, "LibCredits", -1, &rect, nullptr, nullptr, false, false);
    credits.AddShippedCredits();
    credits.SetMiniMode(false);
    credits.Table.Attach(editor.graphics.get(), -1);
    const IRECT row = credits.Table.GetVariableByName("Cairo")->Rect;
    editor.graphics->SetMouseLocation(row.MW(), row.MH());
    editor.graphics->OnMouseOver(row.MW(), row.MH(), IMouseMod());
    for (int i = 0; i < 5; ++i)
        editor.graphics->OnFrame();
    int64_t painted = 0, frames = 0;
    for (auto _ : state)
    {
        painted += editor.graphics->OnFrame();
        ++frames;
    }
    state.counters["painted"] =
        static_cast<double>(painted) / static_cast<double>(std::max<int64_t>(frames, 1));
}
BENCHMARK(BM_IdleFrameWithCreditsShown)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
