#pragma once

#include <atomic>
#include <cstdint>

#include "plugin/engine/load_wait.h"

namespace ZADRIX
{

// Where every change that the sound must take in asks for its render, and the one place such an ask
// is counted: as it is made, on the thread that makes it, before any idle pass can take it, so that
// an offline block that comes after it waits for it (LoadWait). An edit, an undo, a restore, a
// preset, a paste, a new length or tempo, a transport stop: each asks here and nowhere else.
//
// An ask is held until the render that takes the change in is handed over to playback. Whatever
// carries the change meanwhile carries its hold (a restore queued for the idle side, a preset's read,
// a queued paste or deletion, a chain's render asked for or running) and hands it on or lets go of
// it: a chain lets go once its render is handed over, a queued change once it is applied and has
// asked for its render, a refused or dropped change at once. The loads sound when no ask is held.
// So a new kind of change cannot be forgotten: it asks, or it renders nothing.
class RenderRequest
{
  public:
    // One or more asks whose change has not reached playback yet. Move-only; lets go when destroyed.
    class Hold
    {
      public:
        Hold() noexcept = default;
        Hold(Hold&& other) noexcept : Owner(other.Owner), Asks(other.Asks) { other.Asks = 0; }
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { LetGo(); }

        // Takes other's asks in beside its own.
        void Join(Hold&& other) noexcept;
        // The change is in playback, or will never be: its asks are no longer held.
        void LetGo() noexcept;
        explicit operator bool() const noexcept { return Asks != 0; }

      private:
        friend class RenderRequest;
        Hold(RenderRequest* owner, std::uint64_t asks) noexcept : Owner(owner), Asks(asks) {}

        RenderRequest* Owner = nullptr;
        std::uint64_t Asks = 0;
    };

    // Asks left for a taker by a thread that keeps no Hold (the audio thread's transport stop and
    // tempo) or read as a flag by several (the reset to the default sound). Lock-free.
    class Pending
    {
      public:
        // Whether an ask waits here.
        bool Asked() const noexcept { return Count.load(std::memory_order_acquire) != 0; }

      private:
        friend class RenderRequest;
        std::atomic<std::uint64_t> Count{0};
    };

    explicit RenderRequest(LoadWait& loads) noexcept : Loads(loads) {}
    RenderRequest(const RenderRequest&) = delete;
    RenderRequest& operator=(const RenderRequest&) = delete;

    // Any thread, lock-free, never waits: one ask, counted now and held by the caller.
    [[nodiscard]] Hold Ask() noexcept;
    // Any thread, lock-free, never waits: one ask, counted now and left at `at` for its taker.
    void Ask(Pending& at) noexcept;
    // The taker: every ask left at `at` so far, as one hold (empty when none was).
    [[nodiscard]] Hold Take(Pending& at) noexcept;
    // Whether an ask is held anywhere: a change asked for is not rendered and handed over yet.
    bool Holding() const noexcept { return Held.load(std::memory_order_acquire) != 0; }

  private:
    void LetGo(std::uint64_t asks) noexcept;

    LoadWait& Loads;
    std::atomic<std::uint64_t> Held{0};
};

} // namespace ZADRIX
