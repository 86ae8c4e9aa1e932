#pragma once

#include <atomic>
#include <cstdint>

namespace ZADRIX
{

// The three-slot hand-over of a rendered signal from one writer thread to the audio thread, as a
// lock-free triple buffer. The writer fills its spare slot and publishes it; the audio thread
// plays its own slot and takes the newest published one when there is one. The only shared
// state is one atomic word: the slot in the middle plus a "fresh" bit. Each side's swap is one
// atomic exchange on that word, so the writer never waits, a newer publication replaces one that
// was not taken yet (the writer gets the stale one back as its spare), and the slot the audio
// thread plays is never the writer's.
class SlotHandOver
{
  public:
    static constexpr int kSlotCount = 3;

    // Writer side. The slot the writer may fill; no other thread touches it.
    int WriterSlot() const noexcept { return WriterIndex; }
    // Hands the writer's slot over (release: its contents become visible with it).
    void Publish() noexcept
    {
        const auto old =
            Middle.exchange(static_cast<std::uint8_t>(WriterIndex | kFresh), std::memory_order_acq_rel);
        WriterIndex = old & kIndexMask;
    }

    // Audio side. Whether a publication waits to be taken.
    bool NewReady() const noexcept { return (Middle.load(std::memory_order_relaxed) & kFresh) != 0; }
    // Takes the newest publication; false when there is none. After true, ReaderSlot() names it.
    bool TakeNewest() noexcept
    {
        if (!NewReady()) return false;
        const auto old = Middle.exchange(static_cast<std::uint8_t>(ReaderIndex), std::memory_order_acq_rel);
        ReaderIndex = old & kIndexMask;
        return true;
    }
    int ReaderSlot() const noexcept { return ReaderIndex; }

  private:
    static constexpr std::uint8_t kFresh = 0x4;
    static constexpr std::uint8_t kIndexMask = 0x3;

    int WriterIndex = 0;                 // owned by the writer
    std::atomic<std::uint8_t> Middle{1}; // shared: the handed-over slot and the fresh bit
    int ReaderIndex = 2;                 // owned by the audio thread
};

} // namespace ZADRIX
