/*
 * Resamples a signal to a chosen count of values, either by straight lines or by a monotone cubic,
 * and also evaluates a Hermite connector curve and draws random doubles. The cubic entry points
 * all lead to the pointer-and-length overloads. Those clip the requested range with RangeOf,
 * answer the one-sample and one-value cases themselves, and pass the rest to the CubicRangeOf
 * template through Values views over the caller's memory. CubicSamplesRead repeats that template's
 * knot arithmetic to report which samples a range reads.
 */
#include "foundation/interpolation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace ZADRIX
{

std::vector<double> InterpolateLinear(const std::vector<double>& signal, int count)
{
    if (count <= 0 || signal.empty()) return {};
    // A single value would make count - 1 zero in the position formula below, so it takes the
    // first sample.
    if (count == 1) return {signal.front()};
    std::vector<double> out(static_cast<size_t>(count));
    const size_t last = signal.size() - 1;
    for (int i = 0; i < count; ++i)
    {
        // p places output i on the sample axis. With 3 samples and 5 values, i = 3 gives p = 3 x 2
        // / 4 = 1.5, so k = 1 and f = 0.5, halfway between signal[1] and signal[2].
        const double p = static_cast<double>(i) * static_cast<double>(last) / (count - 1);
        // The min keeps k on a real sample, and k == last (the final value) takes that sample
        // directly, so signal[k + 1] is only read while k < last.
        const size_t k = std::min(static_cast<size_t>(std::floor(p)), last);
        const double f = p - static_cast<double>(k);
        out[static_cast<size_t>(i)] = k < last ? (1.0 - f) * signal[k] + f * signal[k + 1] : signal[last];
    }
    return out;
}

namespace
{
// A signal read where it stands.
struct Values
{
    // Only a pointer is held; every index is bounded by the n passed beside it.
    const double* Data;
    double operator[](size_t k) const noexcept { return Data[k]; }
};

// The part of the resample that exists: first..end-1, cut to the count; false when it is empty.
bool RangeOf(long long count, long long& first, long long length, long long& end)
{
    // first is clamped before end is worked out, so the length counts from the clamped start.
    // Count 10, first -3, length 5 gives first 0 and end 5.
    first = std::max(first, 0LL);
    end = std::min(first + std::max(length, 0LL), count);
    return count > 0 && end > first;
}
} // namespace

std::vector<double> InterpolateCubic(const std::vector<double>& signal, int count)
{
    return InterpolateCubicRange(signal, count, 0, count);
}

std::vector<double> InterpolateCubicRange(const std::vector<double>& signal, long long count, long long first,
                                          long long length)
{
    return InterpolateCubicRange(signal.data(), signal.size(), count, first, length);
}

std::vector<double> InterpolateCubicRange(const double* signal, size_t n, long long count, long long first,
                                          long long length)
{
    long long end = 0;
    if (n == 0 || !RangeOf(count, first, length, end)) return {};
    // Prefilling with the first sample makes the result already complete for one output value or a
    // one-sample signal.
    std::vector<double> out(static_cast<size_t>(end - first), signal[0]);
    // CubicRangeOf needs two samples and two values, since KnotOf divides by count - 1 and caps k
    // at n - 2.
    if (count == 1 || n == 1) return out;
    const Values values{signal};
    CubicRangeOf<1>(std::array<const Values*, 1>{&values}, n, count, first, end,
                    std::array<double*, 1>{out.data()});
    return out;
}

void InterpolateCubicRange(const std::vector<double>& left, const std::vector<double>& right, long long count,
                           long long first, long long length, std::vector<double>& outLeft,
                           std::vector<double>& outRight)
{
    // Signals of different lengths have different knot positions, so each is resampled on its own.
    if (left.size() != right.size())
    {
        outLeft = InterpolateCubicRange(left, count, first, length);
        outRight = InterpolateCubicRange(right, count, first, length);
        return;
    }
    InterpolateCubicRange(left.data(), right.data(), left.size(), count, first, length, outLeft, outRight);
}

void InterpolateCubicRange(const double* left, const double* right, size_t n, long long count,
                           long long first, long long length, std::vector<double>& outLeft,
                           std::vector<double>& outRight)
{
    long long end = 0;
    if (n == 0 || !RangeOf(count, first, length, end))
    {
        outLeft.clear();
        outRight.clear();
        return;
    }
    if (count == 1 || n == 1)
    {
        outLeft.assign(static_cast<size_t>(end - first), left[0]);
        outRight.assign(static_cast<size_t>(end - first), right[0]);
        return;
    }
    outLeft.resize(static_cast<size_t>(end - first));
    outRight.resize(static_cast<size_t>(end - first));
    const Values l{left}, r{right};
    // One pass serves both channels, so each value's knot and Hermite weights are worked out once.
    CubicRangeOf<2>(std::array<const Values*, 2>{&l, &r}, n, count, first, end,
                    std::array<double*, 2>{outLeft.data(), outRight.data()});
}

void CubicSamplesRead(std::size_t n, long long count, long long first, long long end, std::size_t& lo,
                      std::size_t& hi)
{
    double unused = 0.0;
    const std::size_t firstKnot = CubicDetail::KnotOf(first, count, n, unused);
    // Each span runs from knot k to k + 1, so the highest knot used is one above the knot of the
    // last value.
    const std::size_t lastKnot = CubicDetail::KnotOf(end - 1, count, n, unused) + 1;
    // Each knot's tangent reads the samples beside it.
    lo = firstKnot > 0 ? firstKnot - 1 : 0;
    // hi is exclusive: lastKnot + 1 is the highest sample read, and the cap at n covers the last
    // knot, whose tangent extrapolates instead of reading past it.
    hi = std::min(lastKnot + 2, n);
}

double HermiteTangentConnector_Newton(Point A, Point B, Point C, Point D, double x, double tension, Point M)
{
    // The sentinel lowest() in x marks M as not given.
    if (M.x == std::numeric_limits<double>::lowest()) M = {(A.x + D.x) / 2, (A.y + D.y) / 2};
    const double lA = std::hypot(M.x - A.x, M.y - A.y);
    const double lD = std::hypot(M.x - D.x, M.y - D.y);

    auto unit = [](Point from, Point to) -> Point
    {
        const double len = std::hypot(to.x - from.x, to.y - from.y);
        // Coincident points give a zero direction, which collapses that handle onto its endpoint.
        return len == 0 ? Point{} : Point{(to.x - from.x) / len, (to.y - from.y) / len};
    };
    const Point uA = unit(A, B);
    const Point uD = unit(D, C);

    // Handles never reach past the other end in x, so x(t) keeps growing.
    double lengthA = lA;
    // With A.x 0, D.x 10, uA.x 1 and lA 15, the handle would end at x 15; its length is cut to 10
    // so it ends at x 10.
    if (uA.x != 0 && A.x + uA.x * lA > D.x) lengthA = (D.x - A.x) / uA.x;
    double lengthD = lD;
    if (uD.x != 0 && D.x + uD.x * lD < A.x) lengthD = (A.x - D.x) / uD.x;
    const Point handleA{A.x + uA.x * lengthA, A.y + uA.y * lengthA};
    const Point handleD{D.x + uD.x * lengthD, D.y + uD.y * lengthD};
    const Point tA{(handleA.x - A.x) * tension, (handleA.y - A.y) * tension};
    // tD runs from the handle towards D, giving the direction in which the curve arrives.
    const Point tD{(D.x - handleD.x) * tension, (D.y - handleD.y) * tension};

    // Clamping keeps x inside the curve's span, so the bisection below has a point to close on.
    x = std::clamp(x, std::min(A.x, D.x), std::max(A.x, D.x));

    auto curve = [&](double t, double a, double ta, double d, double td)
    {
        const double t2 = t * t;
        const double t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * a + (t3 - 2 * t2 + t) * ta + (-2 * t3 + 3 * t2) * d + (t3 - t2) * td;
    };
    double lo = 0;
    double hi = 1;
    double t = 0.5;
    bool found = false;
    // Bisection on t assumes that a larger t gives a larger x. Thirty halvings narrow t to about
    // 1e-9, and the loop stops early once x(t) is within 1e-6 of x.
    for (int i = 0; i < 30; ++i)
    {
        t = (lo + hi) / 2;
        const double xt = curve(t, A.x, tA.x, D.x, tD.x);
        if (std::fabs(xt - x) < 1e-6)
        {
            found = true;
            break;
        }
        if (xt < x)
            lo = t;
        else
            hi = t;
    }
    if (!found) t = (lo + hi) / 2;
    // y is read at the same t, so the result is the curve's height at that x.
    return curve(t, A.y, tA.y, D.y, tD.y);
}

double GetRandomDouble(double a, double b)
{
    // Each thread seeds its own generator once from random_device, so threads share no generator
    // state.
    thread_local std::mt19937_64 twister(static_cast<std::mt19937_64::result_type>(std::random_device{}()));
    const double lo = std::max(std::min(a, b), -9e300);
    const double hi = std::min(std::max(a, b), 9e300);
    // u lies in [0, 1], because the largest outputs round up to 2^64 when they are converted to
    // double.
    const double u = static_cast<double>(twister()) / 18446744073709551616.0; // 2^64
    // Rounding in lo + u (hi - lo) can land just past a bound; the clamp keeps the result between
    // them.
    return std::clamp(lo + u * (hi - lo), lo, hi);
}

} // namespace ZADRIX
