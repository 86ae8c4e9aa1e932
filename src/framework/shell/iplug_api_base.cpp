/*
 * Implements the format-independent half of the plug-in's host side. Notify sends a host
 * notification straight away only on the main thread inside a run-loop turn; anywhere else it
 * queues it under mNotifyMutex, and FlushHostNotifications sends the queue at the next turn with
 * fresh parameter values. Thread-local depth counters mark run-loop turns, host calls and idle
 * passes, which is how Notify and AskForIdlePass choose what to do. Idle passes come either from a
 * fallback thread or from the editor's run loop (its timer and an eventfd), never both, and each
 * pass first takes the state-call guard, an atomic byte taken with compare-exchange.
 */
#include "framework/shell/iplug_api_base.h"

#include <algorithm>
#include <chrono>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace ZADRIX
{

namespace
{
// How deep the current thread is inside run-loop turns, idle passes and the host's calls.
thread_local int tRunLoopTurnDepth = 0;
// Counters, not flags, so that nested scopes unwind correctly; being thread_local, a mark on one
// thread never affects another.
thread_local int tIdlePassDepth = 0;
thread_local int tHostCallDepth = 0;
} // namespace

IPlugAPIBase::RunLoopTurn::RunLoopTurn() noexcept
{
    ++tRunLoopTurnDepth;
}

IPlugAPIBase::RunLoopTurn::~RunLoopTurn()
{
    --tRunLoopTurnDepth;
}

bool IPlugAPIBase::InsideRunLoopTurn() noexcept
{
    return tRunLoopTurnDepth > 0;
}

// Zeroes the turn depth for the call and puts it back afterwards: with depth 1, a host call made
// from inside our turn runs at depth 0, so Notify queues, and depth returns to 1 when the call
// ends.
IPlugAPIBase::HostCallScope::HostCallScope() noexcept : mTurnDepth(std::exchange(tRunLoopTurnDepth, 0))
{
    ++tHostCallDepth;
}

IPlugAPIBase::HostCallScope::~HostCallScope()
{
    --tHostCallDepth;
    tRunLoopTurnDepth = mTurnDepth;
}

bool IPlugAPIBase::InsideHostCall() noexcept
{
    return tHostCallDepth > 0;
}

// Bases are built before members, so NParams() comes from an already constructed IPluginBase; the
// arrays never grow, so every index used must stay below that count.
IPlugAPIBase::IPlugAPIBase(const Config& config)
    : IPluginBase(config), IGEditorDelegate(config.plugWidth, config.plugHeight),
      mParamUIPending(std::make_unique<std::atomic<uint8_t>[]>(static_cast<size_t>(NParams()))),
      mOpenGestures(std::make_unique<std::atomic<int>[]>(static_cast<size_t>(NParams())))
{
    for (int i = 0; i < NParams(); ++i)
    {
        mParamUIPending[static_cast<size_t>(i)].store(0);
        mOpenGestures[static_cast<size_t>(i)].store(0);
    }
    mQueuedNotifications.reserve(64);
    // On failure the descriptor stays -1, and WakeRunLoop and OnIdleWakeFd then skip it.
    mIdleWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

IPlugAPIBase::~IPlugAPIBase()
{
    // The fallback thread is joined first, so no pass is running when the descriptor closes.
    StopIdle();
    if (mIdleWakeFd >= 0) close(mIdleWakeFd);
}

// ---- parameter edits going out to the host --------------------------------

void IPlugAPIBase::SetParameterValue(int paramIdx, double normalizedValue)
{
    IParam* param = GetParam(paramIdx);
    if (!param) return;
    param->SetNormalized(normalizedValue);
    // Sends the value read back from the parameter, not the one passed in.
    Notify({HostNotification::kPerformEdit, paramIdx, param->GetNormalized()});
    OnParamChange(paramIdx, kUI, -1);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
    IParam* param = GetParam(paramIdx);
    if (!param) return;
    param->SetNormalized(normalizedValue);
    // Inside an open gesture the edit joins it; otherwise it is wrapped in its own begin and end
    // so the host always sees a complete gesture.
    const bool inGesture = mOpenGestures[static_cast<size_t>(paramIdx)].load() > 0;
    if (!inGesture) Notify({HostNotification::kBeginEdit, paramIdx, 0.0});
    Notify({HostNotification::kPerformEdit, paramIdx, param->GetNormalized()});
    if (!inGesture) Notify({HostNotification::kEndEdit, paramIdx, 0.0});
    OnParamChange(paramIdx, kUI, -1);
    OnParamChangeUI(paramIdx, kUI);
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
    if (!GetParam(paramIdx)) return;
    // fetch_add returns the earlier count, so only the first opener sends kBeginEdit and nested
    // begins share one gesture.
    if (mOpenGestures[static_cast<size_t>(paramIdx)].fetch_add(1) == 0)
        Notify({HostNotification::kBeginEdit, paramIdx, 0.0});
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx)
{
    if (!GetParam(paramIdx)) return;
    std::atomic<int>& open = mOpenGestures[static_cast<size_t>(paramIdx)];
    int count = open.load();
    // An unmatched end is ignored rather than closing a gesture the host never saw opened.
    while (count > 0 && !open.compare_exchange_weak(count, count - 1))
    {
    }
    if (count == 1) Notify({HostNotification::kEndEdit, paramIdx, 0.0});
}

double IPlugAPIBase::GetParamNormalized(int paramIdx) const
{
    const IParam* param = GetParam(paramIdx);
    // An unknown index reads as 0.0.
    return param ? param->GetNormalized() : 0.0;
}

void IPlugAPIBase::DirtyParametersFromUI()
{
    Notify({HostNotification::kStartGroupEdit, -1, 0.0});
    for (int i = 0; i < NParams(); ++i)
    {
        Notify({HostNotification::kBeginEdit, i, 0.0});
        Notify({HostNotification::kPerformEdit, i, GetParam(i)->GetNormalized()});
        Notify({HostNotification::kEndEdit, i, 0.0});
    }
    Notify({HostNotification::kFinishGroupEdit, -1, 0.0});
    Notify({HostNotification::kSetDirty, -1, 1.0});
}

bool IPlugAPIBase::OnMainThread() const
{
    return mMainThread.load() == std::this_thread::get_id();
}

void IPlugAPIBase::Notify(const HostNotification& notification)
{
    const bool mainThread = OnMainThread();
    if (mainThread && InsideRunLoopTurn())
    {
        // The queue goes out first, so the host hears notifications in the order they were raised.
        FlushHostNotifications();
        SendToHost(notification);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mNotifyMutex);
        // One request to read every value again covers any number of restores before it goes out.
        const bool restartQueued = notification.kind == HostNotification::kRestartParamValues &&
                                   std::any_of(mQueuedNotifications.begin(), mQueuedNotifications.end(),
                                               [](const HostNotification& n)
                                               { return n.kind == HostNotification::kRestartParamValues; });
        // Once the queue holds kMaxQueuedNotifications entries, further notifications are dropped.
        if (!restartQueued && mQueuedNotifications.size() < kMaxQueuedNotifications)
            mQueuedNotifications.push_back(notification);
    }
    // Raised inside one of the host's calls on its main thread: the host hears of it on the run
    // loop's next turn, once the call has returned and the host has let go of its locks.
    if (mainThread) WakeRunLoop();
}

void IPlugAPIBase::FlushHostNotifications(bool dropQueuedValues)
{
    std::vector<HostNotification> pending;
    {
        std::lock_guard<std::mutex> lock(mNotifyMutex);
        // Dropping happens before the thread check, so it works from any thread even when nothing
        // is sent.
        if (dropQueuedValues)
            std::erase_if(mQueuedNotifications,
                          [](const HostNotification& n) { return n.kind == HostNotification::kPerformEdit; });
        // Outside a main-thread turn the queue is kept for a later flush.
        if (!OnMainThread() || !InsideRunLoopTurn() || mQueuedNotifications.empty()) return;
        pending.swap(mQueuedNotifications);
    }
    // Sent without the lock: the host may call straight back into us.
    for (HostNotification n : pending)
    {
        // The value queued may be stale by now (a restore, a host change in a block): the host is
        // told the value the parameter has, never one it would put back over a newer one.
        if (n.kind == HostNotification::kPerformEdit)
            if (const IParam* param = GetParam(n.paramIdx)) n.value = param->GetNormalized();
        SendToHost(n);
    }
}

void IPlugAPIBase::QueueParamChangeForUI(int paramIdx, EParamSource source) noexcept
{
    // The source is stored plus one so 0 can mean nothing pending; a later mark overwrites an
    // earlier one, and indices out of range are ignored.
    if (paramIdx >= 0 && paramIdx < NParams())
        mParamUIPending[static_cast<size_t>(paramIdx)].store(static_cast<uint8_t>(source + 1),
                                                             std::memory_order_release);
}

// ---- the state-call guard -------------------------------------------------

namespace
{
bool TryTake(std::atomic<uint8_t>& guard) noexcept
{
    uint8_t expected = 0;
    // Acquire pairs with the release stores that free the guard, so the holder's writes are
    // visible to the next taker.
    return guard.compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

bool TakeWithin(std::atomic<uint8_t>& guard, int64_t limitNs) noexcept
{
    const auto start = std::chrono::steady_clock::now();
    while (!TryTake(guard))
    {
        const auto waited = std::chrono::steady_clock::now() - start;
        // Measured on the steady clock, so changes to the wall clock do not shorten or lengthen
        // the wait.
        if (std::chrono::duration_cast<std::chrono::nanoseconds>(waited).count() > limitNs) return false;
        // Gives up the processor so the holder can finish and release the guard.
        sched_yield();
    }
    return true;
}
} // namespace

bool IPlugAPIBase::TryTakeStateCallGuard() noexcept
{
    return TryTake(mStateCallGuard);
}

bool IPlugAPIBase::TakeStateCallGuardWithTimeout() noexcept
{
    return TakeWithin(mStateCallGuard, kStateCallWaitNs);
}

bool IPlugAPIBase::TakeHostStateCallGuardWithTimeout() noexcept
{
    // A separate byte: host state calls exclude one another through it without waiting for idle
    // passes.
    return TakeWithin(mHostStateCallGuard, kStateCallWaitNs);
}

void IPlugAPIBase::ReleaseHostStateCallGuard() noexcept
{
    mHostStateCallGuard.store(0, std::memory_order_release);
}

void IPlugAPIBase::TakeStateCallGuardSpinning() noexcept
{
    while (!TryTakeStateCallGuard())
        sched_yield();
}

void IPlugAPIBase::ReleaseStateCallGuard() noexcept
{
    mStateCallGuard.store(0, std::memory_order_release);
}

// ---- idle -----------------------------------------------------------------

void IPlugAPIBase::ProcessIdleTasks()
{
    StateCallGuardHolder guard(*this);
    // A tick that finds the guard held is skipped, not delayed; the holder releases it on every
    // exit.
    if (!guard.TryTake()) return;
    // Marks the pass for AskForIdlePass; its destructor also runs when the pass throws.
    struct InPass
    {
        InPass() noexcept { ++tIdlePassDepth; }
        ~InPass() { --tIdlePassDepth; }
    } inPass;
    try
    {
        for (int i = 0; i < NParams(); ++i)
        {
            // The mark is cleared before the handler runs, so a mark set during OnParamChangeUI
            // waits for the next pass.
            const uint8_t mark =
                mParamUIPending[static_cast<size_t>(i)].exchange(0, std::memory_order_acq_rel);
            if (mark != 0) OnParamChangeUI(i, static_cast<EParamSource>(mark - 1));
        }
        OnIdle();
    }
    catch (...)
    {
        // An idle pass that throws is abandoned; the next tick runs normally.
    }
}

void IPlugAPIBase::StartIdle()
{
    std::lock_guard<std::mutex> lock(mIdleControlMutex);
    // OnMainThread compares against the thread recorded here.
    mMainThread.store(std::this_thread::get_id());
    mIdleWanted = true;
    // Only one idle source runs: no fallback thread while the run loop ticks.
    if (!mIdleOnRunLoop.load()) StartFallbackThread();
}

void IPlugAPIBase::StopIdle()
{
    std::lock_guard<std::mutex> lock(mIdleControlMutex);
    mIdleWanted = false;
    mIdleOnRunLoop.store(false);
    StopFallbackThread();
}

void IPlugAPIBase::HandIdleToRunLoop()
{
    std::lock_guard<std::mutex> lock(mIdleControlMutex);
    mIdleOnRunLoop.store(true);
    StopFallbackThread();
}

void IPlugAPIBase::TakeIdleBackFromRunLoop()
{
    std::lock_guard<std::mutex> lock(mIdleControlMutex);
    mIdleOnRunLoop.store(false);
    // After StopIdle mIdleWanted is false, so a later take-back does not restart the fallback
    // thread.
    if (mIdleWanted) StartFallbackThread();
}

void IPlugAPIBase::OnRunLoopIdleTimer()
{
    if (!mIdleOnRunLoop.load()) return;
    // The turn lets the flush send, and lets the pass's own notifications go straight out.
    RunLoopTurn turn;
    FlushHostNotifications();
    ProcessIdleTasks();
}

bool IPlugAPIBase::IdleIsOnRunLoop() const
{
    return mIdleOnRunLoop.load();
}

bool IPlugAPIBase::WakeRunLoop() noexcept
{
    // False tells WakeIdle to wake the fallback thread instead.
    if (!mIdleOnRunLoop.load()) return false;
    // A counter already above 0 simply stays readable.
    if (mIdleWakeFd >= 0)
    {
        const uint64_t one = 1;
        // Adds one to the eventfd counter; a failed write is ignored.
        [[maybe_unused]] const ssize_t written = write(mIdleWakeFd, &one, sizeof one);
    }
    return true;
}

void IPlugAPIBase::WakeIdle() noexcept
{
    if (WakeRunLoop()) return;
    {
        std::lock_guard<std::mutex> lock(mIdleMutex);
        // Set under mIdleMutex, so a wake raised between two waits is still seen by the wait's
        // predicate and is not lost.
        mIdleWakeRequested = true;
    }
    mIdleWake.notify_all();
}

void IPlugAPIBase::AskForIdlePass() noexcept
{
    if (!InsideIdlePass() && !InsideHostCall()) WakeIdle();
}

bool IPlugAPIBase::InsideIdlePass() noexcept
{
    return tIdlePassDepth > 0;
}

void IPlugAPIBase::OnIdleWakeFd()
{
    if (mIdleWakeFd >= 0)
    {
        uint64_t count = 0;
        // One read resets the counter to 0, so the descriptor stays quiet until the next WakeIdle;
        // being non-blocking, the read never waits when nothing is pending.
        [[maybe_unused]] const ssize_t read = ::read(mIdleWakeFd, &count, sizeof count);
    }
    OnRunLoopIdleTimer();
}

void IPlugAPIBase::StartFallbackThread()
{
    // A running fallback thread is left as it is.
    if (mIdleThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mIdleMutex);
        mIdleStop = false;
        // Asked for while no idle source ran (during construction, before initialize): the first
        // tick of the new source comes when it would, so that a host's restore made right after
        // initialize still comes before the first pass.
        mIdleWakeRequested = false;
    }
    // The thread uses this object; StopIdle joins it before the destructor closes the descriptor.
    mIdleThread = std::thread([this] { FallbackLoop(); });
}

void IPlugAPIBase::StopFallbackThread()
{
    if (!mIdleThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mIdleMutex);
        mIdleStop = true;
    }
    mIdleWake.notify_all();
    // Joined after releasing mIdleMutex, which the loop needs in order to see mIdleStop.
    mIdleThread.join();
}

void IPlugAPIBase::FallbackLoop()
{
    std::unique_lock<std::mutex> lock(mIdleMutex);
    while (!mIdleStop)
    {
        // Returns after kIdleIntervalMs (20 ms), or earlier on a wake or a stop request.
        mIdleWake.wait_for(lock, std::chrono::milliseconds(kIdleIntervalMs),
                           [this] { return mIdleStop || mIdleWakeRequested; });
        if (mIdleStop) break;
        mIdleWakeRequested = false;
        // The lock is dropped during the pass so WakeIdle and StopFallbackThread can take it; a
        // stop waits in join until the pass ends.
        lock.unlock();
        ProcessIdleTasks();
        lock.lock();
    }
}

} // namespace ZADRIX
