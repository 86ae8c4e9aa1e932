// What the plug-in shell costs per sample, driven through the VST3 process()
// call: first with an empty main object (the instrument's configuration and
// per-sample loop, calling a function object that renders nothing), then the
// instrument itself with its playback engine.
#include "devices/oscillator/oscillator_model.h"
#include "plugin/shell/pelvonar_config.h"
#include "plugin/shell/pelvonar_rezi.h"

#include "host/host_objects.h"
#include "host/plugin_instance.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <sched.h>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// The shell around an empty main object: the same per-sample loop as the
// instrument's ProcessBlock, into a function object that does nothing.
class EmptyMainPlug final : public ZADRIX::IPlugVST3
{
  public:
    EmptyMainPlug() : IPlugVST3(ZADRIX::MakePelvonarConfig())
    {
        mPerSample = [](int, ZADRIX::sample**, ZADRIX::sample**, int) {};
    }
    ~EmptyMainPlug() override { StopIdle(); }
    void ProcessBlock(ZADRIX::sample** inputs, ZADRIX::sample** outputs, int nFrames) override
    {
        const int nChannels = NOutChansConnected();
        for (int i = 0; i < nFrames; ++i)
            mPerSample(i, inputs, outputs, nChannels);
    }

  private:
    std::function<void(int, ZADRIX::sample**, ZADRIX::sample**, int)> mPerSample;
};

ZADRIX::IPlugVST3* MakeEmpty()
{
    return new EmptyMainPlug();
}

std::unique_ptr<ZADRIX::Host::PluginInstance> MakeInstance(bool use64, int block,
                                                           ZADRIX::IPlugVST3* (*make)() = &MakeEmpty)
{
    std::string error;
    auto plug = ZADRIX::Host::PluginInstance::Adopt(static_cast<IComponent*>(make()), error);
    if (!plug || !plug->Setup(48000, block, use64) || !plug->Activate()) return nullptr;
    return plug;
}

