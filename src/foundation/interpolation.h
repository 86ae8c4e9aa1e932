#pragma once

#include "foundation/point.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace ZADRIX
{

// The signal resampled to count values by straight lines between samples; the
// first and last values are kept.
std::vector<double> InterpolateLinear(const std::vector<double>& signal, int count);

// The signal resampled to count values by a monotone cubic (harmonic-mean
// tangents): no overshoot between two samples, flat at local peaks.
std::vector<double> InterpolateCubic(const std::vector<double>& signal, int count);
// Values first..first+length-1 of InterpolateCubic(signal, count) (cut to the count), computed
// alone with the same values: a long resample is paid only where it is used.
std::vector<double> InterpolateCubicRange(const std::vector<double>& signal, long long count, long long first,
                                          long long length);
// The same for two signals of one length (a stereo pair) at once, each with its own values.
void InterpolateCubicRange(const std::vector<double>& left, const std::vector<double>& right, long long count,
                           long long first, long long length, std::vector<double>& outLeft,
                           std::vector<double>& outRight);
// Both for signals of n values read where they stand (a part of a longer list), not copied.
std::vector<double> InterpolateCubicRange(const double* signal, std::size_t n, long long count,
                                          long long first, long long length);
void InterpolateCubicRange(const double* left, const double* right, std::size_t n, long long count,
                           long long first, long long length, std::vector<double>& outLeft,
                           std::vector<double>& outRight);

// The resample above for signals read through any view that indexes them (a vector, a window of a
// longer signal, one value repeated), with the same values: values first..end-1 of the resample of
// each signal (all of n >= 2 samples) to count >= 2 values, into outs. The position of each value
// is worked out once for all of them. CubicSamplesRead names the samples a range reads.
template <std::size_t C, class Signal>
void CubicRangeOf(const std::array<const Signal*, C>& signals, std::size_t n, long long count,
                  long long first, long long end, const std::array<double*, C>& outs);
// The samples [lo, hi) that values first..end-1 (first < end) of such a resample read.
void CubicSamplesRead(std::size_t n, long long count, long long first, long long end, std::size_t& lo,
                      std::size_t& hi);

// y at x of the Hermite curve from A to D that leaves A towards handle B and
// arrives at D from the direction of handle C; M sets the handle lengths (its
// distances to A and D) and defaults to the middle of A and D. Expects A.x < D.x.
double HermiteTangentConnector_Newton(Point A, Point B, Point C, Point D, double x, double tension,
                                      Point M = {std::numeric_limits<double>::lowest(),
                                                 std::numeric_limits<double>::lowest()});

// Uniform between the two bounds in either order, from a generator kept per
// thread; bounds are clamped to +-9e300 so their distance stays finite.
double GetRandomDouble(double a, double b);

// The same shared points ordered by their x position (`xperc`); equal positions
// keep their input order in the ascending result, and the descending result is
// its exact reverse. The order is the one of repeatedly taking the first smallest
// of the points left (a selection sort), found in n log n: the positions that
// compare are sorted stably, and a position that compares with nothing (NaN) is
// taken as soon as every point before it has been taken, as the selection would.
template <typename SplinePoint>
std::vector<std::shared_ptr<SplinePoint>> SortVector(const std::vector<std::shared_ptr<SplinePoint>>& points,
                                                     bool ascending)
{
    const size_t n = points.size();
    const auto comparable = [&points](size_t i) { return points[i]->xperc == points[i]->xperc; };
    std::vector<size_t> ordered;
    ordered.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (comparable(i)) ordered.push_back(i);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&points](size_t a, size_t b) { return points[a]->xperc < points[b]->xperc; });

    std::vector<std::shared_ptr<SplinePoint>> sorted;
    sorted.reserve(n);
    std::vector<bool> taken(n, false);
    size_t front = 0; // the first point not taken yet, in input order
    size_t next = 0;  // the next of the ordered positions
    while (sorted.size() < n)
    {
        while (taken[front])
            ++front;
        const size_t pick = comparable(front) ? ordered[next++] : front;
        taken[pick] = true;
        sorted.push_back(points[pick]);
    }
    if (!ascending) return {sorted.rbegin(), sorted.rend()};
    return sorted;
}

namespace CubicDetail
{
// The knot below value i of a resample of n samples to count values, and how far past it the value
// lies (0..1).
inline std::size_t KnotOf(long long i, long long count, std::size_t n, double& fraction)
{
    const double p = static_cast<double>(i) / static_cast<double>(count - 1) * static_cast<double>(n - 1);
    const std::size_t k = std::min(static_cast<std::size_t>(std::floor(p)), n - 2);
    fraction = p - static_cast<double>(k);
    return k;
}

// The tangent at sample k of a signal of n samples, from its neighbours; beyond the ends the outer
// differences repeat. The same expression serves both spans beside the sample.
template <class Signal> double TangentAt(const Signal& signal, std::size_t k, std::size_t n)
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
} // namespace CubicDetail

template <std::size_t C, class Signal>
void CubicRangeOf(const std::array<const Signal*, C>& signals, std::size_t n, long long count,
                  long long first, long long end, const std::array<double*, C>& outs)
{
    double unused = 0.0;
    const std::size_t firstKnot = CubicDetail::KnotOf(first, count, n, unused);
    const std::size_t lastKnot = CubicDetail::KnotOf(end - 1, count, n, unused) + 1;
    std::array<std::vector<double>, C> tangents;
    for (std::size_t c = 0; c < C; ++c)
    {
        tangents[c].resize(lastKnot - firstKnot + 1);
        for (std::size_t k = firstKnot; k <= lastKnot; ++k)
            tangents[c][k - firstKnot] = CubicDetail::TangentAt(*signals[c], k, n);
    }
    for (long long i = first; i < end; ++i)
    {
        double t = 0.0;
        const std::size_t k = CubicDetail::KnotOf(i, count, n, t);
        const double t2 = t * t;
        const double t3 = t2 * t;
        const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
        for (std::size_t c = 0; c < C; ++c)
        {
            const Signal& y = *signals[c];
            outs[c][i - first] = h00 * y[k] + h10 * tangents[c][k - firstKnot] + h01 * y[k + 1] +
                                 h11 * tangents[c][k + 1 - firstKnot];
        }
    }
}

} // namespace ZADRIX
