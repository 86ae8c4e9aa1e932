#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ZADRIX
{

// Hands the newest value from one producing thread to one consuming thread.
// Neither side ever waits: the producer fills its own buffer and publishes it
// with one exchange; the consumer takes the newest published buffer with one
// compare-and-swap. A value published but never taken is dropped.
template <typename T> class RotateBuffer
{
  public:
    RotateBuffer()
    {
        // From operator new, not make_shared, so each buffer is at least 8-aligned
        // and bit 0 of its address is free for the fresh flag.
        for (int i = 0; i < 3; ++i)
            buffers.push_back(std::shared_ptr<T>(new T()));
        write = buffers[0].get();
        read = buffers[2].get();
        middle.exchange(Word(buffers[1].get()));
    }
    RotateBuffer(const RotateBuffer&) = delete;
    RotateBuffer& operator=(const RotateBuffer&) = delete;

    // Producer: the buffer to fill completely before Publish().
    T& WriteSlot() noexcept { return *write; }

    // Producer: the filled buffer becomes the newest; an older one not yet taken
    // comes back as the next buffer to fill.
    void Publish() noexcept
    {
        const uintptr_t previous = middle.exchange(Word(write) | kFresh, std::memory_order_seq_cst);
        write = Pointer(previous);
    }

    // Consumer: takes the newest published buffer if there is one, and returns
    // the consumer's buffer (the last value taken when nothing new came).
    T& ReadSlot() noexcept
    {
        uintptr_t m = middle.load(std::memory_order_seq_cst);
        while ((m & kFresh) != 0)
        {
            // On failure m holds the word the producer just published.
            if (middle.compare_exchange_strong(m, Word(read), std::memory_order_seq_cst))
            {
                read = Pointer(m);
                break;
            }
        }
        return *read;
    }

  private:
    static constexpr uintptr_t kFresh = 1;
    static uintptr_t Word(T* p) noexcept { return reinterpret_cast<uintptr_t>(p); }
    static T* Pointer(uintptr_t w) noexcept { return reinterpret_cast<T*>(w & ~kFresh); }

    std::vector<std::shared_ptr<T>> buffers; // owns the three buffers
    T* write = nullptr;                      // producer's slot, producer only
    T* read = nullptr;                       // consumer's slot, consumer only
    std::atomic<uintptr_t> middle{0};        // third buffer, bit 0 set while it holds an untaken value
};

} // namespace ZADRIX
