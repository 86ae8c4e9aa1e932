/*
 * Replaces the global operator new and delete so that every allocation in the test program, from
 * any thread, goes through CountedAllocation and every release goes through Release. Both work on
 * shared atomics with relaxed ordering. The count and the chosen failure apply only between
 * StartCountingAllocations and StopCountingAllocations. The live and peak byte totals are kept all
 * the time.
 */
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
// Counted numbers start at 1, so the default of 0 never matches and no allocation fails.
std::atomic<long> gFailAt{0};
std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gPeakBytes{0};

void* CountedAllocation(std::size_t size) noexcept
{
    if (gCounting.load(std::memory_order_relaxed))
    {
        const long number = gAllocations.fetch_add(1, std::memory_order_relaxed) + 1;
        // For example, after FailAllocationNumber(3) and a start, the third counted call returns
        // null, and that call is still counted.
        if (number == gFailAt.load(std::memory_order_relaxed)) return nullptr;
    }
    // A request for 0 bytes asks for 1, so a zero-size new still gets a distinct non-null block.
    void* p = std::malloc(size ? size : 1);
    if (!p) return p;
    // The usable size is used rather than the request, so Release can subtract exactly the same
    // amount from the block alone.
    const auto bytes = static_cast<long long>(malloc_usable_size(p));
    const long long live = gLiveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = gPeakBytes.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak, and the loop ends once the stored peak is at
    // least live.
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed))
    {
    }
    return p;
}

void Release(void* p) noexcept
{
    if (p) gLiveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
} // namespace

namespace ZADRIX::test
{

void StartCountingAllocations() noexcept
{
    // The count is reset before counting is turned on, so no allocation lands between the two
    // steps.
    gAllocations.store(0);
    gCounting.store(true);
}

long StopCountingAllocations() noexcept
{
    gCounting.store(false);
    return gAllocations.load();
}

long AllocationsSoFar() noexcept
{
    return gAllocations.load();
}

void FailAllocationNumber(long number) noexcept
{
    gFailAt.store(number);
}

long long LiveHeapBytes() noexcept
{
    return gLiveBytes.load();
}

long long PeakHeapBytes() noexcept
{
    return gPeakBytes.load();
}

void ResetPeakHeapBytes() noexcept
{
    gPeakBytes.store(gLiveBytes.load());
}

} // namespace ZADRIX::test

// Only the throwing forms turn the null result into std::bad_alloc.
void* operator new(std::size_t size)
{
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
