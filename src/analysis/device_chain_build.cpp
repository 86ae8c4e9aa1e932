/*
 * Builds an imitating oscillator and envelope from a sampler's sound. Process runs the analyser,
 * turns its pitch curve, gain envelope and zero crossings into curve coordinates, fits them into
 * the devices' Bezier curves (the pitch fit on a second thread beside the gain fit), cuts the
 * wavetable from chosen cycles, then writes both devices as storage text. PrivateDevices points
 * Oscillator and Envelope at worker-owned devices for as long as Process runs. Each stage takes a
 * StopCheck over AbortRequested, named after the stage; a stage that sees it calls Abort, which
 * sets Aborted, and returns false.
 */
#include "analysis/device_chain_build.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>

#include "analysis/wave_cycles.h"
#include "curves/bezier_algos.h"
#include "curves/bezier_chain.h"
#include "devices/chain/device_context.h"
#include "devices/chain/stored_values.h"
#include "devices/envelope/envelope_model.h"
#include "devices/oscillator/oscillator_model.h"
#include "devices/samples/sample_modifier.h"
#include "devices/wave_select/designer_hooks.h"
#include "devices/wave_select/wave_select_model.h"
#include "foundation/storage.h"
#include "wavetable/wave_settings.h"

namespace ZADRIX
{

namespace
{

using Section = BezierAlgos::BezierSection<Point>;

// Tolerance on x under which two curve points count as one position: finding the phase anchor,
// dropping the anchor's second copy in a split fit, and deciding whether the ends at 0 and 1 are
// already present.
constexpr double kSameX = 1e-6;
// A segment narrower or flatter than this has no span to measure its control against, so that
// control falls back to the middle, 0.5.
constexpr double kNoSpan = 1e-9;
// Positions closer than this (single precision, as the anchors are compared) are the same anchor.
constexpr double kAnchorReach = static_cast<double>(1e-4f);
// 20 / ln(10): decibels of a linear amplitude from its natural logarithm.
constexpr double kDbPerNeper = 8.685889638065037;

// Erases one point at a time from the back through SafeErase rather than clearing the vector
// directly.
void RemoveAllPoints(BezierChain& chain)
{
    while (!chain.Points.empty())
        chain.SafeErase(chain.Points.end() - 1);
}

// The private devices live only while the worker runs; the build forgets them on every way out.
struct PrivateDevices
{
    explicit PrivateDevices(DeviceChainBuild& build) : Build(build)
    {
        // No hub, no chain, no window: nothing registers a plane or reaches a live object.
        Oscillator.Construct(nullptr, &Context, nullptr, nullptr);
        Envelope.Construct(nullptr, &Context, nullptr, nullptr);
        // The build's pointers are set here and reset in the destructor, so every return from
        // Process, early or not, leaves the build without pointers to these members.
        Build.Oscillator = &Oscillator;
        Build.Envelope = &Envelope;
    }
    ~PrivateDevices()
    {
        Build.Oscillator = nullptr;
        Build.Envelope = nullptr;
    }

