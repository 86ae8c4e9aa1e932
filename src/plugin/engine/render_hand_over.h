#pragma once

#include <array>

#include "plugin/engine/audio_stream_player.h"
#include "plugin/engine/audio_streams.h"
#include "plugin/engine/slot_hand_over.h"

namespace ZADRIX
{

// A stereo render on its way to the audio thread: both channels' three-slot racks, the peak of
// each slot's render and the hand-over that decides which thread owns which slot. The peak
// travels with its slot, so the audio thread never pairs a render with another render's peak.
class RenderHandOver
{
  public:
    // The longest fade the playback step asks of the kick's players (a new render's crossfade):
    // the fade buffers hold that many samples, not the longest fade a player can play.
    static constexpr int kFadeCapacity = 1000;

    RenderHandOver();

    // Writer side: fill these two buffers and SetWriterPeak, then Publish.
    AudioData& WriterLeft() noexcept { return *LeftStreams.Slots[HandOver.WriterSlot()]; }
    AudioData& WriterRight() noexcept { return *RightStreams.Slots[HandOver.WriterSlot()]; }
    void SetWriterPeak(double peak) noexcept { Peaks[HandOver.WriterSlot()] = peak; }
    void Publish() noexcept { HandOver.Publish(); }
    // Writer side: hands over no sound in place of a render that is no longer the instrument's (made
    // before the host's rate and the work length in force applied, or before a sound that the
    // render bound refuses). What sounds of it fades out as a replaced render does, and nothing
    // plays until the next render is handed over. The buffers keep their storage for the renders
    // to come.
    void PublishNothing() noexcept;

    // Audio side.
    bool NewReady() const noexcept { return HandOver.NewReady(); }
    bool TakeNewest() noexcept { return HandOver.TakeNewest(); }
    AudioData* PlayingLeft() noexcept { return LeftStreams.Slots[HandOver.ReaderSlot()]; }
    AudioData* PlayingRight() noexcept { return RightStreams.Slots[HandOver.ReaderSlot()]; }
    double PlayingPeak() const noexcept { return Peaks[HandOver.ReaderSlot()]; }

    AudioStreams LeftStreams, RightStreams;
    AudioStreamPlayer LeftPlayer{kFadeCapacity}, RightPlayer{kFadeCapacity};

  private:
    SlotHandOver HandOver;
    std::array<double, SlotHandOver::kSlotCount> Peaks{1.0, 1.0, 1.0};
};

inline RenderHandOver::RenderHandOver()
{
    LeftStreams.ResizeRack(SlotHandOver::kSlotCount, true);
    RightStreams.ResizeRack(SlotHandOver::kSlotCount, true);
}

inline void RenderHandOver::PublishNothing() noexcept
{
    for (AudioData* data : {&WriterLeft(), &WriterRight()})
    {
        data->Samples.clear();
        data->PeakIndex = 0;
        data->SilentFrom = 0;
    }
    SetWriterPeak(0.0);
    Publish();
}

} // namespace ZADRIX
