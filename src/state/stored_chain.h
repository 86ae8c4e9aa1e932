// The main device chain as the state sees it: its stored text both ways, the oscillators whose
// pitch curves give the stored root note and whose phase start a stored global phase sets, and the
// wave designer's record of the wave it edits in one of the chain's devices.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/chain/stored_designer_work.h"
#include "devices/chain/stored_device_tally.h"
#include "devices/samples/sample_library.h"
#include "foundation/storage.h"
#include "state/root_note.h"

namespace ZADRIX
{

class StoredChain
{
  public:
    virtual ~StoredChain() = default;

    // One "QX-Devices" element holding every top-level device, children nested.
    virtual std::string DevicesToString() const = 0;
    // Replaces every device: by the device children of item, or without an item by every
    // device element standing at the top level of text.
    virtual void StringToDevices(const std::string& text, const StorageProcessor::StorageItem* item) = 0;
    // The most devices the chain holds; a stored chain with more is refused whole by a host's
    // restore. 0: no bound (a chain that knows only its text).
    virtual std::size_t MaxDevices() const { return 0; }
    // How many devices the chain would build from the device elements of group, counted until past
    // limit.
    virtual std::size_t CountStoredDevices(const StorageProcessor::StorageItem&, std::size_t) const
    {
        return 0;
    }
    // The same count of a group whose elements are met as a text is scanned, before it is parsed;
    // none for a chain without a bound.
    virtual std::optional<StoredDeviceTally> DeviceTally() const { return std::nullopt; }
    // What building the group's devices would ask of the wave designer to make again their stored
    // waves whose samples are not known (known: whether the library will hold a sample then). None
    // for a chain without a designer.
    virtual StoredDesignerWork CountStoredDesignerWork(const StorageProcessor::StorageItem&,
                                                       const std::string&,
                                                       const std::function<bool(const std::string&)>&) const
    {
        return {};
    }
    // The chain's oscillators in chain order.
    virtual std::vector<OscillatorPitch> OscillatorPitches() const = 0;
    // Every oscillator takes this phase start as its own.
    virtual void SetOscillatorsPhaseStart(double fraction, bool inverted) = 0;
    // The wave designer's record of the wave it edits, which names a device of this chain by its
    // place ("WaveTableEditState"); read after the devices. A chain without a designer keeps none.
    virtual std::string EditedWaveToString() { return {}; }
    virtual void StringToEditedWave(const std::string&) {}
    // The library's samples the chain uses, each once, in the order they are found. A chain that
    // knows only its text: the samples whose identifiers the text holds, in the library's order.
    virtual std::vector<SampleLibrary::Sample*> SamplesInUse(const SampleLibrary& library) const
    {
        const std::string text = DevicesToString();
        SampleNameViews named;
        ForEachSampleName(text, [&named](std::size_t, std::string_view name) { named.insert(name); });
        std::vector<SampleLibrary::Sample*> found;
        for (const auto& sample : library.Samples)
            if (named.count(sample->UniqueID)) found.push_back(sample.get());
        return found;
    }
};

} // namespace ZADRIX
