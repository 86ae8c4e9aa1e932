#include "devices/dsp/fixed_data_fft.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <kissfft/kissfft.hh>

#include "support/allocation_counter.h"

namespace ZADRIX
{
namespace
{

std::vector<double> Noise(std::size_t n)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = dist(gen);
    return x;
}

// A map over the keyboard with a dip around its middle, like a notch band.
std::vector<double> DipMap(std::size_t size = 2048)
{
    std::vector<double> map(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        const double x = static_cast<double>(i) / (size - 1) - 0.5;
        map[i] = 1.0 - 0.9 * std::exp(-x * x / 0.002);
    }
    return map;
}

TEST(FixedDataFFTSize, SizeRule)
{
    struct Case
    {
        std::size_t n;
        double rate;
        int expected;
    };
    const Case cases[] = {
        {1000, 44100, 32768},
        {0, 48000, 32768},
        {31207, 48000, 32768},
        {40000, 48000, 65536},
        {100, 8000, 8192},
        {100, 4000, 4096},
        {100, 1000, 4096},
        {10000, 8000, 16384},
        {200000, 48000, 262144},
        // 1.05 x 31208 truncates to 32768 exactly, which would leave the channel short of
        // its padding (and unfiltered); the next size up is taken instead.
        {31208, 48000, 65536},
        {62416, 48000, 131072},
        {124831, 48000, 262144},
    };
    for (const Case& c : cases)
    {
        const int size = FixedDataFFT::ChooseFFTSize(c.n, c.rate);
        EXPECT_EQ(size, c.expected) << "n " << c.n << " rate " << c.rate;
        EXPECT_LE(static_cast<double>(c.n), size / FixedDataFFT::kLengthFactor) << "n " << c.n;
    }
}

// The filter as one complex transform of all N points, every bin and its mirror
// scaled: what the real transform must reproduce.
std::vector<double> ComplexReference(const std::vector<double>& signal, const std::vector<double>& map,
                                     const FixedDataFFT::KeyboardAxis& axis, bool edgeBins, std::size_t N,
                                     double fs)
{
    using C = std::complex<double>;
    std::vector<C> in(N), out(N);
    const std::size_t b = N / 2 - signal.size() / 2;
    for (std::size_t i = 0; i < signal.size(); ++i)
        in[b + i] = signal[i];
    kissfft<double>(N, false).transform(in.data(), out.data());
    auto gain = [&](double f)
    {
        const double g = FixedDataFFT::MapValueAt(map, f, axis);
        return std::isfinite(g) ? g : 1.0;
    };
    if (edgeBins)
    {
        out[0] = {out[0].real() * gain(0.0), 0.0};
        out[N / 2] = {out[N / 2].real() * gain(fs / 2.0), 0.0};
    }
    else
    {
        out[0].real(0.0);
        out[N / 2].real(0.0);
    }
    for (std::size_t k = 1; k < N / 2; ++k)
    {
        const double g = gain(static_cast<double>(k) * fs / static_cast<double>(N));
        out[k] *= g;
        out[N - k] *= g;
    }
    kissfft<double>(N, true).transform(out.data(), in.data());
    std::vector<double> result(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        result[i] = in[b + i].real() / static_cast<double>(N);
    return result;
}

// One object filters a sequence of signals whose size, map, axis, rate and edge flag
// change from call to call, as renders do; each result must equal the full complex
// transform's within 1e-12 (signals within +-1), so nothing cached from an earlier call
// leaks into a later one.
TEST(FixedDataFFT, MatchesTheFullComplexTransformAcrossChangingCalls)
{
    std::vector<double> ramp(2048);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 2.0 * static_cast<double>(i) / ramp.size();
    const std::vector<double> dip = DipMap(), ones(2048, 1.0);
    std::vector<double> dipChanged = dip;
    dipChanged[1000] = 0.25;
    struct Case
    {
        std::size_t n;
        double rate;
        const std::vector<double>* map;
        FixedDataFFT::KeyboardAxis axis;
        bool edgeBins;
    };
    // Each case differs from the one before in what its comment names.
    const Case cases[] = {
        {1000, 44100, &dip, {0, 131, 440}, false},
        {1000, 44100, &dip, {0, 131, 440}, true},        // edge flag
        {1000, 44100, &dip, {0, 131, 440}, false},       // edge flag back
        {1000, 44100, &dipChanged, {0, 131, 440}, true}, // one map value
        {20000, 44100, &ramp, {0, 131, 440}, true},      // size and map
        {20000, 48000, &ramp, {0, 131, 440}, true},      // rate, same size
        {20000, 48000, &ramp, {12, 131, 440}, true},     // lowest note
        {20000, 48000, &ramp, {12, 100, 440}, true},     // highest note
        {20000, 48000, &ramp, {12, 100, 432}, true},     // concert pitch
        {48000, 48000, &dip, {0, 131, 440}, true},       // size
        {31208, 48000, &ones, {0, 131, 440}, false},     // padding rule's next size
        {5, 8000, &dip, {0, 131, 440}, true},            // a few samples
    };
    FixedDataFFT fft(48000);
    for (const Case& c : cases)
    {
        std::vector<double> x = Noise(c.n);
        const std::vector<double> original = x;
        fft.SetSampleRate(c.rate);
        const int N = FixedDataFFT::ChooseFFTSize(c.n, c.rate);
        fft.SetFFTSize(N);
        ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, x, *c.map, c.axis, c.edgeBins, true));
        const std::vector<double> expected =
            ComplexReference(original, *c.map, c.axis, c.edgeBins, static_cast<std::size_t>(N), c.rate);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(x[i], expected[i], 1e-12) << "n " << c.n << " rate " << c.rate << " at " << i;
    }
}

