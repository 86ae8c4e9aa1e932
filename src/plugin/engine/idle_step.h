#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/engine/idle_queue.h"

namespace ZADRIX
{

class PlaybackEngine;
class HostParameters;
class HostStateHandOver;

// What a work-area length change does to the main chain's render length and curves.
struct RecordLengthPlan
{
    bool Valid = false; // false: nothing to apply (a new length that is not a positive number)
    int RenderLength = 0;
    bool Stretch = false;
    double Ratio = 1.0; // previous length / new render length, finite and positive
};

// The instrument's heartbeat outside the audio thread, in its fixed order. Steps whose subsystem
// lives elsewhere are hooks: an empty hook is skipped.
class IdleStep
{
  public:
    static constexpr int kWaveDesignLength = 4096;

    struct Hooks
    {
        std::function<bool()> HasGraphics;
        std::function<void()> Attach;
        std::function<void()> PixelBridgeUpdate;
        std::function<void()> ViewPortRequests;
        std::function<void()> NoteEnvelopeOnIdle;
        std::function<void()> ResetView; // the curve view back to its initial zoom and start
        // Loads a whole-instrument state text at once; fromHost for the host's own restore.
        std::function<bool(std::string_view text, bool fromHost)> LoadState;
        std::function<void()> ClearCompareSlots;
        std::function<void()> PresetManagerOnIdle;
        std::function<void()> AnimateGainLabelRect;
        std::function<void()> PendingPreset;
        std::function<void(bool transportChanged)> LengthSelectors;
        std::function<void()> WaveTableSwitchOnIdle;
        std::function<void()> DeviceManagersOnIdle;
        std::function<void()> RangeSelectorOnIdle;
        std::function<void()> DebugOverlay;
        std::function<void()> WaveDesignerRender;
        std::function<void()> ProcessRenders;
        std::function<void()> ChangeTracking;
        std::function<void()> SampleToDevicesOnIdle;
        std::function<void()> CursorAnimation;
        std::function<void()> StateChangedMark;
        std::function<void()> PublishStateCache;

        // Shutdown, in order.
        std::function<void()> TerminateRenders;
        std::function<void()> StopPresetScan;
        std::function<void()> StopSampleAnalysis;
        std::function<void()> RemoveAnalysisPanel;
        std::function<void()> RangeSelectorTerminate;

        // Work-area length change.
        std::function<double()> NewRecordLength;
        std::function<double()> PreviousRecordLength;
        std::function<bool()> IsWaveDesignChain;
        std::function<bool()> LengthModeStretches;
        std::function<bool()> LoadInProgress;
        std::function<void(int renderLength)> SetRenderLength;
        std::function<void(bool stretch, double ratio)> UpdateRecordLength;
        std::function<void()> UpdateViewLoop;
        std::function<void()> UpdateGridLinesAndResetView;
        std::function<void()> UpdateKick;
    };

    IdleStep(std::recursive_mutex& mutex, PlaybackEngine& engine, HostParameters& parameters,
             HostStateHandOver& hostState);

    void OnIdle();
    void ResetToInit();
    void RecordLengthChanged();
    void TerminateAllASyncs();

    static RecordLengthPlan PlanRecordLength(double previous, double next, bool waveDesign,
                                             bool lengthModeStretches, bool loadInProgress,
                                             bool sampleRateChanged) noexcept;

    std::atomic<bool> Ready{false}; // read without the mutex first
    bool WindowAttached = false;
    bool ResetPending = true;
    IdleQueue Queue; // the instance's deferred work; the Hub refers to it
    Hooks Hook;

  private:
    std::recursive_mutex& Mutex;
    PlaybackEngine& Engine;
    HostParameters& Parameters;
    HostStateHandOver& HostState;
};

} // namespace ZADRIX
