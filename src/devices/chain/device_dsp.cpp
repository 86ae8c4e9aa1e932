/*
 * Implements the render object of one device: the test of a device against its snapshot, the base
 * snapshot and stop check, the sampling of lane curves, the single render step around the device
 * type's hook, the accounting of work memory, and the gain, pan, width and mix stages every device
 * shares. SyncBaseState fills the snapshot on the idle thread. EvaluateLanes, Process_Single and
 * the stages then read only that snapshot. The stages find their lanes by position: lane 0 is the
 * mix lane. An effect then has gain, pan and width at 1 to 3, and a generator has pan and width at
 * 1 and 2.
 */
#include "devices/chain/device_dsp.h"

#include <algorithm>

#include "devices/chain/device_manager.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/dsp/render_buffer.h"

namespace ZADRIX
{

bool DeviceDSPState::mIsEqual(PelvonarDevice* device) const
{
    if (!device || !mDSP) return false;
    const DeviceDSP& dsp = *mDSP;
    // Each base field is compared before the lanes, so a change of length, tail, chain kind or
    // rate answers without walking the curves.
    if (device->GetSignalLength() != dsp.mSignalLength) return false;
    if (const DeviceManager* manager = device->mDeviceManager)
        if (manager->mTailLength != dsp.mTailLength ||
            manager->mIsWaveDesignerChain != dsp.mIsWaveDesignerChain)
            return false;
    double sampleRate = 0.0;
    // A rate that cannot be read from the hub does not count as a change.
    if (ReadHubSampleRate(device->mHub, sampleRate) && sampleRate != dsp.mSampleRate) return false;
    for (std::size_t i = 0; i < dsp.mLaneStates.size(); ++i)
    {
        const DeviceAutomation::State* state = dsp.mLaneStates[i].get();
        if (!state) continue;
        // A snapshotted lane past the end of the device's current lanes is compared with the lane
        // the state names as its owner.
        const DeviceAutomation* lane =
            i < device->mDeviceAutomations.size() ? device->mDeviceAutomations[i].get() : state->Owner;
        if (!lane) continue;
        if (!lane->Curve.PointChainsAreEqual(&state->Points)) return false;
        if (lane->Value != state->Value || lane->UseValue != state->UseValue) return false;
    }
    // The device type's own test comes last; a type without one counts as unchanged.
    return mIsEqualFunc ? mIsEqualFunc(device) : true;
}

DeviceDSP::DeviceDSP()
{
    // The state part points at its own render object, so code holding only a DeviceDSPState
    // reaches the full object.
    mDSP = this;
}

DeviceDSP::~DeviceDSP() = default;

void DeviceDSP::SyncBaseState(PelvonarDevice* device)
{
    if (!device) return;
    DeviceManager* manager = device->mDeviceManager;
    // The lambda keeps the manager pointer and calls it on the worker. Without a manager, a stop
    // is never requested.
    if (manager)
        mShouldStop = [manager] { return manager->mProcessor.StopCheck(); };
    else
        mShouldStop = [] { return false; };
    ThreadStopAction = [] {};
    mSignalLength = device->GetSignalLength();
    // Without a manager, the tail and the chain kind keep their earlier values.
    if (manager)
    {
        mTailLength = manager->mTailLength;
        mIsWaveDesignerChain = manager->mIsWaveDesignerChain;
    }
    ReadHubSampleRate(device->mHub, mSampleRate);
}

void DeviceDSP::EvaluateLanes()
{
    for (const auto& state : mLaneStates)
        if (state && state->NeedsEvaluation()) EvaluateLane(*state);
}

void DeviceDSP::EvaluateLane(LaneState& state) const
{
    // A negative record length is clamped to 0, both for the buffer and for the number of points
    // sampled.
    LetGoOfOversizedBuffer(state.Data, static_cast<std::size_t>(std::max(mSignalLength, 0)));
    BezierChain::GetBezierData(&state.Data, std::max(mSignalLength, 0), &state.Points);
}

void DeviceDSP::EvaluateMixLane()
{
    if (mLaneStates.empty()) return;
    const auto& mix = mLaneStates.front();
    // The mix lane is sampled again only when its data is empty, as after LetGoOfKeptWork. A lane
    // that still holds data is left as it is.
    if (mix && mix->NeedsEvaluation() && mix->Data.empty()) EvaluateLane(*mix);
}

bool DeviceDSP::Process_Single(std::vector<double>& L, std::vector<double>& R)
{
    if (ShouldStop()) return false;
    // The length is the record plus the tail, for example 48000 + 4800 = 52800 samples; each part
    // is clamped at 0.
    const std::size_t n = static_cast<std::size_t>(std::max(mSignalLength, 0)) +
                          static_cast<std::size_t>(std::max(mTailLength, 0));
    SizeRenderBuffer(L, n);
    SizeRenderBuffer(R, n);
    LetGoOfOversizedBuffer(mOutL, n);
    LetGoOfOversizedBuffer(mOutR, n);
    // An effect starts from a copy of its input, and a generator starts from silence.
    if (mIsEffect)
    {
        mOutL.assign(L.begin(), L.end());
        mOutR.assign(R.begin(), R.end());
    }
    else
    {
        mOutL.assign(n, 0.0);
        mOutR.assign(n, 0.0);
    }
    if (ShouldStop()) return false;
    {
        // The hook reads the signal it is given where it stands, lent as its input. No generator
        // reads what it receives; an effect that works on its output in place says so.
        const LentChannels input(mInL, mInR, L, R, mIsEffect && mReadsInput);
        ProcessThread();
    }
    // A stop during the hook makes the result false even though the outputs were written.
    return !ShouldStop();
}

std::size_t DeviceDSP::KeptWorkBytes() const noexcept
{
    std::size_t bytes = TypeWorkBytes();
    for (const auto& state : mLaneStates)
        if (state) bytes += HeldBytes(state->Data);
    return bytes;
}

std::size_t DeviceDSP::StageWorkBytes(std::size_t record, std::size_t length) const noexcept
{
    std::size_t bytes = TypeStageWorkBytes(length);
    for (const auto& state : mLaneStates)
        if (state && state->NeedsEvaluation()) bytes += sizeof(double) * record;
    return bytes;
}

void DeviceDSP::LetGoOfKeptWork() noexcept
{
    LetGoOfTypeWork();
    for (const auto& state : mLaneStates)
        if (state) LetGoOfBuffer(state->Data);
}

const DeviceDSP::LaneState* DeviceDSP::Lane(std::size_t index) const noexcept
{
    return index < mLaneStates.size() ? mLaneStates[index].get() : nullptr;
}

void DeviceDSP::PanFactors(double pan, double& left, double& right) noexcept
{
    // Pan -1 gives u 0 (left 1, right 0). Pan 0 gives both 1. Pan 0.5 gives u 0.75 (left 0.5,
    // right 1).
    const double u = (pan + 1.0) * 0.5;
    left = u < 0.5 ? 1.0 : 1.0 - (u - 0.5) * 2.0;
    right = u < 0.5 ? u * 2.0 : 1.0;
}

void DeviceDSP::ApplyWidth(double width, double& left, double& right) noexcept
{
    const bool leftSilent = std::abs(left) < kSilentChannel;
    const bool rightSilent = std::abs(right) < kSilentChannel;
    // Both channels near silence stay as they are. Otherwise, with l 1, r 0 and width 0, mid and
    // side are both 0.5, and both channels become 0.5.
    if (leftSilent && rightSilent) return;
    const double l = leftSilent ? 0.0 : left;
    const double r = rightSilent ? 0.0 : right;
    const double mid = (l + r) * 0.5;
    const double side = (l - r) * 0.5;
    left = mid + width * side;
    right = mid - width * side;
}

void DeviceDSP::GainPanWidth(std::vector<double>& L, std::vector<double>& R) const noexcept
{
    R.resize(L.size(), 0.0);
    // With too few lanes, only the resize of R happens.
    if (mLaneStates.size() < (mIsEffect ? 4u : 3u)) return;
    const LaneState* gain = mIsEffect ? Lane(1) : nullptr;
    const LaneState* pan = Lane(mIsEffect ? 2 : 1);
    const LaneState* width = Lane(mIsEffect ? 3 : 2);
    if (!pan || !width || (mIsEffect && !gain)) return;

    // Static lanes give one factor for the whole buffer.
    const bool gainStatic = !gain || gain->IsStatic();
    // The static gain is in dB; generators have no gain lane, so their factor is 1.
    const double staticGain = gain && gainStatic ? DbToFactor(gain->Value) : 1.0;
    const bool panStatic = pan->IsStatic();
    double staticLeft = 1.0, staticRight = 1.0;
    if (panStatic) PanFactors(pan->Value, staticLeft, staticRight);
    const bool widthStatic = width->IsStatic();
    // The static width is in percent: 100 gives 1, which leaves the signal unchanged.
    const double staticWidth = width->Value / 100.0;
    // 0 dB, the centre and full width leave the signal as it is; most devices keep them.
    if (gainStatic && staticGain == 1.0 && panStatic && staticLeft == 1.0 && staticRight == 1.0 &&
        widthStatic && staticWidth == 1.0)
        return;

    for (std::size_t i = 0; i < L.size(); ++i)
    {
        double l = L[i];
        double r = R[i];
        // A curve value of 0.5 gives 0 dB (factor 1), and 1 gives 30 dB (about 31.6).
        const double g = gainStatic ? staticGain : DbToFactor(CurveToDb(gain->CurveAt(i)));
        l *= g;
        r *= g;
        double pl = staticLeft, pr = staticRight;
        // The pan curve's range of 0 to 1 maps onto -1 to 1.
        if (!panStatic) PanFactors(pan->CurveAt(i) * 2.0 - 1.0, pl, pr);
        l *= pl;
        r *= pr;
        ApplyWidth(widthStatic ? staticWidth : width->CurveAt(i), l, r);
        L[i] = l;
        R[i] = r;
    }
}

void DeviceDSP::ApplyMixAttenuation(std::vector<double>& L, std::vector<double>& R) const noexcept
{
    R.resize(L.size(), 0.0);
    const LaneState* mix = Lane(0);
    if (!mix) return;
    const bool isStatic = mix->IsStatic();
    // An effect's mix value is used directly as a factor, while a generator's volume is in dB.
    const double staticFactor = mIsEffect ? mix->Value : DbToFactor(mix->Value);
    if (isStatic && staticFactor == 1.0) return;
    for (std::size_t i = 0; i < L.size(); ++i)
    {
        double f = staticFactor;
        if (!isStatic) f = mIsEffect ? mix->CurveAt(i) : DbToFactor(CurveToDb(mix->CurveAt(i)));
        L[i] *= f;
        R[i] *= f;
    }
}

void DeviceDSP::MixAudio(std::vector<double>& outL, std::vector<double>& dryL, std::vector<double>& wetL,
                         std::vector<double>& outR, std::vector<double>& dryR,
                         std::vector<double>& wetR) const
{
    const std::size_t n = wetL.size();
    // All six lists take the wet length; any longer list is cut to it.
    for (std::vector<double>* list : {&outL, &dryL, &wetL, &outR, &dryR, &wetR})
        list->resize(n, 0.0);
    const LaneState* mix = Lane(0);
    if (!mix || n == 0) return;
    if (mIsEffect)
    {
        const bool isStatic = mix->IsStatic();
        for (std::size_t i = 0; i < n; ++i)
        {
            // With a mix of 0.25, out is 0.75 × dry + wet.
            const double f = 1.0 - (isStatic ? mix->Value : mix->CurveAt(i));
            outL[i] = dryL[i] * f + wetL[i];
            outR[i] = dryR[i] * f + wetR[i];
        }
    }
    else
        for (std::size_t i = 0; i < n; ++i)
        {
            outL[i] = dryL[i] + wetL[i];
            outR[i] = dryR[i] + wetR[i];
        }
}

} // namespace ZADRIX
