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
    if (count == 1) return {signal.front()};
    std::vector<double> out(static_cast<size_t>(count));
    const size_t last = signal.size() - 1;
    for (int i = 0; i < count; ++i)
    {
        const double p = static_cast<double>(i) * static_cast<double>(last) / (count - 1);
        const size_t k = std::min(static_cast<size_t>(std::floor(p)), last);
        const double f = p - static_cast<double>(k);
        out[static_cast<size_t>(i)] = k < last ? (1.0 - f) * signal[k] + f * signal[k + 1] : signal[last];
    }
    return out;
}

namespace
{
// The tangent at sample k of a signal of n samples, from its neighbours; beyond the ends the outer
// differences repeat. The same expression serves both spans beside the sample.
double TangentAt(const std::vector<double>& signal, size_t k, size_t n)
{
    double dl = 0.0, dr = 0.0;
    if (k < n - 1)
    {
        const double y0 = signal[k], y1 = signal[k + 1];
        const double ym = k > 0 ? signal[k - 1] : 2 * y0 - y1;
        dl = y0 - ym;
        dr = y1 - y0;
    }
    else
    {
        const double y0 = signal[k - 1], y1 = signal[k];
        const double y2 = 2 * y1 - y0;
        dl = y1 - y0;
        dr = y2 - y1;
    }
    return dl * dr > 0 ? 2 * dl * dr / (dl + dr) : 0.0;
}

// Values first..end-1 of the resample of every signal (all of the same length, at least two
// samples) to count values; the position of each value is worked out once for all of them.
template <size_t C>
void CubicRange(const std::array<const std::vector<double>*, C>& signals, long long count, long long first,
                long long end, const std::array<std::vector<double>*, C>& outs)
{
    const size_t n = signals[0]->size();
    const double span = static_cast<double>(count - 1);
    auto knotOf = [&](long long i)
    {
        const double p = static_cast<double>(i) / span * static_cast<double>(n - 1);
        return std::min(static_cast<size_t>(std::floor(p)), n - 2);
    };
    const size_t firstKnot = knotOf(first);
    const size_t lastKnot = knotOf(end - 1) + 1;
    std::array<std::vector<double>, C> tangents;
    for (size_t c = 0; c < C; ++c)
    {
        tangents[c].resize(lastKnot - firstKnot + 1);
        for (size_t k = firstKnot; k <= lastKnot; ++k)
            tangents[c][k - firstKnot] = TangentAt(*signals[c], k, n);
        outs[c]->resize(static_cast<size_t>(end - first));
    }
    for (long long i = first; i < end; ++i)
    {
        const double p = static_cast<double>(i) / span * static_cast<double>(n - 1);
        const size_t k = std::min(static_cast<size_t>(std::floor(p)), n - 2);
        const double t = p - static_cast<double>(k);
        const double t2 = t * t;
        const double t3 = t2 * t;
        const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
        for (size_t c = 0; c < C; ++c)
        {
            const std::vector<double>& y = *signals[c];
            (*outs[c])[static_cast<size_t>(i - first)] = h00 * y[k] + h10 * tangents[c][k - firstKnot] +
                                                         h01 * y[k + 1] +
                                                         h11 * tangents[c][k + 1 - firstKnot];
        }
    }
}

// The part of the resample that exists: first..end-1, cut to the count; false when it is empty.
bool RangeOf(long long count, long long& first, long long length, long long& end)
{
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
    long long end = 0;
    if (signal.empty() || !RangeOf(count, first, length, end)) return {};
    std::vector<double> out(static_cast<size_t>(end - first), signal.front());
    if (count == 1 || signal.size() == 1) return out;
    CubicRange<1>({&signal}, count, first, end, {&out});
    return out;
}

void InterpolateCubicRange(const std::vector<double>& left, const std::vector<double>& right, long long count,
                           long long first, long long length, std::vector<double>& outLeft,
                           std::vector<double>& outRight)
{
    if (left.size() != right.size())
    {
        outLeft = InterpolateCubicRange(left, count, first, length);
        outRight = InterpolateCubicRange(right, count, first, length);
        return;
    }
    long long end = 0;
    if (left.empty() || !RangeOf(count, first, length, end))
    {
        outLeft.clear();
        outRight.clear();
        return;
    }
    if (count == 1 || left.size() == 1)
    {
        outLeft.assign(static_cast<size_t>(end - first), left.front());
        outRight.assign(static_cast<size_t>(end - first), right.front());
        return;
    }
    CubicRange<2>({&left, &right}, count, first, end, {&outLeft, &outRight});
}

double HermiteTangentConnector_Newton(Point A, Point B, Point C, Point D, double x, double tension, Point M)
{
    if (M.x == std::numeric_limits<double>::lowest()) M = {(A.x + D.x) / 2, (A.y + D.y) / 2};
    const double lA = std::hypot(M.x - A.x, M.y - A.y);
    const double lD = std::hypot(M.x - D.x, M.y - D.y);

    auto unit = [](Point from, Point to) -> Point
    {
        const double len = std::hypot(to.x - from.x, to.y - from.y);
        return len == 0 ? Point{} : Point{(to.x - from.x) / len, (to.y - from.y) / len};
    };
    const Point uA = unit(A, B);
    const Point uD = unit(D, C);

    // Handles never reach past the other end in x, so x(t) keeps growing.
    double lengthA = lA;
    if (uA.x != 0 && A.x + uA.x * lA > D.x) lengthA = (D.x - A.x) / uA.x;
    double lengthD = lD;
    if (uD.x != 0 && D.x + uD.x * lD < A.x) lengthD = (A.x - D.x) / uD.x;
    const Point handleA{A.x + uA.x * lengthA, A.y + uA.y * lengthA};
    const Point handleD{D.x + uD.x * lengthD, D.y + uD.y * lengthD};
    const Point tA{(handleA.x - A.x) * tension, (handleA.y - A.y) * tension};
    const Point tD{(D.x - handleD.x) * tension, (D.y - handleD.y) * tension};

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
    return curve(t, A.y, tA.y, D.y, tD.y);
}

double GetRandomDouble(double a, double b)
{
    thread_local std::mt19937_64 twister(static_cast<std::mt19937_64::result_type>(std::random_device{}()));
    const double lo = std::max(std::min(a, b), -9e300);
    const double hi = std::min(std::max(a, b), 9e300);
    const double u = static_cast<double>(twister()) / 18446744073709551616.0; // 2^64
    return std::clamp(lo + u * (hi - lo), lo, hi);
}

} // namespace ZADRIX
