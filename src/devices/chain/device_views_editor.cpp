// The oscillogram views a device remembers of its chain: captured while the option that keeps
// them is on, applied when the device is selected, and emptied by the resets.

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "foundation/storage.h"

namespace ZADRIX
{

namespace
{

bool ViewsOptionOn(const DeviceManager* manager)
{
    const ChainWindow* window = manager && manager->mMain ? manager->mMain->Window : nullptr;
    return window && window->AdvancedOscillograms;
}

// The lamp shows whether the device holds views that take effect.
void RefreshMarker(PelvonarDevice& device)
{
    device.mOscillogramAdjuster.CircleLamp =
        device.mViews.List.empty() || !ViewsOptionOn(device.mDeviceManager);
}

void RepaintTable(DeviceManager* manager)
{
    if (manager && manager->mEditor) manager->mEditor->RepaintTable();
}

void ApplyView(PelvonarDevice& device, const PelvonarDevice::View& view)
{
    RefreshMarker(device);
    RepaintTable(device.mDeviceManager);
    if (device.mDeviceID != view.DeviceID) return;
    const StorageProcessor::StorageItem root(view.AdjusterText, "");
    device.mOscillogramAdjuster.StringToDrawAdjuster(root, view.AdjusterText);
    if (device.mFrame) device.mFrame->OscillogramChanged();
}

} // namespace

void PelvonarDevice::Views::mUpdateViews()
{
    if (!Manager || !Device || !ViewsOptionOn(Manager)) return;
    List.clear();
    for (PelvonarDevice* device : Manager->GetAllDevices())
    {
        RefreshMarker(*device);
        RepaintTable(Manager);
        List.push_back({device->mDeviceID, device->mOscillogramAdjuster.DrawAdjusterToString(-1)});
    }
    RefreshMarker(*Device);
    RepaintTable(Manager);
}

void PelvonarDevice::Views::LoadViews()
{
    if (!Manager || !Device) return;
    RefreshMarker(*Device);
    RepaintTable(Manager);
    // A copy: applying a view never changes this list, but keep the walk independent of it.
    const std::vector<View> views = List;
    const std::vector<PelvonarDevice*> devices = Manager->GetAllDevices();
    for (const View& view : views)
        for (PelvonarDevice* device : devices)
            if (device->mDeviceID == view.DeviceID) ApplyView(*device, view);
    RepaintTable(Manager);
    if (Manager->mEditor) Manager->mEditor->UpdateAllDataDrawers();
}

void PelvonarDevice::Views::mResetViews()
{
    List.clear();
    if (Device) RefreshMarker(*Device);
    RepaintTable(Manager);
}

void DeviceFrame::mSetView(const PelvonarDevice::View& view)
{
    ApplyView(Device, view);
}

void DeviceFrame::mUpdateViewsForSelectedDevice()
{
    RefreshMarker(Device);
    DeviceManager* manager = Device.mDeviceManager;
    if (!ViewsOptionOn(manager)) return;
    if (PelvonarDevice* selected = manager->GetSelectedDevice()) selected->mViews.mUpdateViews();
}

} // namespace ZADRIX
