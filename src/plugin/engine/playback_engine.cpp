#include "plugin/engine/playback_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZADRIX
{

PlaybackEngine::PlaybackEngine(MidiEngine::MidiSink sink, void* sinkContext) : Midi(&Sync, sink, sinkContext)
{
    Envelope.Init(&ShapeValues, "NoteEnvelope:Env_DSP");
}

void PlaybackEngine::TakeNewRender(RenderHandOver& kick) noexcept
{
    // The playing buffers are read into the fade before they are handed back to the writer.
    kick.LeftPlayer.PrepareFade(kRenderFadeLength);
    kick.RightPlayer.PrepareFade(kRenderFadeLength);
    kick.TakeNewest();
    const double gain = Limiter.load(std::memory_order_relaxed) ? kick.PlayingPeak() : 1.0;
    kick.LeftPlayer.CompleteFade(kick.PlayingLeft(), gain, false);
    kick.RightPlayer.CompleteFade(kick.PlayingRight(), gain, false);
}

void PlaybackEngine::Stop() noexcept
{
    if (RenderHandOver* const kick = Kick)
    {
        kick->LeftPlayer.Stop();
        kick->RightPlayer.Stop();
    }
    CutTailIndex = CutTailLength = 0;
}

namespace
{
// The least weight w in [0, most] at which old * w + fresh * (1 - w) lies within step of before.
double LeastWeightWithin(double old, double fresh, double before, double step, double most) noexcept
{
    const double d = old - fresh;
    if (d == 0.0) return 0.0;
    const double a = (before - step - fresh) / d, b = (before + step - fresh) / d;
    return std::clamp(std::min(a, b), 0.0, most);
}
} // namespace

void PlaybackEngine::StartCutFade(RenderHandOver& kick, double newVelocityFactor) noexcept
{
    const double rate = Sync.GetSampleRate();
    const double samples = rate > 0.0 && std::isfinite(rate) ? std::round(rate * kCutFadeMs / 1000.0) : 0.0;
    const int shortest = static_cast<int>(std::clamp(samples, 1.0, static_cast<double>(kCutFadeCapacity)));
    const AudioStreamPlayer& l = kick.LeftPlayer;
    const AudioStreamPlayer& r = kick.RightPlayer;
    const double oldLevel = LastEnvelope * VelocityFactor;
    // What sounds on from here without the note, sample k (-1: the sample just played): the kick
    // at its weight under a fade still running, plus that fade's cut kick.
    const int running = CutTailIndex < CutTailLength ? CutTailIndex : -1;
    auto old = [&](const std::array<double, kCutFadeCapacity>& tail, const AudioStreamPlayer& p, int k)
    {
        const double kickValue = oldLevel * (k < 0 ? p.LastSample : p.PeekAhead(k));
        const int at = running >= 0 ? running + k : -1;
        if (at < 0 || at >= CutTailLength) return kickValue;
        const std::size_t i = static_cast<std::size_t>(at);
        return CutFadeIn[i] * kickValue + tail[i];
    };
    // The cut kick fades out as the new note fades in, their weights adding up to 1, so that no
    // sample passes the louder of the two. The fade takes at least `shortest` samples (a raised
    // cosine) and is slowed where that alone would step further from one sample to the next than
    // either kick does on its own so far (the new one from silence): a soft kick is faded as
    // softly as it moves, a hard one in 1.5 ms. It ends within the capacity whatever happens.
    // Over a silent tail there is nothing to fade, and the new note starts as it would alone.
    bool silent = true;
    for (int k = 0; k < shortest && silent; ++k)
        silent = old(CutTailL, l, k) == 0.0 && old(CutTailR, r, k) == 0.0;
    if (silent)
    {
        CutTailIndex = CutTailLength = 0;
        return;
    }
    // In place: entry k reads the running fade at CutTailIndex + k, never before k.
    double beforeL = old(CutTailL, l, -1), beforeR = old(CutTailR, r, -1);
    double lastOldL = beforeL, lastOldR = beforeR, lastNewL = 0.0, lastNewR = 0.0;
    double step = 0.0, weight = 1.0;
    int length = 0;
    for (int k = 0; k < kCutFadeCapacity && (weight > 0.0 || k < shortest); ++k)
    {
        const double oldL = old(CutTailL, l, k), oldR = old(CutTailR, r, k);
        const double newL = newVelocityFactor * l.PeekFromStart(k);
        const double newR = newVelocityFactor * r.PeekFromStart(k);
        step = std::max({step, std::abs(oldL - lastOldL), std::abs(oldR - lastOldR),
                         std::abs(newL - lastNewL), std::abs(newR - lastNewR)});
        const double floor =
            k < shortest ? 0.5 * (1.0 + std::cos(std::numbers::pi * (k + 1) / (shortest + 1))) : 0.0;
        const double ceiling = static_cast<double>(kCutFadeCapacity - 1 - k) / kCutFadeCapacity;
        weight = std::min({weight, ceiling,
                           std::max({floor, LeastWeightWithin(oldL, newL, beforeL, step, weight),
                                     LeastWeightWithin(oldR, newR, beforeR, step, weight)})});
        const std::size_t at = static_cast<std::size_t>(k);
        CutTailL[at] = weight * oldL;
        CutTailR[at] = weight * oldR;
        CutFadeIn[at] = 1.0 - weight;
        beforeL = CutTailL[at] + CutFadeIn[at] * newL;
        beforeR = CutTailR[at] + CutFadeIn[at] * newR;
        lastOldL = oldL, lastOldR = oldR, lastNewL = newL, lastNewR = newR;
        length = k + 1;
    }
    CutTailIndex = 0;
    CutTailLength = length;
}

namespace
{
// A non-finite sample would pass a clamp unchanged and reach the host.
double Finished(double v) noexcept
{
    return std::isfinite(v) ? std::clamp(v, -PlaybackEngine::kOutputLimit, PlaybackEngine::kOutputLimit)
                            : 0.0;
}

// FinishSample's level for a stretch at one gain and velocity, in the same order of products.
void Scale(const double* __restrict e, double velocity, double gain, double* __restrict v, int count) noexcept
{
    for (int j = 0; j < count; ++j)
        v[j] = e[j] * (velocity * (gain * v[j]));
}

// Finished for a stretch of values, each first multiplied by `factor` (a player's 1 / gain, so the
// value is the player's sample) and then, when `scaled`, by the level as FinishSample orders it.
// With SSE2 two at a time: a non-finite x gives x - x != 0, and max and min clamp the others
// exactly as std::clamp does.
template <bool scaled>
void Finish(const double* __restrict e, double velocity, double gain, const double* __restrict v,
            double factor, sample* __restrict out, int count) noexcept
{
    constexpr double limit = PlaybackEngine::kOutputLimit;
    int j = 0;
#if defined(__SSE2__)
    const __m128d low = _mm_set1_pd(-limit), high = _mm_set1_pd(limit), zero = _mm_setzero_pd();
    const __m128d f = _mm_set1_pd(factor), g = _mm_set1_pd(gain), w = _mm_set1_pd(velocity);
    for (; j + 2 <= count; j += 2)
    {
        __m128d x = _mm_mul_pd(_mm_loadu_pd(v + j), f);
        if constexpr (scaled) x = _mm_mul_pd(_mm_loadu_pd(e + j), _mm_mul_pd(w, _mm_mul_pd(g, x)));
        const __m128d clamped = _mm_min_pd(high, _mm_max_pd(low, x));
        const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(x, x), zero);
        _mm_storeu_pd(out + j, _mm_and_pd(finite, clamped));
    }
#endif
    for (; j < count; ++j)
    {
        double x = v[j] * factor;
        if constexpr (scaled) x = e[j] * (velocity * (gain * x));
        out[j] = Finished(x);
    }
}

// Finish<true> for both channels of a stretch at once.
void FinishStereo(const double* __restrict e, double velocity, double gain, const double* __restrict vl,
                  double fl, const double* __restrict vr, double fr, sample* __restrict outL,
                  sample* __restrict outR, int count) noexcept
{
    int j = 0;
#if defined(__SSE2__)
    constexpr double limit = PlaybackEngine::kOutputLimit;
    const __m128d low = _mm_set1_pd(-limit), high = _mm_set1_pd(limit), zero = _mm_setzero_pd();
    const __m128d fL = _mm_set1_pd(fl), fR = _mm_set1_pd(fr), g = _mm_set1_pd(gain),
                  w = _mm_set1_pd(velocity);
    for (; j + 2 <= count; j += 2)
    {
        const __m128d level = _mm_loadu_pd(e + j);
        const __m128d l =
            _mm_mul_pd(level, _mm_mul_pd(w, _mm_mul_pd(g, _mm_mul_pd(_mm_loadu_pd(vl + j), fL))));
        const __m128d r =
            _mm_mul_pd(level, _mm_mul_pd(w, _mm_mul_pd(g, _mm_mul_pd(_mm_loadu_pd(vr + j), fR))));
        _mm_storeu_pd(outL + j,
                      _mm_and_pd(_mm_cmpeq_pd(_mm_sub_pd(l, l), zero), _mm_min_pd(high, _mm_max_pd(low, l))));
        _mm_storeu_pd(outR + j,
                      _mm_and_pd(_mm_cmpeq_pd(_mm_sub_pd(r, r), zero), _mm_min_pd(high, _mm_max_pd(low, r))));
    }
#endif
    if (j < count)
    {
        Finish<true>(e + j, velocity, gain, vl + j, fl, outL + j, count - j);
        Finish<true>(e + j, velocity, gain, vr + j, fr, outR + j, count - j);
    }
}
} // namespace