    DeviceChainBuild& Build;
    // Declared before the two devices, so it is constructed before them and destroyed after them;
    // both devices are given its address in Construct.
    DeviceContext Context;
    PelvonarOscillator Oscillator;
    PelvonarEnvelope Envelope;
};

} // namespace

// Each call makes a fresh check over AbortRequested and the watcher, labelled with the stage so
// the watcher can tell where it was asked.
StopCheck DeviceChainBuild::Stop(const char* stage) const
{
    return StopCheck(AbortRequested, &WatchStops).In(stage);
}

void DeviceChainBuild::Abort()
{
    // Without a shared flag nothing is recorded; the previous value returned by exchange is
    // ignored.
    if (Aborted) Aborted->exchange(true);
}

void DeviceChainBuild::Clear()
{
    // The source sound and sampler text are cleared too; Instrument, Options and the Analyzer
    // object are not touched, and Peak returns to its neutral 1.0.
    SampleSignal.clear();
    SourceSamplerText.clear();
    ZeroCrossings.clear();
    PitchPoints.clear();
    GainPoints.clear();
    Peak = 1.0;
    PhaseInverted = false;
    PhaseStartPerc = 0.0;
    OscillatorText.clear();
    EnvelopeText.clear();
    WaveTableText.clear();
    AnalysedSignal.clear();
    Roi = {};
    Result = {};
    Intermediate = {};
    PitchFits = {};
    GainFits = {};
    Oscillator = nullptr;
    Envelope = nullptr;
}

// ---------------------------------------------------------------- mappings

double DeviceChainBuild::TimeToX(double seconds) const
{
    // Seconds times the sample rate gives a sample index; for example 0.5 s at 44100 Hz over a
    // RecordLength of 88200 gives 22050 / 88200 = 0.25.
    return SampleToX(seconds * Instrument.SampleRate);
}

double DeviceChainBuild::SampleToX(double sample) const
{
    // A zero record length gives 0 instead of dividing by zero. The result is not clamped, so
    // samples past the work area map above 1.
    return Instrument.RecordLength != 0 ? sample / static_cast<double>(Instrument.RecordLength) : 0.0;
}

double DeviceChainBuild::FrequencyToY(double hz, double lo, double hi) const
{
    // A note number on which concert pitch / 32 is note 9, so 440 Hz gives 12·log2(32) + 9 = 69.
    const double note = 12.0 * std::log2(hz / (Instrument.ConcertPitch / 32.0)) + 9.0;
    const double n = hi + 1.0 - lo;
    // The keyboard has n = hi − lo + 1 keys, and the half-key offset centres a note in its band;
    // with lo 0 and hi 127, 440 Hz gives (69 + 0.5) / 128 ≈ 0.543. A keyboard of zero keys gives
    // 0.
    return (n != 0.0 ? (note - lo) / n : 0.0) + (n != 0.0 ? 0.5 / std::fabs(n) : 0.0);
}

std::vector<Point> DeviceChainBuild::FixStart(const std::vector<Point>& points)
{
    // Prepends a copy of the first y at x 0 unless the list is empty or already starts exactly at
    // 0; the comparison is exact, so 1e-12 still gets a new point.
    if (points.empty() || points.front().x == 0.0) return points;
    std::vector<Point> fixed;
    fixed.reserve(points.size() + 1);
    fixed.push_back({0.0, points.front().y});
    fixed.insert(fixed.end(), points.begin(), points.end());
    return fixed;
}

std::vector<Point> DeviceChainBuild::FixEnd(const std::vector<Point>& points)
{
    // The same at the end: appends the last y at x 1 unless the list already ends exactly there.
    if (points.empty() || points.back().x == 1.0) return points;
    std::vector<Point> fixed = points;
    fixed.push_back({1.0, points.back().y});
    return fixed;
}

// ---------------------------------------------------------------- curve fit

bool DeviceChainBuild::PercPointChainToBPC(BezierChain& target, const std::vector<Point>& points,
                                           float tolerance, bool splitAtPhase, bool exact, FitCaches* caches,
                                           const char* stage)
{
    const StopCheck stop = Stop(stage);
    if (stop()) return false;
    const double tol = tolerance;
    std::vector<Section> sections;
    // Exact mode turns each input point into a section whose control is the point itself, so
    // nothing is simplified.
    if (exact)
    {
        for (const Point& p : points)
            sections.push_back({p, p});
    }
    else if (splitAtPhase)
    {
        // The first point within kSameX of the phase start becomes the split. Without one, before
        // takes the whole list (fitted backwards) and after is empty.
        auto split =
            std::find_if(points.begin(), points.end(),
                         [this](const Point& p) { return std::fabs(p.x - PhaseStartPerc) <= kSameX; });
        // The split point ends before and starts after, so both fits contain it.
        std::vector<Point> before(points.begin(), split == points.end() ? points.end() : split + 1);
        std::vector<Point> after(split, points.end());
        // The part before the anchor is fitted backwards from the anchor, so both fits start there
        // and the curve passes through it exactly.
        std::reverse(before.begin(), before.end());
        const std::vector<Section> reversed =
            BezierAlgos::SimplifyToSections<Point>(before, tol, caches ? &caches->Before : nullptr, stop);
        std::vector<Section> joined;
        // A section's control shapes the segment that ends at its point. Once the order is
        // restored, each control moves onto the point that now ends its segment, and the new first
        // section, with no segment leading in, takes its own point as control.
        for (std::size_t i = reversed.size(); i-- > 0;)
            joined.push_back(
                {reversed[i].point, i + 1 < reversed.size() ? reversed[i + 1].control : reversed[i].point});
        for (const Section& s :
             BezierAlgos::SimplifyToSections<Point>(after, tol, caches ? &caches->After : nullptr, stop))
            joined.push_back(s);
        for (const Section& s : joined)
        {
            // Drops a section at the same x as the one kept before it; the anchor, last of the
            // backward fit and first of the forward one, is kept once.
            if (!sections.empty() && std::fabs(s.point.x - sections.back().point.x) <= kSameX) continue;
            sections.push_back(s);
            if (stop(sections.size())) break;
        }
    }
    else
        sections =
            BezierAlgos::SimplifyToSections<Point>(points, tol, caches ? &caches->Whole : nullptr, stop);
    if (stop.Raised())
    {
        // A stopped fit leaves meaningless controls behind.
        if (caches) *caches = {};
        return false;
    }

    sections = BezierAlgos::RemoveDuplicatePoints(sections, 1e-12);
    if (sections.empty())
    {
        // A curve is never left without its two ends.
        target.SetFixedStartAndEndPoint(true, false, true, false, false);
        return false;
    }
    // Flat sections at 0 and 1 are added when the fit does not reach the ends, so the curve spans
    // the whole work area.
    if (sections.front().point.x > kSameX)
    {
        const double y = sections.front().point.y;
        sections.insert(sections.begin(), Section{{0.0, y}, {0.0, y}});
    }
    if (sections.back().point.x < 1.0 - kSameX)
    {
        const double y = sections.back().point.y;
        sections.push_back(Section{{1.0, y}, {1.0, y}});
    }

    // Each segment P→Q with control C becomes point P with the control as fractions of the
    // segment. For P (0, 0.2), Q (0.5, 0.6), C (0.1, 0.5): bxp = 0.1 / 0.5 = 0.2, and byp,
    // measured down from the top of the y range, = 1 − 0.3 / 0.4 = 0.25.
    for (std::size_t i = 0; i + 1 < sections.size(); ++i)
    {
        const Point& P = sections[i].point;
        const Point& Q = sections[i + 1].point;
        const Point& C = sections[i + 1].control;
        const double bxp = std::fabs(Q.x - P.x) <= kNoSpan ? 0.5 : (C.x - P.x) / (Q.x - P.x);
        const double lo = std::min(P.y, Q.y);
        const double hi = std::max(P.y, Q.y);
        double byp = 0.5;
        if (hi - lo > kNoSpan)
        {
            byp = 1.0 - (C.y - lo) / (hi - lo);
            // A control above the segment's range gives a negative fraction, which wraps by one
            // before the clamp below.
            if (byp < 0.0) byp += 1.0;
        }
        // Points or shapes that are not finite are skipped without a failure; every value added is
        // clamped into 0..1.
        if (std::isfinite(P.x) && std::isfinite(P.y) && std::isfinite(bxp) && std::isfinite(byp))
        {
            BezierChain::SplinePoint* added = target.AddPoint(
                std::clamp(P.x, 0.0, 1.0), std::clamp(P.y, 0.0, 1.0), std::clamp(bxp, 0.0, 1.0),
                std::clamp(byp, 0.0, 1.0), false, false, true, {}, {}, false);
            // AddPoint may return null. Only added inner points get kPointSmooth; the last point
            // below keeps its default.
            if (added) added->smooth = kPointSmooth;
        }
        if (stop()) return false;
    }
    // The last point has no segment after it, so its shape is the neutral 0.5, 0.5.
    const Point& last = sections.back().point;
    if (std::isfinite(last.x) && std::isfinite(last.y))
        target.AddPoint(std::clamp(last.x, 0.0, 1.0), std::clamp(last.y, 0.0, 1.0), 0.5, 0.5, false, false,
                        true, {}, {}, false);

    target.SortAndRefresh(stop);
    target.UpdatePending = true;
    if (stop.Raised() || target.Points.empty()) return false;
    // After sorting, the ends are forced to exactly 0 and 1 and locked so an editor cannot move or
    // delete them.
    target.Points.front()->xperc = 0.0;
    target.Points.back()->xperc = 1.0;
    for (BezierChain::SplinePoint* end : {target.Points.front().get(), target.Points.back().get()})
    {
        end->fixedx = true;
        end->deleteable = false;
    }
    return true;
}

void DeviceChainBuild::ForceEnvROIAnchorsAtROI(PelvonarEnvelope* envelope, const ROI& roi,
                                               const StopCheck& stop) const
{
    // An empty or reversed region leaves the curve as it is.
    if (!envelope || roi.Start >= roi.End) return;
    BezierChain& curve = envelope->mAmplitudeCurve;
    for (const uint64_t anchor : {roi.AnchorStart, roi.AnchorEnd})
    {
        // Each anchor reuses an existing point within kAnchorReach of its position, else a new
        // point is added. Two equal anchors share one point.
        const double x = std::clamp(SampleToX(static_cast<double>(anchor)), 0.0, 1.0);
        BezierChain::SplinePoint* pinned = nullptr;
        for (const auto& point : curve.Points)
            if (std::fabs(point->xperc - x) <= kAnchorReach)
            {
                pinned = point.get();
                break;
            }
        if (!pinned) pinned = curve.AddPoint(x, 0.0, 0.5, 0.5, true, false, false, {}, {}, false);
        if (!pinned) continue;
        pinned->yperc = 0.0;
        pinned->smooth = 0.0;
        pinned->fixedx = true;
        pinned->deleteable = false;
    }
    curve.SortAndRefresh(stop);
    curve.UpdatePending = true;
}

bool DeviceChainBuild::UpdateDeviceCurves()
{
    const StopCheck stop = Stop("curves");
    // Turns a stop that is asked for and seen into Abort, so every early return below leaves
    // Aborted set.
    auto stopped = [this, &stop]
    {
        if (!stop()) return false;
        Abort();
        return true;
    };
    if (!Oscillator || !Envelope)
    {
        Abort();
        return false;
    }
    if (stopped()) return false;
    // The two fits cost a few hundred milliseconds each on a long sound and run side by side, each
    // into a curve of its own that nothing else sees; the devices' curves (whose editors react to
    // their points) take the results on this thread.
    BezierChain pitchFit, gainFit;
    // The pitch fit writes only pitchFit and PitchFits, the gain fit only gainFit and GainFits,
    // and both read their own point list. pitch.get() waits for the worker thread before pitchFit
    // is read below.
    std::future<bool> pitch =
        std::async(std::launch::async,
                   [this, &pitchFit]
                   {
                       // The pitch fit splits at the phase start; switching smoothing off makes a
                       // fit exact.
                       return PercPointChainToBPC(pitchFit, PitchPoints, Options.PitchSmoothAmount, true,
                                                  !Options.SmoothPitch, &PitchFits, "pitch fit");
                   });
    const bool envelopeFitted = PercPointChainToBPC(gainFit, GainPoints, Options.EnvelopeSmoothAmount, false,
                                                    !Options.SmoothEnvelope, &GainFits, "gain fit");
    const bool pitchFitted = pitch.get();
    // Both curves take their fit even when a fit failed, before the failure is reported below.
    for (auto [curve, fit] :
         {std::pair{&Oscillator->mPitchCurve, &pitchFit}, std::pair{&Envelope->mAmplitudeCurve, &gainFit}})
    {
        // The old points go through SafeErase before the fitted points are moved in.
        RemoveAllPoints(*curve);
        curve->Points = std::move(fit->Points);
        curve->UpdatePending = true;
    }
    if (!pitchFitted || !envelopeFitted)
    {
        Abort();
        return false;
    }
    // The repair clears every inner point's pins, so the region's anchors are pinned after it. Each
    // step walks a whole curve (of hundreds of thousands of points for noise) and asks inside.
    if (stopped()) return false;
    for (auto [curve, stage] : {std::pair{&Oscillator->mPitchCurve, "pitch repair"},
                                std::pair{&Envelope->mAmplitudeCurve, "gain repair"}})
    {
        const StopCheck repair = Stop(stage);
        curve->RepairPointChain(true, repair);
        if (repair.Raised())
        {
            Abort();
            return false;
        }
    }
    if (stopped()) return false;
    ForceEnvROIAnchorsAtROI(Envelope, Roi, stop);
    // Points at zero (the pinned anchors among them) are made sharp so the envelope meets silence
    // in a corner.
    for (const auto& point : Envelope->mAmplitudeCurve.Points)
        if (point->yperc <= 1e-6) point->smooth = 0.0;
    if (stopped()) return false;
    Envelope->mAmplitudeCurve.UpdateSmoothPoints(nullptr, &Envelope->mAmplitudeCurve.Points, stop);
    return !stopped();
}

// ---------------------------------------------------------------- wavetable

std::string DeviceChainBuild::CycleDesignerText(PelvonarWaveSelector& selector, double move, bool invert,
                                                double waveStart, double waveEnd) const
{
    // The sampler text is parsed in place. The element's start and end are character positions in
    // it, with end taken as the element's last character, so the new modifier is spliced between
    // the untouched text around it.
    const StorageProcessor::StorageItem root(SourceSamplerText, "");
    const StorageProcessor::StorageItem* element = FindDirectChild(root, "SampleModifier");
    if (!element) return {};
    SampleModifier modifier;
    std::string values = element->GetValue(SourceSamplerText, false, false);
    modifier.values.StringToSampleModifier(values);
    // The move counts samples of the analysed signal, at the instrument's rate; the modifier its
    // own units.
    modifier.modifyCurrentValues(move / SampleModifier::SamplesPerUnit(Instrument.SampleRate),
                                 SampleModifier::Action::Move, true);
    // The copy plays what the source played; a cycle that starts downwards is turned over.
    if (invert) modifier.values.invert = !modifier.values.invert;
    // Only the modifier's text changes; everything before and after it in the sampler text is
    // copied as it was.
    const std::string sampler = SourceSamplerText.substr(0, static_cast<std::size_t>(element->start)) +
                                modifier.values.SampleModifierToString() +
                                SourceSamplerText.substr(static_cast<std::size_t>(element->end) + 1);

    // Every cycle's selector is a device of its own in the designer chain that renders it.
    selector.mDeviceID = PelvonarDevice::NewDeviceID();
    // The grab selects the moved cycle in the designer's render; blending is switched off for the
    // single cycle.
    selector.mGrab.WaveStart = std::clamp(waveStart, 0.0, 1.0);
    selector.mGrab.WaveEnd = std::clamp(waveEnd, 0.0, 1.0);
    selector.mGrab.Wave.WaveBlend = 0.0;
    selector.mGrab.UpdateBlendHandles(0);
    // The designer element wraps the modified sampler followed by the selector. The one selector
    // object is reused for every cycle and overwritten by each call.
    return MakeStorageString(
        WaveDesigner::kDesignerTag,
        MakeStorageString("QX-SMPLR", sampler) +
            MakeStorageString(PelvonarWaveSelector::kStorageTag, selector.mDeviceToString()));
}

bool DeviceChainBuild::buildWaveTableFromZCs(const std::vector<double>& signal,
                                             const std::vector<double>& crossings)
{
    // Nothing to cut counts as success and leaves the table untouched; past this point the table
    // is cleared before any wave is added.
    if (!Oscillator || crossings.size() < 3 || signal.empty()) return true;
    const StopCheck stop = Stop("wavetable");
    if (stop()) return false;
    WaveTable& table = Oscillator->mWaveTable;
    table.ClearWaves();
    table.UpdateBufferedDSP();

    std::vector<WaveCycles::WaveDef> kept;
    // Only audible candidates are kept; the chosen indices below point into kept, at most MaxWaves
    // of them.
    const std::vector<WaveCycles::WaveDef> candidates = WaveCycles::Candidates(crossings);
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        // Each candidate scans its cycle's samples: asked every few thousand cycles.
        if (stop(i)) return false;
        if (WaveCycles::IsAudible(candidates[i], signal)) kept.push_back(candidates[i]);
    }
    const std::vector<std::size_t> chosen = WaveCycles::ChooseIndices(kept.size(), Options.MaxWaves);
    if (chosen.empty()) return true;
    const std::vector<double> positions = WaveCycles::MorphPositions(chosen.size());

