#include "plugin/engine/playback_engine.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX
{

PlaybackEngine::PlaybackEngine(MidiEngine::MidiSink sink, void* sinkContext) : Midi(&Sync, sink, sinkContext)
{
    Envelope.Init(&ShapeValues, "NoteEnvelope:Env_DSP");
}

void PlaybackEngine::TakeNewRender() noexcept
{
    // The playing buffers are read into the fade before they are handed back to the writer.
    Kick.LeftPlayer.PrepareFade(kRenderFadeLength);
    Kick.RightPlayer.PrepareFade(kRenderFadeLength);
    Kick.TakeNewest();
    const double gain = Limiter.load(std::memory_order_relaxed) ? Kick.PlayingPeak() : 1.0;
    Kick.LeftPlayer.CompleteFade(Kick.PlayingLeft(), gain, false);
    Kick.RightPlayer.CompleteFade(Kick.PlayingRight(), gain, false);
}

void PlaybackEngine::ProcessAudio(int i, sample** inputs, sample** outputs, int channels) noexcept
{
    Midi.AudioThread(i);
    Kick.LeftPlayer.Buffer = Kick.PlayingLeft();
    Kick.RightPlayer.Buffer = Kick.PlayingRight();
    if (Kick.NewReady()) TakeNewRender();

    if (!Midi.NoteOffs.Empty()) Envelope.NoteReleased();
    const bool noteOn = !Midi.NoteOns.Empty();
    const bool retrigger = RetriggerRequested.load(std::memory_order_relaxed) &&
                           RetriggerRequested.exchange(false, std::memory_order_acq_rel);
    if (noteOn || retrigger)
    {
        Envelope.NoteStarted();
        if (!noteOn && Kick.LeftPlayer.IsPlaying())
        {
            Kick.LeftPlayer.StartPlay(kRetriggerFadeLength);
            Kick.RightPlayer.StartPlay(kRetriggerFadeLength);
        }
        else
        {
            Kick.LeftPlayer.StartRequested = true;
            Kick.RightPlayer.StartRequested = true;
            if (noteOn)
            {
                Kick.LeftPlayer.Fading = false;
                Kick.RightPlayer.Fading = false;
                Kick.LeftPlayer.RestartPending = false;
                Kick.RightPlayer.RestartPending = false;
            }
        }
        NoteVelocity = noteOn ? Midi.NoteOns.Back().Velocity : 127.0;
    }

    const double e = Envelope.GetAmpVal(Sync.GetSampleRate());
    double left = Kick.LeftPlayer.GetSample();
    double right = Kick.RightPlayer.GetSample();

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
