// The chain's regular idle work: queued requests, render requests, change tracking, record length
// changes and the oscillograms of the last render.

#include <cmath>
#include <utility>

#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/oscillogram_picture.h"
#include "devices/dsp/render_buffer.h"

namespace ZADRIX
{

bool DeviceManager::OnIdle()
{
    // Every change queued so far is applied below and asks for its render: its ask is held until
    // then.
    const RenderRequest::Hold queued = std::move(mQueuedAsks);
    mDeviceTable.OnIdle();
    if (mEditor) mEditor->PasteDeviceFromClipBoard_OnIdle();
    DeleteDeviceOnIdle();
    if (mEditor) mEditor->ReattachOnIdle();
    bool undoStep = false;
    if (mDeleteAllPending)
    {
        mDeleteAllPending = false;
        DeleteAllDevices();
        if (mAddUndoAfterDeleteAll)
        {
            mAddUndoAfterDeleteAll = false;
            undoStep = true;
        }
    }
    mDeviceTable.UpdateVarRects();
    for (PelvonarDevice* device : GetAllDevices())
    {
        // The frame's idle step runs the type's own.
        device->mFrame ? device->mFrame->mOnIdle() : device->OnIdle();
    }
    RequestRenderOfUpdatedDevices();
    return undoStep;
}

void DeviceManager::RequestRenderOfUpdatedDevices()
{
    bool updated = false;
    for (PelvonarDevice* device : GetAllDevices())
        updated = std::exchange(device->mNeedsUpdate, false) || updated;
    if (updated) mProcessor.RequestRender();
}

bool DeviceManager::GetUserInteracted()
{
    if (mUserInteracted)
    {
        mUserInteracted = false;
        UserInteractedCallback();
        return true;
    }
    for (PelvonarDevice* device : GetAllDevices())
    {
        const bool changed = device->GetUserInteracted() || device->mChanged;
        bool laneChanged = false;
        for (const auto& lane : device->mDeviceAutomations)
        {
            if (lane->Curve.UserInteracted)
            {
                lane->Curve.UserInteracted = false;
                lane->mInteracted = false;
                laneChanged = true;
            }
            else
            {
                const bool value = lane->ValueEdited;
                lane->ValueEdited = false;
                const bool mode = lane->mInteracted;
                lane->mInteracted = false;
                laneChanged = value || mode;
            }
            if (laneChanged) break;
        }
        if (!laneChanged && !changed)
        {
            device->mChanged = false;
            continue;
        }
        device->mNeedsUpdateFunc();
        device->mChanged = false;
        mDeviceTable.Changed = false;
        UserInteractedCallback();
        return true;
    }
    if (mDeviceTable.Changed)
    {
        mDeviceTable.Changed = false;
        UserInteractedCallback();
        return true;
    }
    return false;
}

void DeviceManager::SetRecordLength(int samples)
{
    // Every render of the chain divides by its length or walks it; none may be empty.
    if (samples >= 1) mRecordLength = samples;
}

void DeviceManager::UpdateRecordLength(bool scale, double factor)
{
    TerminateProcessThread();
    const bool scalable = scale && std::isfinite(factor) && factor > 0.0;
    // Devices of sub-chains that are not current render too, so they follow the length as well.
    for (PelvonarDevice* device : GetRenderedDevices())
    {
        if (scalable)
            for (const auto& lane : device->mDeviceAutomations)
            {
                // Inner points keep their time; the ends stay at the sound's start and end.
                for (const auto& point : lane->Curve.Points)
                    if (std::fabs(point->xperc) > 1e-9 && std::fabs(point->xperc - 1.0) > 1e-9)
                        point->xperc *= factor;
                lane->Curve.RepairPointChain(true);
            }
        device->UpdateRecordLength(scale, factor);
        device->mNeedsUpdateFunc();
    }
    if (mEditor) mEditor->UpdateAttachOrder();
}

void DeviceManager::TakeRenderedPictures()
{
    for (PelvonarDevice* device : GetRenderedDevices())
    {
        DeviceDSP* dsp = device->mDSP;
        if (!dsp || !dsp->mNextDrawReady) continue;
        dsp->mNextDrawReady = false;
        dsp->mDrawFactor = dsp->mNextDrawFactor;
        // The pictures trade places: the shown ones' storage takes the next render's.
        dsp->mBandDraws.swap(dsp->mNextBandDraws);
        if (dsp->mBandDraws.empty())
            dsp->mDrawAudio.swap(dsp->mNextDraw);
        else
            LetGoOfBuffer(dsp->mNextDraw); // a band split's own picture is its current band's
    }
}

void DeviceManager::CopyAudioToDataDrawers()
{
    for (PelvonarDevice* device : GetAllDevices())
    {
        DeviceDSP* dsp = device->mDSP;
        if (!dsp) continue;
        const VarTable::VarPtr row = GetVariableByDevice(device);
        if (row && row->SubChains.size() >= 2 && !dsp->mBandDraws.empty())
        {
            // A band split shows the band whose sub-chain is current.
            std::size_t band = 0;
            const auto current = row->CurrentSubChain.lock();
            for (std::size_t i = 0; i < row->SubChains.size(); ++i)
                if (row->SubChains[i] == current) band = i;
            if (band < dsp->mBandDraws.size()) ShowPicture(dsp->mDrawAudio, dsp->mBandDraws[band]);
        }
        if (device->mFrame) device->mFrame->OscillogramRendered();
    }
}

} // namespace ZADRIX
