#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/engine/host_state_hand_over.h"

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
        EXPECT_EQ(hostState.TextForSave([] { return std::string("published"); }).substr(0, last.size()), last)
            << c.what;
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

} // namespace
} // namespace ZADRIX
