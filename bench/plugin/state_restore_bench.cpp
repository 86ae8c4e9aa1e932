// A host restoring a project: the instrument's setState reading a state chunk
// of 1, 4 and 32 MB from the host's stream, as a seekable memory stream and as
// a stream that can only be read.
#include "plugin/shell/pelvonar_rezi.h"

#include "host/host_objects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Steinberg;

namespace
{

// A stream without seek or tell, like a host that hands over a pipe.
class ReadOnlyStream final : public IBStream
{
  public:
    explicit ReadOnlyStream(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const size_t n = std::min(static_cast<size_t>(numBytes), mBytes.size() - mPos);
        if (n) std::memcpy(buffer, mBytes.data() + mPos, n);
        mPos += n;
        if (numBytesRead) *numBytesRead = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API write(void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell(int64*) override { return kNotImplemented; }

  private:
    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

// Length, state text, the six host parameters, bypass word.
std::vector<uint8_t> MakeChunk(size_t textBytes)
{
    std::vector<uint8_t> chunk;
    const auto put = [&chunk](const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        chunk.insert(chunk.end(), b, b + n);
    };
    const std::string text = "<ZadrixState>" + std::string(textBytes, 'Q') + "</ZadrixState>";
    const int32_t length = static_cast<int32_t>(text.size());
    put(&length, 4);
    put(text.data(), text.size());
    for (int i = 0; i < 6; ++i)
    {
        const double value = 0.0;
        put(&value, 8);
    }
    const int32_t bypass = 0;
    put(&bypass, 4);
    return chunk;
}

// Args: state text size in bytes, seekable stream (0/1).
void BM_InstrumentSetState(benchmark::State& state)
{
    const std::vector<uint8_t> chunk = MakeChunk(static_cast<size_t>(state.range(0)));
    const bool seekable = state.range(1) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ZADRIX::IPlugVST3* plug = ZADRIX::MakePlug();
        Vst::IComponent* component = plug;
        ZADRIX::Host::MemoryStream memory(chunk);
        ReadOnlyStream readOnly(chunk);
        state.ResumeTiming();
        const tresult result = seekable ? component->setState(&memory) : component->setState(&readOnly);
        state.PauseTiming();
        if (result != kResultOk) state.SkipWithError("setState refused the chunk");
        plug->release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
}
BENCHMARK(BM_InstrumentSetState)
    ->ArgsProduct({{1 << 20, 4 << 20, 32 << 20}, {1, 0}})
    ->ArgNames({"bytes", "seekable"})
    ->Unit(benchmark::kMillisecond);

// What a host loading a project waits for: one setState, the first on an instance the host has
// just created and initialised (its idle thread running), timed alone. Memory the call touches for
// the first time is part of it, as it is for the host; the many-iteration average above hides that.
// Each repetition is one call; the spread over the repetitions is reported.
// Args: state text size in bytes, seekable stream (0/1).
void BM_InstrumentSetStateFirstCall(benchmark::State& state)
{
    const std::vector<uint8_t> chunk = MakeChunk(static_cast<size_t>(state.range(0)));
    const bool seekable = state.range(1) != 0;
    ZADRIX::Host::HostApplication host;
    for (auto _ : state)
    {
        ZADRIX::IPlugVST3* plug = ZADRIX::MakePlug();
        Vst::IComponent* component = plug;
        component->initialize(&host);
        ZADRIX::Host::MemoryStream memory(chunk);
        ReadOnlyStream readOnly(chunk);
        const auto start = std::chrono::steady_clock::now();
        const tresult result = seekable ? component->setState(&memory) : component->setState(&readOnly);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (result != kResultOk) state.SkipWithError("setState refused the chunk");
        component->terminate();
        plug->release();
    }
}
BENCHMARK(BM_InstrumentSetStateFirstCall)
    ->ArgsProduct({{1 << 20, 4 << 20, 32 << 20}, {1, 0}})
    ->ArgNames({"bytes", "seekable"})
    ->Iterations(1)
    ->Repetitions(9)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