void PlaybackEngine::TakeGainStartInSilence() noexcept
{
    const std::uint32_t asked = GainStartAsked.load(std::memory_order_acquire);
    if (asked == GainStartTaken || Sounding()) return;
    GainStartTaken = asked;
    GainRamped = GainDb.load(std::memory_order_relaxed);
}

bool PlaybackEngine::Sounding() const noexcept
{
    if (CutTailIndex < CutTailLength) return true;
    if (const RenderHandOver* const kick = Kick;
        kick && (kick->LeftPlayer.Audible() || kick->RightPlayer.Audible()))
        return true;
    return Audition && Audition->Enabled.load(std::memory_order_relaxed);
}

void PlaybackEngine::StartSample(int i) noexcept
{
    if (StopPending.load(std::memory_order_relaxed) && StopPending.exchange(false, std::memory_order_acq_rel))
        Stop();
    // Before anything starts: a note from silence plays at the gain asked to start at.
    if (GainStartWaits()) TakeGainStartInSilence();
    Midi.AudioThread(i);
    RenderHandOver* const kick = Kick;
    if (kick)
    {
        kick->LeftPlayer.Buffer = kick->PlayingLeft();
        kick->RightPlayer.Buffer = kick->PlayingRight();
        if (kick->NewReady()) TakeNewRender(*kick);
    }

    if (!Midi.NoteOffs.Empty()) Envelope.NoteReleased();
    const bool noteOn = !Midi.NoteOns.Empty();
    const bool retrigger = RetriggerRequested.load(std::memory_order_relaxed) &&
                           RetriggerRequested.exchange(false, std::memory_order_acq_rel);
    if (noteOn || retrigger)
    {
        Envelope.NoteStarted();
        if (kick && !noteOn && kick->LeftPlayer.IsPlaying())
        {
            kick->LeftPlayer.StartPlay(kRetriggerFadeLength);
            kick->RightPlayer.StartPlay(kRetriggerFadeLength);
        }
        else if (kick)
        {
            if (noteOn && kick->LeftPlayer.IsPlaying())
                StartCutFade(*kick, Midi.NoteOns.Back().Velocity / 127.0);
            kick->LeftPlayer.StartRequested = true;
            kick->RightPlayer.StartRequested = true;
            if (noteOn)
            {
                kick->LeftPlayer.Fading = false;
                kick->RightPlayer.Fading = false;
                kick->LeftPlayer.RestartPending = false;
                kick->RightPlayer.RestartPending = false;
            }
        }
        NoteVelocity = noteOn ? Midi.NoteOns.Back().Velocity : 127.0;
    }
}

