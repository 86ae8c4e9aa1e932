// The host-facing half of a plug-in that is not tied to one plug-in format:
// the state-call guard, the idle timer and the parameter edits that go out
// to the host.
//
// Threads: the host's main thread (the one that called initialize) owns
// every call into the host, and it calls the host only from its run loop's
// turns (the editor's events, idle ticks and wake-ups), never from inside one
// of the host's calls into the plug-in: hosts hold their own locks around
// those calls (a state restore, a parameter change) and take them again in
// their component handler. Everything raised elsewhere (inside a host call,
// on the fallback idle thread, on a worker) is queued and sent at the run
// loop's next turn; a host call on the main thread that queued something asks
// for that turn at once. Without an editor there is no run loop, and the
// queue waits for one.
#pragma once

#include "framework/graphics/ig_editor_delegate.h"
#include "framework/shell/iplug_plugin_base.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ZADRIX
{

// The plug-in is its own editor delegate: parameter edits from the editor take the
// shell's road to the host, and the graphics context lives on the plug-in.
class IPlugAPIBase : public IPluginBase, public IGEditorDelegate
{
  public:
    static constexpr int kIdleIntervalMs = 20;
    // A state call gives up when the guard stays held longer than this.
    static constexpr int64_t kStateCallWaitNs = 1'999'999'999;

    explicit IPlugAPIBase(const Config& config);
    ~IPlugAPIBase() override;

    // A parameter change. From the host's audio callback sampleOffset is the
    // position in the block (>= 0) and the call is on the audio thread: it
    // must not lock or allocate. Every other source passes -1 and runs off
    // the audio thread.
    virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset) {}
    // One idle pass; never re-entered, and never concurrent with a state call unless
    // StateCallsWaitForIdle says the state calls need not wait for it.
    virtual void OnIdle() {}
    // The host switched processing on or off (its main thread, never during
    // process()). Work that must be ready before the first block, such as
    // taking up a new sample rate, runs here.
    virtual void OnActivate(bool active) {}
    // The host started or stopped calling process() (any thread, never during
    // process()); only light work, such as letting go of held notes and
    // silencing what sounds (hosts stop and start processing to reset a plug-in).
    virtual void OnProcessingChanged(bool processing) {}
    // The plug-in's part of the host state (the shell appends the bypass word).
    virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
    // The one reader of the plug-in's part of a host chunk, from startPos: with
    // kCheck it walks the chunk and changes nothing, with kRestore it walks it
    // the same way and applies what it read. Returns the position after what
    // was read, or a negative value when the chunk is malformed.
    virtual int ReadHostChunk(const IByteChunk& chunk, int startPos, EChunkRead mode)
    {
        return UnserializeParams(chunk, startPos, mode);
    }
    // A restore checks the whole chunk first, so that a bad one is refused
    // before anything is applied.
    int CheckStateChunk(const IByteChunk& chunk, int startPos)
    {
        return ReadHostChunk(chunk, startPos, EChunkRead::kCheck);
    }
    int UnserializeState(const IByteChunk& chunk, int startPos)
    {
        return ReadHostChunk(chunk, startPos, EChunkRead::kRestore);
    }

    // Program-side change: store, one bare performEdit (no gesture), then
    // OnParamChange(idx, kUI, -1).
    void SetParameterValue(int paramIdx, double normalizedValue);
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    double GetParamNormalized(int paramIdx) const override;
    // Re-announces every parameter in one group edit and marks the host project modified.
    void DirtyParametersFromUI();

    // One tick of the idle timer: skipped entirely while a state call holds
    // the guard; otherwise the queued editor notifications, then OnIdle.
    void ProcessIdleTasks();

    // For the editor view: while an editor is open the idle ticks come from
    // the host's run loop. HandIdleToRunLoop stops (and joins) the fallback
    // thread; the view then calls OnRunLoopIdleTimer every kIdleIntervalMs on
    // the host's main thread. TakeIdleBackFromRunLoop restarts the fallback
    // when the view goes away. Both on the host's main thread.
    void HandIdleToRunLoop();
    void TakeIdleBackFromRunLoop();
    void OnRunLoopIdleTimer();
    bool IdleIsOnRunLoop() const;

    // Any thread: asks for an idle pass as soon as the idle side can run one instead of at its
    // next tick (a finished render is handed over at once). The fallback thread wakes; a run
    // loop learns of it through IdleWakeFd, which becomes readable and stays so until
    // OnIdleWakeFd. Lock-free but for the fallback thread's own mutex.
    void WakeIdle() noexcept;
    // The descriptor a run loop watches for WakeIdle (-1 when none could be made); it lives as
    // long as this object.
    int IdleWakeFd() const noexcept { return mIdleWakeFd; }
    // The run loop's handler of IdleWakeFd (host main thread): clears it and runs the pass.
    void OnIdleWakeFd();
    // Any thread: asks for a pass at once (WakeIdle) for work that a pass does, such as starting a
    // render an edit asked for. Inside a pass it does nothing, since passes that woke each other
    // would chase one another, and inside one of the host's calls neither: the host's calls do
    // their own work to the end (an activation renders what it loads) or leave it to the next
    // tick (a restore), and a pass woken by them would run beside the host's next calls. The work
    // then waits for the next pass. Lock-free as WakeIdle.
    void AskForIdlePass() noexcept;
    // Whether the calling thread is inside an idle pass (ProcessIdleTasks).
    static bool InsideIdlePass() noexcept;
    // Marks the calling thread as inside one of the run loop's turns for the scope's life: the
    // host's main thread, between the host's calls, where the host may be called. The editor
    // view's run-loop handlers open one. Nests.
    class RunLoopTurn
    {
      public:
        RunLoopTurn() noexcept;
        ~RunLoopTurn();
        RunLoopTurn(const RunLoopTurn&) = delete;
        RunLoopTurn& operator=(const RunLoopTurn&) = delete;
    };
    static bool InsideRunLoopTurn() noexcept;
    // Marks the calling thread as inside one of the host's calls into the plug-in for the scope's
    // life: not a run-loop turn, even when the host makes the call from inside one of ours (an
    // edit the host answers at once). Nests.
    class HostCallScope
    {
      public:
        HostCallScope() noexcept;
        ~HostCallScope();
        HostCallScope(const HostCallScope&) = delete;
        HostCallScope& operator=(const HostCallScope&) = delete;

      private:
        int mTurnDepth;
    };
    static bool InsideHostCall() noexcept;

    // Whether the host's state calls must wait for idle passes. A plug-in whose state calls touch
    // only what is safe across threads (a queue under its own lock, a triple buffer, atomic
    // parameters) answers false: its state calls then wait only for each other, so a long load
    // in an idle pass never makes the host's save or restore fail.
    virtual bool StateCallsWaitForIdle() const { return true; }

    // The state-call guard: a byte, 0 free and 1 held.
    bool TryTakeStateCallGuard() noexcept;
    // Retries with sched_yield; false after kStateCallWaitNs.
    bool TakeStateCallGuardWithTimeout() noexcept;
    // Retries with sched_yield without a limit (editor attach and removal).
    void TakeStateCallGuardSpinning() noexcept;
    void ReleaseStateCallGuard() noexcept;
    // The guard the host's state calls share when they do not wait for idle passes; the same
    // limit of kStateCallWaitNs.
    bool TakeHostStateCallGuardWithTimeout() noexcept;
    void ReleaseHostStateCallGuard() noexcept;

  protected:
    // Calls the shell forwards to the host's component handler.
    struct HostNotification
    {
        enum Kind
        {
            kBeginEdit,
            kPerformEdit,
            kEndEdit,
            kStartGroupEdit,
            kFinishGroupEdit,
            kSetDirty,
            kRestartParamValues
        };
        Kind kind;
        int paramIdx;
        double value;
    };
    // Delivers one notification to the host; always on the host's main thread.
    virtual void SendToHost(const HostNotification& notification) = 0;
    // Sends at once inside a run-loop turn on the host's main thread, else queues for the next turn.
    void Notify(const HostNotification& notification);

    // Call from initialize (records the host's main thread) and terminate.
    void StartIdle();
    // Stops idle ticks and joins the fallback thread. Idempotent. A subclass
    // whose OnIdle touches its own members calls this first in its destructor.
    void StopIdle();
    // Sends what was queued; a no-op outside a run-loop turn on the host's main thread.
    // dropQueuedValues drops the queued edits' values first (anywhere): a restore replaces every
    // one of them, and a host given them afterwards would put the values from before it back.
    void FlushHostNotifications(bool dropQueuedValues = false);
    bool OnMainThread() const;
    // Marks a parameter for OnParamChangeUI in the next idle pass, which passes on the source of
    // its newest mark (lock-free): the editor side tells a restore's values from a host's change.
    void QueueParamChangeForUI(int paramIdx, EParamSource source = kHost) noexcept;

  private:
    static constexpr size_t kMaxQueuedNotifications = 4096;

    // Makes the run loop's wake-up descriptor readable while the idle ticks come from a run loop.
    bool WakeRunLoop() noexcept;
    void StartFallbackThread();
    void StopFallbackThread();
    void FallbackLoop();

    std::atomic<uint8_t> mStateCallGuard{0};
    std::atomic<uint8_t> mHostStateCallGuard{0};

    // Per parameter, the source of its newest pending mark plus one; 0 when none is pending.
    std::unique_ptr<std::atomic<uint8_t>[]> mParamUIPending;
    std::unique_ptr<std::atomic<int>[]> mOpenGestures;

    std::atomic<std::thread::id> mMainThread{};
    std::mutex mNotifyMutex;
    std::vector<HostNotification> mQueuedNotifications;

    // Idle source control (host main thread).
    std::mutex mIdleControlMutex;
    bool mIdleWanted = false;
    std::atomic<bool> mIdleOnRunLoop{false};
    // Fallback thread.
    std::thread mIdleThread;
    std::mutex mIdleMutex;
    std::condition_variable mIdleWake;
    bool mIdleStop = false;
    bool mIdleWakeRequested = false; // guarded by mIdleMutex
    int mIdleWakeFd = -1;            // an eventfd, see WakeIdle
};

