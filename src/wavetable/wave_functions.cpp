#include "wavetable/wave_table.h"

#include "foundation/interpolation.h"

#include <algorithm>
#include <bit>
#include <cmath>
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
} // namespace

double WaveTable::WaveFunctions(WaveFunctionType type, double x, int seed) noexcept
{
    switch (type)
    {
    case Sine:
        return std::sin(kTwoPi * x);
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
