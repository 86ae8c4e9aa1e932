/*
 * Benchmarks WAV reading, sample-library loading, hashing and wavetable morph reads against files
 * written to the temp directory. Each test file is written once per process by a function-local
 * static lambda on first request, and each benchmark requests its file before its timed loop. File
 * and folder names carry the process id. A namespace-scope Cleanup object deletes them during
 * static destruction, after BENCHMARK_MAIN has run the benchmarks.
 */
#include "devices/samples/hostile_audio_files.h"
#include "devices/samples/sample_library.h"
#include "wavetable/wave_table.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

using namespace ZADRIX;

namespace
{
constexpr std::uint32_t kRate = 48000;
// 20 s at 48 kHz is 960,000 frames; at 6 bytes per stereo 24-bit frame the data chunk is 5,760,000
// bytes.
constexpr std::uint32_t kFrames = 20 * kRate; // 20 s

// Little-endian bytes, low byte first: 0x0102 becomes 0x02, 0x01. LE32 joins its low and high
// 16-bit halves in the same order.
std::string LE16(std::uint16_t v)
{
    return {char(v & 0xFF), char(v >> 8)};
}
std::string LE32(std::uint32_t v)
{
    return LE16(std::uint16_t(v & 0xFFFF)) + LE16(std::uint16_t(v >> 16));
}

const std::filesystem::path kWavPath =
    std::filesystem::temp_directory_path() / ("pelvonar_bench_" + std::to_string(getpid()) + ".wav");

// A 20 s stereo 24-bit WAV of two detuned sines, written once per run.
const std::filesystem::path& TwentySecondWav()
{
    // The static initializer runs the lambda only on the first call, so the file is built once and
    // later calls just return the path.
    static const bool written = []
    {
        const auto& p = kWavPath;
        std::string data;
        data.reserve(std::size_t{kFrames} * 6);
        for (std::uint32_t i = 0; i < kFrames; ++i)
            for (const double hz : {55.0, 55.5})
            {
                // 8388607 is the largest signed 24-bit value, and 0.9 leaves headroom. The three
                // low bytes of the two's-complement int32 form the 24-bit sample, and negative
                // values keep their sign bits in the third byte.
                const auto v = static_cast<std::int32_t>(
                    std::lround(std::sin(2 * M_PI * hz * i / kRate) * 8388607.0 * 0.9));
                data.push_back(char(v & 0xFF));
                data.push_back(char((v >> 8) & 0xFF));
                data.push_back(char((v >> 16) & 0xFF));
            }
        // PCM format 1, two channels, a byte rate of rate × 6, a block align of 6 and 24 bits per
        // sample.
        std::string fmt = LE16(1) + LE16(2) + LE32(kRate) + LE32(kRate * 6) + LE16(6) + LE16(24);
        std::string body = "WAVEfmt " + LE32(16) + fmt + "data" + LE32(std::uint32_t(data.size())) + data;
        // The RIFF size counts the bytes after its own field, which is exactly body.
        std::ofstream(p, std::ios::binary) << "RIFF" << LE32(std::uint32_t(body.size())) << body;
        return true;
    }();
    (void)written;
    return kWavPath;
}

void BM_ReadWav20sStereo24(benchmark::State& state)
{
    AudioHandler handler;
    const auto& path = TwentySecondWav(); // written before timing starts
    for (auto _ : state)
    {
        auto data = handler.GetAudioDataWAV(path);
        benchmark::DoNotOptimize(data.Channels.data());
    }
    // Only the PCM payload is counted as throughput; the 44-byte header is not.
    state.SetBytesProcessed(state.iterations() * std::int64_t{kFrames} * 6);
}
BENCHMARK(BM_ReadWav20sStereo24)->Unit(benchmark::kMillisecond);

void BM_PathToSample20sStereo24(benchmark::State& state)
{
    SampleLibrary library;
    library.MaxSeconds = 20;
    const auto& path = TwentySecondWav();
    for (auto _ : state)
    {
        auto sample = library.PathToSample(path);
        benchmark::DoNotOptimize(sample->UniqueID.data());
    }
}
BENCHMARK(BM_PathToSample20sStereo24)->Unit(benchmark::kMillisecond);

// The crafted files of the hostile benchmarks, written once per run.
const std::filesystem::path kHostileFolder =
    std::filesystem::temp_directory_path() / ("pelvonar_bench_hostile_" + std::to_string(getpid()));

const std::filesystem::path& HostileFile(const std::string& name)
{
    static const bool written = []
    {
        using namespace AudioFileBuilder;
        std::filesystem::create_directories(kHostileFolder);
        WriteFile(kHostileFolder / "chunks.wav", WavAfterEmptyChunks(2000000));
        WriteFile(kHostileFolder / "chunks.aiff", AiffAfterEmptyChunks(2000000));
        // 4 << 30 gives 4 GiB of zeros after the header.
        WriteFlacHeaderThenZeros(kHostileFolder / "zeros.flac", std::uint64_t{4} << 30);
        WriteFile(kHostileFolder / "no_total.flac", FlacWithoutTotal(FlacTone(kFrames)));
        return true;
    }();
    (void)written;
    // std::map nodes do not move when others are inserted, so the returned reference stays valid.
    // try_emplace leaves an existing entry unchanged.
    static std::map<std::string, std::filesystem::path> paths;
    return paths.try_emplace(name, kHostileFolder / name).first->second;
}

// A 16 MB header of 2,000,000 empty chunks before "fmt " and "data" (or "COMM" and "SSND"):
// range(0) 0 WAV, 1 AIFF; range(1) 0 the header read of a browser row and of GetMs, 1 PathToSample.
void BM_HeaderOfTwoMillionEmptyChunks(benchmark::State& state)
{
    const auto& path = HostileFile(state.range(0) ? "chunks.aiff" : "chunks.wav");
    SampleLibrary library;
    library.MaxSeconds = 20;
    bool valid = false;
    for (auto _ : state)
    {
        if (state.range(1))
            valid = library.PathToSample(path).has_value();
        else
        {
            AudioHandler::AudioMetadata metadata;
            valid = library.Handler.ExtractMetadata(path, metadata);
        }
    }
    // Holds the result of the last iteration, showing whether the crafted file was accepted or
    // rejected.
    state.counters["read"] = valid;
}
BENCHMARK(BM_HeaderOfTwoMillionEmptyChunks)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"aiff", "sample"})
    ->Unit(benchmark::kMillisecond);

