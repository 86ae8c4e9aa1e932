#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace ZADRIX
{

// What the sound in force waits for (a host's restore, a preset picked, a tempo the blocks took, a
// new work length), counted when it is asked for and when the idle side has made it sound: applied,
// and the render of it handed to the audio thread. A block the host processes offline (an export)
// waits here until what it plays is that sound, however long the render takes, as long as the work
// goes on; in real time nothing waits, and a real-time block does not come here.
class LoadWait
{
  public:
    // A wait gives up when the work towards the sound made no progress for this long. A render
    // reports a step at every question to its stop flag, every few thousand samples of most stages;
    // a stage that works on a whole signal at once (the disperser's, the pitch shifter's) reports
    // none until it ends, some 11 s for 16 s at 192 kHz on one core shared with three busy
    // programs. The longest work length, 8 bars at 20 BPM (96 s), takes about six times that.
    static constexpr std::chrono::nanoseconds kStallTime = std::chrono::seconds(120);

    // Why a wait ended.
    enum class End
    {
        Sounding,    // everything asked for before it sounds
        Stalled,     // no progress for StallTime
        Deactivated, // the host deactivated the instance or stopped processing, or tore it down
    };

    // What a wait measures the stall time on: the steady clock, or a test's own, which it steps.
    class Clock
    {
      public:
        using TimePoint = std::chrono::steady_clock::time_point;
        virtual ~Clock() = default;
        virtual TimePoint Now() = 0;
        // Waits until `until` at most, or until the condition is notified; `lock` holds its mutex.
        virtual void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                               TimePoint until) = 0;
        // The steady clock, for every instance.
        static Clock& Steady();
    };

    // Any thread, after the load is queued or applied: one more load to sound.
    void Asked() noexcept { AskedCount.fetch_add(1, std::memory_order_acq_rel); }
    // How many loads were asked for so far; the idle side reads it before it looks for them.
    std::uint64_t AskedSoFar() const noexcept { return AskedCount.load(std::memory_order_acquire); }
    // Idle side (under the main object's lock): the first `asked` loads sound now.
    void Sounding(std::uint64_t asked);
    // Whether a load asked for does not sound yet and no wait has given it up.
    bool Outstanding() const noexcept;

    // Any thread: the work towards the loads went a step on (a render's question to its stop flag,
    // an idle pass that moved a load on). Counted only: a waiter reads the count when its stall time
    // has passed, so a step costs no notification.
    void Progressed() noexcept { Progress.fetch_add(1, std::memory_order_relaxed); }
    // The count Progressed adds to, for a worker that reports its steps itself.
    std::atomic<std::uint64_t>& ProgressCount() noexcept { return Progress; }

    // Any thread: the host deactivated the instance, stopped processing or tears it down. Every wait
    // that runs now ends and gives its loads up; a wait that starts later waits as ever.
    void EndWaits();

    // Waits until every load asked for before the call sounds, or until the work towards them stalls
    // or EndWaits ends it. A wait that does not end sounding gives those loads up: the blocks after it
    // go on with what there is rather than each waiting as long again, and only a load asked for
    // later is waited for. Never on the side that makes them sound.
    End Wait();
    // The same where the calling thread is the side that makes them sound: it runs `pass` (one idle
    // pass and a short wait for what it started) until they sound or the work stalls.
    End WaitRunning(const std::function<void()>& pass);

    // Idle side: why the last wait that gave its loads up did so, once (Sounding when none did
    // since the last call), for the notice that says so.
    End TakeGivenUp() noexcept;

    // How long no progress ends a wait, and the clock it is measured on (not owned).
    std::chrono::nanoseconds StallTime = kStallTime;
    Clock* Time = &Clock::Steady();

  private:
    bool SoundsBy(std::uint64_t asked) const noexcept
    {
        return SoundingCount.load(std::memory_order_acquire) >= asked;
    }
    void GiveUp(std::uint64_t asked, End why) noexcept;
    // Both waits: until the loads asked for by `target` sound, the wait is ended or the work stalls,
    // running `meanwhile` (given when the progress is next to be looked at) between the looks.
    End WaitFor(std::uint64_t target, const std::function<void(Clock::TimePoint)>& meanwhile);

    std::atomic<std::uint64_t> AskedCount{0};
    std::atomic<std::uint64_t> SoundingCount{0};
    std::atomic<std::uint64_t> GivenUpCount{0}; // the loads a wait gave up
    std::atomic<std::uint64_t> Progress{0};
    std::atomic<std::uint64_t> Ends{0}; // EndWaits' calls
    std::atomic<int> GivenUpWhy{0};     // an End not yet taken by TakeGivenUp
    std::mutex Mutex;                   // the waiters' side of SoundingCount's and Ends' changes
    std::condition_variable Changed;
};

} // namespace ZADRIX
