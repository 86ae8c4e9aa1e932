#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>

#include "framework/shell/iplug_structs.h"
#include "plugin/engine/bounded_queue.h"

namespace ZADRIX
{

class SyncEngine;

// Turns the host's note messages into sample-exact note starts and stops, monophonic, with the
// velocity sensitivity applied, and mirrors every start and stop to the MIDI output. Audio
// thread only, except VelocitySensitivity.
class MidiEngine
{
  public:
    static constexpr int kNoOff = INT_MAX;
    static constexpr int kInputCapacity = 1024;
    static constexpr int kNotesPerPitch = 8;
    static constexpr int kPitchCount = 128;
    static constexpr int kEventCapacity = 32;

    // Receives every message the scheduler sends; must not block or allocate.
    using MidiSink = void (*)(void* context, const IMidiMsg& msg) noexcept;

    struct Note
    {
        int Note = 0;
        int State = 0; // 1 waiting to start, 2 started, 3 finished
        IMidiMsg OnMsg;
        int OnCountdown = 0;
        IMidiMsg OffMsg;
        int OffCountdown = kNoOff;
    };
    struct NoteEvent
    {
        int Note = 0;
        int Channel = 0;
        int Velocity = 0; // sent velocity for starts, 0 for stops
    };
    struct HorizontalQueue
    {
        Queue<struct Note> Notes{kNotesPerPitch};
        int ActiveIndex = -1; // -1: not registered in the active list
        int Pitch = 0;
    };

    explicit MidiEngine(const SyncEngine* sync = nullptr, MidiSink sink = nullptr,
                        void* sinkContext = nullptr);

    // Before each block, for every incoming message.
    void ProcessMidiMsg(const IMidiMsg& msg) noexcept;
    // Once per output sample; afterwards NoteOns and NoteOffs hold this sample's events.
    void AudioThread(int i) noexcept;
    // After AudioThread: how many samples follow in which AudioThread would hand on no message
    // and so start or stop no note (INT_MAX while nothing is queued).
    int QuietSamples() const noexcept;
    // What AudioThread does for each of the next count samples, count <= QuietSamples(), with
    // the transport running on: events cleared, queued offsets and note countdowns counted down.
    void SkipQuiet(int count) noexcept;
    void InitNotes() noexcept;
    // Any thread, while the engine processes no sample: processing was switched off, or a bypass
    // faded out what sounded. Every note still held gets its note-off at the first sample
    // processed afterwards (sent to the MIDI output and recorded as a stop), notes not started yet
    // are forgotten, and messages still queued from before are dropped, so a key pressed again
    // after the pause plays.
    void ReleaseAllHeld() noexcept { ReleaseRequested.store(true, std::memory_order_release); }

    void SetVelocitySensitivity(float factor) noexcept
    {
        VelocitySensitivity.store(factor, std::memory_order_relaxed);
    }

    const SyncEngine* Sync = nullptr;
    MidiSink Sink = nullptr;
    void* SinkContext = nullptr;

    Queue<IMidiMsg> InputQueue{kInputCapacity};
    std::array<HorizontalQueue, kPitchCount> Pitches;
    Queue<HorizontalQueue*> Active{kPitchCount};
    int RetriggerGuard = 4;
    Queue<NoteEvent> NoteOns{kEventCapacity};
    Queue<NoteEvent> NoteOffs{kEventCapacity};
    bool Mono = true;
    std::atomic<float> VelocitySensitivity{1.0f};
    std::atomic<bool> ReleaseRequested{false}; // see ReleaseAllHeld

  private:
    void TakeReleaseRequest() noexcept;
    void Send(const IMidiMsg& msg) noexcept;
    void SendNoteOff(int pitch, int channel) noexcept;
    void Intake(IMidiMsg msg) noexcept;
    void NoteOn(IMidiMsg msg) noexcept;
    void NoteOff(const IMidiMsg& msg) noexcept;
    void Register(HorizontalQueue& p) noexcept;
    void Unregister(HorizontalQueue& p) noexcept;
    void Serve(int i) noexcept;
    void TransportStopped() noexcept;

    std::uint16_t UsedChannels = 0; // channels whose notes passed through since the last flush
};

} // namespace ZADRIX
