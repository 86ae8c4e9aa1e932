// Frame costs of the graphics layer: a full redraw of an editor-sized scene of
// about 300 controls, and an idle frame in which nothing is dirty.
#include "framework/graphics/igraphics.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace ZADRIX
{
namespace
{

// The editor delegate is 1200 x 500, the same size as the graphics built in Scene.
class Delegate : public IGEditorDelegate
{
  public:
    Delegate() : IGEditorDelegate(1200, 500) {}
};

// A panel-like control: gradient rounded fill, outline, a label and a small curve.
class Tile : public IControl
{
  public:
    // The label buffer holds 16 bytes. "Row " followed by any int fits: "Row -2147483648" is 15
    // characters plus the terminator.
    Tile(const IRECT& r, int n) : IControl(r), mN(n) { std::snprintf(mLabel, sizeof(mLabel), "Row %d", n); }
    void Draw(IGraphics& g) override
    {
        const IRECT& r = GetRECT();
        g.FillRoundRect(
            IPattern::CreateLinearGradient(r, EDirection::Vertical,
                                           {{IColor(255, 60, 64, 80), 0.f}, {IColor(255, 30, 32, 40), 1.f}}),
            r, 4.f);
        g.DrawRoundRect(IColor(255, 120, 120, 140), r, 4.f, nullptr, 1.f);
        // The path is cleared first so the stroke draws only this tile's curve.
        g.PathClear();
        g.PathMoveTo(r.L + 4, r.B - 4);
        g.PathCubicBezierTo(r.L + r.W() * 0.3f, r.T + 4, r.L + r.W() * 0.6f, r.B - 4, r.R - 4, r.T + 6);
        g.PathStroke(IColor(255, 255, 179, 0), 1.5f);
        g.DrawText(IText(11, COLOR_WHITE), mLabel, r);
    }

  private:
    int mN;
    char mLabel[16];
};

struct Scene
{
    // The constructor ends with one frame, so the first painting is done before any timing starts.
    Scene()
    {
        g.AddResourcePath("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF");
        g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
        g.AttachPanelBackground(IPattern(IColor(255, 20, 22, 28)));
        // 30 x 10 tiles of 38 x 48 with 2 px gaps: 300 controls over 1200 x 500.
        int n = 0;
        // Tile n sits at (col*40+1, row*50+1). The last tile, col 29 and row 9, spans x 1161 to
        // 1199 and y 451 to 499, inside 1200 x 500.
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 30; ++col)
                g.AttachControl(new Tile(IRECT::MakeXYWH(col * 40.f + 1, row * 50.f + 1, 38, 48), n++));
        g.OnFrame();
    }
    // dlg is declared before g, so it is constructed first. g's initializer depends on that order.
    Delegate dlg;
    IGraphics g{dlg, 1200, 500};
};

void BM_FullRedraw300Controls(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        scene.g.SetAllControlsDirty();
        // The list is made inside the loop, so building it is part of the measured cost.
        IRECTList painted;
        scene.g.OnFrame(&painted);
        benchmark::DoNotOptimize(painted.Size());
    }
    state.counters["controls"] = scene.g.NControls();
}
BENCHMARK(BM_FullRedraw300Controls)->Unit(benchmark::kMillisecond);

void BM_IdleFrameNothingDirty(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        IRECTList painted;
        benchmark::DoNotOptimize(scene.g.OnFrame(&painted));
    }
}
BENCHMARK(BM_IdleFrameNothingDirty)->Unit(benchmark::kMicrosecond);

void BM_OneControlDirty(benchmark::State& state)
{
    Scene scene;
    // Only this one control is marked dirty each pass, so the frame repaints just its area.
    IControl* c = scene.g.GetControl(150);
    for (auto _ : state)
    {
        c->SetDirty(false);
        benchmark::DoNotOptimize(scene.g.OnFrame());
    }
}
BENCHMARK(BM_OneControlDirty)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
