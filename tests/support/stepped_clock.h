// A clock for LoadWait that moves only when a wait would wait: every wait lasts until its deadline,
// and the test's AtEachWait runs in it (without the wait's lock, as the idle side's work would run
// meanwhile), so that the test decides what happens in each stall time, whatever the machine's speed.
// A wait that the code under test never ends fails the test instead of hanging it: past kMaxWaits
// looks the clock records the failure and closes its LoadWait, which ends that wait and every later
// one, so that the test unwinds.
#pragma once

#include "plugin/engine/load_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace ZADRIX::Testing
{

class SteppedClock final : public LoadWait::Clock
{
  public:
    // Far beyond the looks of any wait that ends as it should: a render of a hundred stall times
    // takes 1600, and a wait whose looks go on until another thread ends it some thousands.
    static constexpr int kMaxWaits = 1 << 20;

    // Measures the waits of `loads` from now on; `loads` outlives every wait on this clock.
    explicit SteppedClock(LoadWait& loads) : Loads(loads) { loads.Time = this; }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;

    TimePoint Now() override { return Time; }
    void WaitUntil(std::condition_variable&, std::unique_lock<std::mutex>& lock, TimePoint until) override
    {
        lock.unlock();
        if (until > Time) Time = until;
        Look();
        lock.lock();
    }
    // A pass of a wait whose waiter runs the idle side itself (LoadWait::WaitRunning): the time moves
    // on by `step`, and the pass is a look as a wait's is.
    void Pass(std::chrono::nanoseconds step)
    {
        Time += step;
        Look();
    }

    TimePoint Time{};
    int Waits = 0; // the looks taken: waits until a deadline, and passes
    std::function<void()> AtEachWait;

  private:
    void Look()
    {
        if (++Waits > kMaxWaits)
        {
            if (Waits == kMaxWaits + 1)
                ADD_FAILURE() << "a wait went on for " << kMaxWaits
                              << " looks of the test's clock and was never ended: closed";
            Loads.Close();
            return;
        }
        if (AtEachWait) AtEachWait();
    }

    LoadWait& Loads;
};

// Looks at a progress count in UntilTheWorkSteps: far more than any step of the work takes (a render's
// steps come every few thousand samples), so that a work that stopped fails the test instead of
// hanging it (the waits of its LoadWait are closed, as by the clock's bound).
constexpr std::int64_t kLooksForAStep = std::int64_t{1} << 24;

// In a SteppedClock's AtEachWait: lets the stall time pass only once the work the wait waits for has
// made a step or has ended, however slow the machine.
inline void UntilTheWorkSteps(LoadWait& loads)
{
    const std::uint64_t seen = loads.ProgressCount().load();
    for (std::int64_t looks = 0; loads.ProgressCount().load() == seen && loads.Outstanding(); ++looks)
    {
        if (looks == kLooksForAStep)
        {
            ADD_FAILURE() << "the work waited for made no step in " << kLooksForAStep << " looks: closed";
            loads.Close();
            return;
        }
        std::this_thread::yield();
    }
}

} // namespace ZADRIX::Testing
