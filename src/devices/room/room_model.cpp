/*
 * Sets up the room device: its three lane specs and the conversions the lanes and the render use.
 * Reverb time is stored on a 0..1 scale and shown in ms along a power law. The pre-delay is turned
 * into signed sample counts. Construct makes the render, registers the device and sets the mix
 * before adding the lanes. It then gives the ReverbTime lane its transforms. Fractions reads the
 * lanes' values for the picture.
 */
#include "devices/room/room_model.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX
{

// Size runs 0 to 100 % with 20 as the default.
const EffectLaneSpec PelvonarRoom::kSizeSpec{
    ":DA_Size", "Size", "Size", "Size:", "%", 0.0, 100.0, 20.0, 0.5, 200, 0.4, 0.8, "Devices.Room.DA.Size",
    true};
// The range 0..1 and the default 0.2 are on the stored scale; the lane's transforms convert them
// for display.
const EffectLaneSpec PelvonarRoom::kReverbTimeSpec{":DA_ReverbTime60",
                                                   "ReverbTime",
                                                   "Time",
                                                   "ReverbTime (RT60):",
                                                   "ms",
                                                   0.0,
                                                   1.0,
                                                   0.2,
                                                   0.5,
                                                   200,
                                                   0.4,
                                                   0.8,
                                                   "Devices.Room.DA.ReverbTime",
                                                   true};
const EffectLaneSpec PelvonarRoom::kPreDelaySpec{":DA_PreDelay",
                                                 "PreDelay",
                                                 "PreDelay",
                                                 "PreDelay:",
                                                 "ms",
                                                 -500.0,
                                                 500.0,
                                                 -20.0,
                                                 0.5,
                                                 200,
                                                 0.4,
                                                 0.8,
                                                 "Devices.Room.DA.PreDelay",
                                                 true};

double PelvonarRoom::ReverbTimeMs(double stored) noexcept
{
    // NaN becomes 0, and values are clamped to 0..1. For example, 0.25 gives 10000 x 0.25^log2(10)
    // = 10000 x 10^-2 = 100 ms.
    const double v = std::isnan(stored) ? 0.0 : std::clamp(stored, 0.0, 1.0);
    return kMaxReverbTimeMs * std::pow(v, kReverbTimeExponent);
}

double PelvonarRoom::ReverbTimeStored(double ms) noexcept
{
    // The negated test sends NaN, zero and negative times to 0. Times past the maximum are stored
    // as 1. For example, 100 ms gives 0.01^log10(2) = 2^-2 = 0.25, the inverse of ReverbTimeMs.
    if (!(ms > 0.0)) return 0.0;
    return std::pow(std::min(ms, kMaxReverbTimeMs) / kMaxReverbTimeMs, kReverbTimeInvExponent);
}

long long PelvonarRoom::PreDelaySamples(double preDelayMs, double sampleRate) noexcept
{
    // For example, 20 ms at 48000 Hz is 960 samples and -20 ms is -960; a NaN or infinite product
    // gives 0.
    const double d = std::round(preDelayMs * sampleRate / 1000.0);
    if (!std::isfinite(d)) return 0;
    // Far beyond any render: the whole output is silent either way.
    return static_cast<long long>(std::clamp(d, -1e12, 1e12));
}

void PelvonarRoom::Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
{
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kRoom, this, mRender.get(), main,
                    manager);
    // The mix is set only when the base created a mix lane, and before the room's own lanes are
    // added.
    if (mMixVolLane) mMixVolLane->Changer.SetValue(kInitialMix, false);
    SetupDeviceAutomations(kName);
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

void PelvonarRoom::SetupDeviceAutomations(const std::string& name)
{
    AddLaneTableSeparator(1.0f, 1.0f);
    mSizeLane = AddEffectLane(*this, name, kSizeSpec, &mNeedsUpdateFunc);
    mReverbTimeLane = AddEffectLane(*this, name, kReverbTimeSpec, &mNeedsUpdateFunc);
    // Range and default stay on the stored scale; only what is shown and typed is in ms.
    VarChanger& time = mReverbTimeLane->Changer;
    time.RawPerc = true;
    time.ValueInTransformFunc = ReverbTimeStored;
    time.ValueOutTransformFunc = ReverbTimeMs;
    // The initial 100 ms is stored as 0.25.
    time.SetValue(kInitialReverbTimeMs, true);
    mPreDelayLane = AddEffectLane(*this, name, kPreDelaySpec, &mNeedsUpdateFunc);
}

std::string PelvonarRoom::DeviceToString()
{
    return {};
}

PelvonarRoom::PictureFractions PelvonarRoom::Fractions() const
{
    PictureFractions f;
    // A missing lane leaves its fraction at 0.
    if (mSizeLane) f.Size = ClampLaneValue(mSizeLane->Changer.GetPerc(), 0.0, 1.0);
    if (mReverbTimeLane) f.Time = ClampLaneValue(mReverbTimeLane->Changer.GetPerc(), 0.0, 1.0);
    return f;
}

} // namespace ZADRIX