void PlaybackEngine::TakeGainInForce() noexcept
{
    // While a start at the gain is asked for, the ramp moves towards it as towards any change; once
    // it has brought the gain, nothing is left to start at.
    const std::uint32_t asked = GainStartAsked.load(std::memory_order_acquire);
    const double target = GainDb.load(std::memory_order_relaxed);
    if (GainRamped != target)
    {
        if (GainRamped < target)
            GainRamped = std::min(GainRamped + kGainStepDb, target);
        else
            GainRamped = std::max(GainRamped - kGainStepDb, target);
    }
    if (GainRamped == target) GainStartTaken = asked;
    if (GainRamped != GainForRamped)
    {
        LinearGain = std::pow(10.0, GainRamped / 20.0);
        AuditionGain = static_cast<float>(std::exp(GainRamped * kLnTenOverTwenty));
        GainForRamped = GainRamped;
    }
    if (NoteVelocity != VelocityForFactor)
    {
        VelocityFactor = NoteVelocity / 127.0;
        VelocityForFactor = NoteVelocity;
    }
}

void PlaybackEngine::FinishSample(double e, double& left, double& right) noexcept
{
    TakeGainInForce();
    left = e * (VelocityFactor * (LinearGain * left));
    right = e * (VelocityFactor * (LinearGain * right));
    if (CutTailIndex < CutTailLength)
    {
        const std::size_t at = static_cast<std::size_t>(CutTailIndex);
        left = CutFadeIn[at] * left + LinearGain * CutTailL[at];
        right = CutFadeIn[at] * right + LinearGain * CutTailR[at];
        ++CutTailIndex;
    }
    if (Audition)
    {
        Audition->Gain = AuditionGain;
        Audition->AudioThread(left, right, false);
    }
    // A sound that falls silent while a start at the gain waits: the next sample takes it. The
    // whole-block path plays sample by sample while one waits, so it takes it at the same sample.
    if (GainStartWaits()) TakeGainStartInSilence();
}

