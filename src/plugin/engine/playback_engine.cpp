#include "plugin/engine/playback_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

void PlaybackEngine::StartCutFade(RenderHandOver& kick) noexcept
{
    const double rate = Sync.GetSampleRate();
    const double samples = rate > 0.0 && std::isfinite(rate) ? std::round(rate * kCutFadeMs / 1000.0) : 0.0;
    const int length = static_cast<int>(std::clamp(samples, 1.0, static_cast<double>(kCutFadeCapacity)));
    const int remaining = std::max(CutTailLength - CutTailIndex, 0);
    const double level = LastEnvelope * VelocityFactor;
    // In place: entry k reads the running tail at CutTailIndex + k, never before k.
    for (int k = 0; k < length; ++k)
    {
        const double w = 0.5 * (1.0 + std::cos(std::numbers::pi * (k + 1) / (length + 1)));
        const std::size_t at = static_cast<std::size_t>(k);
        const double oldL = k < remaining ? CutTailL[static_cast<std::size_t>(CutTailIndex + k)] : 0.0;
        const double oldR = k < remaining ? CutTailR[static_cast<std::size_t>(CutTailIndex + k)] : 0.0;
        CutTailL[at] = w * (level * kick.LeftPlayer.PeekAhead(k) + oldL);
        CutTailR[at] = w * (level * kick.RightPlayer.PeekAhead(k) + oldR);
    }
    CutTailIndex = 0;
    CutTailLength = length;
}

void PlaybackEngine::ProcessAudio(int i, sample** inputs, sample** outputs, int channels) noexcept
{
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
            if (noteOn && kick->LeftPlayer.IsPlaying()) StartCutFade(*kick);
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

    const double e = Envelope.GetAmpVal(Sync.GetSampleRate());
    LastEnvelope = e;
    double left = kick ? kick->LeftPlayer.GetSample() : 0.0;
    double right = kick ? kick->RightPlayer.GetSample() : 0.0;

    const double target = GainDb.load(std::memory_order_relaxed);
    if (GainStartPending.load(std::memory_order_relaxed) &&
        GainStartPending.exchange(false, std::memory_order_acq_rel))
        GainRamped = target;
    if (GainRamped != target)
    {
        if (GainRamped < target)
            GainRamped = std::min(GainRamped + kGainStepDb, target);
        else
            GainRamped = std::max(GainRamped - kGainStepDb, target);
    }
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
    left = e * (VelocityFactor * (LinearGain * left));
    right = e * (VelocityFactor * (LinearGain * right));
    if (CutTailIndex < CutTailLength)
    {
        left += LinearGain * CutTailL[static_cast<std::size_t>(CutTailIndex)];
        right += LinearGain * CutTailR[static_cast<std::size_t>(CutTailIndex)];
        ++CutTailIndex;
    }

    if (Audition)
    {
        Audition->Gain = AuditionGain;
        Audition->AudioThread(left, right, false);
    }

    // A non-finite sample would pass a clamp unchanged and reach the host.
    auto finish = [](double v) noexcept
    { return std::isfinite(v) ? std::clamp(v, -kOutputLimit, kOutputLimit) : 0.0; };
    if (channels >= 1 && outputs && outputs[0]) outputs[0][i] = finish(left);
    if (channels >= 2 && outputs && outputs[1]) outputs[1][i] = finish(right);
    (void)inputs;
}

} // namespace ZADRIX
