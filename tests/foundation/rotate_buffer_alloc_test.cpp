// Publishing and taking reuse the three buffers: once each has held a value of
// similar size, handing a state text over allocates nothing.
#include "foundation/rotate_buffer.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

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

    test::StartCountingAllocations();
    size_t seen = 0;
    for (int i = 0; i < 1000; ++i)
    {
        buffer.WriteSlot() = (i % 2) ? state : shorter;
        buffer.Publish();
        seen += buffer.ReadSlot().size();
    }
    EXPECT_EQ(test::StopCountingAllocations(), 0);
    EXPECT_GT(seen, 0u);
}

} // namespace
} // namespace ZADRIX
