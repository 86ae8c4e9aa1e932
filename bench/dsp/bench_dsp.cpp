// Each engine on one second of stereo audio at 48 kHz, the way its device will call it.
#include "analysis/sample_analyzer.h"
#include "devices/dsp/basic_reverb.h"
#include "devices/dsp/disperser.h"
#include "devices/dsp/filter.h"
#include "devices/dsp/fixed_data_fft.h"
#include "devices/dsp/pitch_shifter2.h"
#include "rubber_band_shifter.h"

#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// Every signal is one second long at this rate, 48000 samples. The pitch benchmarks double both
// the rate and the length to get their 96 kHz input.
constexpr double kRate = 48000.0;
constexpr std::size_t kLength = 48000;

// Builds a synthetic kick drum: a sine whose frequency falls from 180 Hz towards 50 Hz under a
// decaying envelope, scaled by gain.
std::vector<double> Kick(double rate = kRate, std::size_t length = kLength, double gain = 0.8)
{
    std::vector<double> x(length, 0.0);
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        // The phase is accumulated sample by sample rather than computed from t, so the falling
        // frequency 50 + 130·e^(−30t) stays continuous. At t = 0.1 s the frequency is about 56.5
        // Hz.
        phase += 2.0 * std::numbers::pi * (50.0 + 130.0 * std::exp(-t * 30.0)) / rate;
        // The envelope e^(−6t) brings a kick of gain 0.8 down to about 0.04 by t = 0.5 s.
        x[i] = gain * std::sin(phase) * std::exp(-t * 6.0);
    }
    return x;
}

// The two channels differ only in gain, 0.8 on the left and 0.7 on the right, so they are never
// sample-for-sample equal.
struct Stereo
{
    std::vector<double> left = Kick(kRate, kLength, 0.8);
    std::vector<double> right = Kick(kRate, kLength, 0.7);
};