// A valid FLAC header followed by 4 GB of zeros (a sparse file): range(0) 0 the full read,
// 1 PathToSample (cut to the library's 20 s).
void BM_FlacLostSyncAfterHeader(benchmark::State& state)
{
    const auto& path = HostileFile("zeros.flac");
    SampleLibrary library;
    library.MaxSeconds = 20;
    bool valid = false;
    for (auto _ : state)
        valid = state.range(0) ? library.PathToSample(path).has_value()
                               : library.Handler.GetAudioDataFLAC(path).IsValid;
    state.counters["read"] = valid;
}
BENCHMARK(BM_FlacLostSyncAfterHeader)->Arg(0)->Arg(1)->ArgName("sample")->Unit(benchmark::kMillisecond);

// The header read (a browser row, GetMs) of a 20 s stereo FLAC whose stream information does not
// give its length; the counter is the length found.
void BM_FlacLengthWithoutTotal(benchmark::State& state)
{
    const auto& path = HostileFile("no_total.flac");
    AudioHandler handler;
    AudioHandler::AudioMetadata metadata;
    for (auto _ : state)
        handler.ExtractMetadata(path, metadata);
    // The metadata object is reused across iterations, so the counter reports the duration from
    // the final read.
    state.counters["ms"] = metadata.DurationMs;
}
BENCHMARK(BM_FlacLengthWithoutTotal)->Unit(benchmark::kMicrosecond);

void BM_HashSample20sStereo(benchmark::State& state)
{
    SampleLibrary library;
    auto sample = library.PathToSample(TwentySecondWav());
    for (auto _ : state)
    {
        // The same sample is rehashed on each iteration, so only hashing is timed.
        sample->SetUniqueID();
        benchmark::DoNotOptimize(sample->UniqueID.data());
    }
}
BENCHMARK(BM_HashSample20sStereo)->Unit(benchmark::kMicrosecond);

// 96,000 morph reads (2 s at 48 kHz) sweeping the morph position across the table, as an
// oscillator render does: state.range(0) selects blend (0) or snap (1), range(1) sampled waves.
void BM_MorphRead96000(benchmark::State& state)
{
    SampleLibrary library;
    WaveTable table;
    table.Library = &library;
    table.SnapToFullWave = state.range(0) != 0;
    const WaveTable::WaveFunctionType shapes[] = {WaveTable::Sine, WaveTable::Triangle, WaveTable::Square,
                                                  WaveTable::Saw};
    // Positions 0, 1/3, 2/3 and 1 spread the four shapes evenly across the morph range.
    for (int i = 0; i < 4; ++i)
        table.AddWaveFunction(i / 3.0, shapes[i], 0);
    if (state.range(1) != 0)
        for (const auto& wave : table.Waves)
        {
            // Each analytic wave is rendered into a 2048-point cycle with phase k/2048 running
            // from 0 to just below 1. It is then replaced by a library sample, so the sampled path
            // reads stored data.
            std::vector<double> cycle(2048);
            for (std::size_t k = 0; k < cycle.size(); ++k)
                cycle[k] = WaveTable::WaveFunctions(wave->WFT, k / 2048.0, 0);
            wave->WFT = WaveTable::Sampled;
            wave->SetSamplePointer(nullptr, library.AddSampleToLibrary("WaveTableWave", 48000, cycle, {}),
                                   "x");
        }
    table.UpdateBufferedDSP();
    constexpr int kReads = 96000;
    for (auto _ : state)
    {
        // The copy is made inside the timed loop, so its cost is part of each measured render.
        WaveTable::DSP dsp = table.BufferedDSP; // each render works on its own copy
        double phase = 0, sum = 0;
        for (int i = 0; i < kReads; ++i)
        {
            // Adding 110/48000 per read and wrapping into [0, 1) plays a 110 Hz cycle. The morph
            // position i/kReads rises from 0 to just below 1 across the run.
            phase += 110.0 / 48000.0;
            if (phase >= 1) phase -= 1;
            sum += dsp.getSample(phase, static_cast<double>(i) / kReads, -1, 0, true);
        }
        benchmark::DoNotOptimize(sum);
    }
    // Each iteration counts 96,000 reads as items.
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_MorphRead96000)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"snap", "sampled"})
    ->Unit(benchmark::kMicrosecond);

// The destructor runs at static destruction, after the benchmarks finish. The error_code overloads
// keep removal from throwing if a file was never written.
struct Cleanup
{
    ~Cleanup()
    {
        std::error_code ec;
        std::filesystem::remove(kWavPath, ec);
        std::filesystem::remove_all(kHostileFolder, ec);
    }
} cleanup;
} // namespace

BENCHMARK_MAIN();
