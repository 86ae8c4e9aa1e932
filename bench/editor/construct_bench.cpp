// What building one instance costs: the plug-in class with its main object's construction, and
// the same with the initial sound loaded (what a host waits for before the instance plays).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "plugin/shell/pelvonar_rezi.h"

namespace
{

// A home without the user's options file, so every run starts from the built-in sound.
void OwnHome()
{
    static const std::string home = []
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pelvonar_bench_construct";
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}

void BM_Construct(benchmark::State& state)
{
    OwnHome();
    for (auto _ : state)
    {
        auto* plug = static_cast<ZADRIX::PelvonarRezi*>(ZADRIX::MakePlug());
        benchmark::DoNotOptimize(plug->GetMain());
        state.PauseTiming();
        plug->release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Construct)->Unit(benchmark::kMillisecond);

void BM_ConstructWithInitialPreset(benchmark::State& state)
{
    OwnHome();
    for (auto _ : state)
    {
        auto* plug = static_cast<ZADRIX::PelvonarRezi*>(ZADRIX::MakePlug());
        plug->GetMain()->ApplyPendingState();
        state.PauseTiming();
        plug->release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConstructWithInitialPreset)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
