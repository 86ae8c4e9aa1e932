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
#include "plugin/engine/render_request.h"
#include "support/stepped_clock.h"

namespace ZADRIX::Testing
{
namespace
{

using Ns = std::chrono::nanoseconds;

// Where the idle side makes the loads sound, what it does at each look of the wait at the progress
// (a look every sixteenth of a stall time): for how many stall times it reports a step at each look
// (and none afterwards), and after how many the loads sound (never, for a load that never sounds). A
// render of many stall times is waited for as long as it makes progress; a wait that sees no step
// gives up within a stall time of the last one (a step right after the wait starts included), having
// seen none for all but a look of it.
TEST(LoadWait, WaitsAsLongAsTheWorkMakesProgressAndNoLongerOnceItStalls)
{
    constexpr double kNever = -1.0;
    struct Case
    {
        const char* what;
        double progressing; // stall times with a step at each look
        double soundingAfter;
        LoadWait::End end;
    };
    const Case cases[] = {
        {"sounding within the first stall time", 0.0, 1.0, LoadWait::End::Sounding},
        {"a render of a hundred stall times, progressing", 100.0, 100.0, LoadWait::End::Sounding},
        {"no progress at all", 0.0, kNever, LoadWait::End::Stalled},
        {"progress for three stall times, then none", 3.0, kNever, LoadWait::End::Stalled},
        {"one step right after the wait starts, then none", 0.05, kNever, LoadWait::End::Stalled},
    };
    for (const bool running : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (running ? ", passes run by the waiter" : ""));
            LoadWait loads;
            SteppedClock clock(loads);
            // Asks as a change makes them, left for a taker that never comes: they are counted, no more.
            RenderRequest request{loads};
            RenderRequest::Pending asks;
            const Ns look = loads.StallTime / LoadWait::kLooksPerStallTime;
            const LoadWait::Clock::TimePoint start = clock.Time;
            request.Ask(asks);
            ASSERT_TRUE(loads.Outstanding());
            Ns lastStep{0};
            const auto between = [&]
            {
                const Ns elapsed = clock.Time - start;
                const double stallTimes =
                    std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(loads.StallTime);
                if (stallTimes <= c.progressing)
                {
                    loads.Progressed();
                    lastStep = elapsed;
                }
                if (c.soundingAfter != kNever && stallTimes >= c.soundingAfter)
                    loads.Sounding(loads.AskedSoFar());
            };
            clock.AtEachWait = between;
            // A pass takes a look's time, as a render's wait would at most.
            const LoadWait::End end = running ? loads.WaitRunning([&] { clock.Pass(look); }) : loads.Wait();
            EXPECT_EQ(end, c.end);
            const Ns waited = clock.Time - start;
            if (c.end == LoadWait::End::Sounding)
            {
                const Ns sounding = std::chrono::duration_cast<Ns>(loads.StallTime * c.soundingAfter);
                EXPECT_GE(waited, sounding);
                EXPECT_LE(waited, sounding + look);
            }
            else
            {
                EXPECT_LE(waited - lastStep, loads.StallTime)
                    << "given up within a stall time of the last step";
                EXPECT_GE(waited - lastStep, loads.StallTime - look)
                    << "no step seen for all but a look of it";
            }
            // A stalled wait gives its loads up: later blocks do not wait again for them, and the
            // notice says why once.
            EXPECT_FALSE(loads.Outstanding());
            EXPECT_EQ(loads.TakeGivenUp(), c.end);
            EXPECT_EQ(loads.TakeGivenUp(), LoadWait::End::Sounding);
            request.Ask(asks);
            EXPECT_TRUE(loads.Outstanding()) << "a load asked for later is waited for";
        }
}

// Nothing outstanding: no wait. Loads marked sounding only in part keep it waiting; marks from
// another thread wake it.
TEST(LoadWait, WaitsForTheLoadsAskedBeforeIt)
{
    LoadWait loads;
    RenderRequest request{loads};
    RenderRequest::Pending asks;
    EXPECT_FALSE(loads.Outstanding());
    EXPECT_EQ(loads.Wait(), LoadWait::End::Sounding) << "nothing asked for";

    request.Ask(asks);
    request.Ask(asks);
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

// The host deactivates the instance (or stops processing, or terminates it) from another thread while
// a block waits: the wait ends however much progress the work makes, and gives nothing up: the loads
// stay outstanding, and the next block (the host's next export) waits for them again. The teardown
// ends every wait, also one that starts afterwards.
TEST(LoadWait, TheHostEndsTheWaitsThatRunAndTheNextBlockWaitsAgain)
{
    for (const bool running : {false, true})
    {
        SCOPED_TRACE(running ? "passes run by the waiter" : "idle side on its own thread");
        LoadWait loads;
        SteppedClock clock(loads);
        RenderRequest request{loads};
        RenderRequest::Pending asks;
        request.Ask(asks);
        // Inside the wait, every look sees progress; the first tells the test it waits (and so does a
        // wait that returns without a look, for the test to fail on).
        std::promise<void> waiting;
        std::future<void> inside = waiting.get_future();
        bool told = false;
        const auto between = [&]
        {
            loads.Progressed();
            if (!std::exchange(told, true)) waiting.set_value();
            std::this_thread::yield();
        };
        clock.AtEachWait = between;
        auto waiter =
            std::async(std::launch::async,
                       [&]
                       {
                           const LoadWait::End end =
                               running
                                   ? loads.WaitRunning(
                                         [&] { clock.Pass(loads.StallTime / LoadWait::kLooksPerStallTime); })
                                   : loads.Wait();
                           if (!std::exchange(told, true)) waiting.set_value();
                           return end;
                       });
        inside.wait();
        loads.EndWaits();
        EXPECT_EQ(waiter.get(), LoadWait::End::Ended);
        EXPECT_TRUE(loads.Outstanding()) << "what the ended wait waited for is waited for again";
        EXPECT_EQ(loads.TakeGivenUp(), LoadWait::End::Sounding) << "nothing given up, no notice";

        clock.AtEachWait = [&] { loads.Sounding(loads.AskedSoFar()); };
        EXPECT_EQ(loads.Wait(), LoadWait::End::Sounding) << "the next block waits for the same loads";

        request.Ask(asks);
        loads.Close();
        EXPECT_EQ(loads.Wait(), LoadWait::End::Ended) << "after the teardown no wait starts";
        EXPECT_EQ(loads.WaitRunning([] {}), LoadWait::End::Ended);
    }
}

// The host's ends count from the moment the block came in (Enter, first thing in process()): an end
// between that moment and the start of the block's wait ends the wait before its first look, and
// gives nothing up; an end before it is none of the block's, whose wait goes on until the loads sound.
TEST(LoadWait, AnEndAfterTheBlockCameInEndsItsWaitBeforeItBegins)
{
    for (const bool running : {false, true})
    {
        SCOPED_TRACE(running ? "passes run by the waiter" : "idle side on its own thread");
        LoadWait loads;
        SteppedClock clock(loads);
        RenderRequest request{loads};
        RenderRequest::Pending asks;
        const auto wait = [&](LoadWait::Entry entry)
        {
            return running ? loads.WaitRunning(
                                 entry, [&] { clock.Pass(loads.StallTime / LoadWait::kLooksPerStallTime); })
                           : loads.Wait(entry);
        };
        request.Ask(asks);
        const LoadWait::Entry entered = loads.Enter();
        loads.EndWaits();
        EXPECT_EQ(wait(entered), LoadWait::End::Ended);
        EXPECT_EQ(clock.Waits, 0) << "ended before its first look";
        EXPECT_TRUE(loads.Outstanding()) << "nothing given up";

        clock.AtEachWait = [&] { loads.Sounding(loads.AskedSoFar()); };
        EXPECT_EQ(wait(loads.Enter()), LoadWait::End::Sounding) << "the ends before the block are not its";
    }
}

} // namespace
} // namespace ZADRIX::Testing
