// The stop question as the engines ask it: the chain's flag for an asynchronous render, none for a
// synchronous one, which must run to its end; every question a step of the render in either.

#include <gtest/gtest.h>

#include "devices/clipper/clipper_model.h"
#include "devices/effect_common/effect_fixture.h"

namespace ZADRIX::test
{
namespace
{

TEST(EngineStopCheck, ChainFlagOutsideSynchronousRendersAndEveryQuestionCounted)
{
    EffectChain<PelvonarClipper> chain;
    EngineStopCheck check;
    EXPECT_FALSE(check.ForRender()()); // no chain taken yet: never stops
    check.Take(*chain.Effect());
    Processor& processor = chain.main.mProcessor;
    std::atomic<std::uint64_t> progress{0};
    processor.mProgress = &progress;

    EXPECT_FALSE(check.ForRender()());
    processor.mStopRequested = true;
    EXPECT_TRUE(check.ForRender()());
    processor.mSynchronousRender = true;
    EXPECT_FALSE(check.ForRender()());
    processor.mSynchronousRender = false;
    EXPECT_TRUE(check.ForRender()());
    EXPECT_EQ(progress.load(), 4u);
    processor.mStopRequested = false;
    processor.mProgress = nullptr;
}

} // namespace
} // namespace ZADRIX::test
