// Sample analysis and the range selector where the user waits: a whole Sample to Devices run on a
// two-second kick (with "Max Waves" 64 and 128), the time a cancel takes to end the worker, the
// opening of a five-minute stereo file, and the audition after a selection change. The run also
// reports how far the rebuilt chain's spectrum lies from the source's (log-spectral distance, dB).

#include <benchmark/benchmark.h>

#include <kissfft/kissfft.hh>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <numbers>
#include <unistd.h>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/range_selector.h"
#include "analysis/sample_to_devices.h"
#include "analysis/synthetic_kick.h"
#include "devices/samples/sample_modifier.h"

using namespace ZADRIX;

namespace
{

using Clock = std::chrono::steady_clock;

// The fixed number of rounds a measurement takes; one when the build's check only proves that
// the program runs (PELVONAR_BENCH_CHECK set).
int Rounds(int measured)
{
    return std::getenv("PELVONAR_BENCH_CHECK") ? 1 : measured;
}

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// A headless instrument with a sampler that holds the two-second kick as its last render.
struct Instrument : test::AnalysisFixture
{
    explicit Instrument(int maxWaves) : test::AnalysisFixture(static_cast<int>(Kick().size()))
    {
        editor.Open();
        analysis.Construct(&editor.hub, &host, &main, nullptr);
        sampler = AddSampler(Kick());
        MaxWaves = maxWaves;
    }

    static const std::vector<double>& Kick()
    {
        static const std::vector<double> kick = []
        {
            test::SyntheticKick k;
            k.Seconds = 2.0;
            k.LeadSeconds = 0.0;
            return k.Samples();
        }();
        return kick;
    }

    // One whole run, from the request to the chain's devices and their curves.
    bool Run()
    {
        analysis.ShowAnalyzePanel(true, sampler);
        analysis.OnIdle(); // the worker starts
        // Reset puts "Max Waves" to its reset value at every start; the setting the user chose
        // is what the worker reads.
        for (int step = 0; step < 10 && analysis.AnalysisPending; ++step)
        {
            if (analysis.AnalysisTask.valid()) analysis.AnalysisTask.wait();
            analysis.OnIdle();
        }
        return analysis.Oscillator != nullptr;
    }

    // The main chain's render, as the audio thread gets it.
    std::vector<double> Render()
    {
        test::FakeAudioConsumer audio{main.mProcessor.mHandOver};
        main.mProcessor.UpdateKick();
        for (int step = 0; step < 100; ++step)
        {
            main.OnIdle();
            designer.OnIdle();
            const Processor::Outcome outcome = main.mProcessor.Process();
            if (outcome.HandedOver && audio.Take()) return audio.Left;
            main.mProcessor.WaitForRender();
        }
        return {};
    }

    SampleToDevices analysis;
    PelvonarDevice* sampler = nullptr;
    int MaxWaves = 64;
};

// The mean over frames of the root-mean-square difference in dB of two signals' spectra (Hann
// windows of 2048 with a hop of 512, bins from 30 Hz to 4 kHz, frames where the source is audible).
double LogSpectralDistance(const std::vector<double>& a, const std::vector<double>& b, double rate)
{
    constexpr int n = 2048;
    kissfft<double> fft(n, false);
    std::vector<std::complex<double>> in(n), outA(n), outB(n);
    const int lo = static_cast<int>(30.0 * n / rate), hi = static_cast<int>(4000.0 * n / rate);
    const std::size_t length = std::min(a.size(), b.size());
    double sum = 0.0;
    int frames = 0;
    for (std::size_t start = 0; start + n <= length; start += 512)
    {
        double energy = 0.0;
        for (std::size_t i = start; i < start + n; ++i)
            energy += a[i] * a[i];
        if (energy / n < 1e-6) continue; // the source has faded
        for (int pass = 0; pass < 2; ++pass)
        {
            const std::vector<double>& x = pass == 0 ? a : b;
            for (int i = 0; i < n; ++i)
                in[static_cast<std::size_t>(i)] = x[start + static_cast<std::size_t>(i)] *
                                                  (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n));
            fft.transform(in.data(), (pass == 0 ? outA : outB).data());
        }
        double frame = 0.0;
        for (int k = lo; k <= hi; ++k)
        {
            const double pa = std::norm(outA[static_cast<std::size_t>(k)]) + 1e-12;
            const double pb = std::norm(outB[static_cast<std::size_t>(k)]) + 1e-12;
            const double d = 10.0 * std::log10(pa / pb);
            frame += d * d;
        }
        sum += std::sqrt(frame / (hi - lo + 1));
        ++frames;
    }
    return frames > 0 ? sum / frames : 0.0;
}

void BM_AnalysisAndChainBuild2s(benchmark::State& state)
{
    const int maxWaves = static_cast<int>(state.range(0));
    double lsd = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto instrument = std::make_unique<Instrument>(maxWaves);
        instrument->analysis.ProcessFunc = [maxWaves](DeviceChainBuild& build)
        {
            build.Options.MaxWaves = maxWaves;
            build.Process();
        };
        state.ResumeTiming();
        if (!instrument->Run()) state.SkipWithError("the analysis failed");
        state.PauseTiming();
        // The oscillator and its envelope alone: what the analysis rebuilt.
        instrument->analysis.AddSample = false;
        instrument->analysis.SettingsChanged = true;
        instrument->analysis.OnIdle();
        lsd = LogSpectralDistance(Instrument::Kick(), instrument->Render(), Instrument::kRate);
        instrument.reset();
        state.ResumeTiming();
    }
    state.counters["lsd_db"] = lsd;
}
BENCHMARK(BM_AnalysisAndChainBuild2s)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(Rounds(3));

