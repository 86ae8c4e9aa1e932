#include "foundation/interpolation.h"

#include <algorithm>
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

std::vector<double> InterpolateCubic(const std::vector<double>& signal, int count)
{
    return InterpolateCubicRange(signal, count, 0, count);
}

std::vector<double> InterpolateCubicRange(const std::vector<double>& signal, long long count, long long first,
                                          long long length)
{
    first = std::max(first, 0LL);
    const long long end = std::min(first + std::max(length, 0LL), count);
    if (count <= 0 || signal.empty() || end <= first) return {};
    std::vector<double> out(static_cast<size_t>(end - first));
    if (count == 1)
    {
        out[0] = signal.front();
        return out;
    }
    if (signal.size() == 1)
    {
        std::fill(out.begin(), out.end(), signal.front());
        return out;
    }

    // Each value depends on its own index alone, so any part of the result is computed as the
    // whole would compute it.
    const size_t n = signal.size();
    const double span = static_cast<double>(count - 1);
    for (long long i = first; i < end; ++i)
    {
        const double p = static_cast<double>(i) / span * static_cast<double>(n - 1);
        const size_t k = std::min(static_cast<size_t>(std::floor(p)), n - 2);
        const double t = p - static_cast<double>(k);
        const double y0 = signal[k];
        const double y1 = signal[k + 1];
        const double ym = k > 0 ? signal[k - 1] : 2 * y0 - y1;
        const double y2 = k + 2 < n ? signal[k + 2] : 2 * y1 - y0;
        const double d0 = y0 - ym;
        const double d1 = y1 - y0;
        const double d2 = y2 - y1;
        const double m0 = d0 * d1 > 0 ? 2 * d0 * d1 / (d0 + d1) : 0.0;
        const double m1 = d1 * d2 > 0 ? 2 * d1 * d2 / (d1 + d2) : 0.0;
        const double t2 = t * t;
        const double t3 = t2 * t;
        out[static_cast<size_t>(i - first)] =
            (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * m1;
    }
    return out;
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
