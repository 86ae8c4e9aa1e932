#pragma once

namespace ZADRIX
{

// The render length of a wave-design chain, whatever the work area's length.
inline constexpr int kWaveDesignLength = 4096;

// What a work-area length change does to the main chain's render length and curves.
struct RecordLengthPlan
{
    bool Valid = false; // false: nothing to apply (a new length that is not a positive number)
    int RenderLength = 0;
    bool Stretch = false;
    double Ratio = 1.0; // previous length / new render length, finite and positive
};

// The decision of RecordLengthChanged: previous and next lengths in samples (previous
// -DBL_MAX when never set), whether the chain is a wave-design chain, whether the
// length mode stretches the curves, a load in progress and a changed sample rate.
RecordLengthPlan PlanRecordLength(double previous, double next, bool waveDesign, bool lengthModeStretches,
                                  bool loadInProgress, bool sampleRateChanged) noexcept;

} // namespace ZADRIX