void PlaybackEngine::ProcessAudio(int i, sample** inputs, sample** outputs, int channels) noexcept
{
    StartSample(i);
    const double e = Envelope.GetAmpVal(Sync.GetSampleRate());
    LastEnvelope = e;
    RenderHandOver* const kick = Kick;
    double left = kick ? kick->LeftPlayer.GetSample() : 0.0;
    double right = kick ? kick->RightPlayer.GetSample() : 0.0;
    FinishSample(e, left, right);
    if (channels >= 1 && outputs && outputs[0]) outputs[0][i] = Finished(left);
    if (channels >= 2 && outputs && outputs[1]) outputs[1][i] = Finished(right);
    (void)inputs;
}

void PlaybackEngine::ProcessBlock(const ITimeInfo* timeInfo, sample** outputs, int channels, int n) noexcept
{
    int start = 0;
    while (start < n)
    {
        // The run's first sample does what ProcessAudio does before its output: the note
        // scheduler, the hand-over, the note's start or stop.
        Sync.UpdateSyncEngineRun(timeInfo, start, start + 1, n);
        StartSample(start);
        // Up to the next sample in which a message is handed on, nothing starts or stops.
        const int quiet = Midi.QuietSamples();
        const int end = quiet >= n - start - 1 ? n : start + 1 + quiet;
        Sync.UpdateSyncEngineRun(timeInfo, start + 1, end, n);
        Midi.SkipQuiet(end - start - 1);
        for (int from = start; from < end; from += kChunk)
            RenderChunk(from, std::min(end, from + kChunk), outputs, channels);
        start = end;
    }
}

