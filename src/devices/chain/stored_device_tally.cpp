/*
 * Counts the devices a chain would build from stored elements as their tags are met in text order.
 * A stack of frames follows each device element the chain takes, its "Children" group and, for a
 * band split, its "SubChain" bands, each exactly one level below the frame on top. Every Opened
 * must be met by a Closed at the same depth; a device counts only when it closes, and one nested
 * past DeviceManager::kMaxNestingDepth sets TooDeep instead.
 */
#include "devices/chain/stored_device_tally.h"

#include "devices/chain/device_manager.h"
#include "devices/chain/pelvonar_device.h"

namespace ZADRIX
{

int StoredDeviceTally::MaxNestingDepth()
{
    return DeviceManager::kMaxNestingDepth;
}

bool StoredDeviceTally::OpenDevice(std::string_view name, std::size_t depth, int deviceDepth)
{
    const int type = PelvonarDevice::GetDeviceTypeByStorageTag(name);
    // A name with no device type, or a type this kind of chain does not take, pushes no frame, so
    // nothing inside it is counted.
    if (type == PelvonarDevice::kNoType || !ChainAcceptsType(Kind, type)) return false;
    // The bound is on the device's own depth: with FirstDepth 0 the group's devices are depth 0
    // and their children's devices depth 1.
    if (deviceDepth >= DeviceManager::kMaxNestingDepth)
    {
        TooDeep = true;
        return false;
    }
    Open.push_back({depth, Role::Device, deviceDepth, type == PelvonarDevice::kMultiband});
    return true;
}

bool StoredDeviceTally::Opened(std::string_view name, std::size_t depth)
{
    // Only the direct elements of a group, a device or a band may count; anything inside another
    // element is that element's own text.
    if (Open.empty()) return depth == 0 && OpenDevice(name, depth, FirstDepth);
    const Frame top = Open.back();
    // An element that is not directly below the top frame pushes nothing, so its later Closed
    // meets a frame of another depth and is ignored.
    if (depth != top.Depth + 1) return false;
    switch (top.What)
    {
    case Role::Device:
        if (name != "Children") return false;
        Open.push_back({depth, Role::Children, top.DeviceDepth, top.Banded});
        return true;
    case Role::Children:
        if (name == "SubChain")
        {
            // Only a band split's "Children" may hold "SubChain" bands.
            if (!top.Banded) return false;
            Open.push_back({depth, Role::Bands, top.DeviceDepth, true});
            return true;
        }
        return OpenDevice(name, depth, top.DeviceDepth + 1);
    case Role::Bands:
        // A band's frame keeps its owner's device depth, so devices in a band sit one level below
        // the split, as its "Children" devices do.
        return OpenDevice(name, depth, top.DeviceDepth + 1);
    }
    return false;
}

void StoredDeviceTally::Closed(std::size_t depth)
{
    if (Open.empty() || Open.back().Depth != depth) return;
    // Only device frames add to the count; group frames just pop.
    if (Open.back().What == Role::Device) ++Devices;
    Open.pop_back();
}

} // namespace ZADRIX
