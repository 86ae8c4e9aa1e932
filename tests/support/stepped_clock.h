// A clock for LoadWait that moves only when a wait would wait: every wait lasts until its deadline,
// and the test's AtEachWait runs in it (without the wait's lock, as the idle side's work would run
// meanwhile), so that the test decides what happens in each stall time, whatever the machine's speed.
#pragma once

#include "plugin/engine/load_wait.h"

#include <cstdint>
#include <functional>
#include <thread>

namespace ZADRIX::Testing
{

class SteppedClock final : public LoadWait::Clock
{
  public:
    TimePoint Now() override { return Time; }
    void WaitUntil(std::condition_variable&, std::unique_lock<std::mutex>& lock, TimePoint until) override
    {
        lock.unlock();
        if (until > Time) Time = until;
        ++Waits;
        if (AtEachWait) AtEachWait();
        lock.lock();
    }

    TimePoint Time{};
    int Waits = 0; // the stall times waited
    std::function<void()> AtEachWait;
};

// In a SteppedClock's AtEachWait: lets the stall time pass only once the work the wait waits for has
// made a step or has ended, however slow the machine.
inline void UntilTheWorkSteps(LoadWait& loads)
{
    const std::uint64_t seen = loads.ProgressCount().load();
    while (loads.ProgressCount().load() == seen && loads.Outstanding())
        std::this_thread::yield();
}

} // namespace ZADRIX::Testing
