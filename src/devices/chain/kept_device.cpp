#include "devices/chain/kept_device.h"

#include "devices/chain/device_types.h"
#include "devices/chain/stored_values.h"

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
    // Everything inside the element except what the base and the chain write themselves. A
    // damaged text can leave a second options or children group here; it is not the type's.
    mKeptPayload = WellFormedContent(item, text,
                                     [](const StorageProcessor::StorageItem& child)
                                     {
                                         const std::string_view name = child.TagNameView();
                                         return name == "IsSelected" || name == "DeviceID" ||
                                                name == "DeviceSignalLength" || name == "QX-GeneralOptions" ||
                                                name == "Children";
                                     });
}

} // namespace ZADRIX
