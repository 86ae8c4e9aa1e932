/*
 * Builds and keeps the wave design device's model. Construct makes the render object, sets up the
 * device base, gives the curve the cycle's span as its x range and seeds a default cycle. The
 * storage methods write and read the curve's point chain under the device's own tag. PinEnds runs
 * after construction and after every load. The render keeps a copy of the point chain and x range
 * from SaveState, and IsEqual compares the live chain against that copy as the device's change
 * test.
 */
#include "devices/wave_design/wave_design_model.h"

#include <cmath>

#include "devices/chain/device_manager.h"
#include "devices/chain/stored_values.h"

namespace ZADRIX
{

void PelvonarWaveDesigner::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge,
                                     DeviceManager* manager)
{
    mBridge = bridge;
    // The render is made and constructed before ConstructDevice, which receives its pointer.
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    mRender->mIsEffect = false;
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kWaveDesigner, this,
                    mRender.get(), main, manager);

    mCurve.SetFixedStartAndEndPoint(true, false, true, false, false);
    mCurve.Bridge = bridge;
    mCurve.XRange[0] = kRangeStart;
    mCurve.XRange[1] = kRangeEnd;
    // Every edit of the cycle asks for a render: an editor's as it is made, and each update.
    mCurve.UpdateFunc = [this] { mNeedsUpdateFunc(); };
    AskOnEditsOf(mCurve, mCurveFitAsks);
    PinEnds();
    // The curve renders as 2y - 1, so y 1.0 here gives +1, the 0.0 below gives -1, and the pinned
    // ends at 0.5 give 0.
    mCurve.AddPoint(0.25, 1.0, 0.5, 0.5, false, false, true, {}, {}, true);
    mCurve.AddPoint(0.75, 0.0, 0.5, 0.5, false, false, true, {}, {}, true);
    // Cleared so that the default points are not reported by GetUserInteracted as a user edit.
    mCurve.UserInteracted = false;
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

std::string PelvonarWaveDesigner::DeviceToString()
{
    return MakeStorageString("BezierChain", mCurve.PointChainToString());
}

void PelvonarWaveDesigner::StorageItemToDevice(const StorageProcessor::StorageItem& item,
                                               const std::string& text)
{
    const StorageProcessor::StorageItem* own = item.GetSIByTag(kStorageTag, false);
    if (!own) return;
    if (const auto* curve = FindDirectChild(*own, "BezierChain"))
    {
        // Loading repairs the chain, which frees the ends; a designed cycle keeps them at zero.
        mCurve.StorageItemToPointChain(*curve, text, false, true, false);
        PinEnds();
    }
}

void PelvonarWaveDesigner::PinEnds()
{
    // Every designed cycle starts and ends at zero.
    for (const auto& end : {mCurve.Points.front(), mCurve.Points.back()})
    {
        end->fixedy = true;
        // 0.5 is the signal's zero, since 2 * 0.5 - 1 = 0.
        end->yperc = 0.5;
        end->bxp = 0.5;
        end->byp = 0.5;
    }
}

void PelvonarWaveDesigner::UpdateRecordLength(bool scale, double factor)
{
    // A NaN factor fails the finite test, and zero or a negative factor fails the last test.
    if (!scale || !std::isfinite(factor) || !(factor > 0.0)) return;
    mCurve.Settings.RepairRequested = true;
    for (const auto& point : mCurve.Points)
        if (std::fabs(point->xperc) > 1e-9 && std::fabs(point->xperc - 1.0) > 1e-9) point->xperc *= factor;
    mCurve.RepairPointChain(false);
}

bool PelvonarWaveDesigner::GetUserInteracted()
{
    // Reading clears the flag, so each edit is reported once.
    const bool interacted = mCurve.UserInteracted;
    mCurve.UserInteracted = false;
    return interacted;
}

// ---------------------------------------------------------------- render snapshot and change test

void PelvonarWaveDesigner::dsp::Construct(PelvonarWaveDesigner* device)
{
    mDevice = device;
    mSaveStateFunc = [this](PelvonarDevice*)
    {
        if (mDevice) SaveState(*mDevice);
    };
    mIsEqualFunc = UnchangedTestOf<PelvonarWaveDesigner>(*this);
    ProcessThread = [this] { Process(); };
}

void PelvonarWaveDesigner::dsp::SaveState(PelvonarWaveDesigner& device)
{
    // The render reads this copy, never the live curve.
    points = device.mCurve.GetPointChainCopy();
    rangeStart = device.mCurve.XRange[0];
    rangeEnd = device.mCurve.XRange[1];
}

bool PelvonarWaveDesigner::dsp::IsEqual(const PelvonarWaveDesigner& device) const
{
    // Only the points are compared; a changed x range alone does not count as a change.
    return device.mCurve.PointChainsAreEqual(&points);
}

} // namespace ZADRIX