// The real transform against the sum that defines it, at sizes whose half is a power of four,
// twice one, and neither: the forward bins and the unnormalised inverse back to N times the
// signal.
TEST(FixedDataFFT, RealTransformIsTheDiscreteFourierTransform)
{
    for (const int N : {2, 4, 6, 8, 16, 24, 32, 64, 512, 1024})
    {
        const FixedDataFFT::RealTransform transform(N);
        ASSERT_EQ(transform.Size(), N);
        const std::vector<double> x = Noise(static_cast<std::size_t>(N));
        const std::size_t half = static_cast<std::size_t>(N / 2);
        std::vector<std::complex<double>> packed(half), bins(half + 1), back(half);
        for (std::size_t j = 0; j < half; ++j)
            packed[j] = {x[2 * j], x[2 * j + 1]};
        transform.Forward(packed.data(), bins.data());
        for (std::size_t k = 0; k <= half; ++k)
        {
            std::complex<long double> sum = 0.0L;
            for (std::size_t j = 0; j < x.size(); ++j)
                sum += static_cast<long double>(x[j]) *
                       std::polar(1.0L, -2.0L * std::numbers::pi_v<long double> *
                                            static_cast<long double>(j * k % N) / N);
            ASSERT_NEAR(bins[k].real(), static_cast<double>(sum.real()), 1e-12 * N)
                << "N " << N << " bin " << k;
            ASSERT_NEAR(bins[k].imag(), static_cast<double>(sum.imag()), 1e-12 * N)
                << "N " << N << " bin " << k;
        }
        transform.Inverse(bins.data(), back.data());
        for (std::size_t j = 0; j < half; ++j)
        {
            ASSERT_NEAR(back[j].real(), N * x[2 * j], 1e-12 * N) << "N " << N << " at " << 2 * j;
            ASSERT_NEAR(back[j].imag(), N * x[2 * j + 1], 1e-12 * N) << "N " << N << " at " << 2 * j + 1;
        }
    }
}

