/*
 * Plays the audition's stereo pair on the audio thread. The writer fills the hand-over's writer
 * slot and publishes. Each AudioThread call points both players at the reader slot and fades from
 * the old buffers into a newly published pair. It starts playback on request or once the repeat
 * interval has run out, and writes one gained sample into the caller's left and right.
 */
#include "plugin/engine/audio_streamer.h"

#include <chrono>

namespace ZADRIX
{

std::int64_t AudioStreamer::Player::SteadyNowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

AudioStreamer::Player::Player(Clock now) : Now(now)
{
    // Each channel gets one buffer per hand-over slot, so slot numbers from HandOver index Slots
    // directly.
    LeftStreams.ResizeRack(SlotHandOver::kSlotCount, true);
    RightStreams.ResizeRack(SlotHandOver::kSlotCount, true);
    LastStartTime = Now();
}

void AudioStreamer::Player::Publish() noexcept
{
    HandOver.Publish();
    PlayRequested.store(true, std::memory_order_release);
}

void AudioStreamer::Player::AudioThread(double& left, double& right, bool add) noexcept
{
    if (!Enabled.load(std::memory_order_acquire)) return;
    LeftPlayer.Buffer = LeftStreams.Slots[HandOver.ReaderSlot()];
    RightPlayer.Buffer = RightStreams.Slots[HandOver.ReaderSlot()];

    if (HandOver.NewReady())
    {
        // The old buffers are read before they are given back to the writer.
        LeftPlayer.PrepareFade(LeftPlayer.DefaultFadeLength);
        RightPlayer.PrepareFade(RightPlayer.DefaultFadeLength);
        HandOver.TakeNewest();
        LeftPlayer.CompleteFade(LeftStreams.Slots[HandOver.ReaderSlot()], 1.0, false);
        RightPlayer.CompleteFade(RightStreams.Slots[HandOver.ReaderSlot()], 1.0, false);
    }

    // Taking the request clears it, so one Publish starts playback once.
    bool start = PlayRequested.exchange(false, std::memory_order_acq_rel);
    if (!start && !LeftPlayer.IsPlaying() && AutoRepeat.load(std::memory_order_relaxed) &&
        !Hold.load(std::memory_order_relaxed) && LastStartTime != 0 && RepeatIntervalMs > 0)
    {
        // For example, 750,000,000 ns since the last start is 750 ms; with the 500 ms default, 750
        // / 500 = 1 starts a repeat.
        const std::int64_t elapsedMs = (Now() - LastStartTime) / 1000000;
        start = elapsedMs / RepeatIntervalMs >= 1;
    }
    if (start)
    {
        Hold.store(false, std::memory_order_relaxed);
        LastStartTime = Now();
        // A player still sounding is restarted through StartPlay; a stopped one only gets its
        // StartRequested flag.
        if (LeftPlayer.IsPlaying())
        {
            LeftPlayer.StartPlay(100);
            RightPlayer.StartPlay(100);
        }
        else
        {
            LeftPlayer.StartRequested = true;
            RightPlayer.StartRequested = true;
        }
        // A start cuts at once: the fade-out just computed is dropped.
        LeftPlayer.Fading = false;
        RightPlayer.Fading = false;
    }

    const double l = LeftPlayer.GetSample() * Gain;
    const double r = RightPlayer.GetSample() * Gain;
    if (add)
    {
        left += l;
        right += r;
    }
    else
    {
        left = l;
        right = r;
    }
}

AudioStreamer::Player* AudioStreamer::AddPlayer()
{
    // Held by shared_ptr, so the returned pointer stays valid when Players grows.
    Players.push_back(std::make_shared<Player>());
    return Players.back().get();
}

} // namespace ZADRIX
