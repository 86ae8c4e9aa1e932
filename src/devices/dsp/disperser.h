#pragma once

#include "devices/dsp/biquad.h"
#include "foundation/stop_check.h"

#include <cstddef>
#include <vector>

namespace ZADRIX
{

// Phase dispersion of one frequency band of a whole mono signal: the band is split off,
// passed through a chain of second-order all-pass sections, blended, trimmed and added
// back; the result may be delayed. Works in double precision inside, in place on the signal (the
// forms that return a result work on a copy).
class Disperser
{
  public:
    struct Params
    {
        double amount = 50;      // %, used as a fraction clamped to 0..1
        double tilt = 0;         // %, shifts the section frequencies, -100..100 in normal use
        double bandLow = 50;     // Hz
        double bandHigh = 12000; // Hz
        double mix = 100;        // %, wet share of the band, clamped to 0..1
        double stereoOffset = 0; // ms, carried along; takes no part
        double latency = 0;      // ms, delay of the whole result
        double trim = 0;         // dB, gain of the band part
    };

    using Biquad = ZADRIX::Biquad;

    struct BandSplit
    {
        Biquad highPass, lowPass;
        void process(const std::vector<double>& input, std::vector<double>& band, std::vector<double>& rest);
    };

    static constexpr int kSections = 4;
    static constexpr double kRadiusFirst = 0.85;
    static constexpr double kRadiusLast = 0.95;
    static constexpr double kAnchors[] = {300.0, 1000.0, 3000.0, 8000.0};
    // Trim beyond this range would overflow the gain; the lane spans -24..24 dB.
    static constexpr double kMaxTrimDb = 240.0;

    explicit Disperser(double sampleRate);

    // Each long call asks stop every kStopPollInterval samples and returns an empty result
    // (Disperse: writes nothing; the in-place forms: false, the signal part done) once it is set.
    static constexpr std::size_t kStopPollInterval = StopCheck::kInterval;

    std::vector<float> DisperseWholeFile(const std::vector<float>& signal, const Params& params,
                                         const StopCheck& stop = {});
    void Disperse(const float* source, float* destination, std::size_t count, const Params& params,
                  const StopCheck& stop = {});

    std::vector<double> disperseAudio(const std::vector<double>& signal, const Params& params,
                                      const StopCheck& stop = {});
    bool DisperseInPlace(double* signal, std::size_t n, const Params& params, const StopCheck& stop = {});

    std::vector<double> algoAllPassIIR(const std::vector<double>& x, double amount, double tilt,
                                       double bandLow, double bandHigh, double mix, double stereoOffset,
                                       double latency, double trim, int sectionCount, double radiusFirst,
                                       double radiusLast, const std::vector<double>& anchors,
                                       const StopCheck& stop = {});

    // Inputs that change from sample to sample: one value per sample for each input
    // (a shorter list holds its last value). The sections are redesigned every
    // kVaryingUpdateInterval samples while their states run on; the latency follows
    // the per-sample value. Empty when stopped.
    static constexpr std::size_t kVaryingUpdateInterval = 32;
    struct VaryingParams
    {
        std::vector<double> amount, tilt, bandLow, bandHigh, mix, stereoOffset, latency, trim;
    };
    std::vector<double> disperseVarying(const std::vector<double>& x, const VaryingParams& params,
                                        const StopCheck& stop = {});

    // The same inputs read where they stand (a lane's evaluated curve), each value mapped as
    // Lo + Span x value, or taken as it is; the last value holds past the end, and an input
    // without values takes its default.
    struct VaryingInput
    {
        const double* Values = nullptr;
        std::size_t Count = 0;
        bool Mapped = false;
        double Lo = 0.0, Span = 1.0;

        double At(std::size_t i, double fallback) const noexcept
        {
            if (Count == 0) return fallback;
            const double v = Values[i < Count ? i : Count - 1];
            return Mapped ? Lo + Span * v : v;
        }
    };
    struct VaryingInputs
    {
        VaryingInput amount, tilt, bandLow, bandHigh, mix, stereoOffset, latency, trim;
    };
    bool DisperseVaryingInPlace(double* signal, std::size_t n, const VaryingInputs& inputs,
                                const StopCheck& stop = {});

    // Design helpers, pure functions of their inputs.
    static Biquad HighPass(double f, double sampleRate);
    static Biquad LowPass(double f, double sampleRate);
    static Biquad AllPass(double f, double radius, double sampleRate);
    static double SectionFrequency(int k, int sectionCount, const std::vector<double>& anchors, double tilt,
                                   double nyquistLimit);
    static double SectionRadius(int k, int sectionCount, double amountFraction, double radiusFirst,
                                double radiusLast);
    static long LatencySamples(double latencyMs, double sampleRate);

    double GetSampleRate() const { return SampleRate; }

  private:
    // algoAllPassIIR in place on n samples; false when stopped.
    bool AllPassInPlace(double* x, std::size_t n, double amount, double tilt, double bandLow, double bandHigh,
                        double mix, double latency, double trim, int sectionCount, double radiusFirst,
                        double radiusLast, const std::vector<double>& anchors, const StopCheck& stop);

    double SampleRate;
    std::vector<double> InputScratch;
};

} // namespace ZADRIX
