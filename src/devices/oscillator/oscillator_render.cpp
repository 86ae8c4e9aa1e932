// The oscillator's render: a phase accumulator that follows the pitch curve and reads the morphing
// wavetable, with harmonics mixed in. Runs on the chain's render worker and reads only the render
// object's copy of the device.

#include <algorithm>
#include <cmath>
#include <limits>

#include "devices/oscillator/oscillator_model.h"

namespace ZADRIX
{

double PelvonarOscillator::dsp::NoteFrequency(double note, double concertPitch) noexcept
{
    return concertPitch * 0.03125 * std::exp2((note - 9.0) / 12.0);
}

double PelvonarOscillator::dsp::PhaseIncrement(double frequency, double sampleRate) noexcept
{
    const double period = sampleRate / frequency;
    // 0 / 0 has no period either.
    return period == 0.0 || std::isnan(period) ? 0.0 : 1.0 / period;
}

double PelvonarOscillator::dsp::Smoothstep(double x) noexcept
{
    const double c = std::clamp(x, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
}

int PelvonarOscillator::dsp::PhaseStartIndex(int recordLength, double fraction) noexcept
{
    if (recordLength <= 0) return 0;
    const double last = static_cast<double>(recordLength - 1);
    // A NaN fraction fails both comparisons of the clamp; the record's start is as good as any.
    const double index = std::isnan(fraction) ? 0.0 : std::clamp(recordLength * fraction, 0.0, last);
    return static_cast<int>(index);
}

const DeviceDSP::LaneState* PelvonarOscillator::dsp::LaneAt(std::size_t lane) const noexcept
{
    return lane < mLaneStates.size() ? mLaneStates[lane].get() : nullptr;
}

double PelvonarOscillator::dsp::MorphAt(std::size_t index) const noexcept
{
    const LaneState* lane = LaneAt(kWaveTableMorphLane);
    if (!lane) return 0.0;
    // The curve is drawn with the first wave at the top.
    return lane->IsStatic() ? lane->Value : 1.0 - lane->CurveAt(index);
}

double PelvonarOscillator::dsp::MixAt(std::size_t index) const noexcept
{
    const LaneState* lane = LaneAt(kHarmoMixLane);
    if (!lane) return 1.0;
    // The static value is a percentage, the curve a fraction.
    return lane->IsStatic() ? lane->Value / 100.0 : lane->CurveAt(index);
}

void PelvonarOscillator::dsp::MakeKickLive(std::array<double, 2>& out, const std::vector<double>& pitchData,
                                           int index, double phase, bool forward) noexcept
{
    // Before the record the first value holds, in the tail the last.
    const std::size_t count = pitchData.size();
    const std::size_t k = index <= 0 || count == 0 ? 0 : std::min(static_cast<std::size_t>(index), count - 1);
    const double y = count == 0 ? 0.0 : pitchData[k];
    const double note = NoteOfCurveY(y, mLowestNote, mHighestNote);
    double increment = PhaseIncrement(NoteFrequency(note, mConcertPitch), mSampleRate);
    if (!forward) increment = -increment;
    const double next = phase + increment;
    mRunningPhase = next;

    const double morph = MorphAt(k);
    const double w = Smoothstep(MixAt(k));
    // A read whose weight is 0 adds nothing, so at a mix of 0 % or 100 % one side is not read at
    // all; a snapping table still reads both, as every read moves the wave it remembers.
    const bool snapping = mWaveTable.SnapToFullWave;
    const double s0 = w < 1.0 || snapping ? mWaveTable.getSample(phase, morph, -1, 0, forward) : 0.0;
    double sum = 0.0;
    const std::size_t harmonics =
        w > 0.0 || snapping ? std::min(mHarmonics.size(), mHarmonicFactors.size()) : 0;
    for (std::size_t j = 0; j < harmonics; ++j)
    {
        const double amp = mHarmonics[j].amp;
        if (amp == 0.0) continue;
        sum += amp * mWaveTable.getSample(phase * mHarmonicFactors[j], morph, -1, 0, forward);
    }
    mHarmonicsSum = sum;
    out[0] = s0 * (1.0 - w) + sum * w;
    out[1] = next;
}

void PelvonarOscillator::dsp::Process()
{
    const int record = mSignalLength;
    // No record, no pitch to follow: nothing is rendered, not even the tail.
    if (record <= 0) return;
    const int tail = std::max(mTailLength, 0);
    const int end = static_cast<int>(std::min(
        {mOutL.size(), mOutR.size(), static_cast<std::size_t>(record) + static_cast<std::size_t>(tail)}));
    mPassStartPhase = mInitialPhase;
    mPassPhaseStartPerc = mPhaseStartPerc;
    const double sign = mInverted ? -1.0 : 1.0;
    BezierChain::GetBezierData(&mPitchData, record, &mPitchPoints);

    std::array<double, 2> out{};
    const int start = PhaseStartIndex(record, mPassPhaseStartPerc);
    if (start < end)
    {
        // The second half of the tail fades out; a tail of one sample has no half, so its step is
        // infinite and the fade complete at once.
        const int half = tail / 2;
        const double step =
            half > 0 ? 1.0 / static_cast<double>(half) : std::numeric_limits<double>::infinity();
        double fade = 0.0;
        double phase = mPassStartPhase;
        for (int i = start; i < end; ++i)
        {
            MakeKickLive(out, mPitchData, i, phase, true);
            phase = out[1];
            if (i >= record + half) fade += step;
            const double w = Smoothstep(fade);
            const double v = (1.0 - w) * out[0] * sign;
            mOutL[static_cast<std::size_t>(i)] = v;
            mOutR[static_cast<std::size_t>(i)] = v;
            if (ShouldStop())
            {
                ThreadStopAction();
                return;
            }
        }
    }

    double phase = mPassStartPhase;
    for (int i = std::min(mBackwardStart, end - 1); i >= 0; --i)
    {
        MakeKickLive(out, mPitchData, i, phase, false);
        phase = out[1];
        const double v = out[0] * sign;
        mOutL[static_cast<std::size_t>(i)] = v;
        mOutR[static_cast<std::size_t>(i)] = v;
        if (ShouldStop())
        {
            ThreadStopAction();
            return;
        }
    }
}

} // namespace ZADRIX
