// The one place a change asks for its render: every ask is counted where the offline blocks wait on
// it and held until whatever carries it lets go, however many hands it passes through on the way.
#include <gtest/gtest.h>

#include <utility>

#include "plugin/engine/load_wait.h"
#include "plugin/engine/render_request.h"

namespace ZADRIX
{
namespace
{

TEST(RenderRequest, AnAskIsCountedAtOnceAndHeldUntilItsLastHolderLetsGo)
{
    LoadWait loads;
    RenderRequest request{loads};
    RenderRequest::Pending left; // as the audio thread leaves its asks
    {
        RenderRequest::Hold edit = request.Ask();
        request.Ask(left);
        request.Ask(left);
        EXPECT_EQ(loads.AskedSoFar(), 3u) << "counted as asked, before anything takes them";
        EXPECT_TRUE(left.Asked());

        RenderRequest::Hold chain; // a chain's render request takes both in, and lets go of them at once
        chain.Join(std::move(edit));
        chain.Join(request.Take(left));
        EXPECT_FALSE(edit);
        EXPECT_FALSE(left.Asked());
        EXPECT_FALSE(request.Take(left)) << "taken once";
        EXPECT_TRUE(request.Holding());

        RenderRequest::Hold moved = std::move(chain);
        EXPECT_TRUE(request.Holding());
        const std::uint64_t progress = loads.ProgressCount().load();
        moved.LetGo();
        EXPECT_FALSE(request.Holding());
        EXPECT_GT(loads.ProgressCount().load(), progress) << "a change reaching playback is progress";
        moved.LetGo(); // nothing more to let go of
        EXPECT_FALSE(request.Holding());
    }
    {
        const RenderRequest::Hold dropped = request.Ask();
        EXPECT_TRUE(request.Holding());
    }
    EXPECT_FALSE(request.Holding()) << "a change dropped lets go of its ask";
    EXPECT_EQ(loads.AskedSoFar(), 4u);
}

} // namespace
} // namespace ZADRIX
