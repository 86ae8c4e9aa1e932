#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugin/engine/audio_stream_player.h"
#include "plugin/engine/audio_streams.h"
#include "plugin/engine/slot_hand_over.h"

namespace ZADRIX
{

// The audition players (a range of an audio file played over the kick).
class AudioStreamer
{
  public:
    // A stereo pair of players with an automatic repeat, fed through the three-slot hand-over.
    class Player
    {
      public:
        using Clock = std::int64_t (*)() noexcept; // nanoseconds of a monotonic clock
        // The longest fade the audition asks of its players (a new signal's crossfade).
        static constexpr int kFadeCapacity = 1000;

        explicit Player(Clock now = SteadyNowNs);

        // Writer side: fill both buffers, then Publish (which also asks for a start).
        AudioData& WriterLeft() noexcept { return *LeftStreams.Slots[HandOver.WriterSlot()]; }
        AudioData& WriterRight() noexcept { return *RightStreams.Slots[HandOver.WriterSlot()]; }
        void Publish() noexcept;

        // Audio side: one stereo sample, added to or replacing left and right.
        void AudioThread(double& left, double& right, bool add) noexcept;

        static std::int64_t SteadyNowNs() noexcept;

        AudioStreams LeftStreams, RightStreams;
        AudioStreamPlayer LeftPlayer{kFadeCapacity}, RightPlayer{kFadeCapacity};
        std::int64_t RepeatIntervalMs = 500;
        std::int64_t LastStartTime = 0;        // ns of the last start; 0 means never (audio side)
        std::atomic<bool> Hold{false};         // no automatic repeat while set; cleared at every start
        std::atomic<bool> PlayRequested{true}; // start both players at the next sample
        std::atomic<bool> Enabled{false};      // output only while set
        std::atomic<bool> AutoRepeat{false};
        float Gain = 1.0f; // output factor, written by the playback step on every sample

      private:
        Clock Now;
        SlotHandOver HandOver;
    };

    Player* AddPlayer();

    std::vector<std::shared_ptr<Player>> Players;
};

} // namespace ZADRIX
