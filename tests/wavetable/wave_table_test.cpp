#include "wavetable/wave_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ZADRIX;
using WT = WaveTable;

namespace
{
std::vector<double> Cycle(std::size_t n, double (*f)(double))
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = f(static_cast<double>(i) / static_cast<double>(n));
    return v;
}
double SineOf(double x)
{
    return std::sin(2 * std::numbers::pi * x);
}
double CosineOf(double x)
{
    return std::cos(2 * std::numbers::pi * x);
}
double RampOf(double x)
{
    return -0.8 + 1.6 * x;
}

// A table whose library holds the given cycles as samples.
struct Fixture
{
    SampleLibrary library;
    WaveTable table;
    Fixture() { table.Library = &library; }
    SampleLibrary::Sample* Add(const std::vector<double>& cycle)
    {
        return library.AddSampleToLibrary("WaveTableWave", 48000, cycle, {});
    }
    std::shared_ptr<WT::Wave> SampledWave(const std::vector<double>& cycle, double pos)
    {
        auto wave = std::make_shared<WT::Wave>();
        wave->Library = &library;
        wave->Pos = pos;
        table.Waves.push_back(wave);
        wave->SetSamplePointer(&table, Add(cycle), "<OSCWaveDesigner></OSCWaveDesigner>");
        return wave;
    }
};
} // namespace

