#include "wavetable/wave_table.h"

#include "foundation/interpolation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace ZADRIX
{
namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// 0..2147483647 from the per-thread generator, so render tasks drawing noise share no state.
double NextNoiseValue() noexcept
{
    return std::min(std::floor(GetRandomDouble(0.0, 2147483648.0)), 2147483647.0);
}

std::uint32_t SeededNoiseHash(double x, int seed) noexcept
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint32_t high = static_cast<std::uint32_t>(bits >> 32);
    const std::uint32_t low = static_cast<std::uint32_t>(bits);
    std::uint32_t h = (high ^ static_cast<std::uint32_t>(seed)) * 2246822507u;
    h ^= low;
    h *= 3266489909u;
    h ^= h >> 13;
    h *= 2246822507u;
    h ^= h >> 16;
    return h;
}
// sin(2 pi r) = sum over k of (-1)^k (2 pi r)^(2k + 1) / (2k + 1)!, the coefficient of r^(2k + 1).
// Up to k = 10 the next term is below 2e-18 for |r| <= 1/4.
constexpr std::size_t kSineTerms = 11;
constexpr std::array<double, kSineTerms> SineCoefficients()
{
    std::array<double, kSineTerms> c{};
    long double term = 2.0L * 3.141592653589793238462643383279502884L;
    const long double square = term * term;
    for (std::size_t k = 0; k < kSineTerms; ++k)
    {
        c[k] = static_cast<double>(term);
        term = -term * square / static_cast<long double>((2 * k + 2) * (2 * k + 3));
    }
    return c;
}
constexpr std::array<double, kSineTerms> kSine = SineCoefficients();

// The cycle folded onto its quarter around 0 (exact subtractions), then the series in r^2.
// Inline so that the loop of SineOfPhases runs it several lanes at a time.
inline double SineOfWrapped(double p) noexcept
{
    const double r = p < 0.25 ? p : (p < 0.75 ? 0.5 - p : p - 1.0);
    const double z = r * r;
    double q = kSine[10];
    q = q * z + kSine[9];
    q = q * z + kSine[8];
    q = q * z + kSine[7];
    q = q * z + kSine[6];
    q = q * z + kSine[5];
    q = q * z + kSine[4];
    q = q * z + kSine[3];
    q = q * z + kSine[2];
    q = q * z + kSine[1];
    return r * kSine[0] + (r * z) * q;
}

inline double WrapCycle(double x) noexcept
{
    return x - std::floor(x);
}
} // namespace

double WaveTable::SineOfPhase(double x) noexcept
{
    // Not a number or unbounded: what sin gives, no number.
    if (!std::isfinite(x)) return std::sin(x);
    return SineOfWrapped(WrapCycle(x));
}

// Built a second time for processors with AVX2, where the loop runs four phases at a time with
// the same operations, so the same values. The clone's resolver runs while the program loads,
// before a thread sanitizer is ready, so sanitized thread builds keep the plain version.
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("default", "arch=x86-64-v3")))
#endif
void WaveTable::SineOfPhases(const double* phases, double* out, std::size_t count) noexcept
{
    for (std::size_t j = 0; j < count; ++j)
    {
        const double x = phases[j];
        const bool finite = std::abs(x) <= std::numeric_limits<double>::max();
        out[j] = SineOfWrapped(finite ? WrapCycle(x) : 0.0);
    }
}

double WaveTable::WaveFunctions(WaveFunctionType type, double x, int seed) noexcept
{
    switch (type)
    {
    case Sine:
        return SineOfPhase(x);
    case Cosine:
        return std::cos(kTwoPi * x);
    case Square:
        return std::sin(kTwoPi * x) >= 0 ? 1.0 : -1.0;
    case Triangle:
        return std::asin(std::sin(kTwoPi * x)) * 0.6366197723675814;
    case Saw:
        return 2.0 * std::fmod(x, 1.0) - 1.0;
    case Noise:
        return 2.0 * NextNoiseValue() / 2147483647.0 - 1.0;
    case Sampled:
        return 0.0;
    case SeededNoise:
        return 2.0 * SeededNoiseHash(x, seed) / 4294967296.0 - 1.0;
    case Linear:
        return 2.0 * x - 1.0;
    case HardClip:
        return std::min(1.0, std::max(-1.0, 3.0 * (2.0 * x - 1.0)));
    case TanhClip:
        return std::tanh(3.0 * (2.0 * x - 1.0)) / 0.9950547536867305;
    case AtanClip:
        return std::atan(5.0 * (2.0 * x - 1.0)) / 1.373400766945016;
    case CosineSteps:
        if (x < 0.5) return (std::sin(kTwoPi * x - std::numbers::pi / 2) + 1.0) * 0.5 - 1.0;
        return (std::sin(kTwoPi * (x - 0.5) - std::numbers::pi / 2) + 1.0) * 0.5;
    case Steps16:
        return 2.0 * std::round(15.0 * x) / 15.0 - 1.0;
    case SignedSquare:
    {
        const double v = 2.0 * x - 1.0;
        return v * std::abs(v);
    }
    }
    return 0.0;
}

} // namespace ZADRIX
