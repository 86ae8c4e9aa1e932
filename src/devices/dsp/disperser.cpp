/*
 * Disperses one frequency band of a mono signal in double precision. Two second-order filters
 * split the band from the rest, a chain of all-pass sections shifts the band's phase, and the
 * processed band is blended with the dry band, trimmed and added back to the rest; the whole
 * result may then be shifted later by a latency. Fixed-parameter calls all reach AllPassInPlace,
 * which designs every filter once. DisperseVaryingInPlace redesigns the filters every
 * kVaryingUpdateInterval samples while their states run on. The vector and float forms copy into a
 * double buffer and run in place on it.
 */
#include "devices/dsp/disperser.h"

#include "devices/dsp/gain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ZADRIX
{

namespace
{
constexpr double kPi = std::numbers::pi;
// The band split's quality: one over the root of two, the root written to four places.
constexpr double kSplitRoot = 1.4142;

// NaN and infinities take the fallback, so a bad input value never reaches a filter design or
// gain.
double FiniteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Upper limit first, so a value above 1 ends at 1 and anything not above 0 ends at 0.
double Fraction(double percent)
{
    // Worked: 150 gives 1.5, then 1; -20 gives -0.2, then 0; NaN gives 0.
    const double f = std::min(FiniteOr(percent, 0.0) / 100.0, 1.0);
    return f > 0.0 ? f : 0.0;
}

double TrimGain(double trimDb)
{
    // The trim is clamped to plus or minus kMaxTrimDb before it becomes a linear gain.
    return DbToGain(std::clamp(FiniteOr(trimDb, 0.0), -Disperser::kMaxTrimDb, Disperser::kMaxTrimDb));
}

struct BandEdges
{
    double highPass, lowPass;
};

// The lower edge is at least 5 Hz and the upper edge at least 5 Hz above it, both capped at nyq.
// Example: bandLow 3 and bandHigh 4 give edges of 5 and 10 Hz.
BandEdges Edges(double bandLow, double bandHigh, double nyq)
{
    const double lo = std::max(5.0, FiniteOr(bandLow, 5.0));
    const double hi = FiniteOr(bandHigh, lo + 5.0);
    return {std::min(nyq, lo), std::min(nyq, std::max(lo + 5.0, hi))};
}

} // namespace

Disperser::Disperser(double sampleRate) : SampleRate(sampleRate) {}

// alpha = sin(w) / 1.4142 is sin(w) / (2Q) with Q near 0.7071, so this and LowPass are maximally
// flat second-order sections.
Disperser::Biquad Disperser::HighPass(double f, double sampleRate)
{
    const double w = 2.0 * kPi * f / sampleRate;
    const double alpha = std::sin(w) / kSplitRoot;
    const double a0 = 1.0 + alpha;
    const double c = std::cos(w);
    Biquad q;
    q.b0 = q.b2 = (1.0 + c) / (2.0 * a0);
    q.b1 = -(1.0 + c) / a0;
    q.a1 = -2.0 * c / a0;
    q.a2 = (1.0 - alpha) / a0;
    return q;
}

Disperser::Biquad Disperser::LowPass(double f, double sampleRate)
{
    const double w = 2.0 * kPi * f / sampleRate;
    const double alpha = std::sin(w) / kSplitRoot;
    const double a0 = 1.0 + alpha;
    const double c = std::cos(w);
    Biquad q;
    q.b0 = q.b2 = (1.0 - c) / (2.0 * a0);
    q.b1 = (1.0 - c) / a0;
    q.a1 = -2.0 * c / a0;
    q.a2 = (1.0 - alpha) / a0;
    return q;
}

// The numerator is the denominator reversed (b0 = a2, b1 = a1, b2 = 1), so the gain is 1 at every
// frequency and only the phase changes. The poles sit at radius r and angle theta, and r nearer 1
// concentrates the phase turn closer to f.
Disperser::Biquad Disperser::AllPass(double f, double r, double sampleRate)
{
    const double theta = 2.0 * kPi * f / sampleRate;
    Biquad q;
    q.b0 = r * r;
    q.b1 = -2.0 * r * std::cos(theta);
    q.b2 = 1.0;
    q.a1 = q.b1;
    q.a2 = r * r;
    return q;
}

// t spreads the sections evenly over 0..1 and walks the anchors piecewise-linearly. j is capped at
// count - 2 so that t = 1 uses the last segment at fraction 1. Worked with n = 4 and the default
// anchors: k = 1 gives t = 1/3, p = 1, f = 1000; tilt 100 adds (1/3 - 0.5) * 7700 * 0.25, about
// -321, giving about 679 Hz.
double Disperser::SectionFrequency(int k, int n, const std::vector<double>& anchors, double tilt, double nyq)
{
    const std::size_t count = anchors.size();
    if (count == 0) return 50.0;
    const double t = n > 1 ? static_cast<double>(k) / (n - 1) : 0.0;
    double f = anchors[0];
    if (count >= 2)
    {
        const double p = t * static_cast<double>(count - 1);
        const std::size_t j = std::min(static_cast<std::size_t>(std::floor(p)), count - 2);
        f = anchors[j] + (anchors[j + 1] - anchors[j]) * (p - static_cast<double>(j));
    }
    f += (t - 0.5) * (anchors[count - 1] - anchors[0]) * (FiniteOr(tilt, 0.0) / 100.0) * 0.25;
    f = std::min(f, nyq);
    // The 50 Hz floor is applied last, so it wins even when nyq is lower.
    return std::max(f, 50.0);
}

// The radius runs from r0 to r1 across the chain and is pulled toward 1 as the amount falls.
// Example: a = 0.5 and k = 0 give 1 + 0.5 * (0.85 - 1) = 0.925.
double Disperser::SectionRadius(int k, int n, double a, double r0, double r1)
{
    const double t = n > 1 ? static_cast<double>(k) / (n - 1) : 0.0;
    return 1.0 + a * (r0 + (r1 - r0) * t - 1.0);
}

// Milliseconds are rounded to samples, for example 10 ms at 48000 Hz gives 480. Zero, negative and
// non-finite values give 0, and the cap keeps the cast to long in range.
long Disperser::LatencySamples(double latencyMs, double sampleRate)
{
    const double d = std::round(FiniteOr(latencyMs, 0.0) / 1000.0 * sampleRate);
    if (!(d > 0.0)) return 0;
    return d > 1e15 ? static_cast<long>(1e15) : static_cast<long>(d);
}

// rest is the input minus the band, so band plus rest rebuilds the input exactly. Filter states
// carry over from one call to the next.
void Disperser::BandSplit::process(const std::vector<double>& input, std::vector<double>& band,
                                   std::vector<double>& rest)
{
    band.resize(input.size());
    rest.resize(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        band[i] = lowPass.Process(highPass.Process(input[i]));
        rest[i] = input[i] - band[i];
    }
}

std::vector<double> Disperser::algoAllPassIIR(const std::vector<double>& x, double amount, double tilt,
                                              double bandLow, double bandHigh, double mix, double,
                                              double latency, double trim, int sectionCount,
                                              double radiusFirst, double radiusLast,
                                              const std::vector<double>& anchors, const StopCheck& stop)
{
    // Works on a copy; the unnamed stereo offset takes no part.
    std::vector<double> y = x;
    if (!AllPassInPlace(y.data(), y.size(), amount, tilt, bandLow, bandHigh, mix, latency, trim, sectionCount,
                        radiusFirst, radiusLast, anchors, stop))
        return {};
    return y;
}

bool Disperser::AllPassInPlace(double* x, std::size_t n, double amount, double tilt, double bandLow,
                               double bandHigh, double mix, double latency, double trim, int sectionCount,
                               double radiusFirst, double radiusLast, const std::vector<double>& anchors,
                               const StopCheck& stop)
{
    if (n == 0) return true;
    // Without a usable rate no frequency means anything: the signal passes through.
    if (!(SampleRate > 0.0) || !std::isfinite(SampleRate)) return true;
    const double sr = SampleRate;
    // Caps every design frequency just below half the rate.
    const double nyq = 0.49 * sr;

    const BandEdges edges = Edges(bandLow, bandHigh, nyq);
    BandSplit split;
    split.highPass = HighPass(edges.highPass, sr);
    split.lowPass = LowPass(edges.lowPass, sr);

    // The same fraction sets the section radii and the wet blend below.
    const double a = Fraction(amount);
    std::vector<Biquad> sections;
    for (int k = 0; k < sectionCount; ++k)
        sections.push_back(AllPass(SectionFrequency(k, sectionCount, anchors, tilt, nyq),
                                   SectionRadius(k, sectionCount, a, radiusFirst, radiusLast), sr));

    const double m = Fraction(mix);
    const double g = TrimGain(trim);
    // One pass: band split, all-pass chain and blend per sample, the same arithmetic as
    // BandSplit::process followed by the chain, each sample replaced by its result.
    for (std::size_t i = 0; i < n; ++i)
    {
        if (stop(i)) return false;
        const double band = split.lowPass.Process(split.highPass.Process(x[i]));
        const double rest = x[i] - band;
        double ap = band;
        for (Biquad& s : sections)
            ap = s.Process(ap);
        // Worked: with m = 1, a = 1 and g = 1 the result is rest + ap. With m = 0 and g = 1 it is
        // rest + band, the input itself. With a = 0.5 the wet term lies halfway between band and
        // ap.
        x[i] = rest + g * (m * (band + a * (ap - band)) + (1.0 - m) * band);
    }

    const long d = LatencySamples(latency, sr);
    if (d > 0)
    {
        // The shift is capped at n, so a latency of n samples or more zeroes the whole signal.
        // copy_backward is used because the destination overlaps the source further along.
        const std::size_t shift = std::min(static_cast<std::size_t>(d), n);
        std::copy_backward(x, x + (n - shift), x + n);
        std::fill(x, x + shift, 0.0);
    }
    return true;
}

std::vector<double> Disperser::disperseAudio(const std::vector<double>& signal, const Params& p,
                                             const StopCheck& stop)
{
    // Built once, on first use, from kAnchors.
    static const std::vector<double> anchors(std::begin(kAnchors), std::end(kAnchors));
    return algoAllPassIIR(signal, p.amount, p.tilt, p.bandLow, p.bandHigh, p.mix, p.stereoOffset, p.latency,
                          p.trim, kSections, kRadiusFirst, kRadiusLast, anchors, stop);
}

bool Disperser::DisperseInPlace(double* signal, std::size_t n, const Params& p, const StopCheck& stop)
{
    static const std::vector<double> anchors(std::begin(kAnchors), std::end(kAnchors));
    return AllPassInPlace(signal, n, p.amount, p.tilt, p.bandLow, p.bandHigh, p.mix, p.latency, p.trim,
                          kSections, kRadiusFirst, kRadiusLast, anchors, stop);
}

std::vector<float> Disperser::DisperseWholeFile(const std::vector<float>& signal, const Params& params,
                                                const StopCheck& stop)
{
    std::vector<double> wide(signal.begin(), signal.end());
    // A stop discards the widened work and returns an empty vector.
    if (!DisperseInPlace(wide.data(), wide.size(), params, stop)) return {};
    std::vector<float> narrow(wide.size());
    std::transform(wide.begin(), wide.end(), narrow.begin(), [](double v) { return static_cast<float>(v); });
    return narrow;
}

void Disperser::Disperse(const float* source, float* destination, std::size_t count, const Params& params,
                         const StopCheck& stop)
{
    // With a null pointer, a zero count or a stop, destination is left untouched. InputScratch
    // keeps its storage between calls.
    if (source == nullptr || destination == nullptr || count == 0) return;
    InputScratch.assign(source, source + count);
    if (!DisperseInPlace(InputScratch.data(), count, params, stop)) return;
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = static_cast<float>(InputScratch[i]);
}

std::vector<double> Disperser::disperseVarying(const std::vector<double>& x, const VaryingParams& p,
                                               const StopCheck& stop)
{
    // Each vector becomes an unmapped input; an empty vector falls back to its default in At.
    const auto listed = [](const std::vector<double>& values) {
        return VaryingInput{values.data(), values.size(), false, 0.0, 1.0};
    };
    const VaryingInputs inputs{listed(p.amount),   listed(p.tilt), listed(p.bandLow),
                               listed(p.bandHigh), listed(p.mix),  listed(p.stereoOffset),
                               listed(p.latency),  listed(p.trim)};
    std::vector<double> y = x;
    if (!DisperseVaryingInPlace(y.data(), y.size(), inputs, stop)) return {};
    return y;
}

bool Disperser::DisperseVaryingInPlace(double* x, std::size_t n, const VaryingInputs& p,
                                       const StopCheck& stop)
{
    if (n == 0) return true;
    if (!(SampleRate > 0.0) || !std::isfinite(SampleRate)) return true;
    const double sr = SampleRate;
    const double nyq = 0.49 * sr;
    static const std::vector<double> anchors(std::begin(kAnchors), std::end(kAnchors));
    // Default Params supply the value of any input that has no values.
    const Params defaults;

    BandSplit split;
    // New sections pass their input unchanged until their first design. Their states then carry
    // across blocks.
    Biquad sections[kSections];
    for (std::size_t start = 0; start < n; start += kVaryingUpdateInterval)
    {
        // Stop is asked once per update block rather than per sample.
        if (stop(start)) return false;
        // Redesign from the inputs at the block's first sample; states carry on.
        const BandEdges edges =
            Edges(p.bandLow.At(start, defaults.bandLow), p.bandHigh.At(start, defaults.bandHigh), nyq);
        split.highPass.SetCoefficients(HighPass(edges.highPass, sr));
        split.lowPass.SetCoefficients(LowPass(edges.lowPass, sr));
        // Tilt and amount are sampled only at the block's first sample; mix and trim below follow
        // every sample.
        const double tilt = p.tilt.At(start, defaults.tilt);
        const double a = Fraction(p.amount.At(start, defaults.amount));
        for (int k = 0; k < kSections; ++k)
            sections[k].SetCoefficients(AllPass(SectionFrequency(k, kSections, anchors, tilt, nyq),
                                                SectionRadius(k, kSections, a, kRadiusFirst, kRadiusLast),
                                                sr));

        const std::size_t end = std::min(n, start + kVaryingUpdateInterval);
        for (std::size_t i = start; i < end; ++i)
        {
            const double band = split.lowPass.Process(split.highPass.Process(x[i]));
            const double rest = x[i] - band;
            double ap = band;
            for (Biquad& s : sections)
                ap = s.Process(ap);
            const double m = Fraction(p.mix.At(i, defaults.mix));
            const double g = TrimGain(p.trim.At(i, defaults.trim));
            x[i] = rest + g * (m * (band + a * (ap - band)) + (1.0 - m) * band);
        }
    }

    // A per-sample delay: each output sample reads the dispersed signal d(i) samples back. From the
    // last sample down, so that what a sample reads (never after it) is not yet replaced.
    bool delayed = false;
    // Only the listed values need checking, because At holds the last one past the end. With no
    // positive latency the second pass is skipped.
    for (std::size_t j = 0; j < p.latency.Count && !delayed; ++j)
        delayed = LatencySamples(p.latency.At(j, defaults.latency), sr) > 0;
    if (!delayed) return true;
    for (std::size_t i = n; i-- > 0;)
    {
        if (stop(i)) return false;
        const long d = LatencySamples(p.latency.At(i, defaults.latency), sr);
        // Example: at i = 10 with d = 3 this reads x[7], not yet overwritten; at i = 5 with d = 8
        // the sample becomes silence.
        x[i] = static_cast<std::size_t>(d) <= i ? x[i - static_cast<std::size_t>(d)] : 0.0;
    }
    return true;
}

} // namespace ZADRIX