// Items are samples; "ns/sample" is the time one sample took.
void ReportPerSample(benchmark::State& state, int block)
{
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * block),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Args: block size, 64-bit samples (0/1).
void BM_ShellProcessEmptyMainObject(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    auto plug = MakeInstance(state.range(1) != 0, block);
    if (!plug)
    {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(plug->Process(block));
    ReportPerSample(state, block);
}
BENCHMARK(BM_ShellProcessEmptyMainObject)
    ->Args({1, 0})
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Args({4096, 0});

// A block that also carries a note, a controller and a host parameter change.
void BM_ShellProcessWithEventsAndParameters(benchmark::State& state)
{
    const int block = 256;
    auto plug = MakeInstance(false, block);
    if (!plug)
    {
        state.SkipWithError("set-up failed");
        return;
    }
    ZADRIX::Host::EventList events;
    events.AddNoteOn(10, 0, 36, 1.0f);
    events.AddNoteOff(200, 0, 36);
    ZADRIX::Host::ParameterChanges changes;
    changes.Add(0, 0, 0.5);
    changes.Add(0x10000 + 1, 20, 0.5); // channel 1 mod wheel stand-in
    for (auto _ : state)
        benchmark::DoNotOptimize(plug->Process(block, &events, &changes));
    ReportPerSample(state, block);
}
BENCHMARK(BM_ShellProcessWithEventsAndParameters);

// The instrument as built: shell, main object and playback engine (idle, no note).
void BM_InstrumentProcess(benchmark::State& state)
{
    const int block = 256;
    auto plug = MakeInstance(false, block, &ZADRIX::MakePlug);
    if (!plug)
    {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(plug->Process(block));
    ReportPerSample(state, block);
}
BENCHMARK(BM_InstrumentProcess);

// The instrument playing its initial sound through process(): a note every 150 blocks of 512,
// released after 100 (the initial kick, its render taken over at activation).
void BM_InstrumentProcessPlaying(benchmark::State& state)
{
    const int block = 512;
    auto plug = MakeInstance(false, block, &ZADRIX::MakePlug);
    if (!plug)
    {
        state.SkipWithError("set-up failed");
        return;
    }
    ZADRIX::Host::EventList on, off;
    on.AddNoteOn(0, 0, 36, 0.8f);
    off.AddNoteOff(0, 0, 36);
    long blocks = 0;
    for (auto _ : state)
    {
        ZADRIX::Host::EventList* events = blocks % 150 == 0 ? &on : (blocks % 150 == 100 ? &off : nullptr);
        benchmark::DoNotOptimize(plug->Process(block, events));
        ++blocks;
    }
    ReportPerSample(state, block);
}
BENCHMARK(BM_InstrumentProcessPlaying);

// Creating an instance as a host does through the factory's creation function: the plug-in and its
// main object constructed and initialised (which starts its idle thread), then released.
void BM_InstanceCreate(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string error;
        auto plug = ZADRIX::Host::PluginInstance::Adopt(static_cast<IComponent*>(ZADRIX::MakePlug()), error);
        if (!plug)
        {
            state.SkipWithError("creation failed");
            return;
        }
        benchmark::DoNotOptimize(plug.get());
        state.PauseTiming();
        plug.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstanceCreate)->Unit(benchmark::kMillisecond);

// Edit to audible: a point of the oscillator's pitch curve moves, as a drag moves it, and the time
// until the new kick is handed to playback is taken, through the instance's own idle thread. Args:
// the record length (the initial sound's sixteenth note, or one second) and whether the caller also
// wakes the idle side, as the editor's input does after an event (the edit itself asks for a pass
// at once).
void BM_EditToAudible(benchmark::State& state)
{
    auto* rezi = static_cast<ZADRIX::PelvonarRezi*>(ZADRIX::MakePlug());
    std::string error;
    auto plug = ZADRIX::Host::PluginInstance::Adopt(static_cast<IComponent*>(rezi), error);
    if (!plug || !plug->Setup(48000, 512, false) || !plug->Activate())
    {
        state.SkipWithError("set-up failed");
        return;
    }
    ZADRIX::ZadrixPelvonar& main = *rezi->GetMain();
    ZADRIX::Processor& processor = main.MainChain.mProcessor;
    const int record = static_cast<int>(state.range(0));
    const bool wake = state.range(1) != 0;
    ZADRIX::PelvonarOscillator* osc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        if (main.MainChain.mRecordLength != record)
        {
            main.MainChain.TerminateProcessThread();
            main.MainChain.SetRecordLength(record);
            main.MainChain.UpdateRecordLength(false, 1.0);
            processor.UpdateKick();
        }
        const auto oscillators = main.MainChain.GetAllDevicesOfThisType<ZADRIX::PelvonarOscillator>();
        if (!oscillators.empty()) osc = oscillators.front();
    }
    if (!osc)
    {
        state.SkipWithError("no oscillator");
        return;
    }
    // Until what the set-up asked for has been rendered and taken.
    auto settled = [&]
    {
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        return !processor.mRendering && !processor.mRenderRequested && !processor.NewRenderReady();
    };
    for (int k = 0; k < 2000 && !settled(); ++k)
    {
        processor.mHandOver.TakeNewest();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool up = false;
    for (auto _ : state)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(main.Mutex);
            osc->mPitchCurve.Points[1]->yperc = up ? 0.7 : 0.65;
            osc->mNeedsUpdateFunc();
        }
        up = !up;
        const auto start = std::chrono::steady_clock::now();
        if (wake) rezi->WakeIdle();
        while (!processor.NewRenderReady())
            sched_yield();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        processor.mHandOver.TakeNewest(); // as the audio thread takes it
        // The idle pass that handed it over ends before the next edit.
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    }
}
BENCHMARK(BM_EditToAudible)
    ->ArgNames({"record", "wake"})
    ->Args({6000, 1})
    ->Args({6000, 0})
    ->Args({48000, 1})
    ->Args({48000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
