#pragma once

namespace ZADRIX
{

class DeviceManager;
struct ChainWindow;

// What devices and chains read of the instrument's main object: its two chains. The main object
// owns one and hands it to both chains and every device.
struct DeviceContext
{
    DeviceManager* MainChain = nullptr;
    DeviceManager* WaveDesignerChain = nullptr;
    ChainWindow* Window = nullptr; // the main window as the chains' editors read it; null: no editor
};

} // namespace ZADRIX
