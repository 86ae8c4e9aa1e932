#pragma once

#include <string>
#include <vector>

#include "state/stored_chain.h"

namespace ZADRIX
{

class DeviceManager;

// The instrument's main device chain as the state text reads and writes it.
class MainChainLink : public StoredChain
{
  public:
    explicit MainChainLink(DeviceManager& chain) : Chain(chain) {}

    std::string DevicesToString() const override;
    void StringToDevices(const std::string& text, const StorageProcessor::StorageItem* item) override;
    // The chain keeps a stored oscillator as it was until the oscillator's own type is registered:
    // such an oscillator has no pitch curve to give a root note and takes no phase start.
    std::vector<OscillatorPitch> OscillatorPitches() const override { return {}; }
    void SetOscillatorsPhaseStart(double, bool) override {}

  private:
    DeviceManager& Chain;
};

} // namespace ZADRIX
