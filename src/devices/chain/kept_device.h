#pragma once

#include <memory>
#include <string>

#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;

// The stand-in for a device type whose class is not part of this build: it keeps its stored
// element (its type's own part and any lanes it does not have) verbatim and writes it back
// unchanged, so that nothing stored is lost. It renders as the render base does without a
// hook: a generator gives silence, an effect passes its input through its common lanes.
class KeptDeviceBase : public PelvonarDevice
{
  public:
    std::string DeviceToString() override;
    void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text) override;

    std::string mKeptPayload; // the type's own part of the stored element, as read

  protected:
    void ConstructKept(Hub* hub, DeviceContext* main, DeviceManager* manager, Type type);

    DeviceDSP mKeptDSP;
};

template <int N> class KeptDevice : public KeptDeviceBase
{
  public:
    static constexpr int kDeviceType = N;

    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
    {
        ConstructKept(hub, main, manager, static_cast<Type>(N));
    }
};

} // namespace ZADRIX
