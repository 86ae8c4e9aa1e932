#include "plugin/engine/load_wait.h"

#include <algorithm>

namespace ZADRIX
{

namespace
{
class SteadyClock final : public LoadWait::Clock
{
  public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                   TimePoint until) override
    {
        changed.wait_until(lock, until);
    }
};

// Watches a progress count against a clock, looking at it kLooksPerStallTime times a stall time: a
// step seen at a look came after the look before, so a wait that gives up once a stall time has passed
// since that earlier look gives up within a stall time of the last step.
class StallWatch
{
  public:
    StallWatch(const std::atomic<std::uint64_t>& progress, LoadWait::Clock& clock,
               std::chrono::nanoseconds stallTime)
        : Progress(progress), Time(clock), StallTime(stallTime),
          Look(std::max(stallTime / LoadWait::kLooksPerStallTime, std::chrono::nanoseconds(1))),
          Seen(progress.load(std::memory_order_relaxed)), LastLook(clock.Now()), Since(LastLook)
    {
    }

    // Looks at the count now; true when no step came for the stall time.
    bool Stalled()
    {
        const LoadWait::Clock::TimePoint now = Time.Now();
        const std::uint64_t steps = Progress.load(std::memory_order_relaxed);
        if (steps != Seen)
        {
            Seen = steps;
            Since = LastLook;
        }
        LastLook = now;
        return now - Since >= StallTime;
    }
    // When the count is to be looked at again.
    LoadWait::Clock::TimePoint NextLook() const { return std::min(LastLook + Look, Since + StallTime); }

  private:
    const std::atomic<std::uint64_t>& Progress;
    LoadWait::Clock& Time;
    const std::chrono::nanoseconds StallTime;
    const std::chrono::nanoseconds Look;
    std::uint64_t Seen;
    LoadWait::Clock::TimePoint LastLook; // when the count was last looked at
    LoadWait::Clock::TimePoint Since;    // no step came after this, as far as the looks tell
};
} // namespace

LoadWait::Clock& LoadWait::Clock::Steady()
{
    static SteadyClock clock;
    return clock;
}

void LoadWait::Sounding(std::uint64_t asked)
{
    if (asked <= SoundingCount.load(std::memory_order_acquire)) return;
    {
        // Under the waiters' mutex: a waiter that found the count short is waiting by now, and
        // hears of the change.
        std::lock_guard<std::mutex> lock(Mutex);
        SoundingCount.store(asked, std::memory_order_release);
    }
    Changed.notify_all();
}

bool LoadWait::Outstanding() const noexcept
{
    const std::uint64_t asked = AskedCount.load(std::memory_order_acquire);
    return !SoundsBy(asked) && GivenUpCount.load(std::memory_order_acquire) < asked;
}

void LoadWait::EndWaits()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Ends.fetch_add(1, std::memory_order_acq_rel);
    }
    Changed.notify_all();
}

void LoadWait::Close()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Closed.store(true, std::memory_order_release);
    }
    Changed.notify_all();
}

LoadWait::End LoadWait::TakeGivenUp() noexcept
{
    return Stall.exchange(false, std::memory_order_acq_rel) ? End::Stalled : End::Sounding;
}

LoadWait::End LoadWait::Wait(Entry entry)
{
    const std::uint64_t target = AskedCount.load(std::memory_order_acquire);
    std::unique_lock<std::mutex> lock(Mutex);
    return WaitFor(entry, target, [&](Clock::TimePoint until) { Time->WaitUntil(Changed, lock, until); });
}

LoadWait::End LoadWait::WaitRunning(Entry entry, const std::function<void()>& pass)
{
    const std::uint64_t target = AskedCount.load(std::memory_order_acquire);
    return WaitFor(entry, target, [&](Clock::TimePoint) { pass(); });
}

LoadWait::End LoadWait::WaitFor(Entry entry, std::uint64_t target,
                                const std::function<void(Clock::TimePoint)>& meanwhile)
{
    StallWatch watch(Progress, *Time, StallTime);
    while (!SoundsBy(target))
    {
        // The host ended the wait, also before it began: what it waited for is waited for again by
        // the next block.
        if (Closed.load(std::memory_order_acquire) || Ends.load(std::memory_order_acquire) != entry.Ends)
            return End::Ended;
        if (watch.Stalled())
        {
            std::uint64_t given = GivenUpCount.load(std::memory_order_acquire);
            while (given < target &&
                   !GivenUpCount.compare_exchange_weak(given, target, std::memory_order_acq_rel))
            {
            }
            Stall.store(true, std::memory_order_release);
            return End::Stalled;
        }
        meanwhile(watch.NextLook());
    }
    return End::Sounding;
}

} // namespace ZADRIX
