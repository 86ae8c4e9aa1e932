/*
 * Each wave yields a sample at a phase, from an analytic shape or by cubic reading of its library
 * sample's first channel, optionally mirrored into a symmetric cycle, blended across the seam,
 * inverted, shifted to a zero crossing and normalised. RecalculateWaveModifiers caches the
 * symmetric copy, normalisation and zero offsets that later reads use, so it must run after a
 * wave's sample or flags change. The table reads between its sorted waves by nearest wave or
 * linear morph, and after each edit bakes every wave into the DSP copy.
 */
#include "wavetable/wave_table.h"

#include "foundation/interpolation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZADRIX
{
namespace
{
double WrapPhase(double phase) noexcept
{
    // std::fmod keeps the sign of its argument, so a negative phase is shifted up: -0.25 gives
    // 0.75.
    double p = std::fmod(phase, 1.0);
    if (p < 0) p += 1.0;
    return p;
}

// Returned for a symmetric wave with no cached copy yet, so readers see size 0 and read 0 rather
// than getting null.
const std::vector<double> kNoTable;
} // namespace

// ---- cubic read, symmetry, seam blend ----

double WaveTable::Wave::CubicWrap(const std::vector<double>& table, double x, int n) noexcept
{
    // Only the first n entries are read, cyclically; n beyond the table, n <= 0 or a non-finite x
    // reads 0.
    if (n <= 0 || static_cast<std::size_t>(n) > table.size() || !std::isfinite(x)) return 0.0;
    const double fx = std::floor(x);
    const double t = x - fx;
    long long i = static_cast<long long>(std::fmod(fx, static_cast<double>(n)));
    if (i < 0) i += n;
    // The double modulo maps any index, negative ones too, into 0..n-1, so segment n-1 runs from
    // the last entry across the seam to the first.
    const auto at = [&](long long k) { return table[static_cast<std::size_t>(((k % n) + n) % n)]; };
    const double y0 = at(i), y1 = at(i + 1), ym = at(i - 1), y2 = at(i + 2);
    const double d0 = y0 - ym, d1 = y1 - y0, d2 = y2 - y1;
    // Tangents are the harmonic mean of the neighbouring slopes, or 0 where the slopes differ in
    // sign, which keeps the curve flat at peaks and troughs. Example: table 0,1,2,3 at x = 1.5 has
    // every slope 1, both tangents 1, result 1.5.
    const double m0 = d0 * d1 > 0 ? 2 * d0 * d1 / (d0 + d1) : 0.0;
    const double m1 = d1 * d2 > 0 ? 2 * d1 * d2 / (d1 + d2) : 0.0;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (3 * t2 - 2 * t3) * y1 + (t3 - t2) * m1;
}

std::vector<double> WaveTable::Wave::Symmetricize(const std::vector<double>& source, bool useLeft)
{
    const std::size_t n = source.size();
    if (n < 4) return {};
    const double centre = (static_cast<double>(n) - 1) / 2;
    bool found = false;
    double crossing = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
    {
        const double a = source[i], b = source[i + 1];
        // A product of 0 or less means a zero or a sign change between samples i and i+1.
        if (a * b > 0) continue;
        const double fi = static_cast<double>(i);
        double candidate;
        // An exact zero lands on its sample, near-equal values take the midpoint, and otherwise
        // the root of the line through the two samples is used: a = -1, b = 3 gives i + 0.25.
        if (std::abs(a) < 1e-12)
            candidate = fi;
        else if (std::abs(b) < 1e-12)
            candidate = fi + 1;
        else if (std::abs(b - a) < 1e-9)
            candidate = fi + 0.5;
        else
            candidate = std::clamp(fi - a / (b - a), fi, fi + 1);
        // Replacing only when strictly nearer the centre keeps the earlier crossing on a tie.
        if (!found || std::abs(candidate - centre) < std::abs(crossing - centre))
        {
            crossing = candidate;
            found = true;
        }
    }
    if (!found) return {};
    // The left half runs from sample 0 to the crossing, the right from the crossing to the last
    // sample.
    const double start = useLeft ? 0.0 : crossing;
    const double end = useLeft ? crossing : static_cast<double>(n) - 1;
    if (end - start < 1e-9) return {};
    // The half is resampled to n/2 points, so the cycle's length changes: n = 8 gives half 4 and
    // an output of 2*half - 2 = 6 values, q0 q1 q2 q3 -q2 -q1.
    std::size_t half = n / 2;
    if (half < 3) half = 2;
    std::vector<double> q(half);
    for (std::size_t j = 0; j < half; ++j)
        q[j] =
            CubicWrap(source, start + static_cast<double>(j) / static_cast<double>(half - 1) * (end - start),
                      static_cast<int>(n));
    // Reversed and negated, the right half, like the left, starts at the outer end and finishes at
    // the crossing.
    if (!useLeft)
    {
        std::reverse(q.begin(), q.end());
        for (double& v : q)
            v = -v;
    }
    std::vector<double> out(q);
    // The negated mirror skips both ends, so the cycle wraps from -q[1] back to q[0]; with half =
    // 2 the loop does nothing.
    for (std::size_t j = half - 2; j >= 1; --j)
        out.push_back(-q[j]);
    return out;
}

double WaveTable::Wave::getSampleWithHermiteBlend(double phase, const std::vector<double>& p, double blend)
{
    const std::size_t size = p.size();
    if (size < 4 || !std::isfinite(phase)) return 0.0;
    const int n = static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
    const double x = (phase - std::floor(phase)) * n;
    const double width = std::floor(blend * n); // NaN and huge blends fail the test below
    // The blend covers d samples at each end, and 2d - 1 < n keeps the start region [0, e) clear
    // of the end region [f, n). Example n = 2048, blend 0.1: d = 204, e = 203, f = 1844.
    if (width >= 2 && 2 * width - 1 < n)
    {
        const int d = static_cast<int>(width);
        const double e = d - 1;
        const double f = n - d;
        if (x < e || x >= f)
        {
            const bool atEnd = x >= f;
            // w rises from 0 at the region's inner edge to 1 at e/2 samples in, then clamps, and s
            // is its smoothstep: with e = 203, f = 1844 and x = 1900, w = 56 / 101.5, about 0.55.
            double w = atEnd ? (x - f) / (e / 2) : (e - x) / (e / 2);
            w = std::clamp(w, 0.0, 1.0);
            const double s = (3 - 2 * w) * w * w;
            if (s > 0)
            {
                // p0 and p3 are samples f and d-1. p1 lies on the line from p0 through (0, h) and
                // p2 on the line from (1, h) to p3, where h is the mean of the last and first
                // samples.
                const double last = p[static_cast<std::size_t>(n - 1)];
                const double h = (p[0] + last) / 2;
                const double pf = p[static_cast<std::size_t>(f)];
                const double pd = p[static_cast<std::size_t>(d - 1)];
                const double m = (pd - h) / e;
                // An axis u on which sample n - 1 sits at 0 and sample 0 at 1.
                const Point p0{-e, pf};
                const Point p1{1 - e, h + (1 - e) * (h - pf) / e};
                const Point p2{e, h + (e - 1) * m};
                const Point p3{e + 1, pd};
                // x = f maps to u = -e, matching p0, and x = d-1 to u = e + 1, matching p3, so
                // both regions form one stretch across the seam.
                const double u = atEnd ? x - (n - 1) : x + 1;
                const double c = HermiteTangentConnector_Newton(p0, p1, p2, p3, u, 2.0);
                // Where s reaches 1 the connector alone is used; elsewhere it is crossfaded with
                // the plain cubic read.
                if (s >= 1) return c;
                return s * c + (1 - s) * CubicWrap(p, x, n);
            }
        }
    }
    return CubicWrap(p, x, n);
}

std::vector<double> WaveTable::Wave::BlendWave(const std::vector<double>& source, double blend)
{
    // Each output sample i is read at phase i/size, so the length is kept; sources under 4 samples
    // come out as zeros.
    std::vector<double> out(source.size());
    for (std::size_t i = 0; i < source.size(); ++i)
        out[i] = getSampleWithHermiteBlend(static_cast<double>(i) / static_cast<double>(source.size()),
                                           source, blend);
    return out;
}

// ---- reading a wave ----

const std::vector<double>* WaveTable::Wave::SourceTable() const
{
    if (LibrarySample == nullptr) return nullptr;
    LibrarySample->NormaliseChannels();
    // An empty channel from a failed Symmetricize also reads as 0.
    if (Symmetric) return SymmetricData.empty() ? &kNoTable : &SymmetricData[0];
    return &LibrarySample->Channels[0];
}

double WaveTable::Wave::getRawSample(double phase, int minLength) const
{
    // Analytic shapes return here, before any sample table is read and before Invert is applied.
    if (WFT != Sampled) return WaveFunctions(WFT, phase, NoiseSeed);
    const std::vector<double>* source = SourceTable();
    if (source == nullptr) return 0.0;
    const long long n = static_cast<long long>(source->size());
    if (n < 2 || n <= minLength) return 0.0;
    // The Hermite path wraps the phase itself; the plain path wraps and scales it to sample units
    // here.
    const double v = WaveBlend > 0
                         ? getSampleWithHermiteBlend(phase, *source, WaveBlend)
                         : CubicWrap(*source, static_cast<double>(n) * WrapPhase(phase), static_cast<int>(n));
    return Invert ? -v : v;
}

double WaveTable::Wave::GetModifiedSample(double phase, int minLength) const
{
    // Subtracting the offset moves phase 0 onto the zero crossing. With normalisation the crossing
    // of (v - centre) is used, which lies elsewhere than that of v.
    if (ZeroOffset) phase -= NormalizeWave ? ZeroOffsetPhases[1] : ZeroOffsetPhases[0];
    double v = getRawSample(phase, minLength);
    if (NormalizeWave) v = (v - NormalizeCentre) * NormalizeGain;
    return v;
}

int WaveTable::Wave::GetWaveLength() const
{
    if (LibrarySample == nullptr) return 0;
    LibrarySample->NormaliseChannels();
    return static_cast<int>(
        std::min<std::size_t>(LibrarySample->Channels[0].size(), std::numeric_limits<int>::max()));
}

void WaveTable::Wave::RecalculateWaveModifiers()
{
    if (LibrarySample == nullptr) return;
    LibrarySample->NormaliseChannels();
    const std::vector<double>& first = LibrarySample->Channels[0];
    // SymmetricData is refilled on every call, whether or not Symmetric is set.
    SymmetricData.assign(1, Symmetricize(first, SymmetryUseLeft));
    const std::vector<double>& source = Symmetric ? SymmetricData[0] : first;
    // The range is measured on what getRawSample reads, blended when WaveBlend is set, so the gain
    // maps that onto -1..1. Example: min -0.5, max 1.5 gives centre 0.5, gain 1.
    const std::vector<double> measured = WaveBlend > 0 ? BlendWave(source, WaveBlend) : source;
    if (measured.empty())
    {
        NormalizeCentre = 0;
        NormalizeGain = 1;
    }
    else
    {
        const auto [lo, hi] = std::minmax_element(measured.begin(), measured.end());
        double top = *hi, bottom = *lo;
        // getRawSample negates for Invert, so the range flips to match: in the example, top 0.5
        // and bottom -1.5 give centre -0.5.
        if (Invert)
        {
            top = -*lo;
            bottom = -*hi;
        }
        NormalizeCentre = (top + bottom) / 2;
        // A flat wave keeps gain 1 instead of dividing by zero.
        NormalizeGain = top - bottom == 0 ? 1.0 : 2 / (top - bottom);
    }
    // Runs last because the normalised offset reads through the new centre and gain.
    RecalculateZeroOffset();
}

double WaveTable::Wave::ZeroOffsetOf(bool normalised) const
{
    const auto read = [&](double phase)
    {
        const double v = getRawSample(phase, 0);
        return normalised ? (v - NormalizeCentre) * NormalizeGain : v;
    };
    constexpr double step = 1.0 / kTableLength;
    // The search moves outward from phase 0 by 1/2048, trying e ahead before 1 - e behind, so the
    // crossing nearest the cycle start wins.
    for (int k = 0; k <= kTableLength; ++k)
    {
        const double e = k * step;
        for (const double g : {e, 1 - e})
        {
            const double a = read(g), b = read(g + step);
            // A step that starts exactly at 0 does not count, so an all-zero wave finds nothing
            // and gets 0.
            if ((a < 0 && b >= 0) || (a > 0 && b <= 0))
            {
                // c is the linear crossing within the step, e.g. a = -0.2, b = 0.6 gives g + 0.25
                // step. Returning -c wrapped makes GetModifiedSample's subtraction land phase 0 on
                // c.
                const double c = g + std::abs(a) / (std::abs(a) + std::abs(b)) * step;
                return WrapPhase(-c);
            }
        }
    }
    return 0.0;
}

void WaveTable::Wave::RecalculateZeroOffset()
{
    // Reset first, so a wave without at least 2 samples reads unshifted.
    ZeroOffsetPhases = {0.0, 0.0};
    if (LibrarySample == nullptr) return;
    LibrarySample->NormaliseChannels();
    if (LibrarySample->Channels[0].size() < 2) return;
    ZeroOffsetPhases = {ZeroOffsetOf(false), ZeroOffsetOf(true)};
}

void WaveTable::Wave::SetSamplePointer(WaveTable* table, SampleLibrary::Sample* sample,
                                       const std::string& designerState)
{
    WaveDesignerStorage = designerState;
    // With a sample, RecalculateWaveModifiers also recomputes the zero offsets. Without one only
    // the offsets are reset, and the centre and gain stay as they were.
    if (sample != nullptr)
    {
        UniqueID = sample->UniqueID;
        LibrarySample = sample;
        RecalculateWaveModifiers();
    }
    else
    {
        LibrarySample = nullptr;
        UniqueID.clear();
        RecalculateZeroOffset();
    }
    // A given table is re-sorted and its audio copy rebuilt, so the change reaches the renders.
    if (table != nullptr)
    {
        table->sortWavesByPos();
        table->UpdateBufferedDSP();
    }
}

// ---- the table ----

void WaveTable::AddWaveFunction(double pos, WaveFunctionType type, int seed)
{
    // A full table ignores the add.
    if (Waves.size() >= kMaxWaves) return;
    auto wave = std::make_shared<Wave>();
    wave->Pos = pos;
    wave->WFT = type;
    wave->Library = Library;
    // Only seeded noise takes the seed; other types keep 888.
    if (type == SeededNoise) wave->NoiseSeed = seed;
    Waves.push_back(std::move(wave));
    sortWavesByPos();
    UpdateBufferedDSP();
}

void WaveTable::RemoveWaveAt(unsigned index)
{
    if (index >= Waves.size()) return;
    Waves.erase(Waves.begin() + index);
    sortWavesByPos();
    UpdateBufferedDSP();
}

void WaveTable::ClearWaves()
{
    // Neither sorts nor rebuilds BufferedDSP, which keeps the old waves until UpdateBufferedDSP
    // runs.
    Waves.clear();
}

void WaveTable::sortWavesByPos()
{
    // Null entries and unordered positions go last, so the comparison stays a strict weak order.
    const auto key = [](const std::shared_ptr<Wave>& w)
    { return w && !std::isnan(w->Pos) ? w->Pos : std::numeric_limits<double>::infinity(); };
    // std::sort is not stable, so waves at equal positions may change order.
    std::sort(Waves.begin(), Waves.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

double WaveTable::GetSample(double phase, double pos, int snapMode, int minLength) const
{
    const double p = WrapPhase(phase);
    const double m = std::clamp(pos, 0.0, 1.0);
    // -1 defers to the table's SnapToFullWave, 0 forces morphing, and any other value forces
    // snapping.
    const bool snap = snapMode == -1 ? SnapToFullWave : snapMode != 0;
    const Wave* lower = nullptr;
    const Wave* upper = nullptr;
    for (const auto& w : Waves)
    {
        if (!w) continue;
        // A wave at m is both lower and upper; a NaN position fails both tests and is never read;
        // among equal positions the first found stays.
        if (w->Pos <= m && (lower == nullptr || w->Pos > lower->Pos)) lower = w.get();
        if (w->Pos >= m && (upper == nullptr || w->Pos < upper->Pos)) upper = w.get();
    }
    if (lower == nullptr && upper == nullptr) return 0.0;
    if (upper == nullptr) return lower->GetModifiedSample(p, minLength);
    if (lower == nullptr) return upper->GetModifiedSample(p, minLength);
    if (snap || lower == upper)
    {
        // An equal distance picks upper; with waves at 0.2 and 0.6, m = 0.3 snaps to 0.2.
        const Wave* nearer = (m - lower->Pos) < (upper->Pos - m) ? lower : upper;
        return nearer->GetModifiedSample(p, minLength);
    }
    const double span = upper->Pos - lower->Pos;
    // With waves at 0.2 and 0.6 and m = 0.5, t = 0.75.
    const double t = span > 0 ? (m - lower->Pos) / span : 0.0;
    const double a = lower->GetModifiedSample(p, minLength);
    const double b = upper->GetModifiedSample(p, minLength);
    return a + (b - a) * t;
}

void WaveTable::UpdateBufferedDSP()
{
    // Built aside and moved into BufferedDSP in one assignment.
    DSP fresh;
    for (const auto& w : Waves)
    {
        if (!w) continue;
        DSP::Wave dw;
        dw.Pos = w->Pos;
        dw.WFT = w->WFT;
        if (w->WFT == Sampled)
        {
            // GetModifiedSample with minLength 0 bakes zero offset, inversion, blend, symmetry and
            // normalisation into the 2048 values.
            std::vector<double> table(kTableLength);
            for (int i = 0; i < kTableLength; ++i)
                table[static_cast<std::size_t>(i)] =
                    w->GetModifiedSample(static_cast<double>(i) / kTableLength, 0);
            dw.Tables.push_back(std::move(table));
        }
        else
            dw.NoiseSeed = w->WFT == SeededNoise ? w->NoiseSeed : 888;
        // Order follows Waves, so the copy is ascending only when Waves was sorted before the
        // call.
        fresh.Waves.push_back(std::move(dw));
    }
    fresh.WaveTableText = WaveTableToString();
    fresh.SnapToFullWave = SnapToFullWave;
    fresh.LastWaveIndex = -1;
    BufferedDSP = std::move(fresh);
}

} // namespace ZADRIX
