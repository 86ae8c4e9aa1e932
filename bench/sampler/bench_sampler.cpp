// The sampler: one second of stereo rendered at 48 kHz from a 44.1 kHz sample (its resample cache
// built once, before the timing), with and without the state copy that precedes every render; and
// the library's memory after a hundred one-second files were auditioned in the browser.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "devices/sampler/sampler_fixture.h"

namespace ZADRIX::test
{
namespace
{

constexpr int kOneSecond = 48000;

std::vector<double> Tone(double hz, int frames, double rate, double gain)
{
    std::vector<double> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<std::size_t>(i)] =
            gain * std::exp(-i / rate * 6.0) * std::sin(2.0 * std::numbers::pi * hz * i / rate);
    return s;
}

void BM_SamplerRenderOneSecond(benchmark::State& state)
{
    const bool withStateCopy = state.range(0) != 0;
    SamplerChain chain(kOneSecond);
    chain.main.mTailLength = 0;
    PelvonarSampler& s = *chain.Sampler();
    // A stereo sample of a second at 44.1 kHz; loading it builds the 48 kHz cache once.
    s.LoadSample(chain.Stored({Tone(55.0, 44100, 44100.0, 0.9), Tone(82.5, 44100, 44100.0, 0.7)}, 44100),
                 false, false);
    s.mModifier.values.stretch = 1.0;
    chain.main.SaveDeviceStates();
    std::vector<double> L(kOneSecond), R(kOneSecond);
    for (auto _ : state)
    {
        if (withStateCopy) chain.main.SaveDeviceStates();
        std::fill(L.begin(), L.end(), 0.0);
        std::fill(R.begin(), R.end(), 0.0);
        s.mDSP->EvaluateLanes();
        const bool completed = s.mDSP->Process_Single(L, R);
        s.mDSP->GainPanWidth(s.mDSP->mOutL, s.mDSP->mOutR);
        benchmark::DoNotOptimize(completed);
        benchmark::DoNotOptimize(s.mDSP->mOutL.data());
    }
}
BENCHMARK(BM_SamplerRenderOneSecond)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("with_state_copy")
    ->Unit(benchmark::kMicrosecond);

// A hundred different one-second stereo files at 44.1 kHz activated one after the other, each read,
// stored and loaded into the sampler (which builds its 48 kHz cache), as a user auditions a folder.
void BM_LibraryAfterAuditioning(benchmark::State& state)
{
    double bytes = 0.0, samples = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        SamplerChain chain(kOneSecond);
        PelvonarSampler& s = *chain.Sampler();
        std::vector<std::filesystem::path> files;
        for (int i = 0; i < 100; ++i)
            files.push_back(chain.Put(
                "f" + std::to_string(i) + ".wav",
                Wav16({Tone(40.0 + i, 44100, 44100.0, 0.8), Tone(60.0 + i, 44100, 44100.0, 0.6)}, 44100)));
        state.ResumeTiming();
        for (const auto& file : files)
            s.LoadSample(file, false, false);
        state.PauseTiming();
        bytes = 0.0;
        for (const auto& sample : chain.library.Samples)
        {
            for (const auto& c : sample->Channels)
                bytes += static_cast<double>(c.capacity() * sizeof(double));
            for (const auto& c : sample->Cache)
                bytes += static_cast<double>(c.capacity() * sizeof(double));
        }
        samples = static_cast<double>(chain.library.Samples.size());
        state.ResumeTiming();
    }
    state.counters["library_MiB"] = bytes / (1024.0 * 1024.0);
    state.counters["samples"] = samples;
}
BENCHMARK(BM_LibraryAfterAuditioning)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX::test

BENCHMARK_MAIN();
