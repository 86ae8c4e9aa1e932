#pragma once

#include <string>
#include <vector>

#include "state/stored_chain.h"

namespace ZADRIX
{

// A device chain that keeps every device element as it was stored, written back as it came. It
// builds no devices: the instrument plays its own sound meanwhile.
class KeptDeviceChain : public StoredChain
{
  public:
    std::string DevicesToString() const override;
    void StringToDevices(const std::string& text, const StorageProcessor::StorageItem* item) override;
    std::vector<OscillatorPitch> OscillatorPitches() const override { return {}; }
    void SetOscillatorsPhaseStart(double, bool) override {}

    static bool IsDeviceTag(const std::string& tag);

    std::string Devices; // the device elements, one after the other
};

} // namespace ZADRIX
