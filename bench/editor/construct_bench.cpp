// What building one instance costs: the plug-in class with its main object's construction, and
// the same with the initial sound loaded (what a host waits for before the instance plays); then
// what showing it costs: attaching the whole main window to an open editor, and an editor's
// opening until the whole window is painted (the window attaches 100 ms after the background, on
// the idle step, which a host runs every 20 ms).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <chrono>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "framework/graphics/igraphics.h"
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

// An instance with its initial sound, released when done.
struct Instance
{
    Instance() : Plug(static_cast<ZADRIX::PelvonarRezi*>(ZADRIX::MakePlug()))
    {
        Plug->GetMain()->ApplyPendingState();
    }
    ~Instance() { Plug->release(); }
    ZADRIX::ZadrixPelvonar& Main() { return *Plug->GetMain(); }
    ZADRIX::PelvonarRezi* Plug;
};

void BM_AttachMainWindow(benchmark::State& state)
{
    OwnHome();
    Instance instance;
    ZADRIX::ZadrixPelvonar& main = instance.Main();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<ZADRIX::IGraphics> g = instance.Plug->OpenGraphics();
        // The delay after the background has passed.
        main.BackGroundAttachedAt -= main.AttachDelayMs * 1'000'000;
        state.ResumeTiming();
        main.Attach(*g);
        state.PauseTiming();
        benchmark::DoNotOptimize(main.IsAttached);
        instance.Plug->CloseGraphics();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AttachMainWindow)->Unit(benchmark::kMillisecond);

void BM_EditorOpenToCompleteWindow(benchmark::State& state)
{
    OwnHome();
    Instance instance;
    ZADRIX::ZadrixPelvonar& main = instance.Main();
    for (auto _ : state)
    {
        // The host opens the editor; its idle timer and frames run until the attached window has
        // been painted once.
        std::unique_ptr<ZADRIX::IGraphics> g = instance.Plug->OpenGraphics();
        g->OnFrame();
        while (!main.IsAttached)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            main.OnIdle();
        }
        g->OnFrame();
        state.PauseTiming();
        instance.Plug->CloseGraphics();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorOpenToCompleteWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the attached window at rest: what an open editor costs while nobody touches it.
void BM_IdleFrame(benchmark::State& state)
{
    OwnHome();
    Instance instance;
    ZADRIX::ZadrixPelvonar& main = instance.Main();
    std::unique_ptr<ZADRIX::IGraphics> g = instance.Plug->OpenGraphics();
    main.BackGroundAttachedAt -= main.AttachDelayMs * 1'000'000;
    main.OnIdle();
    for (int settle = 0; settle < 10; ++settle)
    {
        main.MainChain.mProcessor.WaitForRender();
        main.OnIdle();
        g->OnFrame();
    }
    for (auto _ : state)
        g->OnFrame();
    instance.Plug->CloseGraphics();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
