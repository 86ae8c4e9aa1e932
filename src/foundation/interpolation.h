#pragma once

#include "foundation/point.h"

#include <algorithm>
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

} // namespace ZADRIX
