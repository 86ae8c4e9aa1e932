// The host's save reads the published text on its own thread while the idle thread publishes.
#include "state_rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ZADRIX::test
{
namespace
{

TEST(PublishingThreads, AHostSaveNeverSeesAHalfWrittenText)
{
    StateRig rig;
    constexpr int kEdits = 400;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, seen{0};

    std::thread host(
        [&]
        {
            int last = -1;
            while (!done.load())
            {
                const std::string text = rig.state.PublishedText();
                // Every published text ends with the interface and names one edit in both places
                // that carry the sound: the active slot and the work state.
                const auto work = ValueOf(text, "QX-Devices");
                const auto slot = ValueOf(text, "StateA");
                if (text.empty() || text.size() < 14 ||
                    text.compare(text.size() - 16, 16, "</PlugInterface>") != 0 || !work || !slot ||
                    ValueOf(*slot, "QX-Devices") != work)
                {
                    ++torn;
                    continue;
                }
                const int n = work->empty() ? -1 : std::stoi(*ValueOf(*work, "QX-SAT"));
                if (n < last) ++torn; // an older text after a newer one
                last = n;
                ++seen;
            }
        });

    for (int i = 0; i < kEdits; ++i)
    {
        rig.chain.Devices = "<QX-SAT>" + std::to_string(i) + "</QX-SAT>";
        rig.state.AddUndoState(nullptr);
    }
    done.store(true);
    host.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(ValueOf(*ValueOf(rig.state.PublishedText(), "QX-Devices"), "QX-SAT"),
              std::to_string(kEdits - 1));
}

TEST(Publishing, APublicationDuringALoadWaitsForItsEnd)
{
    StateRig rig;
    const std::string before = rig.state.PublishedText();
    bool publishedInside = false;
    rig.chain.BeforeLoad = [&]
    {
        rig.state.WorkStateChanged = true;
        rig.state.PublishStateCache(true);
        publishedInside = rig.state.PublishedText() != before;
    };
    rig.state.LoadState(
        "<NoteEnvelope><IsOn>1</IsOn></NoteEnvelope><QX-Devices><QX-CLIP>2</QX-CLIP></QX-Devices>",
        kPresetLoad, InstrumentState::LoadTiming::Now, false);
    EXPECT_FALSE(publishedInside);
    EXPECT_EQ(ValueOf(rig.state.PublishedText(), "QX-Devices"), "<QX-CLIP>2</QX-CLIP>");
}

} // namespace
} // namespace ZADRIX::test
