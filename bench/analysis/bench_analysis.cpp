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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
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

// Full-scale white noise at 48 kHz, the same on every run: 20 s, or 1 s when the build's check only
// proves that the program runs.
std::vector<double> Noise()
{
    const int seconds = Rounds(20);
    std::vector<double> x(static_cast<std::size_t>(seconds) * 48000);
    std::uint32_t seed = 12345;
    for (double& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<double>(seed) / 2147483648.0 - 1.0;
    }
    return x;
}

// Stops set at eighths of a whole run's time on 20 s of full-scale noise, where the analysis's later
// stages take longest: the time from each stop to the worker's end, the largest as "worst_ms".
void BM_CancelLatencyNoise20s(benchmark::State& state)
{
    static const std::vector<double> noise = Noise();
    auto run = [](double stopAfter, double& latency)
    {
        std::atomic<bool> abortRequested{false}, aborted{false};
        DeviceChainBuild build;
        build.AbortRequested = &abortRequested;
        build.Aborted = &aborted;
        build.SampleSignal = noise;
        build.Instrument.SampleRate = 48000.0;
        build.Instrument.RecordLength = static_cast<int>(noise.size());
        SampleModifier::Values values;
        build.SourceSamplerText = MakeStorageString("Sample-ID", "empty") + values.SampleModifierToString();
        const Clock::time_point start = Clock::now();
        std::future<bool> worker = std::async(std::launch::async, [&] { return build.Process(); });
        if (stopAfter > 0.0 &&
            worker.wait_for(std::chrono::duration<double>(stopAfter)) == std::future_status::timeout)
        {
            const Clock::time_point stop = Clock::now();
            abortRequested.store(true);
            worker.wait();
            latency = Seconds(stop);
        }
        worker.get();
        return Seconds(start);
    };
    for (auto _ : state)
    {
        double unused = 0.0;
        const double whole = run(0.0, unused);
        double worst = 0.0;
        for (int k = 1; k <= Rounds(7); ++k)
        {
            double latency = 0.0;
            run(whole * k / 8.0, latency);
            worst = std::max(worst, latency);
        }
        state.counters["whole_ms"] = whole * 1000.0;
        state.counters["worst_ms"] = worst * 1000.0;
    }
}
BENCHMARK(BM_CancelLatencyNoise20s)->Unit(benchmark::kMillisecond)->Iterations(1);

// The longest time one whole run on 20 s of full-scale noise goes without asking whether to stop
// ("worst_gap_ms", with the stages that asked before and after it in the label): how long a stop
// can wait at worst. While the two curve fits run side by side, either one's question counts.
void BM_StopQuestionGapsNoise20s(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::mutex mutex;
        Clock::time_point last = Clock::now();
        const char* lastStage = "start";
        double worst = 0.0;
        std::string where;
        std::atomic<bool> abortRequested{false}, aborted{false};
        DeviceChainBuild build;
        build.AbortRequested = &abortRequested;
        build.Aborted = &aborted;
        build.SampleSignal = Noise();
        build.Instrument.SampleRate = 48000.0;
        build.Instrument.RecordLength = static_cast<int>(build.SampleSignal.size());
        SampleModifier::Values values;
        build.SourceSamplerText = MakeStorageString("Sample-ID", "empty") + values.SampleModifierToString();
        const Clock::time_point start = Clock::now();
        auto note = [&](const char* stage)
        {
            const Clock::time_point now = Clock::now();
            const std::lock_guard lock(mutex);
            if (const double gap = std::chrono::duration<double>(now - last).count(); gap > worst)
            {
                worst = gap;
                where = std::string(lastStage) + " to " + stage;
            }
            last = now;
            lastStage = stage;
        };
        build.WatchStops = note;
        if (!build.Process()) state.SkipWithError("the analysis failed");
        note("the end");
        state.counters["worst_gap_ms"] = worst * 1000.0;
        state.counters["whole_ms"] = Seconds(start) * 1000.0;
        state.SetLabel(where);
    }
}
BENCHMARK(BM_StopQuestionGapsNoise20s)->Unit(benchmark::kMillisecond)->Iterations(1);

// A five-minute stereo file (32-bit float at 48 kHz, or 16-bit at 44.1 kHz), written once per run.
std::filesystem::path FiveMinuteFilePath(int bits, int rate)
{
    return std::filesystem::temp_directory_path() /
           ("pelvonar_bench_5min_" + std::to_string(getpid()) + "_" + std::to_string(bits) + "_" +
            std::to_string(rate) + ".wav");
}

const std::filesystem::path& FiveMinuteFile(int bits = 32, int rate = 48000)
{
    static std::map<std::pair<int, int>, std::filesystem::path> written;
    auto [it, added] = written.try_emplace({bits, rate});
    if (!added) return it->second;
    it->second = FiveMinuteFilePath(bits, rate);
    const std::size_t frames = 5 * 60 * static_cast<std::size_t>(rate);
    std::vector<double> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        left[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 55.0 * t);
        right[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 82.5 * t);
    }
    if (bits == 32)
        test::WriteWav(it->second, {left, right}, rate);
    else
    {
        std::string data;
        data.reserve(frames * 4);
        for (std::size_t i = 0; i < frames; ++i)
            for (const double v : {left[i], right[i]})
                data += AudioFileBuilder::LE16(
                    static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767.0)));
        AudioFileBuilder::WriteFile(it->second,
                                    AudioFileBuilder::Wav(1, 2, static_cast<std::uint32_t>(rate), 16, data));
    }
    return it->second;
}

// The process's resident memory now and at its peak since the last reset (Linux), in megabytes.
double ResidentMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0;
    return 0.0;
}

void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Selector : test::AnalysisFixture
{
    explicit Selector(const std::filesystem::path& file = FiveMinuteFile(), double rate = 48000.0)
    {
        // As the instrument keeps it: what a finish (and so the audition) holds at most.
        library.MaxSeconds = 20.0;
        selector.Construct(&host, &editor.hub, "RangeSelector");
        sample.FileName = "five.wav";
        sample.Path = file;
        sample.SampleRate = rate;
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

// The time until the waveform shows, and the memory the open takes until its first audition is cut
// (the resident peak over what the process held before, "peak_mb", and that over the file's size,
// "per_file_byte"), with the host at 48 kHz.
void BM_OpenFiveMinuteStereoFile(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    const int rate = static_cast<int>(state.range(1));
    const std::filesystem::path& file = FiveMinuteFile(bits, rate);
    const double fileMb = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
    double peak = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto s = std::make_unique<Selector>(file, rate);
        const double before = ResidentMb("VmRSS:");
        ResetPeakResident();
        state.ResumeTiming();
        s->selector.LoadSample(&s->sample, nullptr, &s->main, false, false);
        s->selector.LoadTask.wait();
        s->selector.OnIdle();
        if (s->selector.FrameCount <= 0)
        {
            state.SkipWithError("the file did not load");
            break;
        }
        state.PauseTiming();
        s->Settle();
        peak = std::max(peak, ResidentMb("VmHWM:") - before);
        s.reset();
        state.ResumeTiming();
    }
    state.counters["peak_mb"] = peak;
    state.counters["file_mb"] = fileMb;
    state.counters["per_file_byte"] = peak / fileMb;
}
BENCHMARK(BM_OpenFiveMinuteStereoFile)
    ->Args({32, 48000})
    ->Args({16, 44100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Rounds(3));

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
    for (const auto& [bits, rate] : {std::pair{32, 48000}, std::pair{16, 44100}})
        std::filesystem::remove(FiveMinuteFilePath(bits, rate), ec);
    return 0;
}
