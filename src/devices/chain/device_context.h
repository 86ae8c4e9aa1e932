#pragma once

namespace ZADRIX
{

class DeviceManager;

// What devices and chains read of the instrument's main object: its two chains. The main object
// owns one and hands it to both chains and every device.
struct DeviceContext
{
    DeviceManager* MainChain = nullptr;
    DeviceManager* WaveDesignerChain = nullptr;
};

} // namespace ZADRIX
