#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace ZADRIX
{

// What the sound in force waits for (anything that asks for a render: an edit, an undo, a restore, a
// preset picked, a tempo the blocks took, a new work length), counted when it is asked for (by the
// render request, RenderRequest, the one place that counts an ask) and when the idle side has made it
// sound: applied, and the render of it handed to the audio thread. A block the host
// processes offline (an export) waits here until what it plays is that sound, however long the render takes,
// as long as the work goes on; in real time nothing waits, and a real-time block does not come here.
class LoadWait
{
  public:
    // A wait gives up when the work towards the sound made no progress for this long. A render
    // reports a step at every question to its stop flag, every few thousand samples of every stage;
    // an idle pass that moves the loads on is one. The longest stretch without one is inside a
    // transform of the equaliser's filter (a few seconds at the longest length, on a busy core).
    static constexpr std::chrono::nanoseconds kStallTime = std::chrono::seconds(120);
    // A wait looks at the progress this many times a stall time, so that it gives up within a stall
    // time of the last step, having seen none for all but one look of it.
    static constexpr int kLooksPerStallTime = 16;

    // Why a wait ended.
    enum class End
    {
        Sounding, // everything asked for before it sounds
        Stalled,  // no progress for StallTime
        Ended,    // the host ended it: it deactivated the instance, stopped processing, terminated it
                  // or tears it down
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

    // How many loads were asked for so far; the idle side reads it before it looks for them.
    std::uint64_t AskedSoFar() const noexcept { return AskedCount.load(std::memory_order_acquire); }
    // Idle side (under the main object's lock): the first `asked` loads sound now.
    void Sounding(std::uint64_t asked);
    // Whether a load asked for does not sound yet and no wait has given it up.
    bool Outstanding() const noexcept;

    // Any thread: the work towards the loads went a step on (a render's question to its stop flag,
    // an idle pass that moved a load on). Counted only: a waiter reads the count when it looks, so a
    // step costs no notification.
    void Progressed() noexcept { Progress.fetch_add(1, std::memory_order_relaxed); }
    // The count Progressed adds to, for a worker that reports its steps itself.
    std::atomic<std::uint64_t>& ProgressCount() noexcept { return Progress; }

    // When a block came in, as far as the host's ends go: taken first thing in process(), before
    // anything else of the block, so that an end the host gives once the block is in ends the block's
    // wait however soon after the block's start it lands, also before the wait begins.
    struct Entry
    {
        std::uint64_t Ends = 0; // EndWaits' calls before the block came in
    };
    // Any thread, lock-free (the audio thread's as a block comes in).
    Entry Enter() const noexcept { return {Ends.load(std::memory_order_acquire)}; }

    // Any thread: the host deactivated the instance, stopped processing or terminated it. Every wait
    // whose block came in before ends, the waits that run now and those still to begin; the loads
    // they wait for stay outstanding, so that the next block waits for them again (the host's next
    // export plays the sound in force too). A block that comes in later waits as ever.
    void EndWaits();
    // The teardown: ends every wait, those that run now and any that would start later.
    void Close();

    // Waits until every load asked for before the call sounds, until the work towards them stalls or
    // until the host ends the wait (an end after `entry`). A stalled wait gives those loads up: the
    // blocks after it go on with what there is rather than each waiting as long again, and only a
    // load asked for later is waited for. Never on the side that makes them sound.
    End Wait(Entry entry);
    // The same where the calling thread is the side that makes them sound: it runs `pass` (one idle
    // pass and a short wait for what it started) until they sound, the work stalls or the host ends
    // the wait.
    End WaitRunning(Entry entry, const std::function<void()>& pass);
    // Both for a wait that comes in with the call.
    End Wait() { return Wait(Enter()); }
    End WaitRunning(const std::function<void()>& pass) { return WaitRunning(Enter(), pass); }

    // Idle side: Stalled once after a wait gave its loads up (Sounding when none did since the last
    // call), for the notice that says so.
    End TakeGivenUp() noexcept;

    // How long no progress ends a wait, and the clock it is measured on (not owned).
    std::chrono::nanoseconds StallTime = kStallTime;
    Clock* Time = &Clock::Steady();

  private:
    // The render request counts every ask here (RenderRequest::Ask), on any thread, before the idle
    // side can have taken it: one more load to sound. Lock-free, the audio thread's too.
    friend class RenderRequest;
    void Asked() noexcept { AskedCount.fetch_add(1, std::memory_order_acq_rel); }

    bool SoundsBy(std::uint64_t asked) const noexcept
    {
        return SoundingCount.load(std::memory_order_acquire) >= asked;
    }
    // Both waits: until the loads asked for by `target` sound, the wait is ended (after `entry`) or
    // the work stalls, running `meanwhile` (given when the progress is next to be looked at) between
    // the looks.
    End WaitFor(Entry entry, std::uint64_t target, const std::function<void(Clock::TimePoint)>& meanwhile);

    std::atomic<std::uint64_t> AskedCount{0};
    std::atomic<std::uint64_t> SoundingCount{0};
    std::atomic<std::uint64_t> GivenUpCount{0}; // the loads a stalled wait gave up
    std::atomic<std::uint64_t> Progress{0};
    std::atomic<std::uint64_t> Ends{0}; // EndWaits' calls
    std::atomic<bool> Closed{false};
    std::atomic<bool> Stall{false}; // a stall not yet taken by TakeGivenUp
    std::mutex Mutex;               // the waiters' side of SoundingCount's and Ends' changes
    std::condition_variable Changed;
};

} // namespace ZADRIX
