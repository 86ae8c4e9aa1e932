/*
 * Measures a sample in a fixed chain of stages, each fed by the ones before it. analyze scales the
 * input by its peak, cuts out the region above the start threshold, band-passes it in log-spaced
 * bands and takes each band's peak envelope, then picks the loudest band at every sample. From
 * those picks it builds a centre-frequency curve and a filter that follows it, and from the
 * filtered copy it gets the pitch curve, gain envelope and phase start. IntermediateData collects
 * the stages' outputs. A stop raised or an unusable value after any stage turns the whole call
 * into the empty result.
 */
#include "analysis/sample_analyzer.h"

#include "devices/dsp/biquad.h"
#include "devices/dsp/gain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ZADRIX::DSP
{

namespace
{
constexpr double kPi = std::numbers::pi;
constexpr double kLog10Of20 = 1.3010299956639813;
// Floor for the running peak, so data.peak is never zero when the gain envelope later divides by
// it.
constexpr float kMinPeak = 1e-12f;
// A peak at or below this leaves the signal unscaled.
constexpr double kNormaliseAbove = 1e-9;
// Threshold under which a span, magnitude or log distance counts as zero.
constexpr double kTiny = 1e-9;

using Result = std::pair<SampleAnalyzer::AnalysisResult, SampleAnalyzer::IntermediateData>;

// A default-constructed pair; every failed or stopped path of analyze returns it, so callers can
// test for an empty pitchCurve.
Result EmptyResult()
{
    return {};
}

// Largest magnitude (the first wins a tie) between the zero crossings of a signal, one
// point per segment. magnitudeAt maps a segment index to the value measured there. A stop ends
// it early.
template <typename MagnitudeAt>
void SegmentPeaks(const std::vector<double>& crossings, std::size_t length, uint64_t startSample,
                  double sampleRate, MagnitudeAt magnitudeAt, std::vector<SampleAnalyzer::Point>& points,
                  const StopCheck& stop)
{
    // With no crossings nothing is scanned, not even the tail, and no points are added.
    if (crossings.empty()) return;
    std::size_t scanned = 0;
    // Scans indexes [from, to), capped at length. The strict > keeps the first of equal
    // magnitudes. A point lands at (startSample + bestIndex) / sampleRate only if its magnitude
    // beats kTiny.
    auto scan = [&](std::size_t from, std::size_t to)
    {
        if (to > from) scanned += to - from;
        double best = -1.0;
        std::size_t bestIndex = 0;
        for (std::size_t k = from; k < to && k < length; ++k)
        {
            const double m = magnitudeAt(k);
            if (m > best) best = m, bestIndex = k;
        }
        if (best > kTiny) points.push_back({static_cast<double>(startSample + bestIndex) / sampleRate, best});
    };
    double previous = 0.0;
    std::size_t asked = 0;
    for (double q : crossings)
    {
        // Asked every few thousand samples, however they fall into segments.
        if (scanned >= asked)
        {
            if (stop()) return;
            asked = scanned + StopCheck::kInterval;
        }
        // Crossings {2.4, 7.1} give segments [0, 2) and [3, 7), then the trailing one from 8 to
        // length. A crossing in the same sample gap as the previous one yields from >= to and is
        // skipped.
        const double from = std::ceil(previous);
        const double to = std::floor(q);
        if (from < to) scan(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        previous = q;
    }
    scan(static_cast<std::size_t>(std::ceil(crossings.back())), length);
}

// A stable sort keeps points with equal times in the order they were pushed.
void SortByTime(std::vector<SampleAnalyzer::Point>& points)
{
    std::stable_sort(points.begin(), points.end(),
                     [](const SampleAnalyzer::Point& a, const SampleAnalyzer::Point& b)
                     { return a.time < b.time; });
}
} // namespace

// Points must be sorted by time. upper_bound finds the first point strictly after time, so p1 is
// at or before it. With points (0, 0) and (1, 10), time 0.25 gives 2.5. Two points at the same
// time return the earlier one's value.
double SampleAnalyzer::InterpolatePoints(const std::vector<Point>& points, double time)
{
    if (points.empty()) return 0.0;
    if (time <= points.front().time) return points.front().value;
    if (time >= points.back().time) return points.back().value;
    const auto p2 = std::upper_bound(points.begin(), points.end(), time,
                                     [](double t, const Point& p) { return t < p.time; });
    const auto p1 = p2 - 1;
    const double span = p2->time - p1->time;
    if (span < kTiny) return p1->value;
    return p1->value + (p2->value - p1->value) * (time - p1->time) / span;
}

// Returns fractional crossing positions. With p = 0.3 at index 4 and c = -0.1, the crossing is 4 +
// 0.3 / 0.4 = 4.75. A previous sample of exactly zero is not a crossing, so a zero is counted
// once, when it is reached. The p != 0 test also keeps the division's denominator positive.
std::vector<double> SampleAnalyzer::_zeroCrossings(const std::vector<float>& x, const StopCheck& stop) const
{
    std::vector<double> z;
    for (std::size_t i = 1; i < x.size(); ++i)
    {
        if (stop(i - 1)) return z;
        const float p = x[i - 1];
        const float c = x[i];
        if (p != 0.0f && ((p > 0.0f && c <= 0.0f) || (p < 0.0f && c >= 0.0f)))
        {
            const float fraction = std::abs(p) / (std::abs(c) + std::abs(p));
            z.push_back(static_cast<double>(i - 1) + static_cast<double>(fraction));
        }
    }
    return z;
}

// Each pair of neighbouring edges is one band. The band is pushed before it is filtered, so a stop
// can leave one more entry in bands than in bandSignals.
SampleAnalyzer::BandAnalysisResult SampleAnalyzer::_analyzeBandsWithIIR(const std::vector<float>& region,
                                                                        const std::vector<double>& edges,
                                                                        double qFactor, double sampleRate,
                                                                        const StopCheck& check) const
{
    const StopCheck stop = check.In("bands");
    BandAnalysisResult result;
    const std::size_t n = region.size();
    for (std::size_t e = 0; e + 1 < edges.size() && !stop(); ++e)
    {
        const double low = edges[e];
        const double high = edges[e + 1];
        result.bands.push_back({low, high});
        // The band's centre is the geometric mean of its edges. For edges 20 and 80 Hz: f0 = 40,
        // and Q = 40 / 60 * 0.5 ≈ 0.33 at the default qFactor.
        const double f0 = std::sqrt(low * high);
        const double w = 2.0 * kPi * f0 / sampleRate;
        Biquad filter = Biquad::BandPass(w, (f0 / (high - low)) * qFactor);

        std::vector<float> forward(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            if (stop(i + 1)) return result;
            forward[i] = static_cast<float>(filter.ProcessDirectFormI(region[i]));
        }
        std::vector<float> band(n);
        // The backward pass starts from rest and runs over the forward output in reverse, which
        // cancels the forward pass's phase shift.
        filter.Reset();
        for (std::size_t i = n; i-- > 0;)
        {
            if (stop(n - i)) return result;
            band[i] = static_cast<float>(filter.ProcessDirectFormI(forward[i]));
        }
        result.bandSignals.push_back(std::move(band));
    }
    return result;
}

// Each envelope is pinned to zero at the region's first sample and one past its last. Between
// those pins it holds the largest |band| value of every half cycle, at that sample's time.
std::vector<SampleAnalyzer::IntermediateData::BandEnvelope>
SampleAnalyzer::_analyzeEnvelopes(const std::vector<std::vector<float>>& bandSignals,
                                  const std::vector<BandDef>& bands, uint64_t startSample, double sampleRate,
                                  const StopCheck& check) const
{
    const StopCheck stop = check.In("envelopes");
    std::vector<IntermediateData::BandEnvelope> envelopes;
    // Bounded by both lists, so a bands list left one longer by a stop is tolerated.
    for (std::size_t b = 0; b < bandSignals.size() && b < bands.size(); ++b)
    {
        if (stop()) return envelopes;
        const std::vector<float>& signal = bandSignals[b];
        IntermediateData::BandEnvelope envelope{bands[b].lowFreq, bands[b].highFreq, {}};
        envelope.points.push_back({static_cast<double>(startSample) / sampleRate, 0.0});
        SegmentPeaks(
            _zeroCrossings(signal, stop), signal.size(), startSample, sampleRate,
            [&](std::size_t k) { return static_cast<double>(std::abs(signal[k])); }, envelope.points, stop);
        envelope.points.push_back({static_cast<double>(startSample + signal.size()) / sampleRate, 0.0});
        SortByTime(envelope.points);
        envelopes.push_back(std::move(envelope));
    }
    return envelopes;
}

// The stops are copied and sorted on every call. Between two stops the factor is interpolated
// linearly in log10 frequency. With the defaults, 141.4 Hz lies halfway from 20 to 1000 Hz in log
// terms, giving t = 0.5 and a factor of 0.9.
double SampleAnalyzer::_getTiltFactor(double frequency, const Settings& settings) const
{
    if (!settings.useTilt || settings.tiltStops.empty()) return 1.0;
    std::vector<TiltStop> stops = settings.tiltStops;
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TiltStop& a, const TiltStop& b) { return a.frequency < b.frequency; });
    if (frequency <= stops.front().frequency) return stops.front().factor;
    if (frequency >= stops.back().frequency) return stops.back().factor;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i)
    {
        const TiltStop& s1 = stops[i];
        const TiltStop& s2 = stops[i + 1];
        if (s1.frequency <= frequency && frequency <= s2.frequency)
        {
            if (s1.frequency == s2.frequency) return s1.factor;
            const double d = std::log10(s2.frequency) - std::log10(s1.frequency);
            const double t = d < kTiny ? 0.0 : (std::log10(frequency) - std::log10(s1.frequency)) / d;
            return s1.factor + (s2.factor - s1.factor) * t;
        }
    }
    // Reached only when no comparison above holds, as for a NaN frequency.
    return 1.0;
}