    const double W = Instrument.DesignLength;
    const double L = Instrument.RecordLength;
    DeviceContext context;
    PelvonarWaveSelector selector;
    selector.Construct(nullptr, &context, nullptr, nullptr);
    std::vector<Point> morph;
    std::size_t next = 0; // a skipped cycle leaves its position to the next one
    for (const std::size_t index : chosen)
    {
        if (stop()) return false;
        const WaveCycles::WaveDef& cycle = kept[index];
        // Shifts the cycle to start at kCycleStartFraction of the render. With W 4096 and a cycle
        // from 10000 to 10500: move = 819.2 − 10000 = −9180.8, giving a wave range from 0.2 to
        // 1319.2 / 4096 ≈ 0.322.
        const double move = kCycleStartFraction * W - cycle.start;
        const std::string designer =
            W > 0 ? CycleDesignerText(selector, move, WaveCycles::FirstHalfIsNegative(cycle, signal),
                                      (cycle.start + move) / W, (cycle.end + move) / W)
                  : std::string();
        // A cycle without designer text, from a sampler without a modifier or a zero design
        // length, is skipped without taking a morph position.
        if (designer.empty()) continue;
        const double position = positions[next++];

        auto wave = std::make_shared<WaveTable::Wave>();
        wave->WFT = WaveTable::Sampled;
        wave->Pos = position;
        wave->NoiseSeed = 888;
        wave->SymmetryUseLeft = true;
        wave->Library = table.Library;
        table.Waves.push_back(wave);
        // The wave is in the table before it gets its designer text.
        wave->SetSamplePointer(nullptr, nullptr, designer);
        // The morph point sits at the cycle's middle over the work area, with y = 1 − position;
        // without a work area x is 0.
        morph.push_back({L > 0 ? (cycle.start / L + cycle.end / L) * 0.5 : 0.0, 1.0 - position});
    }
    // Waves are sorted by position, then the table's DSP buffers are refreshed.
    table.sortWavesByPos();
    table.UpdateBufferedDSP();

