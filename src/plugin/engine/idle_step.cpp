/*
 * Runs the instance's idle pass under the shared recursive mutex. It runs the queued idle
 * functions, then a fixed order of optional hooks. On the first pass it may reset to the initial
 * preset; otherwise it applies at most one queued host restore, then pushes velocity to the host.
 * It also plans and applies record-length changes and stops the asynchronous work, calling only
 * the hooks that are set.
 */
#include "plugin/engine/idle_step.h"

#include <cfloat>
#include <cmath>

#include "plugin/engine/host_parameters.h"
#include "plugin/engine/host_state_hand_over.h"
#include "plugin/engine/initial_preset.h"
#include "plugin/engine/playback_engine.h"

namespace ZADRIX
{

namespace
{
template <class F, class... A> void Run(const F& hook, A&&... args)
{
    // An unset hook is skipped, so every hook is optional.
    if (hook) hook(std::forward<A>(args)...);
}
} // namespace

IdleStep::IdleStep(std::recursive_mutex& mutex, PlaybackEngine& engine, HostParameters& parameters,
                   HostStateHandOver& hostState)
    : Mutex(mutex), Engine(engine), Parameters(parameters), HostState(hostState)
{
}

void IdleStep::OnIdle()
{
    // Checked before locking to avoid the lock when not ready, and again after it in case Ready
    // changed while waiting.
    if (!Ready.load()) return;
    std::lock_guard lock(Mutex);
    if (!Ready.load()) return;

    Queue.RunOnIdleFuncs();
    if (Hook.HasGraphics && Hook.HasGraphics()) Run(Hook.Attach);
    Run(Hook.PixelBridgeUpdate);
    Run(Hook.ViewPortRequests);
    Run(Hook.NoteEnvelopeOnIdle);

    // A pass that handles the reset does not also take a restore; a queued restore waits for the
    // next pass.
    if (ResetPending)
    {
        ResetPending = false;
        // A host restore that arrived before the first pass wins over the initial sound.
        if (!HostState.HasQueued())
        {
            ResetToInit();
            Run(Hook.ResetView);
        }
    }
    else if (HostState.OnIdle())
    {
        // Applied here rather than after the first audio block: a host that restores and saves
        // without ever processing audio still saves the restored sound.
        HostState.Busy.store(true);
        bool applied = true;
        // Busy is raised around LoadState so that OnIdle hands nothing further over meanwhile.
        if (Hook.LoadState) applied = Hook.LoadState(HostState.HandOverText, HostState.HandOverHostStateRestore);
        HostState.Busy.store(false);
        // A load that reports failure keeps its text pending, so a save made now still stores it.
        if (applied) HostState.LoadApplied();
    }

    Parameters.PushVelocityToHostOnIdle();

    // Deferred user-interface work waits until the host has processed audio once.
    if (Engine.Sync.TimeInfo.load(std::memory_order_acquire)) Queue.RunOnIdleFuncStack();

    if (WindowAttached) Run(Hook.PresetManagerOnIdle);
    Run(Hook.AnimateGainLabelRect);
    Run(Hook.PendingPreset);
    // The three flags are read here and cleared only after the hooks below, so each hook in the
    // pass sees the same change.
    const bool transportChanged = Engine.Sync.TempoChanged.load() ||
                                  Engine.Sync.SamplesPerBeatChanged.load() ||
                                  Engine.Sync.SampleRateChanged.load();
    Run(Hook.LengthSelectors, transportChanged);
    Run(Hook.WaveTableSwitchOnIdle);
    Run(Hook.DeviceManagersOnIdle);
    Run(Hook.RangeSelectorOnIdle);
    Run(Hook.DebugOverlay);
    Run(Hook.WaveDesignerRender);
    Run(Hook.ProcessRenders);
    Run(Hook.ChangeTracking);
    Run(Hook.SampleToDevicesOnIdle);
    Engine.Sync.TempoChanged.store(false);
    Engine.Sync.SamplesPerBeatChanged.store(false);
    Engine.Sync.SampleRateChanged.store(false);
    Run(Hook.CursorAnimation);
    Run(Hook.StateChangedMark);
    Run(Hook.PublishStateCache);
}

void IdleStep::ResetToInit()
{
    std::lock_guard lock(Mutex);
    Run(Hook.ClearCompareSlots);
    // false: the initial preset is not the host's own restore.
    if (Hook.LoadState) Hook.LoadState(InitialPresetText(), false);
}

RecordLengthPlan IdleStep::PlanRecordLength(double previous, double next, bool waveDesign,
                                            bool lengthModeStretches, bool loadInProgress,
                                            bool sampleRateChanged) noexcept
{
    RecordLengthPlan plan;
    // With no previous length, the new one stands in for it, so the ratio comes out near 1.
    if (previous == -DBL_MAX) previous = next;
    // Wave design always renders a fixed length. Otherwise the length rounds up, so 22050.4
    // becomes 22051, and anything under 1, non-finite or beyond int range is rejected.
    if (waveDesign)
        plan.RenderLength = kWaveDesignLength;
    else if (std::isfinite(next) && next >= 1.0 && next <= 2147483647.0)
        plan.RenderLength = static_cast<int>(std::ceil(next));
    else
        return plan; // a length of 0 (a tempo of 0) or worse changes nothing
    plan.Valid = true;
    // Curves stretch only in the stretching length mode, never during a load or after a
    // sample-rate change.
    plan.Stretch = lengthModeStretches && !loadInProgress && !sampleRateChanged;
    // For example, a previous 44100.7 and RenderLength 22051 give 44100 / 22051, about 2.0.
    const double ratio = std::isfinite(previous) ? std::trunc(previous) / plan.RenderLength : 0.0;
    // Stretching by a ratio that is not a positive number would destroy every curve.
    if (!(ratio > 0.0) || !std::isfinite(ratio)) plan.Stretch = false;
    // Without stretching the ratio is 1, which leaves curves unchanged.
    plan.Ratio = plan.Stretch ? ratio : 1.0;
    return plan;
}

void IdleStep::RecordLengthChanged()
{
    std::lock_guard lock(Mutex);
    if (!Hook.NewRecordLength) return;
    const double next = Hook.NewRecordLength();
    const double previous = Hook.PreviousRecordLength ? Hook.PreviousRecordLength() : -DBL_MAX;
    const RecordLengthPlan plan =
        PlanRecordLength(previous, next, Hook.IsWaveDesignChain && Hook.IsWaveDesignChain(),
                         Hook.LengthModeStretches && Hook.LengthModeStretches(),
                         Hook.LoadInProgress && Hook.LoadInProgress(), Engine.Sync.SampleRateChanged.load());
    // An invalid plan leaves renders, length and views untouched.
    if (!plan.Valid) return;
    // Renders are terminated before the new length is set.
    Run(Hook.TerminateRenders);
    Run(Hook.SetRenderLength, plan.RenderLength);
    Run(Hook.UpdateRecordLength, plan.Stretch, plan.Ratio);
    Run(Hook.UpdateViewLoop);
    Run(Hook.UpdateGridLinesAndResetView);
    Run(Hook.UpdateKick);
}

void IdleStep::TerminateAllASyncs()
{
    // Holding the shared mutex keeps an idle pass from running while the asynchronous work is
    // stopped.
    std::lock_guard lock(Mutex);
    Run(Hook.TerminateRenders);
    Run(Hook.StopPresetScan);
    Run(Hook.StopSampleAnalysis);
    Run(Hook.RemoveAnalysisPanel);
    Run(Hook.RangeSelectorTerminate);
}

} // namespace ZADRIX