// Sized to the whole input, so entries outside the analysed samples stay 0, 0. Here endSample
// itself is included, capped at the last input index. With no envelopes, winner stays null and
// every entry stays 0, 0.
std::vector<SampleAnalyzer::IntermediateData::RibbonBand>
SampleAnalyzer::_calculateFrequencyRibbon(const std::vector<IntermediateData::BandEnvelope>& envelopes,
                                          uint64_t inputLength, uint64_t startSample, uint64_t endSample,
                                          double sampleRate, const StopCheck& check) const
{
    const StopCheck stop = check.In("ribbon");
    std::vector<IntermediateData::RibbonBand> ribbon(inputLength);
    const uint64_t last = std::min<uint64_t>(endSample, inputLength == 0 ? 0 : inputLength - 1);
    for (uint64_t s = startSample; s <= last && inputLength > 0; ++s)
    {
        if (stop(s - startSample)) return {};
        const double t = static_cast<double>(s) / sampleRate;
        double best = -1.0;
        const IntermediateData::BandEnvelope* winner = nullptr;
        for (const auto& envelope : envelopes)
        {
            const double v = InterpolatePoints(envelope.points, t);
            // The strict > gives a tie to the earlier band, which has the lower frequencies.
            if (v > best) best = v, winner = &envelope;
        }
        if (winner != nullptr) ribbon[s] = {winner->lowFreq, winner->highFreq};
    }
    return ribbon;
}

