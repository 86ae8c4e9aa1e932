// Evaluation runs on the audio thread and on render workers: it must not allocate.
// This program replaces the global allocation functions to count calls.
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <thread>

#include "curves/bezier_chain.h"

namespace
{
std::atomic<long> gAllocations{0};
}

namespace
{
void* CountedAllocation(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
} // namespace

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
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace ZADRIX
{
namespace
{

BezierChain::PointVector MakeLane()
{
    BezierChain chain;
    for (int i = 0; i < 12; ++i)
    {
        auto* p =
            chain.AddPoint(i / 11.0, (i % 3) / 2.0, 0.1 * (i % 9), 0.3, false, false, true, {}, {}, false);
        p->smooth = i % 2 ? 0.04 : 0.0;
    }
    chain.RepairPointChain(true);
    return chain.GetPointChainCopy();
}

TEST(BezierChainRealtime, EvaluationDoesNotAllocate)
{
    BezierChain::PointVector lane = MakeLane();
    std::vector<double> out(4800);
    BezierChain::GetBezierData(&out, 4800, &lane); // sizes the buffer once

    const long probe = gAllocations.load();
    std::vector<int> counted(8);
    ASSERT_GT(gAllocations.load(), probe) << "the counter must see allocations";

    const long before = gAllocations.load();
    double sum = 0.0;
    for (int i = 0; i <= 1000; ++i)
        sum += BezierChain::GetYPercByXPerc(i / 1000.0, &lane, true);
    BezierChain::GetBezierData(&out, 4800, &lane);
    BezierChain::GetBezierData(&out, 100, &lane); // shrinking keeps the storage
    EXPECT_EQ(gAllocations.load(), before);
    EXPECT_GT(sum, 0.0);
    static_assert(noexcept(BezierChain::GetYPercByXPerc(0.0, nullptr, true)));
}

// The render worker evaluates its own copy while the user keeps editing the chain:
// the copy is the isolation, no lock is taken anywhere.
TEST(BezierChainRealtime, WorkerRendersACopyWhileTheChainIsEdited)
{
    BezierChain chain;
    chain.SetFixedStartAndEndPoint(true, false, true, false, false);
    for (int round = 0; round < 20; ++round)
    {
        BezierChain::PointVector copy = chain.GetPointChainCopy();
        std::vector<double> out;
        std::thread worker([&] { BezierChain::GetBezierData(&out, 2000, &copy); });
        for (int i = 0; i < 20; ++i)
        {
            auto* p = chain.AddPoint((i * 7 % 19) / 19.0, (i % 5) / 4.0, 0.5, 0.5, false, false, true, {}, {},
                                     true);
            p->smooth = 0.02;
            chain.OnIdle();
        }
        chain.RepairPointChain(true);
        worker.join();
        EXPECT_EQ(out.size(), 2000u);
    }
}

} // namespace
} // namespace ZADRIX
