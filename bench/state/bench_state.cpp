// Saving and loading a whole state of 16 devices with 1 MB of samples, publishing it for the
// host's save, and the host's load of the published text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/samples/sample_library.h"
#include "foundation/program_globals.h"
#include "framework/graphics/ig_editor_delegate.h"
#include "plugin/engine/host_parameters.h"
#include "plugin/engine/idle_queue.h"
#include "plugin/engine/note_envelope_sync.h"
#include "plugin/engine/playback_engine.h"
#include "state/instrument_state.h"
#include "state/main_chain_link.h"
#include "ui/hub.h"
#include "ui/plane_style.h"

namespace ZADRIX
{
namespace
{

// A device's text of about 6 KB: five automation lanes of 24 curve points.
std::string DeviceText(int index, const std::string& sampleID)
{
    std::string lanes;
    for (int lane = 0; lane < 5; ++lane)
    {
        std::string points;
        for (int p = 0; p < 24; ++p)
        {
            const double x = p / 23.0, y = 0.5 + 0.4 * std::sin(index + lane + p * 0.3);
            points += "<splinepoint><xperc>" + std::to_string(x) + "</xperc><yperc>" + std::to_string(y) +
                      "</yperc><bxp>0.5</bxp><byp>0.5</byp></splinepoint>";
        }
        lanes += "<Lane" + std::to_string(lane) + "><PointChain>" + points + "</PointChain></Lane" +
                 std::to_string(lane) + ">";
    }
    return "<QX-SMPLR><DeviceIsOn>1</DeviceIsOn><SampleID>" + sampleID + "</SampleID>" + lanes +
           "</QX-SMPLR>";
}

struct Instance
{
    explicit Instance(bool withSound = true)
    {
        SampleRate.store(48000.0);
        SamplesPerBeat.store(24000.0);
        hub.EditorDelegate = &editor;
        hub.Idle = &idle;
        hub.Sync = &engine.Sync;
        parameters.Ready.store(true);
        context.MainChain = &chain;
        chain.Construct(&hub, &context, nullptr, DefaultPlaneStyle(), false);
        if (withSound) AddSound();
        state.Construct();
    }
    ~Instance() { chain.TerminateProcessThread(); }

    void AddSound()
    {
        // 1 MB of samples: four one-channel samples of 32768 frames.
        std::vector<std::string> ids;
        for (int s = 0; s < 4; ++s)
        {
            std::vector<double> channel(32768);
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = std::sin(0.001 * (s + 1) * static_cast<double>(i));
            std::vector<double> none;
            ids.push_back(
                samples.AddSampleToLibrary("s" + std::to_string(s), 48000.0, channel, none)->UniqueID);
        }
        // Sixteen devices the chain keeps as they were stored.
        std::string devices;
        for (int d = 0; d < 16; ++d)
            devices += DeviceText(d, ids[static_cast<size_t>(d) % ids.size()]);
        const std::string text = MakeStorageString("QX-Devices", devices);
        const StorageProcessor::StorageItem root(text, "");
        chain.StringToDevices(text, root.GetSIByTag("QX-Devices", false));
    }

    PlaybackEngine engine;
    HostParameters parameters{engine};
    NoteEnvelopeSync envelope{engine.Envelope, engine.ShapeValues};
    IGEditorDelegate editor{1200, 500};
    IdleQueue idle;
    Hub hub;
    InstrumentSettings settings;
    SampleLibrary samples;
    DeviceContext context;
    DeviceManager chain;
    MainChainLink link{chain};
    InstrumentState state{{settings, hub, parameters, engine, envelope, samples, link}};
};

void BM_SaveWholeState(benchmark::State& s)
{
    Instance in;
    size_t bytes = 0;
    for (auto _ : s)
    {
        const std::string text = in.state.SaveState(kWholeStateText);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    s.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveWholeState)->Unit(benchmark::kMillisecond);

// Into a new instance: every sample is decoded and identified.
void BM_LoadWholeState(benchmark::State& s)
{
    const std::string text = Instance().state.SaveState(kWholeStateText);
    for (auto _ : s)
    {
        s.PauseTiming();
        auto fresh = std::make_unique<Instance>(false);
        s.ResumeTiming();
        fresh->state.LoadState(text, kWholeLoad, InstrumentState::LoadTiming::Now, false);
        s.PauseTiming();
        fresh.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_LoadWholeState)->Unit(benchmark::kMillisecond);

// Into the instance that holds the samples already (a preset loaded again, a compare slot).
void BM_LoadWholeStateAgain(benchmark::State& s)
{
    Instance in;
    const std::string text = in.state.SaveState(kWholeStateText);
    for (auto _ : s)
        in.state.LoadState(text, kWholeLoad, InstrumentState::LoadTiming::Now, false);
}
BENCHMARK(BM_LoadWholeStateAgain)->Unit(benchmark::kMillisecond);

// An edit of the sound: the work state, the slots and the published text are rebuilt.
void BM_PublishAfterEdit(benchmark::State& s)
{
    Instance in;
    int n = 0;
    for (auto _ : s)
    {
        in.settings.GPhaseStartPerc = (++n % 100) / 100.0;
        in.state.WorkStateChanged = true;
        in.state.PublishStateCache(true);
    }
}
BENCHMARK(BM_PublishAfterEdit)->Unit(benchmark::kMillisecond);

// The end of an idle step where nothing changed.
void BM_PublishUnchanged(benchmark::State& s)
{
    Instance in;
    for (auto _ : s)
        in.state.PublishStateCache(true);
}
BENCHMARK(BM_PublishUnchanged)->Unit(benchmark::kMicrosecond);

// The host's save: a copy of the published text.
void BM_HostSave(benchmark::State& s)
{
    Instance in;
    for (auto _ : s)
    {
        const std::string text = in.state.PublishedText();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_HostSave)->Unit(benchmark::kMicrosecond);

// A project opened: the published text into a new instance.
void BM_HostLoad(benchmark::State& s)
{
    const std::string text = Instance().state.PublishedText();
    for (auto _ : s)
    {
        s.PauseTiming();
        auto fresh = std::make_unique<Instance>(false);
        s.ResumeTiming();
        fresh->state.LoadHostState(text, true);
        s.PauseTiming();
        fresh.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_HostLoad)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ZADRIX

BENCHMARK_MAIN();