// raw holds one point per sample that has a chosen band, at that band's geometric centre. Then
// each run of equal values collapses. A run no longer than ribbonMinRunMs becomes one point at its
// midpoint; a longer one keeps points at its first and last times. With 50 ms, a 200 Hz run from
// 0.10 to 0.13 s becomes (0.115, 200), and one from 0.13 to 0.30 s keeps both ends.
std::vector<SampleAnalyzer::Point> SampleAnalyzer::_calculateRibbonCenterCurve(
    const std::vector<IntermediateData::RibbonBand>& ribbon, uint64_t startSample, uint64_t endSample,
    double sampleRate, const Settings& settings, std::vector<Point>& raw, const StopCheck& check) const
{
    const StopCheck stop = check.In("ribbon centre");
    raw.clear();
    for (uint64_t s = startSample; s <= endSample && s < ribbon.size(); ++s)
    {
        if (stop(s - startSample)) return {};
        if (ribbon[s].lowFreq > 0.0)
            raw.push_back(
                {static_cast<double>(s) / sampleRate, std::sqrt(ribbon[s].lowFreq * ribbon[s].highFreq)});
    }
    // With fewer than two raw points the runs are not compressed; an empty raw makes analyze fail.
    if (raw.size() < 2) return raw;

    std::vector<Point> compressed;
    const double minRun = settings.ribbonMinRunMs / 1000.0;
    std::size_t asked = 0;
    for (std::size_t i = 0; i < raw.size();)
    {
        if (i >= asked)
        {
            if (stop()) return {};
            asked = i + StopCheck::kInterval;
        }
        std::size_t j = i;
        while (j + 1 < raw.size() && raw[j + 1].value == raw[i].value)
            ++j;
        const double f = raw[i].time;
        const double g = raw[j].time;
        if (g - f <= minRun)
            compressed.push_back({f + (g - f) * 0.5, raw[i].value});
        else
        {
            compressed.push_back({f, raw[i].value});
            compressed.push_back({g, raw[i].value});
        }
        i = j + 1;
    }
    // A short first or last run moves its point off raw's ends, so those ends are padded with the
    // end values to keep the curve's full span.
    if (compressed.front().time - raw.front().time > kTiny)
        compressed.insert(compressed.begin(), {raw.front().time, compressed.front().value});
    if (raw.back().time - compressed.back().time > kTiny)
        compressed.push_back({raw.back().time, compressed.back().value});
    return compressed;
}