// The room: 16 channels, 4 steps, blocks of 2048, 1024 samples of pre-roll; left on the
// even channels, right on the odd ones, each side the sum of its eight.
void BM_BasicReverbRoom(benchmark::State& state)
{
    const Stereo in;
    // The padded length is 1024 zeros followed by the 48000 samples, 49024 in all.
    const std::size_t M = 1024 + kLength;
    std::vector<double> l(M, 0.0), r(M, 0.0), outL(M), outR(M);
    std::copy(in.left.begin(), in.left.end(), l.begin() + 1024);
    std::copy(in.right.begin(), in.right.end(), r.begin() + 1024);
    ZADRIX::BasicReverb<double> reverb;
    std::vector<std::vector<double>> inBlocks(16, std::vector<double>(2048)),
        outBlocks(16, std::vector<double>(2048));
    std::vector<const double*> inPtr(16);
    std::vector<double*> outPtr(16);
    for (int c = 0; c < 16; ++c)
        inPtr[c] = inBlocks[c].data(), outPtr[c] = outBlocks[c].data();
    // The stop flag is never set anywhere in this benchmark.
    const std::atomic<bool> stop{false};
    for (auto _ : state)
    {
        // Configured inside the timed loop, so every iteration pays for the setup and runs its 24
        // blocks on a newly configured reverb.
        reverb.configure(16, 4, 20.0, 1.0, 0.0, 1.0, kRate, 2048, M);
        for (std::size_t start = 0; start < M; start += 2048)
        {
            // The last block is short: 49024 − 23·2048 = 1920 samples.
            const std::size_t n = std::min<std::size_t>(2048, M - start);
            for (int c = 0; c < 16; ++c)
            {
                const std::vector<double>& src = (c % 2 == 0) ? l : r;
                std::copy(src.begin() + start, src.begin() + start + n, inBlocks[c].begin());
                // The tail of a short block is zeroed, so nothing left over from the previous
                // block stays in the input buffers.
                std::fill(inBlocks[c].begin() + n, inBlocks[c].end(), 0.0);
            }
            reverb.processBlock(inPtr.data(), outPtr.data(), static_cast<int>(n), &stop);
            for (std::size_t i = 0; i < n; ++i)
            {
                double sl = 0, sr = 0;
                for (int c = 0; c < 16; c += 2)
                    sl += outBlocks[c][i], sr += outBlocks[c + 1][i];
                outL[start + i] = sl, outR[start + i] = sr;
            }
        }
        // DoNotOptimize keeps the summed output alive, so the work that produced it cannot be
        // dropped as unused.
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
}
BENCHMARK(BM_BasicReverbRoom)->Unit(benchmark::kMillisecond);

void BM_DisperserWholeFile(benchmark::State& state)
{
    const Stereo in;
    const std::vector<float> l(in.left.begin(), in.left.end()), r(in.right.begin(), in.right.end());
    ZADRIX::Disperser::Params params;
    params.amount = 80;
    for (auto _ : state)
    {
        // A new disperser is built in each iteration, so its construction is timed and no state
        // carries over between runs.
        ZADRIX::Disperser d(kRate);
        // Each channel is dispersed separately, with the same parameters.
        auto a = d.DisperseWholeFile(l, params);
        auto b = d.DisperseWholeFile(r, params);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_DisperserWholeFile)->Unit(benchmark::kMillisecond);

void BM_DisperserAutomated(benchmark::State& state)
{
    const Stereo in;
    ZADRIX::Disperser::VaryingParams params;
    params.amount.resize(kLength);
    params.tilt.resize(kLength);
    // Both parameters ramp linearly across the second: amount from 0 to just under 100, and tilt
    // from −100 to just under +100. At sample 24000 they are 50 and 0.
    for (std::size_t i = 0; i < kLength; ++i)
        params.amount[i] = 100.0 * i / kLength, params.tilt[i] = -100.0 + 200.0 * i / kLength;
    for (auto _ : state)
    {
        ZADRIX::Disperser d(kRate);
        auto a = d.disperseVarying(in.left, params);
        auto b = d.disperseVarying(in.right, params);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_DisperserAutomated)->Unit(benchmark::kMillisecond);

// The pitch device upsamples by two: two channels of 96000 samples at 96 kHz.
// Arg: 0 = a constant octave up, 1 = no shift, 2 = a sweep from +12 to -12 semitones.
std::vector<double> PitchCurve(int kind, std::size_t length)
{
    std::vector<double> curve(length);
    for (std::size_t i = 0; i < curve.size(); ++i)
        curve[i] = kind == 0 ? 1.0 : kind == 1 ? 0.5 : 1.0 - static_cast<double>(i) / curve.size();
    return curve;
}

void BM_PitchShifter2(benchmark::State& state)
{
    // Both channels are made at 96 kHz with 96000 samples, so the kick keeps its one-second length
    // and its frequencies.
    const std::vector<double> l = Kick(2 * kRate, 2 * kLength, 0.8), r = Kick(2 * kRate, 2 * kLength, 0.7);
    const std::vector<double> curve = PitchCurve(static_cast<int>(state.range(0)), 2 * kLength);
    // A single const shifter is reused for every iteration and for both channels.
    const ZADRIX::PitchShifter2 shifter;
    for (auto _ : state)
    {
        auto a = shifter.PitchShiftAudio(l, 2 * kRate, curve, -1200, 1200);
        auto b = shifter.PitchShiftAudio(r, 2 * kRate, curve, -1200, 1200);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_PitchShifter2)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The ways of shifting a stereo render compared, one second at 48 and at 96 kHz.
// Args: rate in kHz, curve as above. Times are wall-clock: some use two threads.
enum class StereoWay
{
    OneThread,     // left, then right
    TwoThreads,    // PitchShiftStereo: right on a thread of its own
    EqualChannels, // PitchShiftStereo on a mono render: shifted once
};

template <StereoWay Mode> void BM_PitchShiftStereo(benchmark::State& state)
{
    // The first argument is the rate in kHz, and n = rate makes each signal exactly one second
    // long, 48000 or 96000 samples.
    const double rate = 1000.0 * static_cast<double>(state.range(0));
    const std::size_t n = static_cast<std::size_t>(rate);
    const std::vector<double> l = Kick(rate, n, 0.8);
    // EqualChannels passes the same samples on both sides; the other two ways use the quieter
    // right-hand kick.
    const std::vector<double> r = Mode == StereoWay::EqualChannels ? l : Kick(rate, n, 0.7);
    const std::vector<double> curve = PitchCurve(static_cast<int>(state.range(1)), n);
    const ZADRIX::PitchShifter2 shifter;
    for (auto _ : state)
    {
        // Mode is a template argument, so each instantiation only ever takes one of the two
        // branches.
        if (Mode == StereoWay::OneThread)
        {
            auto a = shifter.PitchShiftAudio(l, rate, curve, -1200, 1200);
            auto b = shifter.PitchShiftAudio(r, rate, curve, -1200, 1200);
            benchmark::DoNotOptimize(a.data());
            benchmark::DoNotOptimize(b.data());
        }
        else
        {
            auto both = shifter.PitchShiftStereo(l, r, rate, curve, -1200, 1200);
            benchmark::DoNotOptimize(both.first.data());
            benchmark::DoNotOptimize(both.second.data());
        }
    }
}
// ArgsProduct gives four runs per way: 48 and 96 kHz, each with curve 0 and with curve 2.
BENCHMARK(BM_PitchShiftStereo<StereoWay::OneThread>)
    ->ArgsProduct({{48, 96}, {0, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PitchShiftStereo<StereoWay::TwoThreads>)
    ->ArgsProduct({{48, 96}, {0, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PitchShiftStereo<StereoWay::EqualChannels>)
    ->ArgsProduct({{48, 96}, {0, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same with the shifter built on Rubber Band that this one replaced. Arg 2 selects
// how: 0 its setting for any curve, left then right; 1 the same on two threads; 2 a mono
// render shifted once; 3 its cheaper setting for flat curves (curve 0 only).
void BM_RubberBandStereo(benchmark::State& state)
{
    using ZADRIX::Bench::RubberBandSetting;
    const double rate = 1000.0 * static_cast<double>(state.range(0));
    const std::size_t n = static_cast<std::size_t>(rate);
    const int how = static_cast<int>(state.range(2));
    const std::vector<double> l = Kick(rate, n, 0.8);
    // With how set to 2 the left kick is copied to the right, so both channels are identical.
    const std::vector<double> r = how == 2 ? l : Kick(rate, n, 0.7);
    const std::vector<double> curve = PitchCurve(static_cast<int>(state.range(1)), n);
    const RubberBandSetting setting =
        how == 3 ? RubberBandSetting::FlatCurve : RubberBandSetting::FollowsCurve;
    auto shift = [&](const std::vector<double>& x)
    { return ZADRIX::Bench::RubberBandShift(x, rate, curve, -1200, 1200, setting); };
    for (auto _ : state)
    {
        std::vector<double> a, b;
        if (how == 1)
        {
            // The right channel is shifted on a second thread while this thread shifts the left.
            // The join must come before b is read.
            std::thread right([&] { b = shift(r); });
            a = shift(l);
            right.join();
        }
        else if (how == 2)
            a = shift(l), b = a;
        else
            a = shift(l), b = shift(r);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}
// The two ArgsProduct calls add up to ten runs: eight from 2×2×3 minus the mono duplicates is not
// how it works; rather twelve from 2×2×3 and two more that pair the flat setting with curve 0 at
// each rate.
BENCHMARK(BM_RubberBandStereo)
    ->ArgsProduct({{48, 96}, {0, 2}, {0, 1, 2}})
    ->ArgsProduct({{48, 96}, {0}, {3}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

std::vector<double> AmpMap(std::size_t size = 2048)
{
    // Eight bands of the equaliser, each evaluated over the keyboard axis, as the editor
    // builds the map.
    std::vector<ZADRIX::Filter::FilterProps> bands;
    // This array holds the band type for each index; the eighth band repeats type 3.
    const int types[] = {0, 1, 2, 3, 4, 5, 6, 3};
    for (int b = 0; b < 8; ++b)
        bands.push_back(
            ZADRIX::Filter::GetCoeffs(kRate, types[b], 60.0 * std::pow(2.0, b), 0.9, b % 2 ? 6 : -6, 8));
    // Each point starts at unity so that every band's response can be multiplied in.
    std::vector<double> map(size, 1.0);
    for (std::size_t i = 0; i < size; ++i)
    {
        const double x = static_cast<double>(i) / (size - 1);
        // The axis spans 132 semitones, from about 7.9 Hz at x = 0 to about 16.3 kHz at x = 1,
        // with a fixed frequency ratio between neighbouring points.
        const double f = 440.0 / 32.0 * std::pow(2.0, (132.0 * x - 0.5 - 9.0) / 12.0);
        for (const auto& band : bands)
            map[i] *= ZADRIX::Filter::GetAmplitudeResponse(&band, f, kRate);
    }
    return map;
}

void BM_FilterMagnitudeMap(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The map is rebuilt in full each iteration: 2048 points, each the product of eight band
        // responses.
        auto map = AmpMap();
        benchmark::DoNotOptimize(map.data());
    }
}
BENCHMARK(BM_FilterMagnitudeMap)->Unit(benchmark::kMillisecond);

void BM_FixedDataFFT(benchmark::State& state)
{
    const Stereo in;
    // The map is built once, outside the loop, so only the filtering is timed.
    const std::vector<double> map = AmpMap();
    ZADRIX::FixedDataFFT fft(kRate);
    for (auto _ : state)
    {
        // Fresh copies of the kick are made each iteration, so every run starts from the same
        // input.
        std::vector<double> l = in.left, r = in.right;
        // The FFT size is chosen from the 48000-sample length and set again each iteration, and
        // that work is part of what is timed.
        fft.SetFFTSize(ZADRIX::FixedDataFFT::ChooseFFTSize(l.size(), kRate));
        fft.ApplyFilterOnFixedData(nullptr, l, map, {}, true, true);
        fft.ApplyFilterOnFixedData(nullptr, r, map, {}, true, true);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_FixedDataFFT)->Unit(benchmark::kMillisecond);

// The same with the map changed before every render (a band being dragged), so the
// per-bin gains are looked up again once per render.
void BM_FixedDataFFTChangingMap(benchmark::State& state)
{
    const Stereo in;
    std::vector<double> maps[2] = {AmpMap(), AmpMap()};
    // The two maps differ only at point 1000, which is halved in the second.
    maps[1][1000] *= 0.5;
    ZADRIX::FixedDataFFT fft(kRate);
    int round = 0;
    for (auto _ : state)
    {
        // Alternating between the two maps means no two consecutive renders use the same one.
        const std::vector<double>& map = maps[round++ % 2];
        std::vector<double> l = in.left, r = in.right;
        fft.SetFFTSize(ZADRIX::FixedDataFFT::ChooseFFTSize(l.size(), kRate));
        fft.ApplyFilterOnFixedData(nullptr, l, map, {}, true, true);
        fft.ApplyFilterOnFixedData(nullptr, r, map, {}, true, true);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_FixedDataFFTChangingMap)->Unit(benchmark::kMillisecond);

// The analysis runs on one channel of the sampler's sound.
void BM_SampleAnalyzer(benchmark::State& state)
{
    const std::vector<double> kick = Kick();
    // The analyser takes float samples, so the kick is converted once, before timing starts.
    const std::vector<float> x(kick.begin(), kick.end());
    const ZADRIX::DSP::SampleAnalyzer analyzer;
    for (auto _ : state)
    {
        // The analyser is called with default options, and only the pitch curve of the first
        // result is kept alive.
        auto result = analyzer.analyze(x, kRate, {});
        benchmark::DoNotOptimize(result.first.pitchCurve.data());
    }
}
BENCHMARK(BM_SampleAnalyzer)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
