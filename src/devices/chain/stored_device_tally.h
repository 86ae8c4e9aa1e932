// How many devices a chain would build from a group of stored device elements, counted as the
// group's elements are met in the order of their text: each device element the chain takes, with
// the device elements of its "Children" groups and of a band split's other bands ("SubChain"), as
// deep as a load reads them. A device the chain would take nested deeper than a chain holds
// (DeviceManager::kMaxNestingDepth) makes the count beyond any bound: such a chain is refused whole.
// A scan that meets a state's tags in order counts a chain before any tree of it is built;
// DeviceManager::CountStoredDevices counts a parsed group the same way.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

#include "devices/chain/device_types.h"

namespace ZADRIX
{

class StoredDeviceTally
{
  public:
    // depth: how deep the group's own elements nest in the chain (a pasted device's parent's + 1).
    explicit StoredDeviceTally(ChainKind kind, int depth = 0) : Kind(kind), FirstDepth(depth) {}

    // An element of the group opens: its name (no brackets) and its depth below the group (0: one
    // of the group's own elements). True when what the element holds may add to the count.
    bool Opened(std::string_view name, std::size_t depth);
    // The newest open element closes at the depth it opened at. A device counts once it has closed.
    void Closed(std::size_t depth);
    // How deep a chain's devices nest at most (DeviceManager::kMaxNestingDepth), for a notice.
    static int MaxNestingDepth();
    std::size_t Count() const { return TooDeep ? kBeyondNesting : Devices; }
    // The count of a chain that nests a device deeper than a chain holds, whatever else it holds.
    static constexpr std::size_t kBeyondNesting = std::numeric_limits<std::size_t>::max();

  private:
    enum class Role
    {
        Device,   // a device element the chain builds
        Children, // a device's "Children" group
        Bands,    // a band split's other band ("SubChain" in its "Children")
    };
    struct Frame
    {
        std::size_t Depth;
        Role What;
        int DeviceDepth; // how deep the device (or the device the group belongs to) nests
        bool Banded;     // a band split: its "Children" may hold "SubChain" elements
    };
    // The device the element names when the chain builds it as deviceDepth deep, pushed.
    bool OpenDevice(std::string_view name, std::size_t depth, int deviceDepth);

    ChainKind Kind;
    int FirstDepth = 0;
    std::vector<Frame> Open; // the elements that may add to the count, outermost first
    std::size_t Devices = 0;
    bool TooDeep = false; // a device the chain takes nests beyond the bound
};

} // namespace ZADRIX