std::vector<float> SampleAnalyzer::_applyRibbonFilter(const std::vector<float>& region,
                                                      const std::vector<Point>& center, double Q,
                                                      uint64_t startSample, double sampleRate,
                                                      const StopCheck& check) const
{
    const StopCheck stop = check.In("ribbon filter");
    // Both early returns come before the stop is asked, so they cannot raise it.
    if (center.empty()) return {};
    const std::size_t n = region.size();
    if (n == 0) return {};
    std::vector<double> freq(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        if (stop(k)) return {};
        freq[k] = InterpolatePoints(center, static_cast<double>(startSample + k) / sampleRate);
    }

    // Twice the rate keeps the band-pass clear of the Nyquist frequency for high centres.
    const std::size_t m = 2 * n;
    std::vector<float> up(m, 0.0f);
    std::vector<double> upFreq(m, 0.0);
    for (std::size_t k = 0; k + 1 < n; ++k)
    {
        up[2 * k] = region[k];
        up[2 * k + 1] = (region[k] + region[k + 1]) * 0.5f;
        upFreq[2 * k] = freq[k];
        upFreq[2 * k + 1] = (freq[k] + freq[k + 1]) * 0.5;
    }

    // At 44.1 kHz a 15 kHz centre would be 2.14 radians per sample; at the doubled rate it is
    // 1.07.
    const double rate = 2.0 * sampleRate;
    // The band follows the pitch: the centre is redesigned at every sample.
    Biquad filter;
    std::vector<float> forward(m);
    for (std::size_t j = 0; j < m; ++j)
    {
        if (stop(j)) return {};
        filter.SetCoefficients(Biquad::BandPass(2.0 * kPi * upFreq[j] / rate, Q));
        forward[j] = static_cast<float>(filter.ProcessDirectFormI(up[j]));
    }
    // The backward pass carries on from the forward pass's state rather than from rest.
    std::vector<float> backward(m);
    for (std::size_t j = m; j-- > 0;)
    {
        if (stop(m - j)) return {};
        filter.SetCoefficients(Biquad::BandPass(2.0 * kPi * upFreq[j] / rate, Q));
        backward[j] = static_cast<float>(filter.ProcessDirectFormI(forward[j]));
    }
    std::vector<float> result(n);
    // The even indices of the doubled signal fall on the region's own sample instants.
    for (std::size_t k = 0; k < n; ++k)
        result[k] = backward[2 * k];
    return result;
}

// The filtered signal's zero crossings mark the half cycles. The height in each is read from the
// unfiltered input, offset by startSample and divided by the input's peak. With peak 0.5, an input
// sample of -0.4 gives 0.8.
std::vector<SampleAnalyzer::Point>
SampleAnalyzer::_analyzePitchGainEnvelope(const std::vector<float>& filtered, const std::vector<float>& input,
                                          float peak, uint64_t startSample, uint64_t endSample,
                                          double sampleRate, const StopCheck& check) const
{
    const StopCheck stop = check.In("gain envelope");
    std::vector<Point> points;
    points.push_back({static_cast<double>(startSample) / sampleRate, 0.0});
    // Caps the scan so input[startSample + k] stays inside the input.
    const std::size_t length = std::min<std::size_t>(
        filtered.size(), input.size() - std::min<std::size_t>(input.size(), startSample));
    SegmentPeaks(
        _zeroCrossings(filtered, stop), length, startSample, sampleRate,
        [&](std::size_t k) { return static_cast<double>(std::abs(input[startSample + k]) / peak); }, points,
        stop);
    // SegmentPeaks returns nothing, so a stop inside it is seen only through Raised.
    if (stop.Raised()) return {};
    points.push_back({static_cast<double>(endSample) / sampleRate, 0.0});
    SortByTime(points);
    return points;
}

