#pragma once

#include <atomic>
#include <functional>

#include "foundation/program_globals.h"
#include "framework/shell/iplug_structs.h"

namespace ZADRIX
{

// Follows the host's transport and tempo sample by sample on the audio thread.
class SyncEngine
{
  public:
    // hostSampleRate: the rate the host processes at; the owner keeps HostSampleRate up to date.
    explicit SyncEngine(double hostSampleRate = 44100.0);

    void UpdateSyncEngine(const ITimeInfo* timeInfo, int i, int n) noexcept;

    std::atomic<double> HostSampleRate{44100.0};               // written by the shell when the host sets it
    const std::function<void()>* OnTransportStopped = nullptr; // not owned; may be null
    std::atomic<const ITimeInfo*> TimeInfo{nullptr}; // set at the first block; read by the idle step

    // Audio thread values; the idle thread reads the rates, the position and the change flags.
    std::atomic<double> SamplesPerBeat{0.0};
    std::atomic<bool> SamplesPerBeatChanged{false};
    std::atomic<double> SampleRate{0.0};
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
    void Advance(int i) noexcept;

    double PreviousSamplesPerBeat = 0.0;
    double PreviousSampleRate = 0.0;
    double PreviousTempo = 0.0;
    bool PreviousPlaying = false;
};

} // namespace ZADRIX
