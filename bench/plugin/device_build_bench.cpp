// What one device of each type costs an instance's main chain when it is read from stored text:
// time and heap a device, its editor unbuilt (the window closed, arg shown 0) and then built (the
// window showing the chain, arg 1). The stored text is a new device's own, copied 64 times.
#include "plugin/shell/pelvonar_rezi.h"
#include "plugin/zadrix_pelvonar.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <mutex>
#include <string>

namespace
{
using namespace ZADRIX;

constexpr int kDevices = 64;

double HeapBytes()
{
    return static_cast<double>(mallinfo2().uordblks);
}

void BM_DeviceFromStoredText(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const bool shown = state.range(1) != 0;
    PelvonarRezi* plug = static_cast<PelvonarRezi*>(MakePlug());
    ZadrixPelvonar& main = *plug->GetMain();
    {
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        main.OnIdle();
        DeviceManager& chain = main.MainChain;
        chain.DeleteAllDevices();
        PelvonarDevice* one = chain.AddDeviceOfType(type, -1, nullptr, false);
        if (!one)
        {
            state.SkipWithError("the main chain takes no device of this type");
            plug->release();
            return;
        }
        const std::string element = chain.DeviceToString(one);
        std::string devices;
        for (int i = 0; i < kDevices; ++i)
            devices += element;
        const std::string text = MakeStorageString("QX-Devices", devices);
        const StorageProcessor::StorageItem root(text, "");
        const StorageProcessor::StorageItem* item = root.GetSIByTag("QX-Devices", false);

        auto load = [&]
        {
            chain.StringToDevices(text, item);
            if (shown)
                for (PelvonarDevice* device : chain.GetRenderedDevices())
                    device->EditorFrame();
        };
        chain.DeleteAllDevices();
        const double empty = HeapBytes();
        load();
        state.counters["device_KB"] = (HeapBytes() - empty) / kDevices / 1024.0;
        state.counters["text_KB"] = static_cast<double>(element.size()) / 1024.0;
        for (auto _ : state)
            load();
        state.counters["device_us"] = benchmark::Counter(
            kDevices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        chain.DeleteAllDevices();
    }
    plug->release();
}
BENCHMARK(BM_DeviceFromStoredText)
    ->ArgNames({"type", "shown"})
    ->ArgsProduct({{1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
