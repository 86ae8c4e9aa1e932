/*
 * Defines the disperser's seven lane specs and wires the device up. Construct makes the render
 * object, registers the device under its name and type, adds the lanes after a separator, and
 * leaves the editor to a function called later.
 */
#include "devices/disperser/disperser_model.h"

namespace ZADRIX
{

namespace
{
// The curve start is the default's place in the range: Amount (50 - 0) / 100 = 0.5, and Band-L (50
// - 20) / 1980 ≈ 0.015.
constexpr EffectLaneSpec Lane(const char* suffix, const char* stored, const char* shown, const char* unit,
                              double min, double max, double def)
{
    // Both curve ends start where the default sits in the range.
    return {suffix, stored, shown, nullptr, unit, min, max, def, (def - min) / (max - min),
            300,    0.5,    0.8,   nullptr};
}
} // namespace

// This order must match the input ranges and parameter fields the render indexes by lane.
const std::array<EffectLaneSpec, PelvonarDisperser::kLaneCount> PelvonarDisperser::kLaneSpecs{{
    Lane(":Amount", "Amount", "Amount", "%", 0.0, 100.0, 50.0),
    Lane(":Tilt", "Tilt", "Tilt", "%", -100.0, 100.0, 0.0),
    Lane(":Band-L", "BandL", "Band-L", "Hz", 20.0, 2000.0, 50.0),
    Lane(":Band-H", "BandH", "Band-H", "Hz", 200.0, 20000.0, 12000.0),
    Lane(":Stereo", "StereoOff", "Stereo", "ms", 0.0, 10.0, 0.0),
    Lane(":Latency", "Latency", "Latency", "ms", 0.0, 20.0, 0.0),
    Lane(":Trim", "GainTrim", "Trim", "dB", -24.0, 24.0, 0.0),
}};

void PelvonarDisperser::Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
{
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kDisperser, this, mRender.get(),
                    main, manager);
    SetupDeviceAutomations(kName);
    // The editor is built only when this function is called, not here.
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

void PelvonarDisperser::SetupDeviceAutomations(const std::string& name)
{
    AddLaneTableSeparator(1.0f, 1.0f);
    for (std::size_t i = 0; i < kLaneCount; ++i)
        mLanes[i] = AddEffectLane(*this, name, kLaneSpecs[i], &mNeedsUpdateFunc);
}

} // namespace ZADRIX
