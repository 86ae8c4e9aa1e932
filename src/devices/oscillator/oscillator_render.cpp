// The oscillator's render: a phase accumulator that follows the pitch curve and reads the morphing
// wavetable, with harmonics mixed in. Runs on the chain's render worker and reads only the render
// object's copy of the device.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "devices/dsp/render_buffer.h"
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
    LetGoOfOversizedBuffer(mPitchData, static_cast<std::size_t>(record));
    BezierChain::GetBezierData(&mPitchData, record, &mPitchPoints);

    // The harmonics that sound, in list order; the rest cost nothing.
    mSounding.clear();
    const std::size_t harmonics = std::min(mHarmonics.size(), mHarmonicFactors.size());
    for (std::size_t j = 0; j < harmonics; ++j)
        if (mHarmonics[j].amp != 0.0) mSounding.push_back({mHarmonics[j].amp, mHarmonicFactors[j]});

    const int start = PhaseStartIndex(record, mPassPhaseStartPerc);
    if (start < end && !RenderPass(start, end - start, true)) return;
    const int backward = std::min(mBackwardStart, end - 1);
    if (backward >= 0) RenderPass(backward, backward + 1, false);
}

// A pass is MakeKickLive sample after sample, done a block at a time: the phase steps first
// (a pitch value that repeats, as over a held note and the tail, keeps its step), then the
// table reads of the whole block, then the mix and the writes. Every sample is the value
// MakeKickLive gives, to the bit.
bool PelvonarOscillator::dsp::RenderPass(int first, int count, bool forward)
{
    const int direction = forward ? 1 : -1;
    const double sign = mInverted ? -1.0 : 1.0;
    const int record = mSignalLength;
    // The second half of the tail fades out; a tail of one sample has no half, so its step is
    // infinite and the fade complete at once.
    const int half = std::max(mTailLength, 0) / 2;
    const double fadeStep =
        half > 0 ? 1.0 / static_cast<double>(half) : std::numeric_limits<double>::infinity();
    double fade = 0.0;

    const LaneState* morphLane = LaneAt(kWaveTableMorphLane);
    const LaneState* mixLane = LaneAt(kHarmoMixLane);
    const bool morphStatic = !morphLane || morphLane->IsStatic();
    const bool mixStatic = !mixLane || mixLane->IsStatic();
    const double staticW = mixStatic ? Smoothstep(MixAt(0)) : 0.0;
    const bool snapping = mWaveTable.SnapToFullWave;
    // At a static morph position the table reads the same waves at the same blend all pass long.
    WaveTable::DSP::FixedRead fixed;
    if (morphStatic) fixed = mWaveTable.FixedReadAt(MorphAt(0), -1);
    const bool fixedReads = fixed.Fixed && fixed.Deterministic;
    // A harmonic at the played frequency reads what the fundamental reads.
    bool unison = false;
    for (const Sounding& h : mSounding)
        unison = unison || h.Factor == 1.0;
    const bool fundamental = unison || !mixStatic || staticW < 1.0 || snapping;

    const std::size_t points = mPitchData.size();
    double phase = mPassStartPhase;
    double increment = 0.0;
    double incrementY = 0.0;
    bool haveIncrement = false;
    double sum = 0.0;
    std::array<double, kBlock> phases, base, reads, scaled, sums, samples;
    std::array<std::size_t, kBlock> at;
    for (int done = 0; done < count;)
    {
        const int n = std::min(kBlock, count - done);
        const int blockFirst = first + direction * done;
        for (int j = 0; j < n; ++j)
        {
            const int index = blockFirst + direction * j;
            // Before the record the first value holds, in the tail the last.
            const std::size_t k =
                index <= 0 || points == 0 ? 0 : std::min(static_cast<std::size_t>(index), points - 1);
            const double y = points == 0 ? 0.0 : mPitchData[k];
            if (!haveIncrement || !(y == incrementY))
            {
                const double note = NoteOfCurveY(y, mLowestNote, mHighestNote);
                increment = PhaseIncrement(NoteFrequency(note, mConcertPitch), mSampleRate);
                if (!forward) increment = -increment;
                incrementY = y;
                haveIncrement = true;
            }
            at[static_cast<std::size_t>(j)] = k;
            phases[static_cast<std::size_t>(j)] = phase;
            phase = phase + increment;
        }
        const std::size_t m = static_cast<std::size_t>(n);
        if (fixedReads)
        {
            if (fundamental) mWaveTable.ReadFixedBlock(fixed, phases.data(), base.data(), m, 0);
            std::fill_n(sums.begin(), m, 0.0);
            for (const Sounding& h : mSounding)
            {
                const double* values = base.data();
                if (h.Factor != 1.0)
                {
                    for (std::size_t j = 0; j < m; ++j)
                        scaled[j] = phases[j] * h.Factor;
                    mWaveTable.ReadFixedBlock(fixed, scaled.data(), reads.data(), m, 0);
                    values = reads.data();
                }
                for (std::size_t j = 0; j < m; ++j)
                    sums[j] += h.Amp * values[j];
            }
        }
        if (fixedReads && mixStatic)
        {
            const bool withFundamental = staticW < 1.0 || snapping;
            const bool withHarmonics = staticW > 0.0 || snapping;
            for (std::size_t j = 0; j < m; ++j)
                samples[j] = (withFundamental ? base[j] : 0.0) * (1.0 - staticW) +
                             (withHarmonics ? sums[j] : 0.0) * staticW;
            sum = withHarmonics ? sums[m - 1] : 0.0;
        }
        else
            for (std::size_t j = 0; j < m; ++j)
            {
                const std::size_t k = at[j];
                const double w = mixStatic ? staticW : Smoothstep(MixAt(k));
                double s0 = 0.0;
                sum = 0.0;
                if (fixedReads)
                {
                    if (w < 1.0 || snapping) s0 = base[j];
                    if (w > 0.0 || snapping) sum = sums[j];
                }
                else
                {
                    const double morph = MorphAt(k);
                    if (w < 1.0 || snapping) s0 = mWaveTable.getSample(phases[j], morph, -1, 0, forward);
                    if (w > 0.0 || snapping)
                        for (const Sounding& h : mSounding)
                            sum += h.Amp * mWaveTable.getSample(phases[j] * h.Factor, morph, -1, 0, forward);
                }
                samples[j] = s0 * (1.0 - w) + sum * w;
            }
        for (std::size_t j = 0; j < m; ++j)
        {
            const int index = blockFirst + direction * static_cast<int>(j);
            // Before the fade (1 - smoothstep(0)) * x is x itself.
            double v = samples[j] * sign;
            if (forward && index >= record + half)
            {
                fade += fadeStep;
                v = (1.0 - Smoothstep(fade)) * samples[j] * sign;
            }
            mOutL[static_cast<std::size_t>(index)] = v;
            mOutR[static_cast<std::size_t>(index)] = v;
        }
        done += n;
        mRunningPhase = phase;
        mHarmonicsSum = sum;
        if (ShouldStop())
        {
            ThreadStopAction();
            return false;
        }
    }
    return true;
}

std::size_t PelvonarOscillator::dsp::TypeStageWorkBytes(std::size_t) const noexcept
{
    return sizeof(double) * static_cast<std::size_t>(std::max(mSignalLength, 0)); // the pitch curve
}

std::size_t PelvonarOscillator::dsp::TypeWorkBytes() const noexcept
{
    return HeldBytes(mPitchData);
}

void PelvonarOscillator::dsp::LetGoOfTypeWork() noexcept
{
    LetGoOfBuffer(mPitchData);
}

} // namespace ZADRIX
