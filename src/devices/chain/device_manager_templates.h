#pragma once

// The template members of DeviceManager; included at the end of device_manager.h.

#include "devices/chain/device_manager.h"
#include "devices/chain/device_types.h"

namespace ZADRIX
{

template <class T> void DeviceManager::RegisterDeviceType()
{
    static_assert(T::kDeviceType >= 1 && T::kDeviceType <= kDeviceTypeCount);
    mDeviceAdders[static_cast<std::size_t>(T::kDeviceType)] = &DeviceManager::AddDeviceThunk<T>;
    mRegisteredTypes[static_cast<std::size_t>(T::kDeviceType)] = true;
}

template <class T> std::vector<T*> DeviceManager::GetAllDevicesOfThisType() const
{
    std::vector<T*> found;
    // A chain that registered another class for T's type (a kept stand-in) holds no T objects.
    if (mDeviceAdders[static_cast<std::size_t>(T::kDeviceType)] != &DeviceManager::AddDeviceThunk<T>)
        return found;
    for (PelvonarDevice* device : GetAllDevices())
        if (device->mType == T::kDeviceType) found.push_back(static_cast<T*>(device->mDeviceObject));
    return found;
}

template <class T> PelvonarDevice* DeviceManager::AddDevice(int position, PelvonarDevice* parent, bool select)
{
    TerminateProcessThread();
    // Refused types, any device once the chain is full and one nested beyond the bound are told
    // apart before anything is built.
    if (!ChainAcceptsType(Kind(), T::kDeviceType) || !HasRoomForDevice()) return nullptr;
    if (!NestingFits(parent, 1, "added")) return nullptr;
    auto device = std::make_shared<T>();
    device->Construct(mHub, mMain, mChainView, this);
    PelvonarDevice* added = InsertDevice(device, position, parent);
    if (!added) return nullptr;
    if constexpr (requires(T & t) { t.SetNumBands(t.mNumBands, true); })
        device->SetNumBands(device->mNumBands, true);
    return FinishAddDevice(added, select);
}

} // namespace ZADRIX
