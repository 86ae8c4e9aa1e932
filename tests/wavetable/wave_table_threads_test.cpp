#include "wavetable/wave_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace ZADRIX;

// Renders of several chains read wavetables at the same time: each on its own copy of the
// audio-side table, noise drawn from generators that share no state.
TEST(WaveTableThreads, RenderCopiesAndNoiseReadConcurrently)
{
    WaveTable table;
    table.AddWaveFunction(0.0, WaveTable::Noise, 0);
    table.AddWaveFunction(0.5, WaveTable::SeededNoise, 3);
    table.AddWaveFunction(1.0, WaveTable::Sine, 0);
    std::vector<std::thread> renders;
    std::vector<double> sums(4, 0.0);
    for (std::size_t t = 0; t < sums.size(); ++t)
        renders.emplace_back(
            [&table, &sums, t]
            {
                WaveTable::DSP dsp = table.BufferedDSP;
                double sum = 0;
                for (int i = 0; i < 20000; ++i)
                    sum += dsp.getSample(i * 0.013, (i % 100) / 99.0, -1, 0, true);
                sums[t] = sum;
            });
    for (auto& r : renders)
        r.join();
    for (double s : sums)
        EXPECT_TRUE(std::isfinite(s));
}