// A render does not depend on the processor: the transform in AVX2's instructions gives the
// portable one's values to the bit, both ways (on a processor without AVX2 both are portable).
TEST(FixedDataFFT, EveryProcessorTransformsToTheSameValues)
{
    using Instructions = KissTransform::Instructions;
    for (const int N : {8, 24, 2048, 65536})
    {
        const FixedDataFFT::RealTransform best(N, Instructions::Best);
        const FixedDataFFT::RealTransform portable(N, Instructions::Portable);
        const std::vector<double> x = Noise(static_cast<std::size_t>(N));
        const std::size_t half = static_cast<std::size_t>(N / 2);
        std::vector<std::complex<double>> packed(half);
        for (std::size_t j = 0; j < half; ++j)
            packed[j] = {x[2 * j], x[2 * j + 1]};
        std::vector<std::complex<double>> bins(half + 1), portableBins(half + 1);
        best.Forward(packed.data(), bins.data());
        portable.Forward(packed.data(), portableBins.data());
        ASSERT_EQ(std::memcmp(bins.data(), portableBins.data(), bins.size() * sizeof(bins[0])), 0)
            << "N " << N;
        std::vector<std::complex<double>> back(half), portableBack(half);
        best.Inverse(bins.data(), back.data());
        portable.Inverse(portableBins.data(), portableBack.data());
        EXPECT_EQ(std::memcmp(back.data(), portableBack.data(), back.size() * sizeof(back[0])), 0)
            << "N " << N;
    }
}

// A filter's reach and gains are kept for the process by what they depend on (the map, the
// axis, the rate, and the size and edge flag for the gains): a new filter of the same bands
// filters exactly as the first did, and one whose map, axis or rate differs in any way never
// takes another's.
TEST(FixedDataFFT, NewFiltersOfTheSameBandsFilterAsTheFirst)
{
    const std::vector<double> dip = DipMap();
    std::vector<double> dipChanged = dip;
    dipChanged[1000] = 0.25;
    struct Case
    {
        const std::vector<double>* map;
        double rate;
        FixedDataFFT::KeyboardAxis axis;
        bool edgeBins;
        bool likeTheFirst;
    };
    const Case cases[] = {
        {&dip, 48000, {0, 131, 440}, true, true},         // the first
        {&dipChanged, 48000, {0, 131, 440}, true, false}, // one map value
        {&dip, 48000, {0, 131, 440}, true, true},         // the first's bands again
        {&dip, 44100, {0, 131, 440}, true, false},        // the rate
        {&dip, 48000, {0, 131, 432}, true, false},        // the concert pitch
        {&dip, 48000, {0, 131, 440}, false, false},       // the edge flag
        {&dip, 48000, {0, 131, 440}, true, true},
    };
    const std::vector<double> signal = Noise(20000);
    std::vector<double> first;
    for (const Case& c : cases)
    {
        FixedDataFFT fft(c.rate);
        std::vector<double> x = signal;
        fft.SizeForFilter(x.size(), *c.map, c.axis);
        ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, x, *c.map, c.axis, c.edgeBins));
        if (first.empty())
        {
            first = x;
            continue;
        }
        EXPECT_EQ(x == first, c.likeTheFirst) << "rate " << c.rate << " pitch " << c.axis.ConcertPitch;
    }
}

// A size that comes back reuses the transform built for it.
TEST(FixedDataFFT, TransformsAreKeptBySize)
{
    FixedDataFFT fft(48000);
    fft.SetFFTSize(65536);
    const auto first = fft.GetChannel(0)->Transform;
    fft.SetFFTSize(32768);
    EXPECT_NE(fft.GetChannel(0)->Transform, first);
    fft.SetFFTSize(65536);
    EXPECT_EQ(fft.GetChannel(0)->Transform, first);
    EXPECT_EQ(fft.GetChannel(0)->Size(), 65536);
}

// Every filter of the process takes a size's transform from the same place: a new equaliser, or
// one whose own few kept sizes have moved on, builds no twiddles for a size used before.
TEST(FixedDataFFT, FiltersShareTheTransformsOfASize)
{
    FixedDataFFT a(48000), b(44100);
    a.SetFFTSize(65536);
    b.SetFFTSize(65536);
    EXPECT_EQ(a.GetChannel(0)->Transform, b.GetChannel(0)->Transform);
    for (const int size : {512, 1024, 2048, 4096})
        b.SetFFTSize(size);
    b.SetFFTSize(65536);
    EXPECT_EQ(a.GetChannel(0)->Transform, b.GetChannel(0)->Transform);
}

