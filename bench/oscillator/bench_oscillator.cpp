#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <sys/resource.h>

#include "devices/oscillator/kick_chain_fixture.h"
#include "devices/saturator/saturator_model.h"
#include "foundation/storage.h"
#include "presets/factory_presets.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kOneSecond = 48000;

// The page faults the process (every thread) has taken so far: a page of memory the process
// had not touched costs one.
double MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// The heavy chain's first and second render in the process's first instance, from the request to
// the hand-over on the render worker, as a host that has just loaded the plug-in and renders once or
// twice (a load, an edit) meets them; the repeated renders below have all their pages warm. Its
// renders come before any other benchmark's, in a process whose allocator has given nothing back
// yet, so it runs one iteration: "first_ms" and "second_ms" are each render's time, "first_faults"
// and "second_faults" the page faults the process took during each.
void BM_HeavyChainFreshInstance(benchmark::State& state)
{
    double ms[2] = {0.0, 0.0};
    double faults[2] = {0.0, 0.0};
    for (auto _ : state)
    {
        state.PauseTiming();
        auto f = std::make_unique<KickChainFixture>(kOneSecond);
        f->LoadHeavyChain();
        state.ResumeTiming();
        for (int render = 0; render < 2; ++render)
        {
            const double before = MinorFaults();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(f->Render());
            ms[render] +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            faults[render] += MinorFaults() - before;
        }
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
    const char* names[2][2] = {{"first_ms", "first_faults"}, {"second_ms", "second_faults"}};
    for (int render = 0; render < 2; ++render)
    {
        state.counters[names[render][0]] = benchmark::Counter(ms[render], benchmark::Counter::kAvgIterations);
        state.counters[names[render][1]] =
            benchmark::Counter(faults[render], benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_HeavyChainFreshInstance)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The oscillator's own render of one second at 48 kHz (no tail): the pitch curve, one wavetable
// read per sample and one more per harmonic that sounds. A new oscillator's falling pitch curve and
// table (a sine at the morph position 0).
void BM_OscillatorRenderOneSecond(benchmark::State& state)
{
    OscillatorFixture f(kOneSecond);
    f.main.mTailLength = 0;
    PelvonarOscillator& o = *f.osc;
    OscillatorFixture::UseTable(o, {WaveTable::Sine, WaveTable::Square, WaveTable::Triangle});
    const int harmonics = static_cast<int>(state.range(0));
    for (int n = 0; n < static_cast<int>(o.mHarmonics.List.size()); ++n)
        o.mHarmonics.List[static_cast<std::size_t>(n)].amp = n < harmonics ? 1.0 / (n + 1) : 0.0;
    o.mHarmoMixLane->Value = 50.0;
    f.main.SaveDeviceStates();
    DeviceDSP& render = *o.mRender;
    render.EvaluateLanes();
    std::vector<double> left, right;
    for (auto _ : state)
    {
        const bool completed = render.Process_Single(left, right);
        benchmark::DoNotOptimize(completed);
        benchmark::DoNotOptimize(render.mOutL.data());
    }
    state.counters["samples"] = static_cast<double>(render.mOutL.size());
}
BENCHMARK(BM_OscillatorRenderOneSecond)->ArgName("harmonics")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// Renders the fixture's chain at a record length again and again. The first render at that
// length (a user's first after a length change or a load: fresh buffers, new plans) is reported
// apart, in milliseconds, as "first_ms".
void RenderRepeatedly(benchmark::State& state, KickChainFixture& f, int record)
{
    f.main.SaveDeviceStates();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f.main.mProcessor.mEngine.Render(&f.main, record));
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state)
    {
        const bool completed = f.main.mProcessor.mEngine.Render(&f.main, record);
        benchmark::DoNotOptimize(completed);
        benchmark::DoNotOptimize(f.main.mProcessor.mEngine.mRenderL.data());
    }
    state.counters["samples"] = static_cast<double>(f.main.mProcessor.mEngine.mRenderL.size());
}

// The whole chain of the initial sound on the render worker, as an instance loads it: the
// oscillator, its equaliser (one band) and its envelope and every lane stage, over the record and
// the chain's tail of 2001 samples. At the sound's own length (a sixteenth note at 120 beats per
// minute) and at one second.
void BM_InitialPresetChainRender(benchmark::State& state)
{
    const int record = static_cast<int>(state.range(0));
    KickChainFixture f(record);
    f.LoadInitialPreset();
    RenderRepeatedly(state, f, record);
}
BENCHMARK(BM_InitialPresetChainRender)
    ->ArgName("record")
    ->Arg(kInitialPresetRecord)
    ->Arg(kOneSecond)
    ->Unit(benchmark::kMillisecond);

// Factory preset "808" (an oscillator, its envelope and a saturator) from its stored document, at
// its own length (1.4 s) and at one second.
void BM_Factory808ChainRender(benchmark::State& state)
{
    const int record = static_cast<int>(state.range(0));
    KickChainFixture f(record);
    f.main.RegisterDeviceType<PelvonarSaturator>();
    std::string_view document;
    for (std::size_t i = 0; i < kFactoryPresetTable.size(); ++i)
        if (std::string_view(kFactoryPresetTable[i].Name) == "808") document = FactoryPresetDocument(i);
    const std::string text(document);
    const StorageProcessor::StorageItem root(text, "");
    const StorageProcessor::StorageItem* devices = root.GetSIByTag("QX-Devices", true);
    if (!devices)
    {
        state.SkipWithError("no device chain in the 808 document");
        return;
    }
    f.main.StringToDevices(devices->GetValue(text, false, false), nullptr);
    RenderRepeatedly(state, f, record);
}
BENCHMARK(BM_Factory808ChainRender)
    ->ArgName("record")
    ->Arg(67200)
    ->Arg(kOneSecond)
    ->Unit(benchmark::kMillisecond);

// A heavy chain: the oscillator, a distortion, the initial sound's equaliser and envelope and a
// room, one second at 48 kHz and the chain's tail.
void BM_HeavyChainRender(benchmark::State& state)
{
    KickChainFixture f(kOneSecond);
    f.LoadHeavyChain();
    RenderRepeatedly(state, f, kOneSecond);
}
BENCHMARK(BM_HeavyChainRender)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX::test

BENCHMARK_MAIN();
