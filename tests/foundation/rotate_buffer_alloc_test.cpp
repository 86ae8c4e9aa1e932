// Publishing and taking reuse the three buffers: once each has held a value of
// similar size, handing a state text over allocates nothing.
#include "foundation/rotate_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace
{
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace ZADRIX
{
namespace
{

TEST(RotateBuffer, HandOverReusesCapacity)
{
    RotateBuffer<std::string> buffer;
    const std::string state(100000, 's');
    const std::string shorter(90000, 't');
    for (int i = 0; i < 3; ++i) // every buffer once through each side
    {
        buffer.WriteSlot() = state;
        buffer.Publish();
        (void)buffer.ReadSlot();
    }

    counting = true;
    size_t seen = 0;
    for (int i = 0; i < 1000; ++i)
    {
        buffer.WriteSlot() = (i % 2) ? state : shorter;
        buffer.Publish();
        seen += buffer.ReadSlot().size();
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(seen, 0u);
}

} // namespace
} // namespace ZADRIX