// Walks the pitch curve from its end to the latest point where the gain envelope tops
// trimThresholdDb's linear gain, time d. Everything after d is cut, and the value at d is held out
// to endSample's time. Pitch steps starting at or after d are dropped. A stop leaves the result
// unchanged.
void SampleAnalyzer::_trimAnalysisTail(AnalysisResult& result, IntermediateData& data, double sampleRate,
                                       const Settings& settings, const StopCheck& check) const
{
    const StopCheck stop = check.In("tail");
    if (!settings.trimTail || result.pitchCurve.empty() || result.gainEnvelope.empty()) return;
    const double threshold = DbToGain(settings.trimThresholdDb);
    double d = 0.0;
    bool found = false;
    for (std::size_t i = result.pitchCurve.size(); i-- > 0;)
    {
        if (stop(result.pitchCurve.size() - 1 - i)) return;
        const double t = result.pitchCurve[i].time;
        if (InterpolatePoints(result.gainEnvelope, t) > threshold)
        {
            d = t;
            found = true;
            break;
        }
    }
    // Nothing above the threshold, or d within one sample period of the curve's end, leaves the
    // curve as it is.
    if (!found || d < 0.0 || d >= result.pitchCurve.back().time - 1.0 / sampleRate) return;
    const double g = InterpolatePoints(result.pitchCurve, d);
    std::vector<Point> curve;
    for (const Point& p : result.pitchCurve)
        if (p.time <= d) curve.push_back(p);
    if (curve.empty() || curve.back().time < d) curve.push_back({d, g});
    const double endTime = static_cast<double>(result.endSample) / sampleRate;
    if (curve.back().time < endTime) curve.push_back({endTime, g});
    result.pitchCurve = std::move(curve);
    std::erase_if(data.pitchSteps, [d](const IntermediateData::PitchStep& s) { return s.startTime >= d; });
}

