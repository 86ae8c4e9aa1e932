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

double FiniteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Upper limit first, so a value above 1 ends at 1 and anything not above 0 ends at 0.
double Fraction(double percent)
{
    const double f = std::min(FiniteOr(percent, 0.0) / 100.0, 1.0);
    return f > 0.0 ? f : 0.0;
}

double TrimGain(double trimDb)
{
    return DbToGain(std::clamp(FiniteOr(trimDb, 0.0), -Disperser::kMaxTrimDb, Disperser::kMaxTrimDb));
}

struct BandEdges
{
    double highPass, lowPass;
};

BandEdges Edges(double bandLow, double bandHigh, double nyq)
{
    const double lo = std::max(5.0, FiniteOr(bandLow, 5.0));
    const double hi = FiniteOr(bandHigh, lo + 5.0);
    return {std::min(nyq, lo), std::min(nyq, std::max(lo + 5.0, hi))};
}

double ValueAt(const std::vector<double>& values, std::size_t i, double fallback)
{
    if (values.empty()) return fallback;
    return values[std::min(i, values.size() - 1)];
}
} // namespace

Disperser::Disperser(double sampleRate) : SampleRate(sampleRate) {}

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
    return std::max(f, 50.0);
}

double Disperser::SectionRadius(int k, int n, double a, double r0, double r1)
{
    const double t = n > 1 ? static_cast<double>(k) / (n - 1) : 0.0;
    return 1.0 + a * (r0 + (r1 - r0) * t - 1.0);
}

long Disperser::LatencySamples(double latencyMs, double sampleRate)
{
    const double d = std::round(FiniteOr(latencyMs, 0.0) / 1000.0 * sampleRate);
    if (!(d > 0.0)) return 0;
    return d > 1e15 ? static_cast<long>(1e15) : static_cast<long>(d);
}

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
                                              double bandLow, double bandHigh, double mix,
                                              double stereoOffset, double latency, double trim,
                                              int sectionCount, double radiusFirst, double radiusLast,
                                              const std::vector<double>& anchors,
                                              const std::atomic<bool>* stop)
{
    const std::size_t n = x.size();
    if (n == 0) return {};
    // Without a usable rate no frequency means anything: pass the signal through.
    if (!(SampleRate > 0.0) || !std::isfinite(SampleRate)) return x;
    const double sr = SampleRate;
    const double nyq = 0.49 * sr;

    const BandEdges edges = Edges(bandLow, bandHigh, nyq);
    BandSplit split;
    split.highPass = HighPass(edges.highPass, sr);
    split.lowPass = LowPass(edges.lowPass, sr);

    const double a = Fraction(amount);
    std::vector<Biquad> sections;
    for (int k = 0; k < sectionCount; ++k)
        sections.push_back(AllPass(SectionFrequency(k, sectionCount, anchors, tilt, nyq),
                                   SectionRadius(k, sectionCount, a, radiusFirst, radiusLast), sr));

    const double m = Fraction(mix);
    const double g = TrimGain(trim);
    // One pass: band split, all-pass chain and blend per sample, the same arithmetic as
    // BandSplit::process followed by the chain, without signal-length intermediates.
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        if (i % kStopPollInterval == 0 && stop != nullptr && stop->load(std::memory_order_relaxed)) return {};
        const double band = split.lowPass.Process(split.highPass.Process(x[i]));
        const double rest = x[i] - band;
        double ap = band;
        for (Biquad& s : sections)
            ap = s.Process(ap);
        y[i] = rest + g * (m * (band + a * (ap - band)) + (1.0 - m) * band);
    }

    const long d = LatencySamples(latency, sr);
    if (d > 0)
    {
        const std::size_t shift = std::min(static_cast<std::size_t>(d), n);
        std::copy_backward(y.begin(), y.end() - static_cast<std::ptrdiff_t>(shift), y.end());
        std::fill(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(shift), 0.0);
    }
    return y;
}

std::vector<double> Disperser::disperseAudio(const std::vector<double>& signal, const Params& p,
                                             const std::atomic<bool>* stop)
{
    static const std::vector<double> anchors(std::begin(kAnchors), std::end(kAnchors));
    return algoAllPassIIR(signal, p.amount, p.tilt, p.bandLow, p.bandHigh, p.mix, p.stereoOffset, p.latency,
                          p.trim, kSections, kRadiusFirst, kRadiusLast, anchors, stop);
}

std::vector<float> Disperser::DisperseWholeFile(const std::vector<float>& signal, const Params& params,
                                                const std::atomic<bool>* stop)
{
    const std::vector<double> wide(signal.begin(), signal.end());
    const std::vector<double> result = disperseAudio(wide, params, stop);
    std::vector<float> narrow(result.size());
    std::transform(result.begin(), result.end(), narrow.begin(),
                   [](double v) { return static_cast<float>(v); });
    return narrow;
}

void Disperser::Disperse(const float* source, float* destination, std::size_t count, const Params& params,
                         const std::atomic<bool>* stop)
{
    if (source == nullptr || destination == nullptr || count == 0) return;
    InputScratch.assign(source, source + count);
    OutputScratch = disperseAudio(InputScratch, params, stop);
    const std::size_t written = std::min(count, OutputScratch.size());
    for (std::size_t i = 0; i < written; ++i)
        destination[i] = static_cast<float>(OutputScratch[i]);
}

std::vector<double> Disperser::disperseVarying(const std::vector<double>& x, const VaryingParams& p,
                                               const std::atomic<bool>* stop)
{
    const std::size_t n = x.size();
    if (n == 0) return {};
    if (!(SampleRate > 0.0) || !std::isfinite(SampleRate)) return x;
    const double sr = SampleRate;
    const double nyq = 0.49 * sr;
    static const std::vector<double> anchors(std::begin(kAnchors), std::end(kAnchors));
    const Params defaults;

    BandSplit split;
    Biquad sections[kSections];
    std::vector<double> y(n);
    for (std::size_t start = 0; start < n; start += kVaryingUpdateInterval)
    {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return {};
        // Redesign from the inputs at the block's first sample; states carry on.
        const BandEdges edges = Edges(ValueAt(p.bandLow, start, defaults.bandLow),
                                      ValueAt(p.bandHigh, start, defaults.bandHigh), nyq);
        split.highPass.SetCoefficients(HighPass(edges.highPass, sr));
        split.lowPass.SetCoefficients(LowPass(edges.lowPass, sr));
        const double tilt = ValueAt(p.tilt, start, defaults.tilt);
        const double a = Fraction(ValueAt(p.amount, start, defaults.amount));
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
            const double m = Fraction(ValueAt(p.mix, i, defaults.mix));
            const double g = TrimGain(ValueAt(p.trim, i, defaults.trim));
            y[i] = rest + g * (m * (band + a * (ap - band)) + (1.0 - m) * band);
        }
    }

    // A per-sample delay: each output sample reads the dispersed signal d(i) samples back.
    const bool delayed = std::any_of(p.latency.begin(), p.latency.end(),
                                     [sr](double ms) { return LatencySamples(ms, sr) > 0; });
    if (!delayed) return y;
    std::vector<double> out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
    {
        const long d = LatencySamples(ValueAt(p.latency, i, defaults.latency), sr);
        if (static_cast<std::size_t>(d) <= i) out[i] = y[i - static_cast<std::size_t>(d)];
    }
    return out;
}

} // namespace ZADRIX