// Holds the state-call guard for a scope once taken; releases it on every exit.
class StateCallGuardHolder
{
  public:
    explicit StateCallGuardHolder(IPlugAPIBase& plug) : mPlug(plug) {}
    ~StateCallGuardHolder()
    {
        if (mHeld) mPlug.ReleaseStateCallGuard();
    }
    StateCallGuardHolder(const StateCallGuardHolder&) = delete;
    StateCallGuardHolder& operator=(const StateCallGuardHolder&) = delete;

    bool TakeWithTimeout() { return mHeld = mPlug.TakeStateCallGuardWithTimeout(); }
    bool TryTake() { return mHeld = mPlug.TryTakeStateCallGuard(); }
    void TakeSpinning()
    {
        mPlug.TakeStateCallGuardSpinning();
        mHeld = true;
    }

  private:
    IPlugAPIBase& mPlug;
    bool mHeld = false;
};

// The guard of one host state call (getState, setState): the state-call guard, or the host calls'
// own guard when the plug-in's state calls need not wait for idle passes. Released on every exit.
class HostStateCallGuard
{
  public:
    explicit HostStateCallGuard(IPlugAPIBase& plug) : mPlug(plug), mWithIdle(plug.StateCallsWaitForIdle()) {}
    ~HostStateCallGuard()
    {
        if (!mHeld) return;
        if (mWithIdle)
            mPlug.ReleaseStateCallGuard();
        else
            mPlug.ReleaseHostStateCallGuard();
    }
    HostStateCallGuard(const HostStateCallGuard&) = delete;
    HostStateCallGuard& operator=(const HostStateCallGuard&) = delete;

    bool TakeWithTimeout()
    {
        return mHeld = mWithIdle ? mPlug.TakeStateCallGuardWithTimeout()
                                 : mPlug.TakeHostStateCallGuardWithTimeout();
    }

  private:
    IPlugAPIBase& mPlug;
    const bool mWithIdle;
    bool mHeld = false;
};

} // namespace ZADRIX
