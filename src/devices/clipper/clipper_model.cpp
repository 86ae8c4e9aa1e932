/*
 * Sets up the clipper device: the specs of its three lanes (ceiling, ratio and softness), its
 * construction, and StaticMath, which turns the lanes' current values into the math the editor's
 * curve view draws. Construct makes the render object first, hands it to ConstructDevice, adds the
 * lanes, and leaves the editor to be built later through mConstructEditorFunc. The ceiling lane
 * holds a linear amplitude, converting to and from dB through CeilingDbToLinear and
 * CeilingLinearToDb, so StaticMath turns its value back to dB while the other two lanes pass
 * through as they are.
 */
#include "devices/clipper/clipper_model.h"

#include <cmath>

namespace ZADRIX
{

const EffectLaneSpec PelvonarClipper::kCeilingSpec{
    ":DA_Ceiling", "Ceiling", "Ceiling", "Ceiling (dB):", "dB", -30.0, 0.0, 0.0, 0.5, 800, 0.4, 0.8, nullptr};
const EffectLaneSpec PelvonarClipper::kRatioSpec{":DA_Ratio",
                                                 "Ratio",
                                                 "Ratio",
                                                 "Ratio (%):",
                                                 "%",
                                                 0.0,
                                                 100.0,
                                                 100.0,
                                                 0.5,
                                                 800,
                                                 0.4,
                                                 0.8,
                                                 "Devices.Clipper.DA.Ratio"};
const EffectLaneSpec PelvonarClipper::kSoftnessSpec{":DA_Softness",
                                                    "Softness",
                                                    "Softness",
                                                    "Softness (%):",
                                                    "%",
                                                    0.0,
                                                    100.0,
                                                    0.0,
                                                    0.5,
                                                    800,
                                                    0.4,
                                                    0.8,
                                                    "Devices.Clipper.DA.Softness"};

void PelvonarClipper::Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
{
    mRender = std::make_shared<dsp>();
    // The render is constructed before ConstructDevice, which is handed its pointer.
    mRender->Construct(this);
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kClipper, this, mRender.get(),
                    main, manager);
    SetupDeviceAutomations(kName);
    // The editor is not built here; the stored function builds it when called.
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

void PelvonarClipper::SetupDeviceAutomations(const std::string& name)
{
    AddLaneTableSeparator(1.0f, 1.0f);
    // The converters let the lane show and take dB while its Value stays linear.
    mCeilingLane =
        AddEffectLane(*this, name, kCeilingSpec, &mNeedsUpdateFunc, CeilingDbToLinear, CeilingLinearToDb);
    // The fraction of the range is taken on the linear amplitude, not on the dB scale.
    mCeilingLane->Changer.RawPerc = true;
    mRatioLane = AddEffectLane(*this, name, kRatioSpec, &mNeedsUpdateFunc);
    mSoftnessLane = AddEffectLane(*this, name, kSoftnessSpec, &mNeedsUpdateFunc);
}

std::string PelvonarClipper::DeviceToString()
{
    return {};
}

PelvonarClipper::ClipperMath PelvonarClipper::StaticMath() const
{
    // A lane not yet made reads as 0.0.
    auto value = [](const DeviceAutomation* lane) { return lane ? lane->Value : 0.0; };
    // FromLaneValues takes the ceiling in dB, so the linear lane value is converted back first.
    return ClipperMath::FromLaneValues(static_cast<float>(CeilingLinearToDb(value(mCeilingLane))),
                                       static_cast<float>(value(mRatioLane)),
                                       static_cast<float>(value(mSoftnessLane)));
}

} // namespace ZADRIX