// A filtering holds at its height what FilterWorkBytes says of its length, and a filter lets go of a
// transform beyond the ones the process keeps once its next length does not take it: an equaliser
// holds no transform of a length it rendered before.
TEST(FixedDataFFT, FilteringHoldsItsWorkAndLetsGoOfAnotherLengthsTransform)
{
    constexpr double kRate = 48000.0;
    constexpr std::size_t kLength = 600000; // a transform of 2^20 points, beyond the kept ones
    constexpr long long kMargin = 4 << 20;  // the filter's own few members and the reach's probe
    const std::vector<double> map = DipMap();
    const FixedDataFFT::KeyboardAxis axis;
    std::vector<double> x = Noise(kLength);
    const long long base = test::LiveHeapBytes();
    test::ResetPeakHeapBytes();
    FixedDataFFT fft(kRate);
    fft.SizeForFilter(x.size(), map, axis);
    ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, x, map, axis, true));
    const long long work = static_cast<long long>(FixedDataFFT::FilterWorkBytes(kLength, kRate));
    EXPECT_LE(test::PeakHeapBytes() - base, work + kMargin);
    // The same figures as scripts/long-sounds.py's copy of the rule: one size at 96 s at 192 kHz with
    // the tail (the channel, the gains and the transform of 2^25 points), two where 2^19 points
    // hold the samples and the size rule takes 2^20.
    EXPECT_EQ(FixedDataFFT::FilterWorkBytes(96 * 192000 + 2001, 192000.0), 1073741864u);
    EXPECT_EQ(FixedDataFFT::FilterWorkBytes(500000, kRate), 39845944u);

    const long long held = test::LiveHeapBytes();
    fft.KeepTransformsFor(kLength); // this length's own: kept
    EXPECT_EQ(test::LiveHeapBytes(), held);
    fft.KeepTransformsFor(1000);
    // The transform of 2^20 points: kissfft's twiddles of 2^19 and the split's of 2^18 + 1.
    EXPECT_LE(test::LiveHeapBytes(), held - static_cast<long long>(sizeof(std::complex<double>) * (3 << 18)));
    // The next filtering of the first length builds it again, to the same result.
    std::vector<double> again = Noise(kLength);
    fft.SizeForFilter(again.size(), map, axis);
    ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, again, map, axis, true));
    EXPECT_EQ(again, x);
}

TEST(FixedDataFFT, AllOnesWithEdgeBinsIsTheIdentity)
{
    FixedDataFFT fft(48000);
    std::vector<double> x = Noise(1000);
    const std::vector<double> original = x;
    fft.SetFFTSize(FixedDataFFT::ChooseFFTSize(x.size(), 48000));
    ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, x, std::vector<double>(2048, 1.0), {}, true));
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(x[i], original[i], 1e-12) << i;
}

TEST(FixedDataFFT, WithoutEdgeBinsDCAndNyquistAreRemoved)
{
    FixedDataFFT fft(48000);
    std::vector<double> x = Noise(1001);
    const std::vector<double> original = x;
    const int N = FixedDataFFT::ChooseFFTSize(x.size(), 48000);
    fft.SetFFTSize(N);
    ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, x, std::vector<double>(2048, 1.0), {}, false));
    const std::size_t b = N / 2 - x.size() / 2;
    double sum = 0, alternating = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        sum += original[i];
        alternating += original[i] * (((b + i) % 2) ? -1.0 : 1.0);
    }
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double sign = ((b + i) % 2) ? -1.0 : 1.0;
        ASSERT_NEAR(x[i], original[i] - sum / N - alternating / N * sign, 1e-12) << i;
    }
}

TEST(FixedDataFFT, ImpulseResponseIsSymmetric)
{
    for (bool edgeBins : {true, false})
    {
        FixedDataFFT fft(48000);
        std::vector<double> x(2001, 0.0);
        x[1000] = 1.0;
        fft.SetFFTSize(FixedDataFFT::ChooseFFTSize(x.size(), 48000));
        ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, x, DipMap(), {}, edgeBins));
        EXPECT_LT(x[1000], 0.999); // the dip took something away
        for (std::size_t k = 1; k <= 1000; ++k)
            ASSERT_NEAR(x[1000 - k], x[1000 + k], 1e-12) << "offset " << k;
    }
}

