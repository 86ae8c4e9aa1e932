/*
 * IdleQueue runs two kinds of idle work. OnIdleFuncs run on every pass, while pointers in
 * OnIdleFuncStack are called until their function returns true and are then removed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "plugin/engine/idle_queue.h"

namespace ZADRIX
{
namespace
{

TEST(IdleQueue, PendingTasksRunUntilTheyReportDoneAndEveryPassFunctionsAlways)
{
    IdleQueue queue;
    int aCalls = 0, bCalls = 0;
    std::function<bool()> a = [&] { return ++aCalls >= 3; };
    std::function<bool()> b = [&] { return ++bCalls >= 1; };
    std::function<bool()> empty;
    // The stack holds pointers to functions; an empty std::function and a null entry in
    // OnIdleFuncs are both skipped rather than called.
    queue.OnIdleFuncStack = {&a, &b, &empty};
    int every = 0;
    queue.OnIdleFuncs.push_back([&] { ++every; });
    queue.OnIdleFuncs.push_back(nullptr);
    for (int step = 0; step < 5; ++step)
    {
        queue.RunOnIdleFuncs();
        queue.RunOnIdleFuncStack();
    }
    EXPECT_EQ(aCalls, 3);
    EXPECT_EQ(bCalls, 1);
    EXPECT_EQ(every, 5);
    EXPECT_TRUE(queue.OnIdleFuncStack.empty());
}

TEST(IdleQueue, AFunctionAddedDuringAPassRunsInThatPass)
{
    IdleQueue queue;
    int late = 0;
    // A function appended while OnIdleFuncs is being run is still run in that same pass.
    queue.OnIdleFuncs.push_back([&] { queue.OnIdleFuncs.push_back([&] { ++late; }); });
    queue.RunOnIdleFuncs();
    EXPECT_EQ(late, 1);
}

} // namespace
} // namespace ZADRIX
