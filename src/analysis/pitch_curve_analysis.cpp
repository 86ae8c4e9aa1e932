/*
 * Builds a pitch curve from the zero crossings of x. Each pair of successive crossings d samples
 * apart becomes a half-cycle step of R/(2d) Hz, the step edges become knots, and each inner knot
 * takes the mean frequency of the two steps it joins. Between turns of the knot slope, the knots
 * are then bent within the range of their neighbouring steps so that the area under the curve
 * moves toward the area of the steps. A raised stop, or fewer than two usable steps, returns an
 * empty curve. steps is cleared and refilled as a second output.
 */
#include "analysis/sample_analyzer.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX::DSP
{

namespace
{
// Below this, a time span, an area difference or a headroom area counts as zero.
constexpr double kTiny = 1e-9;

// The range of the two half-cycle measurements on either side of a raw curve point: the
// curve may be bent within it.
struct TrendBoundary
{
    double time = 0;
    double high = 0;
    double low = 0;
};

// Area under the piecewise-linear curve from knot a to knot b. For example, times {0,1,2} and
// values {10,20,20} give 15 + 20 = 35.
double Trapezoid(const std::vector<double>& times, const std::vector<double>& values, std::size_t a,
                 std::size_t b)
{
    double area = 0.0;
    for (std::size_t k = a; k < b; ++k)
        area += (times[k + 1] - times[k]) * (values[k] + values[k + 1]) * 0.5;
    return area;
}
} // namespace

std::vector<SampleAnalyzer::Point>
SampleAnalyzer::_analyzePitchCurve(const std::vector<float>& x, uint64_t startSample, double R,
                                   std::vector<IntermediateData::PitchStep>& steps,
                                   const StopCheck& check) const
{
    const StopCheck stop = check.In("pitch curve");
    steps.clear();
    const std::vector<double> z = _zeroCrossings(x, stop);
    if (stop.Raised() || z.size() < 2) return {};
    const double s0 = static_cast<double>(startSample);
    for (std::size_t i = 0; i + 1 < z.size(); ++i)
    {
        if (stop(i)) return {};
        const double d = z[i + 1] - z[i];
        if (!(d > 0.0)) continue;
        // For example, R = 48000 and d = 50 samples give 480 Hz. Requiring f < R/2 drops crossings
        // one sample apart or closer.
        const double f = R / (2.0 * d);
        // Step times are in seconds from the start of the sample, because startSample is added
        // before dividing by R.
        if (f > 0.0 && f < R / 2.0) steps.push_back({(z[i] + s0) / R, (z[i + 1] + s0) / R, f});
    }
    const std::size_t S = steps.size();
    if (S < 2) return {};

    // There are S + 1 knots: the first step's start, then each step's end.
    std::vector<double> T(S + 1);
    T[0] = steps[0].startTime;
    for (std::size_t k = 1; k <= S; ++k)
        T[k] = steps[k - 1].endTime;

    std::vector<double> value(S + 1);
    std::vector<TrendBoundary> bounds(S + 1);
    value[0] = steps[0].frequency;
    bounds[0] = {T[0], steps[0].frequency, steps[0].frequency};
    for (std::size_t k = 1; k < S; ++k)
    {
        const double a = steps[k - 1].frequency;
        const double b = steps[k].frequency;
        // For example, neighbouring steps of 400 Hz and 440 Hz give a knot at 420 Hz that may
        // later move between 400 and 440.
        value[k] = (a + b) * 0.5;
        bounds[k] = {T[k], std::max(a, b), std::min(a, b)};
    }
    value[S] = steps[S - 1].frequency;
    bounds[S] = {T[S], steps[S - 1].frequency, steps[S - 1].frequency};

    std::vector<double> slope(S);
    for (std::size_t k = 0; k < S; ++k)
    {
        if (stop(k)) return {};
        const double dt = T[k + 1] - T[k];
        // Knots that coincide in time get slope 0, so they can never mark a turn.
        slope[k] = dt > kTiny ? (value[k + 1] - value[k]) / dt : 0.0;
    }

    std::vector<std::size_t> boundaries{0};
    std::vector<std::size_t> turns;
    for (std::size_t k = 1; k < S; ++k)
    {
        if (stop(k)) return {};
        // The first knot at the turn's time. The knot times never decrease, so that is a binary
        // search among the knots up to this one (a linear search made noise quadratic).
        if ((slope[k - 1] > 0.0 && slope[k] < 0.0) || (slope[k - 1] < 0.0 && slope[k] > 0.0))
            turns.push_back(static_cast<std::size_t>(
                std::lower_bound(T.begin(), T.begin() + static_cast<std::ptrdiff_t>(k) + 1, T[k]) -
                T.begin()));
    }
    // Sorting and removing duplicates makes the boundaries increasing from 0 to S, so turns found
    // at the same time become a single boundary.
    std::sort(turns.begin(), turns.end());
    boundaries.insert(boundaries.end(), turns.begin(), turns.end());
    boundaries.push_back(S);
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    std::vector<double> corrected = value;
    std::vector<double> headroom(S + 1, 0.0);
    std::size_t asked = 0;
    for (std::size_t s = 0; s + 1 < boundaries.size(); ++s)
    {
        const std::size_t a = boundaries[s];
        const std::size_t b = boundaries[s + 1];
        // Asked every few thousand steps, however they fall into segments.
        if (b >= asked)
        {
            if (stop()) return {};
            // The next stop test comes once a segment ends kInterval steps past this one.
            asked = b + StopCheck::kInterval;
        }
        if (!(a < b)) continue;
        // Half a cycle per complete step: what an oscillator following the curve must match.
        double measured = 0.0;
        for (std::size_t k = a; k < b; ++k)
            measured += (steps[k].endTime - steps[k].startTime) * steps[k].frequency;
        // D is how far the curve's area falls short of the steps' area (positive) or exceeds it
        // (negative).
        const double D = measured - Trapezoid(T, value, a, b);
        if (std::abs(D) < kTiny) continue;
        for (std::size_t k = a; k <= b; ++k)
            headroom[k] = D > 0.0 ? bounds[k].high - value[k] : bounds[k].low - value[k];
        const double H = Trapezoid(T, headroom, a, b);
        if (std::abs(H) > kTiny)
        {
            // For example, D = 0.02 and H = 0.05 give g = 0.4, so each knot moves 40% of the way
            // to its bound. When H is smaller than D, g = 1 and the knots reach their bounds,
            // leaving part of the difference uncorrected.
            const double g = std::clamp(D / H, 0.0, 1.0);
            for (std::size_t k = a; k <= b; ++k)
                corrected[k] += g * headroom[k];
        }
    }

    std::vector<Point> curve(S + 1);
    for (std::size_t k = 0; k <= S; ++k)
        curve[k] = {T[k], corrected[k]};
    return curve;
}

} // namespace ZADRIX::DSP
