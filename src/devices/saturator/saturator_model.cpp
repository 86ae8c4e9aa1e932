/*
 * Sets up the saturator's lane specs, the curve view's default look and the device's construction.
 * Construct makes the render object before ConstructDevice, because that call is handed
 * mRender.get(). It then adds the Drive, Pressure and Shape lanes and leaves the editor to be
 * built later through mConstructEditorFunc. The lane pointers that SetupDeviceAutomations keeps
 * are what StaticCurve reads for the view.
 */
#include "devices/saturator/saturator_model.h"

namespace ZADRIX
{

namespace
{
// The share is kept as the single-precision number it always was.
constexpr double kLabelShare = static_cast<double>(0.4f);
} // namespace

// Drive runs 0 to 100 with a default of 50. In FromLaneValues, 50 gives r = 0.5 and a drive factor
// A = 20 · 0.125 + 0.1 = 2.6.
const EffectLaneSpec PelvonarSaturator::kDriveSpec{
    ":DA_Drive", "Drive", "Drive", "Saturation Drive:", "%", 0.0,    100.0,
    50.0,        0.5,     800,     kLabelShare,         0.8, nullptr};
// Pressure and Shape share the range -100 to 100 with default 0, which FromLaneValues maps to G =
// 0 and E = 1: the plain normalised tanh.
const EffectLaneSpec PelvonarSaturator::kPressureSpec{":DA_Pressure",
                                                      "Pressure",
                                                      "Pressure",
                                                      "Pressure:",
                                                      "%",
                                                      -100.0,
                                                      100.0,
                                                      0.0,
                                                      0.5,
                                                      800,
                                                      kLabelShare,
                                                      0.8,
                                                      "Devices.Saturator.DA.Pressure"};
const EffectLaneSpec PelvonarSaturator::kShapeSpec{":DA_Shape",
                                                   "Shape",
                                                   "Shape",
                                                   "Shape:",
                                                   "%",
                                                   -100.0,
                                                   100.0,
                                                   0.0,
                                                   0.5,
                                                   800,
                                                   kLabelShare,
                                                   0.8,
                                                   "Devices.Saturator.DA.Shape"};

PelvonarSaturator::Saturator::Settings::Settings()
{
    // Flags 0 to 4 are set here; 5 to 7 keep the false of their initializer, so the ceiling line
    // and the grid start hidden.
    for (int i = 0; i < 5; ++i)
        Flags[static_cast<std::size_t>(i)] = true;
    // One code per entry of Colors, in index order; both arrays hold eight.
    const char* colors[8] = {"#110d2d", "#ffffff", "#0eb4a0", "#3d1af1",
                             "#231a5f", "#8000ff", "#ffffff", "#291f6e"};
    for (std::size_t i = 0; i < Colors.size(); ++i)
        Colors[i] = IColor::FromColorCodeStr(colors[i]);
}

void PelvonarSaturator::Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
{
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kSaturator, this, mRender.get(),
                    main, manager);
    SetupDeviceAutomations(kName);
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

void PelvonarSaturator::SetupDeviceAutomations(const std::string& name)
{
    AddLaneTableSeparator(1.0f, 1.0f);
    mDriveLane = AddEffectLane(*this, name, kDriveSpec, &mNeedsUpdateFunc);
    // Drive 30 gives r = 0.3 and A = 20 · 0.027 + 0.1 = 0.64, a gentler curve than the default's
    // 2.6.
    mDriveLane->Value = kInitialDrive;
    mPressureLane = AddEffectLane(*this, name, kPressureSpec, &mNeedsUpdateFunc);
    mShapeLane = AddEffectLane(*this, name, kShapeSpec, &mNeedsUpdateFunc);
}

// The device adds no text of its own to the stored text.
std::string PelvonarSaturator::DeviceToString()
{
    return {};
}

PelvonarSaturator::Curve PelvonarSaturator::StaticCurve() const
{
    // A lane not yet made counts as 0, so with no Drive lane A = 0.1, whereas the render falls
    // back to 50 for an absent Drive state.
    auto value = [](const DeviceAutomation* lane) { return static_cast<float>(lane ? lane->Value : 0.0); };
    return Curve::FromLaneValues(value(mDriveLane), value(mPressureLane), value(mShapeLane));
}

} // namespace ZADRIX
