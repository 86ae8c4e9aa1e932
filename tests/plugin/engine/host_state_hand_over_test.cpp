#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "plugin/engine/host_state_hand_over.h"
#include "plugin/engine/load_wait.h"

namespace ZADRIX
{
namespace
{

// Each restore replaces the one before, so restores that pile up between idle passes (a host
// restoring in a loop, or while the idle step is held up) keep only the newest few, within a
// fixed total; the newest is always kept and they are applied in the order they came.
TEST(HostStateHandOver, KeepsOnlyTheNewestRestores)
{
    struct Case
    {
        const char* what;
        int restores;
        size_t bytes;
        size_t kept;
    };
    constexpr size_t kMostBytes = HostStateHandOver::kMaxQueuedBytes;
    const Case cases[] = {
        {"two small", 2, 10, 2},
        {"many small", 50, 10, HostStateHandOver::kMaxQueuedTexts},
        {"many of 1 MB", 100, 1 << 20, HostStateHandOver::kMaxQueuedTexts},
        {"two that do not fit together", 2, kMostBytes / 2 + 1, 1},
        {"one larger than the bound", 1, kMostBytes + 1, 1},
    };
    for (const Case& c : cases)
    {
        HostStateHandOver hostState;
        for (int i = 0; i < c.restores; ++i)
        {
            std::string text = "<T" + std::to_string(i) + ">";
            text.resize(c.bytes, 'x');
            hostState.Receive(std::move(text));
        }
        const std::string last = "<T" + std::to_string(c.restores - 1) + ">";
        EXPECT_EQ(hostState.TextForSave("published").substr(0, last.size()), last) << c.what;
        std::vector<std::string> taken;
        while (hostState.OnIdle())
        {
            taken.emplace_back(hostState.HandOverText.substr(0, hostState.HandOverText.find('>') + 1));
            hostState.LoadApplied();
        }
        std::vector<std::string> newest;
        for (int i = c.restores - static_cast<int>(c.kept); i < c.restores; ++i)
            newest.push_back("<T" + std::to_string(i) + ">");
        EXPECT_EQ(taken, newest) << c.what;
    }
}

// Whether a text is the host's own restore travels with the text, not in a flag beside the queue
// that a later restore could change before the text is applied.
TEST(HostStateHandOver, EachTextCarriesWhetherItIsTheHostsRestore)
{
    HostStateHandOver hostState;
    hostState.Receive("<A/>", true);
    hostState.Receive("<B/>", false);
    hostState.Receive("<C/>");
    std::vector<std::pair<std::string, bool>> taken;
    while (hostState.OnIdle())
    {
        taken.push_back({std::string(hostState.HandOverText), hostState.HandOverHostStateRestore});
        hostState.LoadApplied();
    }
    EXPECT_EQ(taken,
              (std::vector<std::pair<std::string, bool>>{{"<A/>", true}, {"<B/>", false}, {"<C/>", true}}));
}

// An offline block's wait for the loads asked for before it: none when nothing is outstanding, until
// the idle side marks them sounding when it does (from its own thread, or from the waiter's own
// passes), and no longer than the limit when it never does, after which those loads are given up;
// loads asked for later, or marked only in part, keep it waiting.
TEST(LoadWait, WaitsForTheLoadsAskedBeforeItAndNoLongerThanItsLimit)
{
    LoadWait loads;
    EXPECT_FALSE(loads.Outstanding());
    EXPECT_TRUE(loads.Wait()) << "nothing asked for";

    loads.Asked();
    loads.Asked();
    EXPECT_TRUE(loads.Outstanding());
    const std::uint64_t asked = loads.AskedSoFar();
    EXPECT_EQ(asked, 2u);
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
    EXPECT_TRUE(waiter.get());
    idleSide.join();
    EXPECT_FALSE(loads.Outstanding());
    loads.Sounding(1); // an older count changes nothing
    EXPECT_FALSE(loads.Outstanding());

    loads.Asked();
    int passes = 0;
    EXPECT_TRUE(loads.WaitRunning(
        [&]
        {
            if (++passes == 3) loads.Sounding(loads.AskedSoFar());
        }));
    EXPECT_EQ(passes, 3);

    loads.Asked();
    loads.Limit = std::chrono::milliseconds(1);
    EXPECT_FALSE(loads.Wait()) << "never marked: the wait runs out";
    EXPECT_FALSE(loads.Outstanding()) << "given up: the next block does not wait again";
    loads.Asked();
    EXPECT_TRUE(loads.Outstanding());
    EXPECT_FALSE(loads.WaitRunning([] {}));
    EXPECT_FALSE(loads.Outstanding());
    loads.Sounding(loads.AskedSoFar());
    EXPECT_FALSE(loads.Outstanding());
}

} // namespace
} // namespace ZADRIX