TEST(FixedDataFFT, MapLookUpOnTheKeyboardAxis)
{
    const FixedDataFFT::KeyboardAxis axis{0, 131, 440};
    const std::vector<double> ramp = {0.0, 1.0, 2.0, 3.0};
    // The centre of key 69 (440 Hz) sits at x = (0.5 + 69) / 132.
    const double x440 = (0.5 + 69.0) / 132.0;
    EXPECT_NEAR(FixedDataFFT::MapValueAt(ramp, 440.0, axis), x440 * 3.0, 1e-12);
    EXPECT_EQ(FixedDataFFT::MapValueAt(ramp, 0.0, axis), 0.0);
    EXPECT_EQ(FixedDataFFT::MapValueAt(ramp, 1e9, axis), 3.0);
    EXPECT_EQ(FixedDataFFT::MapValueAt({}, 440.0, axis), 1.0);
}

TEST(FixedDataFFT, NonFiniteMapValuesNeverReachTheAudio)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> map = DipMap();
    for (std::size_t i = 0; i < map.size(); i += 7)
        map[i] = (i % 2) ? nan : inf;
    const FixedDataFFT::KeyboardAxis axes[] = {{0, 131, 440}, {0, 131, nan}, {0, 131, -440}, {5, 5, 440}};
    for (const auto& axis : axes)
        for (bool edgeBins : {true, false})
        {
            FixedDataFFT fft(48000);
            std::vector<double> x = Noise(3000);
            ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, x, map, axis, edgeBins, true));
            for (double v : x)
                ASSERT_TRUE(std::isfinite(v)) << "edge bins " << edgeBins << " pitch " << axis.ConcertPitch;
        }
}

TEST(FixedDataFFT, LengthsWhereThePaddingRuleWasShortAreFiltered)
{
    for (std::size_t n : {31208u, 62416u})
    {
        FixedDataFFT fft(48000);
        std::vector<double> x = Noise(n);
        // The caller picks a size that is a fraction of a sample too small.
        fft.SetFFTSize(static_cast<int>(std::pow(2.0, std::ceil(std::log2(std::trunc(n * 1.05))))));
        ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, x, std::vector<double>(2048, 0.0), {}, true));
        for (double v : x)
            ASSERT_NEAR(v, 0.0, 1e-12) << "n " << n;
    }
}

TEST(FixedDataFFT, EmptySignalStaysEmpty)
{
    FixedDataFFT fft(48000);
    std::vector<double> x;
    EXPECT_TRUE(fft.ApplyFilterOnFixedData(nullptr, x, DipMap(), {}, true));
    EXPECT_TRUE(x.empty());
}

TEST(FixedDataFFT, StopRequestLeavesTheSignalUnchanged)
{
    FixedDataFFT fft(48000);
    std::vector<double> x = Noise(500);
    const std::vector<double> original = x;
    std::atomic<bool> stop{true};
    EXPECT_FALSE(fft.ApplyFilterOnFixedData(nullptr, x, DipMap(), {}, true, false, &stop));
    EXPECT_EQ(x, original);
}

TEST(FixedDataFFTSpectrum, TwelvePointsPerKeyAndThePeakAtTheTone)
{
    FixedDataFFT fft(48000);
    const FixedDataFFT::KeyboardAxis axis{0, 131, 440};
    std::vector<double> x(20000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0);
    ASSERT_TRUE(fft.ApplyFilterOnFixedData(nullptr, x, std::vector<double>(2048, 1.0), axis, true, true));
    const auto& freqs = fft.GetSpectrumFrequencies();
    const auto& values = fft.GetSpectrumValues();
    ASSERT_EQ(freqs.size(), 132u * 12u);
    ASSERT_EQ(values.size(), freqs.size());
    EXPECT_NEAR(freqs.front(), 440.0 / 32.0 * std::pow(2.0, (-0.5 - 9.0) / 12.0), 1e-9);
    const auto peak = std::max_element(values.begin(), values.end());
    EXPECT_EQ(*peak, fft.GetSpectrumMaximum());
    EXPECT_NEAR(freqs[static_cast<std::size_t>(peak - values.begin())], 1000.0, 10.0);
}

} // namespace
} // namespace ZADRIX
