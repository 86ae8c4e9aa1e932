// The equaliser, filter and multiband devices: their renders on the chain's worker and one frame
// of the equaliser's editor.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "devices/equalizer/eq_editor.h"
#include "devices/signal_chain_fixture.h"
#include "ui/headless_editor.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kOneSecond = 48000;

std::vector<double> Noise(std::size_t n)
{
    std::vector<double> x(n);
    unsigned state = 12345u;
    for (double& v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<double>(state) / 4294967296.0 * 2.0 - 1.0;
    }
    return x;
}

// The equaliser's render of both channels (one transform pair each) with four bands, for a sound
// whose length needs the FFT size given: 20000 samples fit 32768, one second needs 65536.
void BM_EqualizerRender(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const std::size_t n = size == 32768 ? 20000 : kOneSecond;
    const std::vector<double> input = Noise(n);
    SignalChain chain(input);
    auto* eq = chain.Add<PelvonarEQ>();
    eq->Bands().AddEQBand(60.0, Filter::HighPass, 0.707, -3.0, 4, false);
    eq->Bands().AddEQBand(400.0, Filter::Bell, 2.0, 4.0, 1, false);
    eq->Bands().AddEQBand(2500.0, Filter::Notch, 3.0, 0.0, 1, false);
    eq->Bands().AddEQBand(9000.0, Filter::HighShelf, 1.0, -6.0, 2, false);
    chain.main.SaveDeviceStates();
    PelvonarEQ::dsp& render = *eq->mRender;
    for (auto _ : state)
    {
        render.mOutL.assign(input.begin(), input.end());
        render.mOutR.assign(input.begin(), input.end());
        render.Process();
        benchmark::DoNotOptimize(render.mOutR.data());
    }
    state.counters["fft"] = render.FFT.GetFFTSize();
}
BENCHMARK(BM_EqualizerRender)->ArgName("fft")->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond);

// The filter at order 8 (eight passes each way) over one second at 48 kHz: with static lanes one
// set of coefficients serves every sample; with a frequency curve each sample has its own.
void BM_FilterOrder8OneSecond(benchmark::State& state)
{
    const std::vector<double> input = Noise(kOneSecond);
    SignalChain chain(input);
    chain.main.mTailLength = 0;
    auto* filter = chain.Add<PelvonarFilter>();
    filter->order = 8;
    filter->mTypeLane->Value = PelvonarFilter::kPeak;
    filter->mFilterGainLane->Value = 3.0;
    if (state.range(0) != 0)
    {
        filter->mFreqLane->SetUseValue(false);
        filter->mFreqLane->Curve.AddPoint(0.4, 0.8, 0.5, 0.5, false, false, true, {}, {}, true);
    }
    chain.main.SaveDeviceStates();
    PelvonarFilter::dsp& render = *filter->mRender;
    render.EvaluateLanes();
    for (auto _ : state)
    {
        render.mOutL.assign(input.begin(), input.end());
        render.mOutR.assign(input.begin(), input.end());
        render.Process();
        benchmark::DoNotOptimize(render.mOutR.data());
    }
}
BENCHMARK(BM_FilterOrder8OneSecond)->ArgName("curve")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A four-band multiband over one second: each band a render of the device and its (empty) band
// chain, summed by the chain.
void BM_MultibandFourBandsOneSecond(benchmark::State& state)
{
    const std::vector<double> input = Noise(kOneSecond);
    SignalChain chain(input);
    auto* split = chain.Add<PelvonarMultiband>();
    split->SetNumBands(4, false);
    chain.main.SaveDeviceStates();
    for (auto _ : state)
    {
        const bool completed = chain.main.mProcessor.mEngine.Render(&chain.main, kOneSecond);
        benchmark::DoNotOptimize(completed);
        benchmark::DoNotOptimize(chain.main.mProcessor.mEngine.mRenderL.data());
    }
}
BENCHMARK(BM_MultibandFourBandsOneSecond)->Unit(benchmark::kMillisecond);

// One frame of the equaliser's editor at the design size with ten bands, one of them current and
// a spectrum shown: every plane drawn afresh.
void BM_EqualizerFrameTenBands(benchmark::State& state)
{
    HeadlessEditor editor;
    IGraphics& g = editor.Open();
    const IRECT area(10.f, 100.f, 920.f, 490.f);
    EQGUI eq;
    eq.Construct(&editor.hub, "EQ:EQ", &area, nullptr);
    eq.SetKeys(0.0, 131.0);
    eq.Attach(&g, -1);
    eq.SetBounds(area, 35, 44);
    const Filter::eFilterType types[] = {Filter::HighPass, Filter::LowShelf, Filter::Bell, Filter::BandPass,
                                         Filter::Notch};
    BezierChain::SplinePoint* current = nullptr;
    for (int i = 0; i < 10; ++i)
        current =
            eq.AddEQBand(40.0 * std::pow(2.0, i * 0.85), types[i % 5], 1.5, (i % 3 - 1) * 4.0, 2, false);
    eq.BandChain.ActivePoint = current;
    eq.Spectrum.assign(132 * 12, 0.01f);
    for (auto _ : state)
    {
        g.SetAllControlsDirty();
        editor.Frame();
    }
}
BENCHMARK(BM_EqualizerFrameTenBands)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX::test

BENCHMARK_MAIN();
