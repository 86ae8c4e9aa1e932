/*
 * Declares the StoredChain view of a DeviceManager. The state code reads and writes the main chain
 * only through these overrides. The link holds just a reference, so the DeviceManager must outlive
 * it.
 */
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
    // Binds the chain once. The link keeps no copy and adds no state of its own.
    explicit MainChainLink(DeviceManager& chain) : Chain(chain) {}

    std::string DevicesToString() const override;
    void StringToDevices(const std::string& text, const StorageProcessor::StorageItem* item) override;
    std::size_t MaxDevices() const override;
    std::size_t CountStoredDevices(const StorageProcessor::StorageItem& group,
                                   std::size_t limit) const override;
    std::optional<StoredDeviceTally> DeviceTally() const override;
    StoredDesignerWork
    CountStoredDesignerWork(const StorageProcessor::StorageItem& group, const std::string& text,
                            const std::function<bool(const std::string&)>& known) const override;
    std::vector<OscillatorPitch> OscillatorPitches() const override;
    void SetOscillatorsPhaseStart(double fraction, bool inverted) override;
    std::string EditedWaveToString() override;
    void StringToEditedWave(const std::string& text) override;
    std::vector<SampleLibrary::Sample*> SamplesInUse(const SampleLibrary& library) const override;

  private:
    // Borrowed, not owned, and never reseated after construction.
    DeviceManager& Chain;
};

} // namespace ZADRIX
