#include "plugin/engine/load_wait.h"

namespace ZADRIX
{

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

void LoadWait::GiveUp(std::uint64_t asked) noexcept
{
    std::uint64_t given = GivenUpCount.load(std::memory_order_acquire);
    while (given < asked && !GivenUpCount.compare_exchange_weak(given, asked, std::memory_order_acq_rel))
    {
    }
}

bool LoadWait::Wait()
{
    const std::uint64_t target = AskedCount.load(std::memory_order_acquire);
    std::unique_lock<std::mutex> lock(Mutex);
    if (Changed.wait_for(lock, Limit, [&] { return SoundsBy(target); })) return true;
    GiveUp(target);
    return false;
}

bool LoadWait::WaitRunning(const std::function<void()>& pass)
{
    const std::uint64_t target = AskedCount.load(std::memory_order_acquire);
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (!SoundsBy(target))
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            GiveUp(target);
            return false;
        }
        pass();
    }
    return true;
}

} // namespace ZADRIX