void PlaybackEngine::RenderChunk(int from, int to, sample** outputs, int channels) noexcept
{
    const int count = to - from;
    double* const e = ChunkEnvelope.data();
    double* const left = ChunkLeft.data();
    double* const right = ChunkRight.data();
    Envelope.GetAmpVals(Sync.GetSampleRate(), e, count);
    LastEnvelope = e[count - 1];
    RenderHandOver* const kick = Kick;
    sample* const outL = channels >= 1 && outputs && outputs[0] ? outputs[0] + from : nullptr;
    sample* const outR = channels >= 2 && outputs && outputs[1] ? outputs[1] + from : nullptr;

    // Sample by sample while the gain ramps or the audition plays.
    const double target = GainDb.load(std::memory_order_relaxed);
    const bool audition = Audition && Audition->Enabled.load(std::memory_order_acquire);
    int k = 0;
    for (; k < count; ++k)
    {
        if (!audition && !GainStartWaits() && GainRamped == target && GainRamped == GainForRamped &&
            NoteVelocity == VelocityForFactor)
            break;
        double l = kick ? kick->LeftPlayer.GetSample() : 0.0;
        double r = kick ? kick->RightPlayer.GetSample() : 0.0;
        FinishSample(e[k], l, r);
        if (outL) outL[k] = Finished(l);
        if (outR) outR[k] = Finished(r);
    }
    if (k == count) return;

    // One gain and velocity for the rest: under the cut kick's fade first, then straight on.
    const double velocity = VelocityFactor;
    const double gain = LinearGain;
    if (Audition) Audition->Gain = AuditionGain;
    const int tail = std::min(std::max(CutTailLength - CutTailIndex, 0), count - k);
    if (tail > 0)
    {
        if (kick)
        {
            kick->LeftPlayer.GetSamples(left + k, tail);
            kick->RightPlayer.GetSamples(right + k, tail);
        }
        else
        {
            std::fill(left + k, left + k + tail, 0.0);
            std::fill(right + k, right + k + tail, 0.0);
        }
        Scale(e + k, velocity, gain, left + k, tail);
        Scale(e + k, velocity, gain, right + k, tail);
        for (int j = k; j < k + tail; ++j, ++CutTailIndex)
        {
            const std::size_t at = static_cast<std::size_t>(CutTailIndex);
            left[j] = CutFadeIn[at] * left[j] + gain * CutTailL[at];
            right[j] = CutFadeIn[at] * right[j] + gain * CutTailR[at];
        }
        if (outL) Finish<false>(nullptr, 1.0, 1.0, left + k, 1.0, outL + k, tail);
        if (outR) Finish<false>(nullptr, 1.0, 1.0, right + k, 1.0, outR + k, tail);
        k += tail;
    }
    // Both players reading straight on together, as they do while a kick plays: both at once.
    if (kick && outL && outR)
    {
        const double *samplesL = nullptr, *samplesR = nullptr;
        double factorL = 1.0, factorR = 1.0;
        const int straight = kick->LeftPlayer.StraightSpan(count - k, samplesL, factorL);
        if (straight > 0 && kick->RightPlayer.StraightSpan(count - k, samplesR, factorR) == straight)
        {
            FinishStereo(e + k, velocity, gain, samplesL, factorL, samplesR, factorR, outL + k, outR + k,
                         straight);
            kick->LeftPlayer.SkipStraight(straight);
            kick->RightPlayer.SkipStraight(straight);
            k += straight;
        }
    }
    RenderStraight(kick ? &kick->LeftPlayer : nullptr, e, k, count, velocity, gain, left, outL);
    RenderStraight(kick ? &kick->RightPlayer : nullptr, e, k, count, velocity, gain, right, outR);
}

// One channel from `from` to `count` of a chunk at one gain and velocity: a stretch the player
// reads straight from its buffer is scaled and written from there; the rest is read first.
void PlaybackEngine::RenderStraight(AudioStreamPlayer* player, const double* e, int from, int count,
                                    double velocity, double gain, double* scratch, sample* out) noexcept
{
    int k = from;
    while (k < count)
    {
        const double* samples = nullptr;
        double factor = 1.0;
        const int straight = player ? player->StraightSpan(count - k, samples, factor) : 0;
        if (straight > 0)
        {
            if (out) Finish<true>(e + k, velocity, gain, samples, factor, out + k, straight);
            player->SkipStraight(straight);
            k += straight;
            continue;
        }
        // Starting, fading or idle: the player's own samples for the rest of the chunk.
        if (player)
            player->GetSamples(scratch + k, count - k);
        else
            std::fill(scratch + k, scratch + count, 0.0);
        if (out) Finish<true>(e + k, velocity, gain, scratch + k, 1.0, out + k, count - k);
        return;
    }
}

} // namespace ZADRIX
