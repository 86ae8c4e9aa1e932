// The stop request as the engines see it: the chain's flag for an asynchronous render, none for a
// synchronous one, which must run to its end.

#include <gtest/gtest.h>

#include "devices/clipper/clipper_model.h"
#include "devices/effect_common/effect_fixture.h"

namespace ZADRIX::test
{
namespace
{

TEST(EngineStopFlag, ChainFlagOutsideSynchronousRenders)
{
    EffectChain<PelvonarClipper> chain;
    EngineStopFlag flag;
    EXPECT_EQ(flag.ForRender(), nullptr); // no chain taken yet
    flag.Take(*chain.Effect());
    Processor& processor = chain.main.mProcessor;
    EXPECT_EQ(flag.ForRender(), &processor.mStopRequested);
    processor.mSynchronousRender = true;
    EXPECT_EQ(flag.ForRender(), nullptr);
    processor.mSynchronousRender = false;
    EXPECT_EQ(flag.ForRender(), &processor.mStopRequested);
}

} // namespace
} // namespace ZADRIX::test
