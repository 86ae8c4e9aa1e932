/*
 * Builds an effect's lanes from their specs and hands render engines a stop check tied to the
 * device's chain. AddEffectLane creates the lane, then sets its range, conversions, drag travel,
 * curve height and row size. EngineStopCheck::Take must run before ForRender, because ForRender
 * reads only the processor pointer that Take stored.
 */
#include "devices/effect_common/effect_lanes.h"

#include "devices/chain/device_manager.h"
#include "devices/chain/pelvonar_device.h"

namespace ZADRIX
{

DeviceAutomation* AddEffectLane(PelvonarDevice& device, const std::string& deviceName,
                                const EffectLaneSpec& spec, std::function<void()>* change,
                                std::function<double(double)> inTransform,
                                std::function<double(double)> outTransform)
{
    // The row identifier is the device name with the spec's suffix appended.
    DeviceAutomation* lane = device.AddDeviceAutomation(deviceName + spec.RowSuffix);
    lane->Name = spec.StoredName;
    lane->Label = spec.Label;
    // A null Title leaves the lane's own title as it was.
    if (spec.Title) lane->Title = spec.Title;
    VarChanger* changer = lane->SetupVarChanger(spec.Min, spec.Max, spec.Default, change,
                                                std::move(inTransform), std::move(outTransform));
    // The changer exists only after SetupVarChanger returns, so its drag travel is set here.
    changer->FixedRangePixels = spec.DragPixels;
    lane->Unit = spec.Unit;
    lane->SwitchAreaFraction = spec.LabelShare;
    // Every point the new curve holds is placed at the spec's EndY.
    for (const auto& point : lane->Curve.Points)
        point->yperc = spec.EndY;
    lane->RowSize = spec.RowHeight;
    return lane;
}

void EngineStopCheck::Take(const PelvonarDevice& device) noexcept
{
    // Without a manager the pointer is null, and ForRender then returns an empty check.
    mProcessor = device.mDeviceManager ? &device.mDeviceManager->mProcessor : nullptr;
}

StopCheck EngineStopCheck::ForRender() const noexcept
{
    if (!mProcessor) return {};
    const bool synchronous = mProcessor->mSynchronousRender.load(std::memory_order_acquire);
    // A synchronous render gets no stop flag, so it can never be stopped, but it still gets the
    // progress counter.
    return StopCheck(synchronous ? nullptr : &mProcessor->mStopRequested, nullptr, mProcessor->mProgress);
}

} // namespace ZADRIX
