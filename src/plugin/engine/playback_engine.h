#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "framework/shell/iplug_structs.h"
#include "plugin/engine/audio_streamer.h"
#include "plugin/engine/midi_engine.h"
#include "plugin/engine/note_envelope_dsp.h"
#include "plugin/engine/render_hand_over.h"
#include "plugin/engine/sync_engine.h"

namespace ZADRIX
{

// The audio path of one instance: transport follower, note scheduler, the kick's two channel
// players fed by the render hand-over, the note envelope, velocity, gain ramp, the audition player
// and the output clamp. Its meaning is per sample (ProcessAudio); the plug-in plays whole blocks
// (ProcessBlock) with the same result. Neither takes a lock or allocates.
class PlaybackEngine
{
  public:
    static constexpr double kGainStepDb = 0.009999999776482582; // 0.01 in single precision
    static constexpr double kLnTenOverTwenty = 0.1151292546497;
    static constexpr double kOutputLimit = 1.2;
    static constexpr int kRenderFadeLength = 1000;
    static constexpr int kRetriggerFadeLength = 100;
    static_assert(kRenderFadeLength <= RenderHandOver::kFadeCapacity &&
                      kRetriggerFadeLength <= RenderHandOver::kFadeCapacity,
                  "the kick's players hold the fades the playback step asks for");
    // A note that cuts a sounding kick crossfades from the cut one into the new one over at least
    // this time, the same at every sample rate, and longer where the kick moves more softly.
    static constexpr double kCutFadeMs = 1.5;
    static constexpr int kCutFadeCapacity = 2048; // 1.5 ms up to 1.3 MHz; 42 ms at 48 kHz
    static constexpr int kChunk = 512;            // samples a block's run is worked on at a time

    explicit PlaybackEngine(MidiEngine::MidiSink sink = nullptr, void* sinkContext = nullptr);

    // One stereo output sample; the transport follower has been updated for sample i already.
    void ProcessAudio(int i, sample** inputs, sample** outputs, int channels) noexcept;
    // A whole block of n samples: for every sample what the transport follower's update and
    // ProcessAudio give, to the bit, with the work done once per run of samples between two
    // samples in which a message is handed on (and between a block's chunks) rather than once
    // per sample.
    void ProcessBlock(const ITimeInfo* timeInfo, sample** outputs, int channels, int n) noexcept;

    // The gain in force is taken without a ramp at the next sample that starts from silence:
    // processing starts (activation, a state load) at the user's gain, not on a ramp from 0 dB, so
    // an export after a restore plays the restored gain from its first sample. While anything
    // sounds, the gain ramps to it as to any change that arrives while playing: a restore never
    // steps the kick that sounds.
    void StartAtGainInForce() noexcept { GainStartAsked.fetch_add(1, std::memory_order_release); }
    // Any thread: the kick that sounds stops before the next sample (the host stopped processing:
    // what it processes next starts from silence, as a host resets an instrument before an
    // export). Notes that come with that sample still start.
    void StopSounding() noexcept { StopPending.store(true, std::memory_order_release); }

    SyncEngine Sync;
    MidiEngine Midi;
    EnvelopeShapeValues ShapeValues{};
    NoteEnvelopeDSP Envelope;
    // The main chain's hand-over: its renders and the kick's two players. Borrowed from the chain,
    // set before processing starts; null plays no kick.
    RenderHandOver* Kick = nullptr;
    AudioStreamer::Player* Audition = nullptr; // not owned; may be null

    std::atomic<double> GainDb{0.0};
    double GainRamped = 0.0;
    double NoteVelocity = 127.0;
    std::atomic<bool> RetriggerRequested{false};
    // Starts at the gain in force asked for (see StartAtGainInForce); those up to GainStartTaken
    // are taken. Counted, so that one asked while the last is taken is not lost with it.
    std::atomic<std::uint32_t> GainStartAsked{1};
    std::atomic<bool> StopPending{false}; // see StopSounding
    std::atomic<bool> Limiter{false};

  private:
    // ProcessAudio's steps: before the output (the scheduler, a new render, the sample's note
    // start or stop) and after the envelope and players (gain, velocity, the cut kick's fade,
    // the audition).
    void StartSample(int i) noexcept;
    // Whether anything may be heard from the next sample on without a new start: a kick player
    // short of its silent tail or fading, the cut kick's fade, the audition.
    bool Sounding() const noexcept;
    bool GainStartWaits() const noexcept
    {
        return GainStartAsked.load(std::memory_order_relaxed) != GainStartTaken;
    }
    // Where nothing sounds, the gain asked to start at is in force from the next sample.
    void TakeGainStartInSilence() noexcept;
    void FinishSample(double e, double& left, double& right) noexcept;
    void TakeGainInForce() noexcept;
    void RenderChunk(int from, int to, sample** outputs, int channels) noexcept;
    void RenderStraight(AudioStreamPlayer* player, const double* e, int from, int count, double velocity,
                        double gain, double* scratch, sample* out) noexcept;
    void TakeNewRender(RenderHandOver& kick) noexcept;
    void Stop() noexcept;
    // Keeps what the cut kick would have played next, faded out, and the new note's weight under it.
    void StartCutFade(RenderHandOver& kick, double newVelocityFactor) noexcept;

    std::uint32_t GainStartTaken = 0;
    double VelocityForFactor = 127.0; // NoteVelocity the factor belongs to
    double VelocityFactor = 1.0;      // NoteVelocity / 127
    double GainForRamped = 0.0;       // GainRamped the two cached gains belong to
    double LinearGain = 1.0;
    float AuditionGain = 1.0f;
    double LastEnvelope = 1.0; // the envelope's value of the last sample

    // The cut kick's fade-out at its own envelope level and velocity, without the output gain.
    // The three are read only below CutTailLength, where StartCutFade wrote them first, so they
    // start unset: an instance does not clear their 48 KB when it is made.
    std::array<double, kCutFadeCapacity> CutTailL, CutTailR;
    // The new note's weight under the fade: 1 minus the cut kick's.
    std::array<double, kCutFadeCapacity> CutFadeIn;
    int CutTailIndex = 0;
    int CutTailLength = 0;

    // A chunk's envelope values and both players' samples.
    std::array<double, kChunk> ChunkEnvelope{}, ChunkLeft{}, ChunkRight{};
};

} // namespace ZADRIX
