// One render of a chain as it stands, made on the calling thread: what the tests of a whole instance
// compare sounds by.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "devices/chain/device_manager.h"

namespace ZADRIX::test
{

struct Rendered
{
    std::vector<double> Left, Right;
};

inline Rendered Render(DeviceManager& chain)
{
    chain.TerminateProcessThread();
    chain.SaveDeviceStates();
    EXPECT_TRUE(chain.mProcessor.mEngine.Render(&chain, chain.mRecordLength));
    return {chain.mProcessor.mEngine.mRenderL, chain.mProcessor.mEngine.mRenderR};
}

} // namespace ZADRIX::test