    // The morph lane is optional; its curve is fitted plainly, with no phase split and no cache.
    if (Oscillator->mWaveTableMorphLane)
    {
        BezierChain& curve = Oscillator->mWaveTableMorphLane->Curve;
        RemoveAllPoints(curve);
        if (!PercPointChainToBPC(curve, morph, kMorphSmoothAmount, false, false, nullptr, "morph fit"))
            return false;
    }
    if (stop()) return false;
    WaveSettings::ApplyToTable(table, WaveSettings::Setting::Normalize, 1.0);
    WaveSettings::ApplyToTable(table, WaveSettings::Setting::ZeroOffset, 1.0);
    // The default WaveBlend of 10 gives 10 / 200 = 0.05.
    WaveSettings::ApplyToTable(table, WaveSettings::Setting::Blend, Options.WaveBlend / 200.0);
    if (Oscillator->mPanelRebuildFunc) Oscillator->mPanelRebuildFunc();
    return true;
}

// ---------------------------------------------------------------- the worker

bool DeviceChainBuild::Process()
{
    // The private devices live for the whole call and are released on every return.
    PrivateDevices devices(*this);
    PelvonarOscillator& oscillator = devices.Oscillator;
    // A stage that saw the stop (raised) or sees it now (asked) ends the build.
    auto raised = [this](const StopCheck& stop)
    {
        if (!stop.Raised()) return false;
        Abort();
        return true;
    };
    // Only a stop both asked for now and seen raised ends the build.
    auto asked = [&raised](const StopCheck& stop) { return stop() && raised(stop); };

    Report("Analyzing Signal");
    DSP::SampleAnalyzer::Settings settings;
    settings.startThresholdDb = Options.StartThresholdDb;
    settings.numBands = Options.NumBands;
    settings.bandQFactor = Options.BandQFactor;
    settings.useTilt = true;
    settings.tiltStops = {{20.0, 1.0}, {1000.0, 0.8}, {20000.0, 0.5}};
    settings.ribbonFilterQ = Options.RibbonFilterQ;
    settings.ribbonMinRunMs = 50.0;
    settings.trimTail = true;
    settings.trimThresholdDb = -30.0;
    // The analyser takes single-precision samples, so the source is converted.
    const std::vector<float> input(SampleSignal.begin(), SampleSignal.end());
    auto [result, data] = Analyzer.analyze(input, Instrument.SampleRate, settings, Stop(""));
    if (result.pitchCurve.empty() || result.gainEnvelope.empty())
    {
        Abort();
        return false;
    }
    const StopCheck crossingsStop = Stop("crossings");
    // Crossings are found before the results are moved in, so a stop here keeps the previous
    // Result and Intermediate.
    const std::vector<double> crossings = WaveCycles::ZeroCrossings(data.filteredSignal, crossingsStop);
    if (raised(crossingsStop)) return false;
    Result = std::move(result);
    Intermediate = std::move(data);

    Report("Building Envelopes");
    const StopCheck pointsStop = Stop("points");
    Peak = Intermediate.peak;
    AnalysedSignal.assign(Intermediate.signal.begin(), Intermediate.signal.end());
    PitchPoints.clear();
    for (std::size_t i = 0; i < Result.pitchCurve.size(); ++i)
    {
        // A stop cuts the list short; raised(pointsStop) below ends the build after the other
        // lists are skipped.
        if (pointsStop(i)) break;
        const auto& p = Result.pitchCurve[i];
        PitchPoints.push_back(
            {TimeToX(p.time), FrequencyToY(p.value, oscillator.LowestNote(), oscillator.HighestNote())});
    }
    PitchPoints = FixEnd(FixStart(PitchPoints));
    double largest = 0.0;
    for (const auto& p : Result.gainEnvelope)
        largest = std::max(largest, p.value);
    // Gains are scaled so the loudest is 1 (0.25 of a largest 0.5 becomes 0.5); a near-silent
    // envelope keeps its values, divided by 1.
    if (largest < 1e-9) largest = 1.0;
    GainPoints.clear();
    for (std::size_t i = 0; i < Result.gainEnvelope.size() && !pointsStop.Raised(); ++i)
    {
        if (pointsStop(i)) break;
        GainPoints.push_back({TimeToX(Result.gainEnvelope[i].time), Result.gainEnvelope[i].value / largest});
    }
    ZeroCrossings.clear();
    for (std::size_t i = 0; i < crossings.size() && !pointsStop.Raised(); ++i)
    {
        if (pointsStop(i)) break;
        // Crossings are counted from the analysed start; adding startSample makes them positions
        // in the whole signal.
        ZeroCrossings.push_back(static_cast<double>(Result.startSample) + crossings[i]);
    }
    if (raised(pointsStop)) return false;
    // Fewer than two crossings ends the build here.
    if (ZeroCrossings.size() < 2)
    {
        Abort();
        return false;
    }

    Report("Applying Phase");
    if (asked(Stop("phase"))) return false;
    PhaseStartPerc = TimeToX(Result.phaseStartTime);
    // Any nonzero start phase counts as inverted.
    PhaseInverted = Result.phaseStartRadians != 0.0;
    // The instrument's global phase start and the source sampler follow on the idle thread, and
    // only when the whole build succeeds.
    oscillator.PhaseStartPerc = std::clamp(PhaseStartPerc, 0.0, 1.0);
    oscillator.PhaseStartInverted = PhaseInverted;

    Report("Finalizing Curves");
    // The region and both anchors start as the analysed span; the caches are emptied because the
    // point lists were just rebuilt.
    Roi = {Result.startSample, Result.endSample, Result.startSample, Result.endSample};
    PitchFits = {};
    GainFits = {};
    if (!UpdateDeviceCurves()) return false;

    Report("Building Wavetable");
    if (!buildWaveTableFromZCs(AnalysedSignal, ZeroCrossings))
    {
        Abort();
        return false;
    }
    const StopCheck textsStop = Stop("texts");
    if (asked(textsStop)) return false;
    WaveTableText = oscillator.mWaveTable.WaveTableToString();
    if (oscillator.mMixVolLane)
        oscillator.mMixVolLane->Changer.SetValue(std::log(std::fabs(Peak)) * kDbPerNeper, false);

    Report("Store oscillator");
    // Each device's text (megabytes for a long noise) asks as it is written.
    const StopCheck oscillatorStop = Stop("oscillator text");
    std::string oscillatorText =
        MakeStorageString(PelvonarOscillator::kStorageTag, oscillator.mDeviceToString(oscillatorStop));
    if (raised(oscillatorStop)) return false;
    const StopCheck envelopeStop = Stop("envelope text");
    std::string envelopeText =
        MakeStorageString(PelvonarEnvelope::kStorageTag, devices.Envelope.mDeviceToString(envelopeStop));
    if (raised(envelopeStop)) return false;
    // Both texts are stored only after both were written, so a stop during either keeps the
    // previous texts.
    OscillatorText = std::move(oscillatorText);
    EnvelopeText = std::move(envelopeText);
    // A build that got through every stage still fails if Aborted was raised meanwhile.
    return !(Aborted && Aborted->load());
}

} // namespace ZADRIX
