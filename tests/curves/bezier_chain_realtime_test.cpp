// Evaluation runs on the audio thread and on render workers: it must not allocate.
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <thread>

#include "curves/bezier_chain.h"
#include "support/allocation_counter.h"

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

    test::StartCountingAllocations();
    std::vector<int> counted(8);
    ASSERT_GT(test::AllocationsSoFar(), 0) << "the counter must see allocations";

    test::StartCountingAllocations();
    double sum = 0.0;
    for (int i = 0; i <= 1000; ++i)
        sum += BezierChain::GetYPercByXPerc(i / 1000.0, &lane, true);
    BezierChain::GetBezierData(&out, 4800, &lane);
    BezierChain::GetBezierData(&out, 100, &lane); // shrinking keeps the storage
    EXPECT_EQ(test::StopCountingAllocations(), 0);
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
