// The question a long computation on a worker asks between its steps: whether it is to stop. The
// answer is a flag another thread raises (a cancel, a teardown). A stage asks on entry and every
// few thousand steps of its loops, so that a stop is seen within milliseconds wherever the work is;
// a watcher (a test, a benchmark) sees every question first, with the name of the stage that asks,
// and may raise the flag there. Where someone waits for the work, each question also counts a step
// of it, so that a long stage shows it goes on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace ZADRIX
{

class StopCheck
{
  public:
    using Watcher = std::function<void(const char* stage)>;

    // Loops ask once per this many steps.
    static constexpr std::size_t kInterval = 4096;

    StopCheck() = default;
    // Never stops without a flag. Not explicit: a plain flag is a stop check. Each question adds one
    // to steps (not owned), where given.
    StopCheck(const std::atomic<bool>* flag, const Watcher* watcher = nullptr,
              std::atomic<std::uint64_t>* steps = nullptr)
        : Flag(flag), Watch(watcher), Steps(steps)
    {
    }

    // The same check, asking under a stage's name.
    StopCheck In(const char* stage) const
    {
        StopCheck named = *this;
        named.Stage = stage;
        return named;
    }

    // The question.
    bool operator()() const
    {
        if (Steps) Steps->fetch_add(1, std::memory_order_relaxed);
        if (Watch && *Watch) (*Watch)(Stage);
        return Raised();
    }
    // The question at every kInterval-th step of a loop (step 0 included).
    bool operator()(std::size_t step) const { return step % kInterval == 0 && (*this)(); }
    // Whether the flag is up, without asking: a caller telling a stage's cut-short result from a
    // whole one.
    bool Raised() const { return Flag && Flag->load(std::memory_order_relaxed); }

  private:
    const std::atomic<bool>* Flag = nullptr;
    const Watcher* Watch = nullptr;
    std::atomic<std::uint64_t>* Steps = nullptr;
    const char* Stage = "";
};

} // namespace ZADRIX
