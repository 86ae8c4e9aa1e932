// The building of an imitating device chain from the analysis of a sampler's sound: the analysis
// itself, the pitch and gain curves of an oscillator and an envelope fitted from it, the phase
// start, and the oscillator's wavetable cut from the sound's own cycles.
//
// One object serves two threads, never at once: the analysis worker runs Process on an object of
// its own, whose devices are private (built without a hub, a chain or a window, so the worker
// touches nothing the idle thread uses), and hands the object back when it ends; the idle thread
// then re-shapes the chain's real devices through the same object while the settings panel is open.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/sample_analyzer.h"
#include "curves/bezier_algos.h"
#include "foundation/point.h"
#include "foundation/stop_check.h"

namespace ZADRIX
{

class BezierChain;
class PelvonarWaveSelector;
class PelvonarOscillator;
class PelvonarEnvelope;

class DeviceChainBuild
{
  public:
    // The analysed region and the two positions where the envelope is pinned to zero, in
    // samples of the analysed signal.
    struct ROI
    {
        uint64_t Start = 0;
        uint64_t End = 0;
        uint64_t AnchorStart = 0;
        uint64_t AnchorEnd = 0;
    };

    // What the build reads of the instrument, taken on the idle thread before each use.
    struct Frame
    {
        double SampleRate = 44100.0; // the instrument's, Hz; the analysed signal is at this rate
        int RecordLength = 0;        // the main chain's work area, samples
        int DesignLength = 4096;     // the wave designer's render, samples
        double ConcertPitch = 440.0; // Hz of A4
    };

    // The settings of the analysis and of the fits; the driver's rows edit its copy.
    struct Settings
    {
        double StartThresholdDb = -60.0;
        int32_t NumBands = 20;
        double BandQFactor = 0.5;
        double RibbonFilterQ = 1.0;
        float PitchSmoothAmount = 0.002f;
        float EnvelopeSmoothAmount = 0.005f;
        bool SmoothPitch = true;
        bool SmoothEnvelope = true;
        double WaveBlend = 10.0; // waves get WaveBlend / 200
        int32_t MaxWaves = 128;
    };

    // The tolerance of the morph curve's fit.
    static constexpr float kMorphSmoothAmount = 0.005f;
    // Where a cycle starts in the wave designer's render, as a fraction of it.
    static constexpr double kCycleStartFraction = 0.2;
    // The smoothing of every fitted curve point but the last.
    static constexpr float kPointSmooth = 0.02f;

    // --- the worker ---
    // Analyses SampleSignal and fills the results and the device texts; false (Aborted set) when
    // the sound gave no usable analysis, a check saw AbortRequested, or a fit failed. Builds and
    // destroys its own private oscillator and envelope. Every stage asks for AbortRequested on
    // entry and inside its loops: the analyser's stages, then "crossings", "points", "phase",
    // "pitch fit" and "gain fit" (side by side), "curves", "wavetable", "morph fit" and "texts".
    bool Process();

    // --- mappings ---
    // A time in seconds, and a sample index, as curve x over the work area; 0 without one.
    double TimeToX(double seconds) const;
    double SampleToX(double sample) const;
    // A frequency as pitch-curve y on a keyboard from note lo to hi.
    double FrequencyToY(double hz, double lo, double hi) const;
    static std::vector<Point> FixStart(const std::vector<Point>& points);
    static std::vector<Point> FixEnd(const std::vector<Point>& points);

    // --- curves ---
    // Fitted control points of one point list by span; they do not depend on the tolerance, so a
    // refit at another smoothing amount reuses them. Emptied whenever the lists change.
    struct FitCaches
    {
        BezierAlgos::FitCache<Point> Before, After, Whole;
    };

    // Fits the point list into the chain's points (the chain is emptied first by the caller); asks
    // for AbortRequested under the stage's name.
    bool PercPointChainToBPC(BezierChain& target, const std::vector<Point>& points, float tolerance,
                             bool splitAtPhase, bool exact, FitCaches* caches = nullptr,
                             const char* stage = "fit");
    // Pins the envelope to zero, sharp, fixed and not deletable at the region's anchors.
    void ForceEnvROIAnchorsAtROI(PelvonarEnvelope* envelope, const ROI& roi) const;
    // Refits both curves from PitchPoints and GainPoints (the two fits side by side); false
    // (Aborted set) on failure.
    bool UpdateDeviceCurves();

    // --- wavetable ---
    // Replaces the oscillator's waves by cycles of the signal (crossings at absolute positions) and
    // fits its morph lane; false only when cancelled or when the morph curve could not be fitted.
    bool buildWaveTableFromZCs(const std::vector<double>& signal, const std::vector<double>& crossings);
    // The wave-designer text of one cycle: a copy of the source sampler moved by `move` samples
    // (and inverted), and the wave select device with its grab; empty when the sampler's text
    // holds no sample modifier.
    std::string CycleDesignerText(PelvonarWaveSelector& selector, double move, bool invert, double waveStart,
                                  double waveEnd) const;

    // Forgets every result (the settings and the frame stay).
    void Clear();

    Frame Instrument;
    struct Settings Options;
    std::vector<double> SampleSignal; // the source sampler's left output, analysed by Process
    std::string SourceSamplerText;    // the source sampler's device text (common and own part)

    // Results, in the order the chain building fills them.
    std::vector<double> ZeroCrossings; // of the filtered signal, absolute sample positions
    std::vector<Point> PitchPoints;    // curve coordinates, before fitting
    std::vector<Point> GainPoints;
    double Peak = 1.0;
    bool PhaseInverted = false;
    double PhaseStartPerc = 0.0;
    std::string OscillatorText; // "QX-OSC" element
    std::string EnvelopeText;   // "QX-ENV" element
    // The wavetable cut from the cycles; its waves are rendered from their designer texts the
    // first time the oscillator uses it.
    std::string WaveTableText;
    std::vector<double> AnalysedSignal;
    ROI Roi;
    DSP::SampleAnalyzer Analyzer;
    DSP::SampleAnalyzer::AnalysisResult Result;
    DSP::SampleAnalyzer::IntermediateData Intermediate;

    // The devices the curves and the wavetable go into: the worker's private ones during Process,
    // the chain's own afterwards. Not owned.
    PelvonarOscillator* Oscillator = nullptr;
    PelvonarEnvelope* Envelope = nullptr;

    // Shared with the driver; never null while a build runs.
    std::atomic<bool>* AbortRequested = nullptr;
    std::atomic<bool>* Aborted = nullptr;
    // Publishes a progress text (the worker's status messages).
    std::function<void(const char*)> Report = [](const char*) {};
    // Sees every question asked of AbortRequested first, with its stage (tests and benchmarks:
    // where the worker asks, and how often); empty in the instrument.
    StopCheck::Watcher WatchStops;

  private:
    // AbortRequested as the stop check of a stage.
    StopCheck Stop(const char* stage) const;
    FitCaches PitchFits, GainFits;
    void Abort();
};

} // namespace ZADRIX