std::pair<SampleAnalyzer::AnalysisResult, SampleAnalyzer::IntermediateData>
SampleAnalyzer::analyze(const std::vector<float>& samples, double sampleRate, const Settings& settings,
                        const StopCheck& stop) const
{
    // The !(x > 0) form also rejects a NaN rate.
    if (samples.empty() || !(sampleRate > 0.0) || !std::isfinite(sampleRate)) return EmptyResult();

    AnalysisResult result;
    IntermediateData data;
    const StopCheck signalStop = stop.In("signal");
    if (signalStop()) return EmptyResult();
    data.signal = samples;
    float peak = kMinPeak;
    for (std::size_t i = 0; i < data.signal.size(); ++i)
    {
        if (signalStop(i)) return EmptyResult();
        peak = std::max(peak, std::abs(data.signal[i]));
    }
    // A NaN sample would poison every step after it; such input is unusable.
    if (!std::isfinite(peak)) return EmptyResult();
    data.peak = peak;
    // After this, data.signal is relative to the peak and the start threshold below is relative to
    // it too.
    if (peak > kNormaliseAbove)
        for (std::size_t i = 0; i < data.signal.size(); ++i)
        {
            if (signalStop(i)) return EmptyResult();
            data.signal[i] /= peak;
        }

    const float threshold = static_cast<float>(DbToGain(settings.startThresholdDb));
    const auto above = [threshold](float v) { return std::abs(v) > threshold; };
    const auto first = std::find_if(data.signal.begin(), data.signal.end(), above);
    if (first == data.signal.end()) return EmptyResult();
    const auto lastIt = std::find_if(data.signal.rbegin(), data.signal.rend(), above);
    result.startSample = static_cast<uint64_t>(first - data.signal.begin());
    // endSample is the index of the last sample above the threshold. Samples 100 through 900 above
    // it give startSample 100, endSample 900 and an 800-sample region that leaves out sample 900.
    result.endSample = static_cast<uint64_t>(data.signal.rend() - lastIt) - 1;
    // A single sample above the threshold gives an empty region and so an empty result.
    if (!(result.startSample < result.endSample)) return EmptyResult();
    const std::vector<float> region(data.signal.begin() + static_cast<std::ptrdiff_t>(result.startSample),
                                    data.signal.begin() + static_cast<std::ptrdiff_t>(result.endSample));

    const int bandCount = std::max(settings.numBands, 0);
    std::vector<double> edges;
    if (bandCount > 0)
    {
        // Edges run log-spaced from 20 Hz up to Nyquist. At 48 kHz with 20 bands, step = (4.380 -
        // 1.301) / 20 ≈ 0.154, so the edges go 20, 28.5, … up to 24000 Hz.
        const double step = (std::log10(sampleRate * 0.5) - kLog10Of20) / bandCount;
        for (int k = 0; k <= bandCount; ++k)
            edges.push_back(std::pow(10.0, k * step + kLog10Of20));
    }
    const BandAnalysisResult bands =
        _analyzeBandsWithIIR(region, edges, settings.bandQFactor, sampleRate, stop);
    if (stop.Raised()) return EmptyResult();

    data.bandEnvelopes =
        _analyzeEnvelopes(bands.bandSignals, bands.bands, result.startSample, sampleRate, stop);
    if (stop.Raised()) return EmptyResult();
    for (auto& envelope : data.bandEnvelopes)
    {
        // Each envelope is weighted by the tilt at its band's geometric centre. A weight within
        // 1e-6 of 1 leaves the points untouched.
        const double w = _getTiltFactor(std::sqrt(envelope.lowFreq * envelope.highFreq), settings);
        if (std::abs(w - 1.0) > 1e-6)
            for (Point& p : envelope.points)
                p.value *= w;
    }

    data.ribbon = _calculateFrequencyRibbon(data.bandEnvelopes, data.signal.size(), result.startSample,
                                            result.endSample, sampleRate, stop);
    if (stop.Raised()) return EmptyResult();
    data.ribbonCenter = _calculateRibbonCenterCurve(data.ribbon, result.startSample, result.endSample,
                                                    sampleRate, settings, data.ribbonCenterRaw, stop);
    // An empty centre curve means no sample had a chosen band.
    if (stop.Raised() || data.ribbonCenter.empty()) return EmptyResult();

    data.filteredSignal = _applyRibbonFilter(region, data.ribbonCenter, settings.ribbonFilterQ,
                                             result.startSample, sampleRate, stop);
    if (stop.Raised()) return EmptyResult();
    result.pitchCurve =
        _analyzePitchCurve(data.filteredSignal, result.startSample, sampleRate, data.pitchSteps, stop);
    if (stop.Raised() || result.pitchCurve.empty()) return EmptyResult();
    result.gainEnvelope = _analyzePitchGainEnvelope(data.filteredSignal, samples, data.peak,
                                                    result.startSample, result.endSample, sampleRate, stop);
    if (stop.Raised()) return EmptyResult();

    double maxGain = 0.0;
    for (const Point& p : result.gainEnvelope)
        maxGain = std::max(maxGain, p.value);
    // With a silent envelope the phase starts at the region's start.
    if (maxGain < kTiny)
        result.phaseStartTime = static_cast<double>(result.startSample) / sampleRate;
    else
    {
        // The target is the latest envelope point reaching a third of the maximum. With a maximum
        // of 0.9 and points at or above 0.3 at 0.01 s and 0.05 s, the target is 0.05 s. It then
        // snaps to the nearest crossing of the filtered signal, the first one winning a tie, and
        // stays at the target if there is none.
        double target = 0.0;
        double latest = -1.0;
        for (const Point& p : result.gainEnvelope)
            if (p.value >= maxGain / 3.0 && p.time >= latest) latest = p.time, target = p.time;
        result.phaseStartTime = target;
        double bestDistance = -1.0;
        for (double z : _zeroCrossings(data.filteredSignal, stop.In("phase start")))
        {
            const double t = (z + static_cast<double>(result.startSample)) / sampleRate;
            const double distance = std::abs(t - target);
            if (bestDistance < 0.0 || distance < bestDistance)
                bestDistance = distance, result.phaseStartTime = t;
        }
        if (stop.Raised()) return EmptyResult();
    }

    // k is the filtered sample nearest the phase start, clamped into range. Phase π marks the next
    // filtered sample as negative. At 48 kHz, 0.0105 s with startSample 100 gives k = 404, which
    // reads sample 405.
    const long long filteredLength = static_cast<long long>(data.filteredSignal.size());
    long long k =
        std::llround(result.phaseStartTime * sampleRate) - static_cast<long long>(result.startSample);
    k = std::clamp(k, 0LL, std::max(filteredLength - 1, 0LL));
    result.phaseStartRadians =
        (k + 1 < filteredLength && data.filteredSignal[static_cast<std::size_t>(k + 1)] < 0.0f) ? kPi : 0.0;

    // Trimming comes last, so it sees the final pitch curve and gain envelope, and a stop inside
    // it still empties the result.
    _trimAnalysisTail(result, data, sampleRate, settings, stop);
    if (stop.Raised()) return EmptyResult();
    return {std::move(result), std::move(data)};
}

} // namespace ZADRIX::DSP