// The worker alone (the analysis, the fits and the wavetable's texts), without the chain's side.
void BM_WorkerProcess2s(benchmark::State& state)
{
    SampleModifier::Values values;
    for (auto _ : state)
    {
        std::atomic<bool> abortRequested{false}, aborted{false};
        DeviceChainBuild build;
        build.AbortRequested = &abortRequested;
        build.Aborted = &aborted;
        build.SampleSignal = Instrument::Kick();
        build.Instrument.SampleRate = Instrument::kRate;
        build.Instrument.RecordLength = static_cast<int>(Instrument::Kick().size());
        build.Options.MaxWaves = static_cast<int>(state.range(0));
        build.SourceSamplerText = MakeStorageString("Sample-ID", "empty") + values.SampleModifierToString();
        if (!build.Process()) state.SkipWithError("the analysis failed");
    }
}
BENCHMARK(BM_WorkerProcess2s)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(Rounds(3));

void BM_CancelLatency(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Instrument instrument(64);
        std::promise<void> analysing;
        instrument.analysis.ProcessFunc = [&analysing](DeviceChainBuild& build)
        {
            auto report = build.Report;
            build.Report = [&, report](const char* text)
            {
                report(text);
                if (std::string(text) == "Analyzing Signal") analysing.set_value();
            };
            build.Process();
        };
        instrument.analysis.ShowAnalyzePanel(true, instrument.sampler);
        instrument.analysis.OnIdle();
        analysing.get_future().wait();
        state.ResumeTiming();
        const Clock::time_point click = Clock::now();
        instrument.analysis.AbortRequested.exchange(true);
        instrument.analysis.AnalysisTask.wait();
        state.SetIterationTime(Seconds(click));
        state.PauseTiming();
        instrument.analysis.OnIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CancelLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Rounds(5));

// A five-minute stereo file at 48 kHz (32-bit float), written once per run.
const std::filesystem::path& FiveMinuteFile()
{
    static const std::filesystem::path path = []
    {
        const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                        ("pelvonar_bench_5min_" + std::to_string(getpid()) + ".wav");
        const std::size_t frames = 5 * 60 * 48000;
        std::vector<double> left(frames), right(frames);
        for (std::size_t i = 0; i < frames; ++i)
        {
            left[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 55.0 * static_cast<double>(i) / 48000.0);
            right[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 82.5 * static_cast<double>(i) / 48000.0);
        }
        test::WriteWav(p, {left, right});
        return p;
    }();
    return path;
}

struct Selector : test::AnalysisFixture
{
    Selector()
    {
        selector.Construct(&host, &editor.hub, "RangeSelector");
        sample.FileName = "five.wav";
        sample.Path = FiveMinuteFile();
        sample.SampleRate = 48000.0;
    }
    void Settle()
    {
        for (int step = 0; step < 10 && (selector.LoadRunning || selector.SelectRunning); ++step)
        {
            if (selector.LoadTask.valid()) selector.LoadTask.wait();
            if (selector.SelectTask.valid()) selector.SelectTask.wait();
            selector.OnIdle();
        }
    }
    SampleLibrary::Sample sample;
    RangeSelector selector;
};

void BM_OpenFiveMinuteStereoFile(benchmark::State& state)
{
    FiveMinuteFile();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto s = std::make_unique<Selector>();
        state.ResumeTiming();
        // Until the waveform shows; the first audition is cut in the background afterwards.
        s->selector.LoadSample(&s->sample, nullptr, &s->main, false, false);
        s->selector.LoadTask.wait();
        s->selector.OnIdle();
        if (s->selector.FrameCount != 5 * 60 * 48000) state.SkipWithError("the file did not load");
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFiveMinuteStereoFile)->Unit(benchmark::kMillisecond)->Iterations(Rounds(3));

void BM_AuditionAfterSelectionChange(benchmark::State& state)
{
    Selector s;
    s.selector.LoadSample(&s.sample, nullptr, &s.main, false, false);
    s.Settle();
    double start = 1000.0;
    for (auto _ : state)
    {
        // Ten seconds from a new place, as a drag of the range leaves it.
        s.selector.SelectionStart = start;
        s.selector.SelectionEnd = start + 10.0 * 48000.0;
        start += 48000.0;
        s.selector.SelectListen();
        s.Settle();
        double l = 0.0, r = 0.0;
        s.selector.PreviewPlayer->AudioThread(l, r, false);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_AuditionAfterSelectionChange)->Unit(benchmark::kMillisecond)->Iterations(Rounds(5));

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    std::filesystem::remove(std::filesystem::temp_directory_path() /
                                ("pelvonar_bench_5min_" + std::to_string(getpid()) + ".wav"),
                            ec);
    return 0;
}
