#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace ZADRIX
{

// The loads on their way to the sound (a host's restore, a preset picked), counted when they are
// asked for and when the idle side has made them sound: applied, and the render of the loaded
// sound handed to the audio thread. A block the host processes offline (an export) waits here
// until what it plays is the loaded sound; in real time nothing waits, and a real-time block
// does not come here.
class LoadWait
{
  public:
    static constexpr std::chrono::nanoseconds kLongestWait = std::chrono::seconds(10);

    // Any thread, after the load is queued or applied: one more load to sound.
    void Asked() noexcept { AskedCount.fetch_add(1, std::memory_order_acq_rel); }
    // How many loads were asked for so far; the idle side reads it before it looks for them.
    std::uint64_t AskedSoFar() const noexcept { return AskedCount.load(std::memory_order_acquire); }
    // Idle side (under the main object's lock): the first `asked` loads sound now.
    void Sounding(std::uint64_t asked);
    // Whether a load asked for does not sound yet and no wait for it has run out.
    bool Outstanding() const noexcept;
    // Waits until every load asked for before the call sounds, or for Limit at most; true when they
    // sound. A wait that runs out gives those loads up: the blocks after it go on with what there is
    // rather than each waiting as long again, and only a load asked for later is waited for.
    // Never on the side that makes them sound.
    bool Wait();
    // The same where the calling thread is the side that makes them sound: it runs `pass` (one
    // idle pass and whatever it must wait for) until they sound or Limit has passed.
    bool WaitRunning(const std::function<void()>& pass);

    // How long a wait lasts at most: long enough for any load and its render, short enough that a
    // stuck idle side only delays the export.
    std::chrono::nanoseconds Limit = kLongestWait;

  private:
    bool SoundsBy(std::uint64_t asked) const noexcept
    {
        return SoundingCount.load(std::memory_order_acquire) >= asked;
    }
    void GiveUp(std::uint64_t asked) noexcept;

    std::atomic<std::uint64_t> AskedCount{0};
    std::atomic<std::uint64_t> SoundingCount{0};
    std::atomic<std::uint64_t> GivenUpCount{0}; // the loads a wait ran out on
    std::mutex Mutex;                           // the waiters' side of SoundingCount's changes
    std::condition_variable Changed;
};

} // namespace ZADRIX
