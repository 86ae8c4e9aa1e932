#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/stop_check.h"

namespace ZADRIX::DSP
{

// Measures a one-shot percussive sound so it can be rebuilt from an oscillator and an
// envelope: where it starts and ends, the dominant band over time, a filtered copy that
// follows it, its pitch and amplitude over time and where an oscillator should start.
// Times are seconds from the first input sample, frequencies hertz, amplitudes linear
// and relative to the input's peak.
class SampleAnalyzer
{
  public:
    struct Point
    {
        double time = 0;  // s
        double value = 0; // Hz or linear amplitude, by the list it is in
    };

    struct TiltStop
    {
        double frequency = 0; // Hz
        double factor = 1;
    };

    struct BandDef
    {
        double lowFreq = 0, highFreq = 0; // Hz
    };

    struct BandAnalysisResult
    {
        std::vector<std::vector<float>> bandSignals; // one band-passed copy of the region per band
        std::vector<BandDef> bands;
    };

    struct IntermediateData
    {
        struct BandEnvelope
        {
            double lowFreq = 0, highFreq = 0;
            std::vector<Point> points; // the band's amplitude over time
        };
        struct RibbonBand
        {
            double lowFreq = 0, highFreq = 0; // 0, 0 where no band was chosen
        };
        struct PitchStep
        {
            double startTime = 0, endTime = 0; // s
            double frequency = 0;              // Hz, of one half cycle
        };

        std::vector<float> signal; // the whole input divided by its peak
        float peak = 1.0f;
        std::vector<BandEnvelope> bandEnvelopes;
        std::vector<RibbonBand> ribbon; // one per input sample
        std::vector<Point> ribbonCenterRaw;
        std::vector<PitchStep> pitchSteps;
        std::vector<Point> ribbonCenter;
        std::vector<float> filteredSignal; // one per region sample
    };

    struct Settings
    {
        double startThresholdDb = -60.0;
        int32_t numBands = 20;
        double bandQFactor = 0.5;
        bool useTilt = true;
        std::vector<TiltStop> tiltStops{{20.0, 1.0}, {1000.0, 0.8}, {20000.0, 0.5}};
        double ribbonFilterQ = 1.0;
        double ribbonMinRunMs = 50.0;
        bool trimTail = true;
        double trimThresholdDb = -30.0;
    };

    struct AnalysisResult
    {
        uint64_t startSample = 0;
        uint64_t endSample = 0; // the region is startSample up to, not including, endSample
        double phaseStartTime = 0;
        double phaseStartRadians = 0; // 0 or pi
        std::vector<Point> pitchCurve;
        std::vector<Point> gainEnvelope;
    };

    // The whole analysis. An unusable input, or a stop seen at any stage, gives the empty
    // result. Every stage asks on entry and inside its loops (StopCheck: a stop is seen within
    // milliseconds), under the stage's name: "signal", "bands", "envelopes", "ribbon", "ribbon
    // centre", "ribbon filter", "pitch curve", "gain envelope", "phase start", "tail".
    std::pair<AnalysisResult, IntermediateData> analyze(const std::vector<float>& samples, double sampleRate,
                                                        const Settings& settings,
                                                        const StopCheck& stop = {}) const;

    // The stages; each one stopped ends early with a part of its result, which the caller drops.
    BandAnalysisResult _analyzeBandsWithIIR(const std::vector<float>& region,
                                            const std::vector<double>& edges, double qFactor,
                                            double sampleRate, const StopCheck& stop = {}) const;
    std::vector<IntermediateData::BandEnvelope>
    _analyzeEnvelopes(const std::vector<std::vector<float>>& bandSignals, const std::vector<BandDef>& bands,
                      uint64_t startSample, double sampleRate, const StopCheck& stop = {}) const;
    double _getTiltFactor(double frequency, const Settings& settings) const;
    std::vector<IntermediateData::RibbonBand>
    _calculateFrequencyRibbon(const std::vector<IntermediateData::BandEnvelope>& envelopes,
                              uint64_t inputLength, uint64_t startSample, uint64_t endSample,
                              double sampleRate, const StopCheck& stop = {}) const;
    std::vector<Point> _calculateRibbonCenterCurve(const std::vector<IntermediateData::RibbonBand>& ribbon,
                                                   uint64_t startSample, uint64_t endSample,
                                                   double sampleRate, const Settings& settings,
                                                   std::vector<Point>& rawOut,
                                                   const StopCheck& stop = {}) const;
    std::vector<float> _applyRibbonFilter(const std::vector<float>& region, const std::vector<Point>& center,
                                          double Q, uint64_t startSample, double sampleRate,
                                          const StopCheck& stop = {}) const;
    std::vector<Point> _analyzePitchCurve(const std::vector<float>& filtered, uint64_t startSample,
                                          double sampleRate,
                                          std::vector<IntermediateData::PitchStep>& stepsOut,
                                          const StopCheck& stop = {}) const;
    std::vector<Point> _analyzePitchGainEnvelope(const std::vector<float>& filtered,
                                                 const std::vector<float>& input, float peak,
                                                 uint64_t startSample, uint64_t endSample, double sampleRate,
                                                 const StopCheck& stop = {}) const;
    void _trimAnalysisTail(AnalysisResult& result, IntermediateData& data, double sampleRate,
                           const Settings& settings, const StopCheck& stop = {}) const;
    // Asks stop under its caller's stage.
    std::vector<double> _zeroCrossings(const std::vector<float>& x, const StopCheck& stop = {}) const;

    // A sorted point list read at a time: the end values outside it, straight lines
    // between its points.
    static double InterpolatePoints(const std::vector<Point>& points, double time);
};

} // namespace ZADRIX::DSP
