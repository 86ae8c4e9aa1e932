/*
 * Builds the chain view's oscillogram pictures and serves them to a drawer. MakeOscillogram sums
 * the two channels, rescales the sum to the louder channel's peak, and either keeps each value or
 * packs each run of factor values into a minimum and maximum pair. ShowPicture copies a finished
 * picture into the displayed buffer. OscillogramRuns points at such a pair vector without owning
 * it and answers column queries by mapping sample indices to runs. Both writers call LetGoOfBuffer
 * when the old capacity is more than twice the new size.
 */
#include "devices/chain/oscillogram_picture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "devices/dsp/render_buffer.h"

namespace ZADRIX
{

namespace
{

// A picture's storage follows its size: the pictures' budget counts what they hold.
void SizePicture(std::vector<double>& out, std::size_t size)
{
    // For example, a capacity of 1000 and a new size of 400 gives 500 > 400, so the storage is let
    // go; at size 500 it is kept.
    if (out.capacity() / 2 > size) LetGoOfBuffer(out);
    out.resize(size);
}

// The value of largest magnitude, the first of them.
double PeakOf(const std::vector<double>& v) noexcept
{
    // Starting at 0 with a strict comparison keeps the first of equal magnitudes, and an empty
    // vector gives 0.
    double peak = 0.0;
    for (double x : v)
        if (std::abs(x) > std::abs(peak)) peak = x;
    return peak;
}

double SumAt(const std::vector<double>& L, const std::vector<double>& R, std::size_t i) noexcept
{
    const double sum = L[i] + R[i];
    // A NaN sum becomes 0 here, so it cannot spoil the peak search or a run's minimum and maximum.
    return std::isnan(sum) ? 0.0 : sum;
}

} // namespace

void ShowPicture(std::vector<double>& shown, const std::vector<double>& picture)
{
    if (shown.capacity() / 2 > picture.size()) LetGoOfBuffer(shown);
    shown.assign(picture.begin(), picture.end());
}

void MakeOscillogram(std::vector<double>& out, const std::vector<double>& L, const std::vector<double>& R,
                     std::size_t n, std::size_t factor)
{
    if (L.size() < n || R.size() < n) return;
    double m = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double sum = SumAt(L, R, i);
        if (std::abs(sum) > std::abs(m)) m = sum;
    }
    // Example: peaks 0.8 (L) and 0.5 (R) with a sum peak of 1.2 give f ≈ 0.667. A sum peak of 0
    // makes f infinite or NaN, so scaled is false and the raw sums are kept.
    const double f = std::max(std::abs(PeakOf(L)), std::abs(PeakOf(R))) / std::abs(m);
    const bool scaled = std::isfinite(f);
    const auto value = [&](std::size_t i) { return scaled ? SumAt(L, R, i) * f : SumAt(L, R, i); };
    if (factor <= 1)
    {
        SizePicture(out, n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = value(i);
        return;
    }
    // Rounds up: n = 10 and factor 4 give 3 runs (0-3, 4-7, 8-9), so the picture holds 6 values.
    const std::size_t runs = (n + factor - 1) / factor;
    SizePicture(out, 2 * runs);
    for (std::size_t r = 0; r < runs; ++r)
    {
        const std::size_t first = r * factor;
        const std::size_t end = std::min(n, first + factor);
        // Each run holds at least one sample, so both limits are always overwritten.
        double lo = DBL_MAX, hi = -DBL_MAX;
        for (std::size_t i = first; i < end; ++i)
        {
            const double x = value(i);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        out[2 * r] = lo;
        out[2 * r + 1] = hi;
    }
}

void OscillogramRuns::Show(const std::vector<double>* pairs, std::int64_t size, std::size_t factor) noexcept
{
    Pairs = pairs;
    Samples = size;
    Factor = std::max<std::size_t>(factor, 1);
}

std::int64_t OscillogramRuns::Size() const
{
    // Example: 3 runs at factor 4 stand for 12 samples, capped at Samples, say 10.
    return Pairs ? std::min<std::int64_t>(Samples, static_cast<std::int64_t>(Pairs->size() / 2 * Factor)) : 0;
}

void OscillogramRuns::MinMax(std::int64_t first, std::int64_t last, float& min, float& max) const
{
    min = FLT_MAX;
    max = -FLT_MAX;
    if (!Pairs || first > last || last < 0) return;
    const auto runs = static_cast<std::int64_t>(Pairs->size() / 2);
    const auto factor = static_cast<std::int64_t>(Factor);
    // Example: first 5 and last 9 at factor 4 read runs 1 to 2. A range past the last run gives
    // from > to, and min and max stay at their empty values.
    const std::int64_t from = std::max<std::int64_t>(first, 0) / factor;
    const std::int64_t to = std::min(last / factor, runs - 1);
    for (std::int64_t r = from; r <= to; ++r)
    {
        min = std::min(min, static_cast<float>((*Pairs)[static_cast<std::size_t>(2 * r)]));
        max = std::max(max, static_cast<float>((*Pairs)[static_cast<std::size_t>(2 * r + 1)]));
    }
}

} // namespace ZADRIX
