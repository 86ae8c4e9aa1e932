/*
 * Cuts one cycle out of a rendered signal and closes it into a loopable wave. Zero crossings are
 * found between sample pairs by linear interpolation. Cut reads the span between two handles,
 * optionally snapped to the nearest crossings. CloseCycle can drop an end jump, resamples
 * cubically, rotates the cycle to start on a crossing and, for distortion, trims both ends.
 * PeriodicRepetition tiles a cycle over a length with an offset. None of the functions share any
 * state.
 */
#include "devices/wave_select/wave_cut.h"

#include <algorithm>
#include <cmath>

#include "foundation/interpolation.h"

namespace ZADRIX::WaveCut
{

namespace
{

// The zero of one pair of samples at positions i and i + 1, when the pair has one.
bool PairCrossing(double a, double b, double i, double& position)
{
    // With opposite signs, the zero is placed by linear interpolation. For example, a = 0.2, b =
    // -0.6 at i = 4 gives 4 + 0.2 / 0.8 = 4.25.
    if (a * b < 0.0)
    {
        position = i + std::abs(a) / (std::abs(a) + std::abs(b));
        return true;
    }
    // One exact zero counts as a crossing; a pair of zeros counts as none.
    if (a == 0.0 && b != 0.0)
    {
        position = i;
        return true;
    }
    if (a != 0.0 && b == 0.0)
    {
        position = i + 1.0;
        return true;
    }
    return false;
}

double FiniteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

std::vector<double> ZeroCrossings(const std::vector<double>& sig, const std::function<bool()>& shouldStop)
{
    std::vector<double> crossings;
    for (std::size_t i = 1; i < sig.size(); ++i)
    {
        double position = 0.0;
        if (PairCrossing(sig[i - 1], sig[i], static_cast<double>(i - 1), position))
            crossings.push_back(position);
        // A stop request returns an empty list, not a partial one.
        if (shouldStop && shouldStop()) return {};
    }
    return crossings;
}

double NearestCrossing(const std::vector<double>& crossings, double x)
{
    if (crossings.empty()) return x;
    double best = crossings.front();
    // The comparison is strict, so on a tie the earlier crossing wins.
    for (const double z : crossings)
        if (std::abs(z - x) < std::abs(best - x)) best = z;
    return best;
}

std::vector<double> Cut(const std::vector<double>& sig, const std::vector<double>& crossings, double start,
                        double end, bool snap, double& cutStart, double& cutEnd)
{
    const std::size_t n = sig.size();
    const double length = static_cast<double>(n);
    // Handles that a damaged text or a stale snapshot put outside the signal would read outside it.
    start = std::clamp(FiniteOr(start, 0.0), 0.0, length);
    // End is clamped to at least start, so the span is never negative.
    end = std::clamp(FiniteOr(end, length), start, length);
    if (snap && !crossings.empty())
    {
        start = NearestCrossing(crossings, start);
        end = NearestCrossing(crossings, end);
    }
    // The handles are reported as fractions of the signal's length, after snapping.
    cutStart = n > 0 ? start / length : 0.0;
    cutEnd = n > 0 ? end / length : 0.0;

    std::vector<double> cut;
    if (n == 0 || !(end > start)) return cut;
    cut.reserve(static_cast<std::size_t>(std::ceil(end - start)));
    // The cut steps one sample from start. For example, start 2.5 and end 5 read x = 2.5, 3.5 and
    // 4.5.
    for (std::size_t k = 0;; ++k)
    {
        const double x = start + static_cast<double>(k);
        if (!(x < end)) break;
        const std::size_t i = std::min(static_cast<std::size_t>(x), n - 1);
        const double f = x - static_cast<double>(i);
        // At the last sample, j wraps to the first, so the cut reads the signal as periodic.
        const std::size_t j = i + 1 < n ? i + 1 : 0;
        cut.push_back((1.0 - f) * sig[i] + f * sig[j]);
    }
    return cut;
}

std::vector<double> RotateToZeroCrossing(const std::vector<double>& w)
{
    const std::size_t n = w.size();
    if (n == 0) return {};
    bool found = false;
    double position = 0.0;
    // Searches outward from both ends of the cycle at once. At k = 0 the backward pair is (w[n-1],
    // w[0]), the seam.
    for (std::size_t k = 0; k <= n / 2 && !found; ++k)
    {
        double forward = 0.0, backward = 0.0;
        const bool hasForward = PairCrossing(w[k % n], w[(k + 1) % n], static_cast<double>(k), forward);
        const std::size_t b = n - 1 - std::min(k, n - 1);
        const bool hasBackward = PairCrossing(w[b], w[(n - k) % n], static_cast<double>(b), backward);
        // A backward crossing is moved before sample 0. For example, with n = 8, a crossing at 7.5
        // becomes -0.5.
        backward -= static_cast<double>(n);
        if (hasForward && hasBackward)
            position = std::abs(backward) < std::abs(forward) ? backward : forward;
        else if (hasForward)
            position = forward;
        else if (hasBackward)
            position = backward;
        found = hasForward || hasBackward;
    }
    // A cycle with no crossing comes back unrotated.
    if (!found) return w;

    const double length = static_cast<double>(n);
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        double t = static_cast<double>(i) + position;
        t -= std::floor(t / length) * length;
        // Catches rounding that would leave t outside [0, n).
        if (!(t >= 0.0) || t >= length) t = 0.0;
        const std::size_t m = std::min(static_cast<std::size_t>(t), n - 1);
        const double f = t - static_cast<double>(m);
        out[i] = (1.0 - f) * w[m] + f * w[(m + 1) % n];
    }
    return out;
}

std::vector<double> PeriodicRepetition(const std::vector<double>& w, int N, int o)
{
    std::vector<double> result(static_cast<std::size_t>(std::max(N, 0)), 0.0);
    const long long n = static_cast<long long>(w.size());
    // A cycle under three samples or an offset that is not positive gives silence.
    if (o <= 0 || n < 3) return result;
    for (long long i = 0; i < static_cast<long long>(result.size()); ++i)
    {
        // The output is the cycle moved right by o. For example, with n = 4 and o = 1, i = 0 reads
        // w[3].
        const long long k = ((i - o) % n + n) % n;
        result[static_cast<std::size_t>(i)] = w[static_cast<std::size_t>(k)];
    }
    return result;
}

bool CloseCycle(std::vector<double> cut, bool distortion, std::vector<double>& cycle)
{
    // Under two samples the cut is refused and cycle keeps its old content.
    if (cut.size() < 2) return false;
    const bool jump = std::abs(cut.front() - cut.back()) > kEndJumpThreshold;
    // On a jump the first sample is dropped and no rotation follows.
    if (jump) cut.erase(cut.begin());
    cut.push_back(0.0);
    std::vector<double> c = InterpolateCubic(cut, kResampledPoints);
    if (!c.empty()) c.pop_back();
    if (!jump) c = RotateToZeroCrossing(c);
    // Each end loses kDistortionTrim samples, and the rest is resampled back to the same length.
    if (distortion && static_cast<int>(c.size()) >= kTrimMinimum)
    {
        c.erase(c.end() - kDistortionTrim, c.end());
        c.erase(c.begin(), c.begin() + kDistortionTrim);
        c = InterpolateCubic(c, kResampledPoints);
        if (!c.empty()) c.pop_back();
    }
    cycle = std::move(c);
    return true;
}

} // namespace ZADRIX::WaveCut
