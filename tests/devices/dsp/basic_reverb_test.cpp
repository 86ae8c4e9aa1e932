/*
 * Drives BasicReverb and its parts through fixed set-ups and checks delays, decay gains, the end
 * fade, the wet path, the mixing matrices and bit-exact output. RunReverb feeds a whole signal to
 * processBlock in blocks no longer than BlockSize, with the same input on every channel, and
 * collects each channel's output. configure must come first, since RunReverb reads ChannelCount
 * and BlockSize from the engine. Several tests show that configure also restarts the engine from
 * silence and, at sizes no larger than an earlier configuration, allocates nothing. Hostile
 * settings must give finite output, and a stop request must give silent output.
 */
#include "devices/dsp/basic_reverb.h"
#include "support/allocation_counter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace ZADRIX
{
namespace
{

// Runs a whole signal through the engine the way the room device does: 16 channels,
// blocks of at most BlockSize, the same input on every channel.
struct ReverbRun
{
    // One vector per channel, each as long as the input.
    std::vector<std::vector<double>> out;
    // Cleared if any block's processBlock returns false; later blocks still run.
    bool completed = true;
};

ReverbRun RunReverb(BasicReverb<double>& reverb, const std::vector<double>& input,
                    const std::atomic<bool>* stop = nullptr)
{
    // Read back from the engine after configure, so the run follows whatever channel count
    // configure settled on.
    const int N = reverb.ChannelCount;
    const std::size_t M = input.size();
    ReverbRun run;
    run.out.assign(static_cast<std::size_t>(N), std::vector<double>(M, 0.0));
    // Block buffers are sized once to BlockSize and reused for every block.
    std::vector<std::vector<double>> inBlock(N, std::vector<double>(reverb.BlockSize, 0.0));
    std::vector<std::vector<double>> outBlock(N, std::vector<double>(reverb.BlockSize, 0.0));
    std::vector<const double*> inPtr(N);
    std::vector<double*> outPtr(N);
    for (std::size_t start = 0; start < M; start += reverb.BlockSize)
    {
        // The last block may be short: 1200 samples in blocks of 512 give 512, 512 and 176.
        const int n = static_cast<int>(std::min<std::size_t>(reverb.BlockSize, M - start));
        for (int c = 0; c < N; ++c)
        {
            // Zeroing the whole buffer first keeps the unused tail of a short block from holding
            // the previous block's samples.
            std::fill(inBlock[c].begin(), inBlock[c].end(), 0.0);
            std::copy(input.begin() + start, input.begin() + start + n, inBlock[c].begin());
            inPtr[c] = inBlock[c].data();
            outPtr[c] = outBlock[c].data();
        }
        // A block that returns false is still copied out, so a stopped run shows exactly what the
        // engine wrote.
        if (!reverb.processBlock(inPtr.data(), outPtr.data(), n, stop)) run.completed = false;
        // Only the n valid samples of each block are copied into place.
        for (int c = 0; c < N; ++c)
            std::copy(outBlock[c].begin(), outBlock[c].begin() + n, run.out[c].begin() + start);
    }
    return run;
}

TEST(DiffusionStep, SeededDrawsAndPolarityFlags)
{
    // With a range of 1000 ms at 1 MHz each delay is the draw to six places.
    DiffusionStep<double> step(16, 1000.0);
    // 1000 ms at 1 MHz is 10^6 samples; the tolerance of one sample allows for rounding to whole
    // samples.
    step.configure(1e6);
    const double u[16] = {0.623803, 0.764906, 0.780424, 0.095394, 0.873515, 0.076122, 0.232215, 0.411099,
                          0.863839, 0.725912, 0.190674, 0.432020, 0.077350, 0.487881, 0.395232, 0.908621};
    for (int c = 0; c < 16; ++c)
        EXPECT_NEAR(step.DelaySamples[c], u[c] * 1e6, 1.0) << "channel " << c;
    // The polarity flags are fixed per channel as well, so they repeat on every run.
    const bool flipped[16] = {false, true, true,  true,  true,  true,  false, false,
                              true,  true, false, false, false, false, true,  false};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(static_cast<bool>(step.FlipPolarity[c]), flipped[c]) << "channel " << c;
}

TEST(BasicReverb, RoomOf20msAt48kHz)
{
    BasicReverb<double> reverb;
    // Arguments in order: channels, steps, size in ms, reverb time in s, dry, wet, sample rate,
    // block size and length, as the hash test below names them.
    reverb.configure(16, 4, 20.0, 0.1, 0.0, 1.0, 48000.0, 2048, 48000);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(reverb.Feedback.DelaySamples[c], 960 + 96 * c) << "channel " << c;
    // Each value equals the matching draw above times 480, rounded: 0.623803 × 480 ≈ 299.4 gives
    // 299.
    const int firstStep[16] = {299, 367, 375, 46, 419, 37, 111, 197, 415, 348, 92, 207, 37, 234, 190, 436};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(reverb.Steps[0].DelaySamples[c], firstStep[c]) << "channel " << c;
    // Each later step draws the same sequence over half the range.
    for (int c = 0; c < 16; ++c)
        EXPECT_NEAR(reverb.Steps[1].DelaySamples[c], firstStep[c] / 2.0, 1.0) << "channel " << c;
    EXPECT_NEAR(reverb.Feedback.DecayGain, 0.1258925, 1e-7);
}

TEST(BasicReverb, DecayGainTable)
{
    struct Case
    {
        double sizeMs, rt60, expected;
    };
    // The third case spells out the rule, 10^(−60·t/rt60/20) with t 1.5 times the size in seconds;
    // for 20 ms and 0.1 s, t = 0.03, the exponent is −0.9 and 10^−0.9 ≈ 0.1258925.
    const Case cases[] = {
        {20.0, 0.1, 0.1258925},
        {20.0, 0.0, 0.0},
        {100.0, 10.0, std::pow(10.0, -60.0 * 0.15 / 10.0 / 20.0)},
        // A room of size 0 has no feedback loop at all, whatever the reverb time.
        {0.0, 0.0, 0.0},
        {0.0, 1.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BasicReverb<double>::DecayGainFor(c.sizeMs, c.rt60), c.expected, 1e-7)
            << c.sizeMs << " ms, " << c.rt60 << " s";
}

TEST(BasicReverb, LinearFadeOverTheLastHundredth)
{
    BasicReverb<double> reverb;
    // Two channels, no steps, dry 1 and wet 0, so the output is the input times the fade;
    // FadeLength is a hundredth of the 1000-sample length.
    reverb.configure(2, 0, 20.0, 0.1, 1.0, 0.0, 48000.0, 512, 1000);
    EXPECT_EQ(reverb.FadeLength, 10u);
    const ReverbRun run = RunReverb(reverb, std::vector<double>(1200, 1.0));
    const struct
    {
        std::size_t index;
        double value;
    } cases[] = {{0, 1.0}, {990, 1.0}, {991, 0.9}, {999, 0.1}, {1000, 0.0}, {1199, 0.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(run.out[0][c.index], c.value, 1e-12) << "sample " << c.index;
}

TEST(BasicReverb, WetOnlyNeverPassesTheInputDirectly)
{
    BasicReverb<double> reverb;
    // Dry 0 and wet 1, so every output sample must come through the network.
    reverb.configure(16, 4, 20.0, 0.5, 0.0, 1.0, 48000.0, 2048, 20000);
    std::vector<double> impulse(20000, 0.0);
    impulse[0] = 1.0;
    const ReverbRun run = RunReverb(reverb, impulse);
    // Nothing reaches the output before the shortest network delay (960 samples) plus
    // the diffusion steps' delays.
    for (int c = 0; c < 16; ++c)
        for (std::size_t i = 0; i < 960; ++i)
            ASSERT_EQ(run.out[c][i], 0.0) << "channel " << c << " sample " << i;
    double energy = 0;
    for (int c = 0; c < 16; ++c)
        for (double v : run.out[c])
            energy += v * v;
    // Nonzero energy shows the wet path does sound, so the silent start is not just a dead output.
    EXPECT_GT(energy, 0.1);
}

TEST(MixingMatrices, HadamardAndHouseholder)
{
    std::vector<double> v(16, 0.0);
    v[0] = 1.0;
    // The impulse spreads to 0.25 = 1/√16 on all 16 entries, so the transform keeps energy, and a
    // second pass restores the impulse.
    hadamardInPlace(v.data(), 16);
    for (double x : v)
        EXPECT_NEAR(x, 0.25, 1e-15);
    hadamardInPlace(v.data(), 16);
    EXPECT_NEAR(v[0], 1.0, 1e-15);
    for (int i = 1; i < 16; ++i)
        EXPECT_NEAR(v[i], 0.0, 1e-15);

    for (int n : {2, 4, 8, 16, 32})
    {
        std::vector<double> ones(n, 1.0);
        // All ones become all minus ones at every size, as x − (2/n)·Σx gives 1 − 2 = −1 on each
        // entry.
        householderInPlace(ones.data(), n);
        for (double x : ones)
            EXPECT_NEAR(x, -1.0, 1e-15) << "n " << n;
    }
}

// Sum of squares over every channel in [from, to).
double TailEnergy(const ReverbRun& run, std::size_t from, std::size_t to)
{
    double e = 0;
    for (const auto& ch : run.out)
        for (std::size_t i = from; i < to; ++i)
            e += ch[i] * ch[i];
    return e;
}

TEST(BasicReverb, RoomSizeZeroDecaysAndStaysFinite)
{
    for (double rt60 : {0.0, 0.1, 10.0})
    {
        BasicReverb<double> reverb;
        // Size 0 at reverb times of 0, 0.1 and 10 s: output stays finite, and everything from
        // sample 100 on is exactly zero, so no loop rings on.
        reverb.configure(16, 4, 0.0, rt60, 0.0, 1.0, 48000.0, 2048, 48000);
        std::vector<double> impulse(48000, 0.0);
        impulse[0] = 1.0;
        const ReverbRun run = RunReverb(reverb, impulse);
        for (const auto& ch : run.out)
            for (double v : ch)
                ASSERT_TRUE(std::isfinite(v)) << "rt60 " << rt60;
        EXPECT_EQ(TailEnergy(run, 100, 48000), 0.0) << "rt60 " << rt60;
    }
}

TEST(BasicReverb, HostileSettingsGiveFiniteBoundedOutput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double size, rt60, sampleRate;
        int channels;
    };
    // Bad sizes, reverb times and rates, plus channel counts of 12 and 0; a 200-sample sine burst
    // then silence must give finite output below 1e3 on every channel the engine keeps.
    const Case cases[] = {
        {nan, 1.0, 48000, 16}, {inf, 1.0, 48000, 16}, {-20, 1.0, 48000, 16},  {20, nan, 48000, 16},
        {20, inf, 48000, 16},  {20, -1.0, 48000, 16}, {1e12, 1.0, 48000, 16}, {20, 1.0, 0, 16},
        {20, 1.0, nan, 16},    {20, 1.0, 48000, 12},  {20, 1.0, 48000, 0},    {0, nan, 48000, 16},
    };
    for (const Case& c : cases)
    {
        BasicReverb<double> reverb;
        reverb.configure(c.channels, 4, c.size, c.rt60, 0.0, 1.0, c.sampleRate, 2048, 20000);
        std::vector<double> input(20000, 0.0);
        for (std::size_t i = 0; i < 200; ++i)
            input[i] = std::sin(i * 0.1);
        const ReverbRun run = RunReverb(reverb, input);
        for (const auto& ch : run.out)
            for (double v : ch)
                ASSERT_TRUE(std::isfinite(v) && std::abs(v) < 1e3)
                    << "size " << c.size << " rt60 " << c.rt60 << " rate " << c.sampleRate;
    }
}

TEST(BasicReverb, StopRequestSilencesTheBlock)
{
    BasicReverb<double> reverb;
    // Dry 1 with a constant input, so any processed block would show; the stop flag is set before
    // the first block.
    reverb.configure(16, 4, 20.0, 0.5, 1.0, 1.0, 48000.0, 2048, 10000);
    std::atomic<bool> stop{true};
    const ReverbRun run = RunReverb(reverb, std::vector<double>(4096, 1.0), &stop);
    // Every block reports the stop and leaves its output all zero.
    EXPECT_FALSE(run.completed);
    EXPECT_EQ(TailEnergy(run, 0, 4096), 0.0);
}

TEST(BasicReverb, ReconfiguringStartsFromSilence)
{
    BasicReverb<double> reverb;
    std::vector<double> input(6000, 0.0);
    input[10] = 1.0;
    reverb.configure(16, 4, 20.0, 1.0, 0.0, 1.0, 48000.0, 2048, 6000);
    const ReverbRun first = RunReverb(reverb, input);
    // The same configuration after a run with a 1 s reverb time: equal outputs mean configure
    // clears the tail of the first run.
    reverb.configure(16, 4, 20.0, 1.0, 0.0, 1.0, 48000.0, 2048, 6000);
    const ReverbRun second = RunReverb(reverb, input);
    EXPECT_EQ(first.out, second.out);
}

// A reconfiguration keeps the engine's storage: at the sizes of a render before (or smaller ones) it
// allocates nothing, so a render touches no fresh memory; and each render still starts from silence:
// one engine, reconfigured from case to case, gives every case's output of a new engine bit for bit.
TEST(BasicReverb, AReconfiguredEngineKeepsItsStorageAndSoundsAsANewOne)
{
    struct Case
    {
        double size, rt60, rate;
        bool keeps; // no allocation: nothing is larger than in a case before
    };
    const Case cases[] = {
        {20.0, 1.0, 48000.0, false}, {20.0, 1.0, 48000.0, true}, {20.0, 0.3, 48000.0, true},
        {12.0, 1.0, 48000.0, true},  {20.0, 1.0, 44100.0, true}, {300.0, 2.0, 96000.0, false},
        {20.0, 1.0, 96000.0, false}, {20.0, 1.0, 96000.0, true}, {20.0, 1.0, 48000.0, true},
    };
    constexpr std::size_t kLength = 6000;
    std::vector<double> input(kLength, 0.0);
    // A fixed linear congruential stream: the top 24 bits over 2^24 give noise in [−0.5, 0.5) for
    // the first 1500 samples, then silence.
    std::uint32_t noise = 777;
    for (std::size_t i = 0; i < 1500; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        input[i] = static_cast<double>(noise >> 8) / 16777216.0 - 0.5;
    }
    BasicReverb<double> reused;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " ms, " << c.rt60 << " s, " << c.rate << " Hz");
        // Only configure is counted; cases marked false are not checked, so they may or may not
        // allocate.
        test::StartCountingAllocations();
        reused.configure(16, 4, c.size, c.rt60, 0.0, 1.0, c.rate, 2048, kLength);
        const long allocations = test::StopCountingAllocations();
        if (c.keeps)
        {
            EXPECT_EQ(allocations, 0);
        }
        // A new engine with the same settings gives the reference each reused run must equal
        // exactly.
        BasicReverb<double> fresh;
        fresh.configure(16, 4, c.size, c.rt60, 0.0, 1.0, c.rate, 2048, kLength);
        EXPECT_TRUE(RunReverb(reused, input).out == RunReverb(fresh, input).out);
    }
}

// Every output value of a table of set-ups, hashed bit by bit: each channel its own input, block
// sizes that do and do not divide the signal, room sizes down to a delay of a few samples and
// none, and the fade at the end. The hashes were taken from the engine as it processed sample by
// sample; its block-wise loops give the same bits.
TEST(BasicReverb, EveryOutputValueAsBefore)
{
    struct Case
    {
        int channels, steps;
        double size, rt60, dry, wet, rate;
        int block;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {16, 4, 20.0, 0.1, 0.0, 1.0, 48000.0, 2048, 0x4f25d5cc2832e70bull},
        {16, 4, 20.0, 0.1, 0.0, 1.0, 48000.0, 100, 0x8c0f4278aa2ba2afull},
        {16, 4, 300.0, 2.0, 0.3, 0.7, 44100.0, 2048, 0x152670bd21fcce9eull},
        {16, 4, 0.05, 0.5, 0.0, 1.0, 48000.0, 2048, 0xf87321e85ad02b16ull},
        {16, 4, 0.0, 1.0, 0.5, 1.0, 48000.0, 512, 0xdf5f067514b7a91ull},
        {16, 0, 20.0, 0.5, 0.0, 1.0, 96000.0, 2048, 0x424a562d2c8289daull},
        {8, 2, 35.0, 0.3, 0.2, 0.8, 48000.0, 777, 0xf63edb448d037eefull},
        {4, 4, 1000.0, 10.0, 0.0, 1.0, 48000.0, 2048, 0xd232e1298a12cb83ull},
        {1, 3, 20.0, 0.2, 0.0, 1.0, 48000.0, 1, 0x999f31f8e91b05d2ull},
    };
    for (const Case& c : cases)
    {
        const std::size_t length = 30000;
        BasicReverb<double> reverb;
        reverb.configure(c.channels, c.steps, c.size, c.rt60, c.dry, c.wet, c.rate, c.block, length);
        const int N = reverb.ChannelCount;
        std::vector<std::vector<double>> in(N, std::vector<double>(reverb.BlockSize)), out = in;
        std::vector<const double*> inPtr(N);
        std::vector<double*> outPtr(N);
        // 64-bit FNV-1a: start at its offset basis, then for each byte XOR it in and multiply by
        // the prime 1099511628211.
        std::uint64_t hash = 1469598103934665603ull;
        std::uint32_t noise = 12345;
        for (std::size_t start = 0; start < length; start += reverb.BlockSize)
        {
            // With blocks of 777, 38 full blocks cover 29526 samples and a last one holds 474.
            const int n = static_cast<int>(std::min<std::size_t>(reverb.BlockSize, length - start));
            for (int ch = 0; ch < N; ++ch)
            {
                for (int i = 0; i < n; ++i)
                {
                    // The stream advances channel by channel within each block, so one seed gives
                    // different inputs at different block sizes; each hash belongs to its own
                    // block size.
                    noise = noise * 1664525u + 1013904223u;
                    const std::size_t t = start + static_cast<std::size_t>(i);
                    // Noise scaled by (ch + 1)/N for the first 3000 samples, then one impulse per
                    // channel at 5000 + ch; draws keep advancing after sample 3000.
                    in[ch][i] = t < 3000 ? (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * (ch + 1) / N
                                         : (t == 5000 + static_cast<std::size_t>(ch) ? 1.0 : 0.0);
                }
                inPtr[ch] = in[ch].data();
                outPtr[ch] = out[ch].data();
            }
            ASSERT_TRUE(reverb.processBlock(inPtr.data(), outPtr.data(), n));
            for (int ch = 0; ch < N; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    std::uint64_t bits;
                    // The double's raw bytes are hashed low byte first, so the check is on exact
                    // bits rather than values within a tolerance.
                    std::memcpy(&bits, &out[ch][i], sizeof bits);
                    for (int b = 0; b < 8; ++b)
                    {
                        hash ^= (bits >> (8 * b)) & 0xFF;
                        hash *= 1099511628211ull;
                    }
                }
        }
        EXPECT_EQ(hash, c.expected) << c.channels << " channels, size " << c.size << ", block " << c.block
                                    << ": 0x" << std::hex << hash;
    }
}

} // namespace
} // namespace ZADRIX
