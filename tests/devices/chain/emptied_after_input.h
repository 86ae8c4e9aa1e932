// For a fuzz target that keeps one chain for the whole run: empties the chain when an input is done,
// so that what the input built is freed within it. libFuzzer runs every input that allocated more
// than it freed a second time, looking for a leak; a chain left standing until the next load made
// every input that built more than the one before it count as such. The render's processing tree,
// which the chain keeps until its next render, is rebuilt for the empty chain for the same reason.
#pragma once

#include "devices/chain/device_manager.h"

namespace ZADRIX::test
{

class EmptiedAfterInput
{
  public:
    explicit EmptiedAfterInput(DeviceManager& chain) : mChain(chain) {}
    ~EmptiedAfterInput()
    {
        mChain.DeleteAllDevices();
        mChain.SaveDeviceStates();
    }
    EmptiedAfterInput(const EmptiedAfterInput&) = delete;
    EmptiedAfterInput& operator=(const EmptiedAfterInput&) = delete;

  private:
    DeviceManager& mChain;
};

} // namespace ZADRIX::test
