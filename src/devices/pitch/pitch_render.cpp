// The pitch device's render: both channels resampled to twice their length, shifted along the
// pitch values and resampled back.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "devices/chain/device_manager.h"
#include "devices/pitch/pitch_model.h"
#include "foundation/interpolation.h"

namespace ZADRIX
{

void PelvonarPitch::dsp::Construct(PelvonarPitch* device)
{
    mDevice = device;
    mSaveStateFunc = [this](PelvonarDevice*)
    {
        if (mDevice) SaveState(*mDevice);
    };
    mIsEqualFunc = UnchangedTestOf<PelvonarPitch>(*this);
    ProcessThread = [this] { Process(); };
}

void PelvonarPitch::dsp::SaveState(PelvonarPitch& device)
{
    if (device.mPitchLane) Points = device.mPitchLane->Curve.GetPointChainCopy();
    RecordLength = device.GetSignalLength();
    TailLength = device.mDeviceManager ? device.mDeviceManager->mTailLength : 0;
    RenderRate = std::isfinite(mSampleRate) && mSampleRate > 0.0 ? mSampleRate : kFallbackRate;
    if (const DeviceAutomation::State* state = LaneSnapshot(*this, kPitchLane))
    {
        UseStaticValue = state->UseValue;
        StaticValue = state->Value;
    }
    mStop.Take(device);
}

bool PelvonarPitch::dsp::IsEqual(const PelvonarPitch& device) const
{
    const DeviceAutomation::State* state =
        kPitchLane < mLaneStates.size() ? mLaneStates[kPitchLane].get() : nullptr;
    const DeviceAutomation* lane = device.mPitchLane;
    if (!state || !lane) return false;
    return lane->Curve.PointChainsAreEqual(&state->Points) && lane->Value == state->Value &&
           lane->UseValue == state->UseValue;
}

std::vector<double> PelvonarPitch::dsp::PitchValues()
{
    const std::size_t n = static_cast<std::size_t>(std::max(RecordLength, 0));
    if (UseStaticValue) return std::vector<double>(n, ClampLaneValue(StaticValue, 0.0, 1.0));
    // The chain evaluated the curve for this render just before it; a curve changed since the
    // state copy is evaluated here from the copy of its points.
    const DeviceAutomation::State* state =
        kPitchLane < mLaneStates.size() ? mLaneStates[kPitchLane].get() : nullptr;
    if (state && state->Data.size() == n) return state->Data;
    std::vector<double> values;
    BezierChain::GetBezierData(&values, static_cast<int>(n), &Points);
    return values;
}

void PelvonarPitch::dsp::Process()
{
    const std::vector<double> p = PitchValues();
    if (p.empty()) return; // no record: nothing to shift along
    if (ShouldStop()) return ThreadStopAction();

    // Twice the render's length must stay a count the resampler takes.
    const std::size_t length = mOutL.size();
    if (length == 0 || length > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2)) return;
    const int doubled = static_cast<int>(2 * length);
    std::vector<double> left = InterpolateCubic(mInL, doubled);
    std::vector<double> right = InterpolateCubic(mInR, doubled);
    if (ShouldStop()) return ThreadStopAction();

    const std::vector<double> q = InterpolateCubic(p, static_cast<int>(2 * p.size()));
    const std::atomic<bool>* stop = mStop.ForRender();
    // Both channels along one curve: equal channels are shifted once.
    auto [shiftedL, shiftedR] =
        mShifter.PitchShiftStereo(left, right, 2.0 * RenderRate, q, kLowCents, kHighCents, stop);
    if (shiftedL.empty() || shiftedR.empty() || ShouldStop()) return ThreadStopAction();
    left = std::move(shiftedL);
    right = std::move(shiftedR);

    mOutL = InterpolateCubic(left, static_cast<int>(length));
    mOutR = InterpolateCubic(right, static_cast<int>(length));
}

} // namespace ZADRIX
