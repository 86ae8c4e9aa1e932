#include "plugin/engine/load_wait.h"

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

// Watches a progress count against a clock: stalled once a whole stall time passed without a step.
class StallWatch
{
  public:
    StallWatch(const std::atomic<std::uint64_t>& progress, LoadWait::Clock& clock,
               std::chrono::nanoseconds stallTime)
        : Progress(progress), Time(clock), StallTime(stallTime),
          Seen(progress.load(std::memory_order_relaxed)), Since(clock.Now())
    {
    }

    // Looks at the count now; true when it has not moved for the stall time.
    bool Stalled()
    {
        const LoadWait::Clock::TimePoint now = Time.Now();
        const std::uint64_t steps = Progress.load(std::memory_order_relaxed);
        if (steps != Seen)
        {
            Seen = steps;
            Since = now;
            return false;
        }
        return now - Since >= StallTime;
    }
    // When the count is to be looked at again.
    LoadWait::Clock::TimePoint Deadline() const { return Since + StallTime; }

  private:
    const std::atomic<std::uint64_t>& Progress;
    LoadWait::Clock& Time;
    const std::chrono::nanoseconds StallTime;
    std::uint64_t Seen;
    LoadWait::Clock::TimePoint Since;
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

void LoadWait::GiveUp(std::uint64_t asked, End why) noexcept
{
    std::uint64_t given = GivenUpCount.load(std::memory_order_acquire);
    while (given < asked && !GivenUpCount.compare_exchange_weak(given, asked, std::memory_order_acq_rel))
    {
    }
    GivenUpWhy.store(static_cast<int>(why), std::memory_order_release);
}

LoadWait::End LoadWait::TakeGivenUp() noexcept
{
    return static_cast<End>(GivenUpWhy.exchange(static_cast<int>(End::Sounding), std::memory_order_acq_rel));
}

LoadWait::End LoadWait::Wait()
{
    const std::uint64_t target = AskedCount.load(std::memory_order_acquire);
    std::unique_lock<std::mutex> lock(Mutex);
    return WaitFor(target, [&](Clock::TimePoint until) { Time->WaitUntil(Changed, lock, until); });
}

LoadWait::End LoadWait::WaitRunning(const std::function<void()>& pass)
{
    const std::uint64_t target = AskedCount.load(std::memory_order_acquire);
    return WaitFor(target, [&](Clock::TimePoint) { pass(); });
}

LoadWait::End LoadWait::WaitFor(std::uint64_t target, const std::function<void(Clock::TimePoint)>& meanwhile)
{
    const std::uint64_t ends = Ends.load(std::memory_order_acquire);
    StallWatch watch(Progress, *Time, StallTime);
    while (!SoundsBy(target))
    {
        End why = End::Sounding;
        if (Ends.load(std::memory_order_acquire) != ends)
            why = End::Deactivated;
        else if (watch.Stalled())
            why = End::Stalled;
        if (why != End::Sounding)
        {
            GiveUp(target, why);
            return why;
        }
        meanwhile(watch.Deadline());
    }
    return End::Sounding;
}

} // namespace ZADRIX
