#pragma once

#include "foundation/point.h"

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
// its exact reverse.
template <typename SplinePoint>
std::vector<std::shared_ptr<SplinePoint>> SortVector(const std::vector<std::shared_ptr<SplinePoint>>& points,
                                                     bool ascending)
{
    // A selection sort: curves hold few points, and it stays well-defined for
    // positions that do not compare (NaN), where a library sort would not.
    std::vector<std::shared_ptr<SplinePoint>> rest = points;
    std::vector<std::shared_ptr<SplinePoint>> sorted;
    sorted.reserve(rest.size());
    while (!rest.empty())
    {
        size_t smallest = 0;
        for (size_t i = 1; i < rest.size(); ++i)
            if (rest[i]->xperc < rest[smallest]->xperc) smallest = i;
        sorted.push_back(rest[smallest]);
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(smallest));
    }
    if (!ascending) return {sorted.rbegin(), sorted.rend()};
    return sorted;
}

} // namespace ZADRIX
