#include "devices/chain/kept_device.h"

#include <algorithm>

#include "devices/chain/device_types.h"

namespace ZADRIX
{

void KeptDeviceBase::ConstructKept(Hub* hub, DeviceContext* main, DeviceManager* manager, Type type)
{
    mKeptDSP.mIsEffect = type != kOscillator && type != kWaveDesigner && type != kSampler;
    mKeepUnknownLanes = true;
    const DeviceTypeInfo* info = FindDeviceType(type);
    ConstructDevice(hub, info ? std::string(info->Tag) : std::string("DEVICE"), -1, nullptr, nullptr, nullptr,
                    false, false, type, this, &mKeptDSP, main, manager);
}

std::string KeptDeviceBase::DeviceToString()
{
    return mKeptPayload;
}

void KeptDeviceBase::StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text)
{
    // Everything inside the element except the common tags, which the base writes itself.
    const std::string value = item.GetValue(text, false, false);
    const long long valueStart = static_cast<long long>(item.start) + item.GetTagName().size() + 2;
    const long long size = static_cast<long long>(value.size());
    std::string kept;
    long long cursor = 0;
    for (const auto& child : item.children)
    {
        const std::string name = child->GetTagName();
        if (name != "IsSelected" && name != "DeviceID" && name != "DeviceSignalLength") continue;
        const long long from = std::clamp(child->start - valueStart, cursor, size);
        const long long to = std::clamp(child->end - valueStart + 1, from, size);
        kept += value.substr(static_cast<std::size_t>(cursor), static_cast<std::size_t>(from - cursor));
        cursor = to;
    }
    kept += value.substr(static_cast<std::size_t>(cursor));
    mKeptPayload = std::move(kept);
}

} // namespace ZADRIX
