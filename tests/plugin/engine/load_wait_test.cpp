// An offline block's wait for the sound in force: it waits for the loads asked for before it for as
// long as the work towards them makes progress, and ends when that work stalls or the host ends
// it. The stall time is measured on a clock the tests step themselves: nothing here depends on how
// fast the machine is.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "plugin/engine/load_wait.h"
#include "support/stepped_clock.h"

namespace ZADRIX::Testing
{
namespace
{

// Where the idle side makes the loads sound, what it does in each stall time the wait measures: how
// many of them report progress before the loads sound (never, for a load that never sounds), and
// how the wait ends. A render that takes many stall times waits on as long as it makes progress.
TEST(LoadWait, WaitsAsLongAsTheWorkMakesProgressAndNoLongerOnceItStalls)
{
    constexpr int kNever = -1;
    struct Case
    {
        const char* what;
        int progressingTimes; // stall times with progress before the loads sound
        int soundingAfter;    // stall times until the loads sound; kNever: they never do
        LoadWait::End end;
        int waits; // the stall times the wait lasted
    };
    const Case cases[] = {
        {"sounding within the first stall time", 0, 1, LoadWait::End::Sounding, 1},
        {"a render of a hundred stall times, progressing", 100, 100, LoadWait::End::Sounding, 100},
        {"no progress at all", 0, kNever, LoadWait::End::Stalled, 1},
        {"progress for three stall times, then none", 3, kNever, LoadWait::End::Stalled, 4},
    };
    for (const bool running : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (running ? ", passes run by the waiter" : ""));
            SteppedClock clock;
            LoadWait loads;
            loads.Time = &clock;
            loads.Asked();
            ASSERT_TRUE(loads.Outstanding());
            const auto stallTime = [&]
            {
                ++clock.Waits;
                if (clock.Waits <= c.progressingTimes) loads.Progressed();
                if (clock.Waits == c.soundingAfter) loads.Sounding(loads.AskedSoFar());
            };
            LoadWait::End end = LoadWait::End::Sounding;
            if (running)
            {
                // A pass that takes a whole stall time, as a render's wait would at most.
                end = loads.WaitRunning(
                    [&]
                    {
                        clock.Time += loads.StallTime;
                        stallTime();
                    });
            }
            else
            {
                clock.AtEachWait = [&]
                {
                    --clock.Waits; // counted by stallTime
                    stallTime();
                };
                end = loads.Wait();
            }
            EXPECT_EQ(end, c.end);
            EXPECT_EQ(clock.Waits, c.waits);
            // A wait that gave its loads up leaves them to later blocks, which do not wait again,
            // and says why once.
            EXPECT_FALSE(loads.Outstanding());
            EXPECT_EQ(loads.TakeGivenUp(), c.end);
            EXPECT_EQ(loads.TakeGivenUp(), LoadWait::End::Sounding);
            loads.Asked();
            EXPECT_TRUE(loads.Outstanding()) << "a load asked for later is waited for";
        }
}

// Nothing outstanding: no wait. Loads marked sounding only in part keep it waiting; marks from
// another thread wake it.
TEST(LoadWait, WaitsForTheLoadsAskedBeforeIt)
{
    LoadWait loads;
    EXPECT_FALSE(loads.Outstanding());
    EXPECT_EQ(loads.Wait(), LoadWait::End::Sounding) << "nothing asked for";

    loads.Asked();
    loads.Asked();
    const std::uint64_t asked = loads.AskedSoFar();
    EXPECT_EQ(asked, 2u);
    loads.StallTime = std::chrono::hours(24); // the steady clock: this wait ends only sounding
    std::promise<void> waiting;
    std::thread idleSide(
        [&]
        {
            waiting.get_future().wait();
            loads.Sounding(asked - 1); // the older one only: the waiter waits on
            loads.Sounding(asked);
        });
    auto waiter = std::async(std::launch::async,
                             [&]
                             {
                                 waiting.set_value();
                                 return loads.Wait();
                             });
    EXPECT_EQ(waiter.get(), LoadWait::End::Sounding);
    idleSide.join();
    EXPECT_FALSE(loads.Outstanding());
    loads.Sounding(1); // an older count changes nothing
    EXPECT_FALSE(loads.Outstanding());
    EXPECT_EQ(loads.TakeGivenUp(), LoadWait::End::Sounding) << "nothing given up";
}

// The host deactivates the instance (or stops processing, or tears it down) from another thread
// while a block waits: the wait ends however much progress the work makes, and a wait that starts
// afterwards waits as ever.
TEST(LoadWait, EndWaitsEndsTheWaitsThatRun)
{
    for (const bool running : {false, true})
    {
        SCOPED_TRACE(running ? "passes run by the waiter" : "idle side on its own thread");
        SteppedClock clock;
        LoadWait loads;
        loads.Time = &clock;
        loads.Asked();
        // Inside the wait, every stall time makes progress; the first tells the test it waits.
        std::promise<void> waiting;
        std::future<void> inside = waiting.get_future();
        bool told = false;
        const auto stallTime = [&]
        {
            loads.Progressed();
            if (!std::exchange(told, true)) waiting.set_value();
            std::this_thread::yield();
        };
        clock.AtEachWait = stallTime;
        auto waiter = std::async(std::launch::async,
                                 [&]
                                 {
                                     if (!running) return loads.Wait();
                                     return loads.WaitRunning(
                                         [&]
                                         {
                                             clock.Time += loads.StallTime;
                                             stallTime();
                                         });
                                 });
        inside.wait();
        loads.EndWaits();
        EXPECT_EQ(waiter.get(), LoadWait::End::Deactivated);
        EXPECT_EQ(loads.TakeGivenUp(), LoadWait::End::Deactivated);

        loads.Asked();
        clock.AtEachWait = [&] { loads.Sounding(loads.AskedSoFar()); };
        EXPECT_EQ(loads.Wait(), LoadWait::End::Sounding) << "a wait after the end";
    }
}

} // namespace
} // namespace ZADRIX::Testing
