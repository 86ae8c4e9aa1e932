/*
 * Builds the pitch device's model and wires it to the chain. Construct makes the render object,
 * registers the device, adds the Pitch lane and connects the lane's curve to the device's change
 * function and to the editor builder, in that order. StorageItemToDevice reads the mix and curve
 * of older stored items found under kStorageTag. GetUserInteracted reports whether the lane was
 * edited since the last call and clears the flags it read.
 */
#include "devices/pitch/pitch_model.h"

#include "devices/chain/stored_values.h"

namespace ZADRIX
{

// The lane spans -12 to +12 semitones with 0 as default; through the converters 0 st is stored as
// 0.5 and +12 st as 1.0.
const EffectLaneSpec PelvonarPitch::kPitchSpec{
    ":DA_Pitch", "Pitch", "Pitch", "Pitch (semitones):",      "st", -12.0, 12.0, 0.0, 0.5,
    300,         0.4,     1.0,     "Devices.Pitch.Automation"};

void PelvonarPitch::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager)
{
    mBridge = bridge;
    // The render must exist before ConstructDevice, which is handed its raw pointer.
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kPitch, this, mRender.get(),
                    main, manager);
    SetupDeviceAutomations(kName);

    // mPitchLane is set by SetupDeviceAutomations just above and is used here without a null
    // check, so that call must come first.
    BezierChain& curve = mPitchLane->Curve;
    curve.Bridge = bridge;
    // Every edit of the curve asks for a render, through whatever the device's change function is.
    curve.UpdateFunc = [this] { mNeedsUpdateFunc(); };
    // The pitch lines' snap applies while the instrument's key snap is on.
    curve.Settings.KeySnap = true;
    // The lane follows its curve from the start; dragging its value moves in whole semitones.
    mPitchLane->SetUseValue(false);
    mPitchLane->SetState(true);
    VarChanger& changer = mPitchLane->Changer;
    changer.RoundOnDrag = true;
    changer.DragRoundDecimals = 0;
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

void PelvonarPitch::SetupDeviceAutomations(const std::string& name)
{
    AddLaneTableSeparator(1.0f, 1.0f);
    mPitchLane =
        AddEffectLane(*this, name, kPitchSpec, &mNeedsUpdateFunc, SemitonesToStored, StoredToSemitones);
}

std::string PelvonarPitch::DeviceToString()
{
    // The device writes no text of its own.
    return {};
}

void PelvonarPitch::StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text)
{
    // Without the tagged child the lanes keep their current values.
    const StorageProcessor::StorageItem* own = item.GetSIByTag(kStorageTag, false);
    if (!own) return;
    double mix = 0.0;
    // The mix is only set when the mix lane exists and the number was read; otherwise the lane
    // keeps its value.
    if (mMixVolLane && ReadStoredNumber(*own, text, "DSP-Mix", mix))
        mMixVolLane->Changer.SetValue(mix, false);
    if (const auto* curve = FindDirectChild(*own, "BezierChain"); curve && mPitchLane)
        mPitchLane->Curve.StorageItemToPointChain(*curve, text, false, true, true);
}

bool PelvonarPitch::GetUserInteracted()
{
    if (!mPitchLane) return false;
    bool interacted = false;
    // Each call clears only the first flag found set; if both are set, the second stays set and
    // reports true on the next call.
    for (bool* flag : {&mPitchLane->Curve.UserInteracted, &mPitchLane->ValueEdited})
        if (!interacted && *flag)
        {
            *flag = false;
            interacted = true;
        }
    interacted = interacted || mPitchLane->mInteracted;
    // The lane's own flag is cleared on every call, whether or not it was set.
    mPitchLane->mInteracted = false;
    return interacted;
}

} // namespace ZADRIX
