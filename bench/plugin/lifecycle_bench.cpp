// The end of an instance and what an idle one holds: destroying it with the main chain's render
// running (the render must see its stop before any member goes) and idle, and the memory of an
// instance that has loaded its initial sound, or the largest factory preset, and waits.
#include "plugin/shell/pelvonar_rezi.h"
#include "plugin/zadrix_pelvonar.h"
#include "presets/factory_presets.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using namespace ZADRIX;

// A home without the user's options file, so every instance starts from the built-in sound.
void OwnHome()
{
    static const std::string home = []
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pelvonar_bench_lifecycle";
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}

// An instance with its initial sound (or the preset document given) loaded and rendered, as it
// waits between notes.
PelvonarRezi* IdleInstance(const std::string* preset = nullptr)
{
    auto* plug = static_cast<PelvonarRezi*>(MakePlug());
    ZadrixPelvonar& main = *plug->GetMain();
    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    main.ApplyPendingState();
    if (preset) main.State.LoadState(*preset, kPresetLoad, InstrumentState::LoadTiming::Now, false);
    for (int pass = 0;
         pass < 20 && (main.MainChain.mProcessor.mRendering || main.MainChain.mProcessor.mRenderRequested);
         ++pass)
    {
        main.MainChain.mProcessor.WaitForRender();
        main.OnIdle();
    }
    return plug;
}

void BM_TeardownWhileRendering(benchmark::State& state)
{
    OwnHome();
    const bool rendering = state.range(0) != 0;
    state.SetLabel(rendering ? "render running" : "idle");
    for (auto _ : state)
    {
        state.PauseTiming();
        PelvonarRezi* plug = IdleInstance();
        if (rendering)
        {
            // A render of the initial sound is under way when the host lets the instance go.
            Processor& render = plug->GetMain()->MainChain.mProcessor;
            render.UpdateKick();
            render.Process();
        }
        state.ResumeTiming();
        plug->release();
    }
}
BENCHMARK(BM_TeardownWhileRendering)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Bytes of this process: "VmRSS:" from its status.
double ResidentBytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    double bytes = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::string(line).rfind("VmRSS:", 0) == 0) bytes = std::atof(line + 6) * 1024;
    std::fclose(status);
    return bytes;
}

// Bytes per instance, heap and resident, of instances waiting with the sound given.
void InstanceMemory(benchmark::State& state, const std::string* preset)
{
    OwnHome();
    constexpr int kInstances = 4;
    // The first instance also pays for what every later one shares (fonts, images, the palette).
    IdleInstance(preset)->release();
    double heap = 0, resident = 0;
    for (auto _ : state)
    {
        malloc_trim(0);
        const double heapBefore = static_cast<double>(mallinfo2().uordblks);
        const double residentBefore = ResidentBytes();
        std::vector<PelvonarRezi*> plugs;
        for (int i = 0; i < kInstances; ++i)
            plugs.push_back(IdleInstance(preset));
        heap = (static_cast<double>(mallinfo2().uordblks) - heapBefore) / kInstances;
        resident = (ResidentBytes() - residentBefore) / kInstances;
        for (PelvonarRezi* plug : plugs)
            plug->release();
    }
    state.counters["heap_MB_per_instance"] = heap / (1 << 20);
    state.counters["rss_MB_per_instance"] = resident / (1 << 20);
    state.counters["object_kB"] = static_cast<double>(sizeof(PelvonarRezi)) / 1024;
}

void BM_IdleInstanceMemory(benchmark::State& state)
{
    InstanceMemory(state, nullptr);
}
BENCHMARK(BM_IdleInstanceMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same with the largest factory preset (by its document, samples included) as the sound.
void BM_LargestPresetInstanceMemory(benchmark::State& state)
{
    std::size_t largest = 0;
    for (std::size_t i = 1; i < kFactoryPresetTable.size(); ++i)
        if (FactoryPresetDocument(i).size() > FactoryPresetDocument(largest).size()) largest = i;
    const std::string document(FactoryPresetDocument(largest));
    InstanceMemory(state, &document);
    state.SetLabel(kFactoryPresetTable[largest].Name);
    state.counters["document_kB"] = static_cast<double>(document.size()) / 1024;
}
BENCHMARK(BM_LargestPresetInstanceMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
