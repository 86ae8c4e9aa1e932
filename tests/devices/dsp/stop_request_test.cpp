// A stop request raised on another thread while an engine renders ends the render early:
// the engines poll the flag themselves, so a new edit never waits for an old render.
#include "devices/dsp/basic_reverb.h"
#include "devices/dsp/disperser.h"
#include "devices/dsp/fixed_data_fft.h"
#include "devices/dsp/pitch_shifter2.h"

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ZADRIX
{
namespace
{

// Long enough that no engine can finish before the request arrives.
std::vector<double> LongSignal(std::size_t n)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::sin(static_cast<double>(i) * 0.05) * 0.5;
    return x;
}

struct Case
{
    const char* name;
    // Renders with the flag; returns true when the render reports that it stopped.
    std::function<bool(const std::atomic<bool>*)> render;
};

TEST(StopRequest, RaisedFromAnotherThreadEndsTheRender)
{
    const std::vector<double> signal = LongSignal(48000 * 120);
    std::vector<double> quieter = signal;
    for (double& v : quieter)
        v *= 0.5;
    const Case cases[] = {
        {"pitch shifter", [&](const std::atomic<bool>* stop)
         { return PitchShifter2().PitchShiftAudio(signal, 48000, {1.0}, -1200, 1200, stop).empty(); }},
        {"stereo pitch shifter",
         [&](const std::atomic<bool>* stop)
         {
             // Different channels, so the right one runs on a thread of its own.
             const auto both =
                 PitchShifter2().PitchShiftStereo(signal, quieter, 48000, {1.0}, -1200, 1200, stop);
             return both.first.empty() && both.second.empty();
         }},
        {"disperser", [&](const std::atomic<bool>* stop)
         { return Disperser(48000).disperseAudio(signal, {}, stop).empty(); }},
        {"automated disperser", [&](const std::atomic<bool>* stop)
         { return Disperser(48000).disperseVarying(signal, {}, stop).empty(); }},
        {"reverb",
         [&](const std::atomic<bool>* stop)
         {
             BasicReverb<double> reverb;
             reverb.configure(16, 4, 20, 1, 0, 1, 48000, 2048, signal.size());
             std::vector<std::vector<double>> buffers(16, std::vector<double>(2048));
             std::vector<const double*> in(16);
             std::vector<double*> out(16);
             for (int c = 0; c < 16; ++c)
                 in[c] = buffers[c].data(), out[c] = buffers[c].data();
             for (std::size_t start = 0; start < signal.size(); start += 2048)
                 if (!reverb.processBlock(in.data(), out.data(), 2048, stop)) return true;
             return false;
         }},
        {"fft filter",
         [&](const std::atomic<bool>* stop)
         {
             FixedDataFFT fft(48000);
             for (int pass = 0; pass < 1000; ++pass)
             {
                 std::vector<double> x(signal.begin(), signal.begin() + 100000);
                 if (!fft.ApplyFilterOnFixedData(nullptr, x, {0.5, 1.0}, {}, true, true, stop)) return true;
             }
             return false;
         }},
    };
    for (const Case& c : cases)
    {
        std::atomic<bool> stop{false};
        bool stopped = false;
        std::thread render([&] { stopped = c.render(&stop); });
        stop.store(true);
        render.join();
        EXPECT_TRUE(stopped) << c.name;
    }
}

} // namespace
} // namespace ZADRIX
