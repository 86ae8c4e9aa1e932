#pragma once

#include <atomic>
#include <functional>

#include "foundation/host_timing.h"
#include "foundation/program_globals.h"
#include "framework/shell/iplug_processor.h"
#include "framework/shell/iplug_structs.h"
#include "plugin/engine/render_request.h"

namespace ZADRIX
{

// Follows the host's transport and tempo sample by sample on the audio thread. It is its instance's
// store of the samples per beat, and what the instance's lengths, renders and stored texts read the
// rate and the tempo from (Timing); the program-wide values it publishes are never read for them,
// since another instance of the process may play at another rate and tempo meanwhile.
class SyncEngine : public HostTimingSource
{
  public:
    // The tempi a length is worked out at, in BPM: a host's tempo outside them is taken as the
    // nearest end. A host may send any number; at the slowest, the longest work length (8 bars)
    // lasts 32 minutes, 1.5e9 samples at 768 kHz, within what a chain's length in samples (an int)
    // holds, and at the fastest the shortest (1/512 bar) still lasts a few samples.
    static constexpr double kMinTempo = 1.0;
    static constexpr double kMaxTempo = 1000.0;
    // Samples per beat at a rate and a host's tempo, the tempo held within [kMinTempo, kMaxTempo];
    // 0 where the rate or the tempo is not a positive finite number (no tempo: the follower keeps
    // the one before).
    static double SamplesPerBeatAt(double sampleRate, double tempo) noexcept;

    // The framework processor is the one store of the host's sample rate (the host
    // sets it before processing starts); the follower reads it there. Sets the
    // starting samples per beat from it, at the processor's tempo. Not owned.
    // hostSetUp: the host has set the processor up (an activation), and its rate and
    // tempo are published to the whole program. A new instance passes false: its
    // processor's defaults are published only where nothing has been yet.
    void SetProcessor(const IPlugProcessor* processor, bool hostSetUp = true) noexcept;
    // The rate the host processes at; 0 without a processor.
    double GetSampleRate() const noexcept
    {
        const IPlugProcessor* processor = Processor.load(std::memory_order_relaxed);
        return processor ? processor->GetSampleRate() : 0.0;
    }
    // The host's rate and the samples per beat in force, from any thread. Between a host's new
    // set-up and the activation (or block) that takes it in, the samples per beat are still worked
    // out at the rate before: the tempo they stand for holds, at the rate the host has set.
    HostTiming Timing() const noexcept override
    {
        const double rate = GetSampleRate();
        double spb = SamplesPerBeat.load(std::memory_order_relaxed);
        const double at = SamplesPerBeatRate.load(std::memory_order_relaxed);
        if (at > 0.0 && rate > 0.0 && at != rate) spb *= rate / at;
        return {rate, spb};
    }

    void UpdateSyncEngine(const ITimeInfo* timeInfo, int i, int n) noexcept;
    // Before a block the host processes offline (the processor's IsOfflineBlock), ahead of its wait
    // for the sound in force. A real-time block publishes its tempo for the renders (a length in
    // note values is worked out at it) as it starts; an offline block publishes it here, and only
    // where the sound may change without a splice: where a note starts, and in the first offline
    // block after an activation or after real-time blocks. Elsewhere it keeps the tempo the sound
    // was rendered at, so that a tempo ramp asks for one render for each note, and none lands in
    // the middle of a note at a moment that depends on the machine's speed. A changed
    // samples-per-beat asks for its render (Request).
    void TakeOfflineBlockTiming(const ITimeInfo& timeInfo, bool noteStarts) noexcept;
    // The same as UpdateSyncEngine for every sample from `from` to `to` - 1 of a block of n;
    // the position is published once, for the last of them.
    void UpdateSyncEngineRun(const ITimeInfo* timeInfo, int from, int to, int n) noexcept;
    // What changed since the last take (idle step): the change flags, each taken and lowered at
    // once, so that a change a block makes meanwhile is taken by the next pass.
    struct TimingChanges
    {
        bool Tempo = false;
        bool SamplesPerBeat = false;
        bool SampleRate = false;
        // The asks of the samples-per-beat's changes, held until the length they set is applied.
        RenderRequest::Hold Asked;
    };
    TimingChanges TakeTimingChanges() noexcept;

    const std::function<void()>* OnTransportStopped = nullptr; // not owned; may be null
    // Where a changed samples-per-beat asks for its render, so that an offline block waits for it
    // (not owned; may be null).
    RenderRequest* Request = nullptr;
    RenderRequest::Pending SamplesPerBeatAsks;       // left by the blocks for TakeTimingChanges
    std::atomic<const ITimeInfo*> TimeInfo{nullptr}; // set at the first block; read by the idle step

    // Audio thread values; the idle thread reads the position and the change flags.
    std::atomic<double> SamplesPerBeat{0.0};
    std::atomic<double> SamplesPerBeatRate{0.0}; // the rate SamplesPerBeat was worked out at
    std::atomic<bool> SamplesPerBeatChanged{false};
    std::atomic<bool> SampleRateChanged{false};
    double BlockStartPPQ = 0.0;
    double BeatsPerSample = 0.0;
    double PPQ = 0.0;
    int LoopCount = 0;
    std::atomic<long long> PositionSamples{0};
    double Tempo = 0.0;
    std::atomic<bool> TempoChanged{false};
    bool Playing = false;
    bool Stopped = false; // true only during the sample in which the transport stopped
    bool LoopEnabled = false;
    bool InsideLoop = false;
    double LoopStart = 0.0, LoopEnd = 0.0;

  private:
    // The rate and the block's tempo published, the change flags raised; the samples per beat now.
    double PublishTiming(const ITimeInfo& timeInfo) noexcept;
    void Advance(int i) noexcept;
    void AdvancePPQ(int i) noexcept;

    // Atomic: a render reads the rate through Timing while an activation sets the processor again.
    std::atomic<const IPlugProcessor*> Processor{nullptr};
    double PreviousSamplesPerBeat = 0.0;
    double PreviousSampleRate = 0.0;
    double PreviousTempo = 0.0;
    bool PreviousPlaying = false;
    bool BlockTimingSeen = false; // a block told its timing since the processor was set
    bool LastBlockOffline = false;
};

} // namespace ZADRIX
