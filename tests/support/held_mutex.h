// A mutex held on a thread of its own, as a long idle step holds the main object's: whatever needs
// it waits until the test lets it go.
#pragma once

#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace ZADRIX::Testing
{

class HeldMutex
{
  public:
    // Returns once the mutex is held.
    explicit HeldMutex(std::recursive_mutex& mutex)
        : Holder(
              [this, &mutex]
              {
                  std::lock_guard<std::recursive_mutex> lock(mutex);
                  Locked.set_value();
                  Unlock.get_future().wait();
              })
    {
        Locked.get_future().wait();
    }
    HeldMutex(const HeldMutex&) = delete;
    HeldMutex& operator=(const HeldMutex&) = delete;
    ~HeldMutex() { Release(); }

    // Lets the mutex go and returns once it is free; later calls do nothing. Any thread but one
    // that waits for the mutex.
    void Release()
    {
        if (std::exchange(Released, true)) return;
        Unlock.set_value();
        Holder.join();
    }
    bool IsReleased() const { return Released; }

  private:
    std::promise<void> Locked, Unlock;
    bool Released = false;
    std::thread Holder; // last: it starts once the promises are made
};

} // namespace ZADRIX::Testing