TEST(WaveFunctions, ValuesAtKeyPhases)
{
    struct Case
    {
        WT::WaveFunctionType type;
        double x;
        double expected;
    };
    const Case cases[] = {
        {WT::Sine, 0.25, 1.0},
        {WT::Cosine, 0.5, -1.0},
        {WT::Square, 0.5, 1.0}, // sin(pi) is a tiny positive number
        {WT::Square, 0.75, -1.0},
        {WT::Triangle, 0.25, 1.0},
        {WT::Triangle, 0.75, -1.0},
        {WT::Saw, 0.25, -0.5},
        {WT::Saw, 1.75, 0.5},
        {WT::Sampled, 0.3, 0.0},
        {WT::SeededNoise, 0.5, -0.7490040170960128}, // seed 888, hashed by hand
        {WT::Linear, 0.75, 0.5},
        {WT::HardClip, 0.6, 0.6},
        {WT::HardClip, 0.9, 1.0},
        {WT::TanhClip, 1.0, 1.0},
        {WT::AtanClip, 0.0, -1.0},
        {WT::CosineSteps, 0.0, -1.0},
        {WT::CosineSteps, 0.5, 0.0},
        {WT::CosineSteps, 1.0, 1.0},
        {WT::Steps16, 0.5, 2.0 * 8 / 15 - 1}, // 7.5 rounds away from zero
        {WT::Steps16, 1.0, 1.0},
        {WT::SignedSquare, 0.25, -0.25},
        {static_cast<WT::WaveFunctionType>(15), 0.5, 0.0},
        {static_cast<WT::WaveFunctionType>(-1), 0.5, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WT::WaveFunctions(c.type, c.x, 888), c.expected, 1e-12) << c.type << " at " << c.x;
    EXPECT_EQ(WT::WaveFunctions(WT::Square, 0.5, 0), 1.0);
}

// The sine the renders read is a series of our own, not the library's sin: it must stay within
// 4e-16 of the true sine (sin of 2 pi x in doubles strays up to 7e-16, from the rounding of 2 pi x),
// hit 0 at whole and half cycles, and its block form must give the same values.
TEST(WaveFunctions, SineOfPhaseIsTheSineToTheLastPlace)
{
    std::vector<double> phases = {0.0, 0.125, 0.25, 0.5, 0.75, 1.0, -0.25, 1e-300, -1e-20, 7.75, -1234.5};
    for (int i = -30000; i <= 30000; ++i)
        phases.push_back(i / 10007.0);
    const long double twoPi = 2.0L * 3.141592653589793238462643383279502884L;
    for (const double x : phases)
    {
        // Of the phase as a read wraps it into 0..1, in doubles (a negative phase rounds there).
        const long double wrapped = x - std::floor(x);
        const double exact = static_cast<double>(std::sin(twoPi * wrapped));
        ASSERT_NEAR(WT::SineOfPhase(x), exact, 4e-16) << x;
        ASSERT_EQ(WT::WaveFunctions(WT::Sine, x, 888), WT::SineOfPhase(x)) << x;
    }
    EXPECT_EQ(WT::SineOfPhase(0.0), 0.0);
    EXPECT_EQ(WT::SineOfPhase(0.5), 0.0);
    EXPECT_EQ(WT::SineOfPhase(-3.0), 0.0);
    EXPECT_TRUE(std::isnan(WT::SineOfPhase(INFINITY)));

    // The block form, over a length that is no multiple of any vector width; a phase that is not
    // a number reads as phase 0, as table reads take it.
    phases.push_back(NAN);
    phases.push_back(-INFINITY);
    std::vector<double> block(phases.size());
    WT::SineOfPhases(phases.data(), block.data(), phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i)
        ASSERT_EQ(block[i], std::isfinite(phases[i]) ? WT::SineOfPhase(phases[i]) : 0.0) << phases[i];
}

TEST(WaveFunctions, NoiseStaysInRangeAndSeededNoiseRepeats)
{
    for (int i = 0; i < 1000; ++i)
    {
        const double v = WT::WaveFunctions(WT::Noise, 0.1, 0);
        ASSERT_GE(v, -1.0);
        ASSERT_LE(v, 1.0);
    }
    EXPECT_EQ(WT::WaveFunctions(WT::SeededNoise, 0.123, 5), WT::WaveFunctions(WT::SeededNoise, 0.123, 5));
    EXPECT_NEAR(WT::WaveFunctions(WT::SeededNoise, 0.123, 5), -0.7791956216096878, 1e-15);
    EXPECT_NE(WT::WaveFunctions(WT::SeededNoise, 0.123, 5), WT::WaveFunctions(WT::SeededNoise, 0.123, 6));
}

TEST(WaveModifiers, SymmetryMirrorsTheUsedHalf)
{
    const auto sine = Cycle(2048, SineOf);
    for (const bool useLeft : {true, false})
    {
        const auto s = WT::Wave::Symmetricize(sine, useLeft);
        ASSERT_EQ(s.size(), 2046u);
        const std::size_t half = 1024;
        for (std::size_t j = 0; j + 2 < half; ++j)
            ASSERT_EQ(s[half + j], -s[half - 2 - j]) << j;
        // The left half starts at the cycle's first sample; the right half, reversed, at its last.
        EXPECT_NEAR(s[0], useLeft ? sine.front() : -sine.back(), 1e-12);
    }
    EXPECT_TRUE(WT::Wave::Symmetricize(std::vector<double>(2048, 0.5), true).empty()); // no sign change
    EXPECT_TRUE(WT::Wave::Symmetricize({1, -1, 1}, true).empty());                     // too short
}

TEST(WaveModifiers, SeamBlendRegions)
{
    const auto ramp = Cycle(2048, RampOf); // a jump of 1.6 at the seam
    const double blend = 0.01;             // d = 20, e = 19, f = 2028
    for (const double x : {19.0, 100.0, 1000.5, 2027.75})
        EXPECT_EQ(WT::Wave::getSampleWithHermiteBlend(x / 2048, ramp, blend),
                  WT::Wave::CubicWrap(ramp, x, 2048))
            << x;
    // Near the seam the connector replaces the jump, so both sides of the seam meet.
    const double before = WT::Wave::getSampleWithHermiteBlend(1.0 - 1e-9, ramp, blend);
    const double after = WT::Wave::getSampleWithHermiteBlend(0.0, ramp, blend);
    EXPECT_NEAR(before, after, 1e-3);
    for (double x = 0; x < 2048; x += 0.25)
    {
        const double v = WT::Wave::getSampleWithHermiteBlend(x / 2048, ramp, blend);
        ASSERT_TRUE(std::isfinite(v)) << x;
    }
    EXPECT_EQ(WT::Wave::BlendWave(ramp, blend).size(), 2048u);
    EXPECT_EQ(WT::Wave::getSampleWithHermiteBlend(0.5, {1, 2, 3}, blend), 0.0);
    EXPECT_EQ(WT::Wave::getSampleWithHermiteBlend(0.5, ramp, 1e300), WT::Wave::CubicWrap(ramp, 1024, 2048));
}

TEST(WaveModifiers, NormalisationAndZeroOffset)
{
    Fixture f;
    auto flat = f.SampledWave(std::vector<double>(64, 0.5), 0.0);
    EXPECT_EQ(flat->NormalizeCentre, 0.5);
    EXPECT_EQ(flat->NormalizeGain, 1.0);
    EXPECT_EQ(flat->ZeroOffsetPhases, (std::array<double, 2>{0.0, 0.0}));

    std::vector<double> lopsided = Cycle(256, SineOf);
    for (double& v : lopsided)
        v = 0.2 + 0.4 * v; // -0.2 .. 0.6
    auto wave = f.SampledWave(lopsided, 0.5);
    EXPECT_NEAR(wave->NormalizeCentre, 0.2, 1e-12);
    EXPECT_NEAR(wave->NormalizeGain, 2.5, 1e-12);
    wave->Invert = true;
    wave->RecalculateWaveModifiers();
    EXPECT_NEAR(wave->NormalizeCentre, -0.2, 1e-12);
    wave->NormalizeWave = true;
    EXPECT_NEAR(wave->GetModifiedSample(0.25, 0), -1.0, 1e-9);

    // A cosine crosses zero first at a quarter cycle: the zero offset starts the cycle there.
    auto cosine = f.SampledWave(Cycle(2048, CosineOf), 1.0);
    EXPECT_NEAR(cosine->ZeroOffsetPhases[0], 0.75, 1e-6);
    cosine->ZeroOffset = true;
    EXPECT_NEAR(cosine->GetModifiedSample(0.0, 0), 0.0, 1e-6);
    EXPECT_LT(cosine->GetModifiedSample(0.01, 0), 0.0);
}

TEST(WaveTableModel, TableOperations)
{
    WaveTable table;
    table.AddWaveFunction(0.7, WT::Sine, 5);
    table.AddWaveFunction(0.3, WT::SeededNoise, 5);
    ASSERT_EQ(table.Waves.size(), 2u);
    EXPECT_EQ(table.Waves[0]->Pos, 0.3);
    EXPECT_EQ(table.Waves[0]->NoiseSeed, 5);
    EXPECT_EQ(table.Waves[1]->NoiseSeed, 888);
    EXPECT_EQ(table.BufferedDSP.Waves.size(), 2u);
    table.RemoveWaveAt(2);
    EXPECT_EQ(table.Waves.size(), 2u);
    table.RemoveWaveAt(0);
    ASSERT_EQ(table.Waves.size(), 1u);
    EXPECT_EQ(table.BufferedDSP.Waves.size(), 1u);
    table.Waves.push_back(nullptr);
    table.Waves.push_back(std::make_shared<WT::Wave>());
    table.Waves.back()->Pos = std::nan("");
    table.sortWavesByPos();
    EXPECT_EQ(table.Waves[0]->Pos, 0.7);
    table.ClearWaves();
    EXPECT_EQ(table.GetSample(0.25, 0.5, 0, 0), 0.0);
}

TEST(WaveTableMorph, BlendAndEditorReads)
{
    WaveTable table;
    table.AddWaveFunction(0.0, WT::Sine, 0);
    table.AddWaveFunction(1.0, WT::Square, 0);
    WT::DSP dsp = table.BufferedDSP;
    const double a = WT::WaveFunctions(WT::Sine, 0.1, 0), b = WT::WaveFunctions(WT::Square, 0.1, 0);
    EXPECT_NEAR(dsp.getSample(0.1, 0.25, 0, 0, true), 0.75 * a + 0.25 * b, 1e-12);
    EXPECT_NEAR(table.GetSample(0.1, 0.25, 0, 0), 0.75 * a + 0.25 * b, 1e-12);
    EXPECT_EQ(dsp.getSample(0.1, -3.0, 0, 0, true), a); // outside the waves: the nearest end
    EXPECT_EQ(dsp.getSample(0.1, 7.0, 0, 0, true), b);
    EXPECT_EQ(dsp.getSample(-0.25, 0.0, 0, 0, true), WT::WaveFunctions(WT::Sine, 0.75, 0));
    EXPECT_EQ(dsp.getSample(1.0, 0.0, 0, 0, true), WT::WaveFunctions(WT::Sine, 0.0, 0));
    EXPECT_EQ(dsp.getSample(std::nan(""), std::nan(""), 0, 0, true), WT::WaveFunctions(WT::Sine, 0.0, 0));
    EXPECT_EQ(table.GetSample(0.1, 7.0, 0, 0), b); // the editor clamps pos

    WaveTable half;
    half.AddWaveFunction(0.0, WT::Sine, 0);
    half.AddWaveFunction(0.5, WT::Cosine, 0);
    EXPECT_EQ(half.GetSample(0.1, 0.8, 0, 0), WT::WaveFunctions(WT::Cosine, 0.1, 0));
    EXPECT_EQ(half.GetSample(0.1, 0.2, 1, 0), WT::WaveFunctions(WT::Sine, 0.1, 0));    // snap: nearer
    EXPECT_EQ(half.GetSample(0.1, 0.25, 1, 0), WT::WaveFunctions(WT::Cosine, 0.1, 0)); // tie: upper
}

TEST(WaveTableMorph, SnapChoosesWholeWavesAtTheCycleBoundary)
{
    WaveTable table;
    table.AddWaveFunction(0.0, WT::Saw, 0);
    table.AddWaveFunction(1.0, WT::Cosine, 0);
    WT::DSP dsp = table.BufferedDSP;
    const auto saw = [](double p) { return WT::WaveFunctions(WT::Saw, p, 0); };
    const auto cosine = [](double p) { return WT::WaveFunctions(WT::Cosine, p, 0); };

    EXPECT_EQ(dsp.getSample(0.05, 0.6, 1, 0, true), cosine(0.05));
    EXPECT_EQ(dsp.LastWaveIndex, 1);
    EXPECT_EQ(dsp.getSample(0.5, 0.4, 1, 0, true), cosine(0.5)); // mid-cycle: still the chosen wave
    EXPECT_EQ(dsp.getSample(0.02, 0.4, 1, 0, true), saw(0.02));  // next cycle: the nearer wave
    EXPECT_EQ(dsp.LastWaveIndex, 0);

    WT::DSP backward = table.BufferedDSP;
    EXPECT_EQ(backward.getSample(0.5, 0.5, 1, 0, false), saw(0.5));      // nothing chosen yet: the lower wave
    EXPECT_EQ(backward.getSample(0.95, 0.5, 1, 0, false), cosine(0.95)); // a tie backward: upper
    WT::DSP forward = table.BufferedDSP;
    EXPECT_EQ(forward.getSample(0.05, 0.5, 1, 0, true), saw(0.05)); // a tie forward: lower
    table.SnapToFullWave = false;
    table.UpdateBufferedDSP();
    EXPECT_FALSE(table.BufferedDSP.SnapToFullWave);
    EXPECT_EQ(table.BufferedDSP.LastWaveIndex, -1);

    static_assert(noexcept(dsp.getSample(0.0, 0.0, -1, 0, true)));
}

TEST(WaveTableMorph, SampledTablesAndTheirSeam)
{
    Fixture f;
    std::vector<double> cycle(2048, 0.0);
    cycle.front() = -0.8;
    cycle.back() = 0.8;
    auto wave = f.SampledWave(cycle, 0.0);
    WT::DSP dsp = f.table.BufferedDSP;
    ASSERT_EQ(dsp.Waves.size(), 1u);
    ASSERT_EQ(dsp.Waves[0].Tables.size(), 1u);
    ASSERT_EQ(dsp.Waves[0].Tables[0].size(), 2048u);
    EXPECT_EQ(dsp.getSample(2047.5 / 2048, 0, 0, 0, true),
              dsp.Waves[0].Tables[0][2047]);           // no smoothing of the jump
    EXPECT_EQ(dsp.getSample(0.5, 0, 0, 1, true), 0.0); // a table index the wave does not have

    wave->SetSamplePointer(&f.table, nullptr, "");
    EXPECT_TRUE(wave->UniqueID.empty());
    EXPECT_EQ(wave->WFT, WT::Sampled);
    EXPECT_EQ(f.table.BufferedDSP.Waves[0].Tables[0], std::vector<double>(2048, 0.0));
    EXPECT_EQ(f.table.GetSample(0.3, 0.0, 0, 0), 0.0);
}
