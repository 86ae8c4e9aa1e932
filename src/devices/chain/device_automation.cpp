/*
 * The model side of one automation lane. It binds its value changer, registers a render snapshot
 * with the owning device's DSP object, enforces which lane may edit its curve, and writes and
 * reads its stored text. Construct has to run first: it creates the snapshot, sets the curve's
 * bridge and sets up fit requests. ConstructEditor then builds the editor planes. SetState passes
 * every editing change on to the editor once it exists. SaveState copies the lane's current fields
 * into the snapshot for the render worker.
 */
#include "devices/chain/device_automation.h"

#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_dsp.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/chain/stored_values.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

void DeviceAutomation::State::SaveState(const DeviceAutomation* lane)
{
    // A null argument falls back to the owning lane. With no owner either, nothing is copied.
    if (!lane) lane = Owner;
    if (!lane) return;
    Value = lane->Value;
    UseValue = lane->UseValue;
    ValueOnly = lane->ValueOnly;
    Points.clear();
    Points = lane->Curve.GetPointChainCopy();
    InTransform = lane->Changer.ValueInTransformFunc;
    OutTransform = lane->Changer.ValueOutTransformFunc;
}

DeviceAutomation::DeviceAutomation() = default;

// The editor goes first: its curve editor borrows Curve.
DeviceAutomation::~DeviceAutomation()
{
    mEditor.reset();
}

void DeviceAutomation::Construct(Hub* hub, DeviceContext* main, PelvonarDevice* device, const std::string& id)
{
    mHub = hub;
    mMain = main;
    mDevice = device;
    Id = id;
    // Any user interaction through the changer sets ValueEdited, which change tracking later reads
    // and clears.
    Changer.UserInteractedFunc = [this] { ValueEdited = true; };
    if (device && device->mDSP)
    {
        // The DSP object's list owns the snapshot and the lane keeps only a raw pointer to it. A
        // device without a DSP object gets no snapshot, and mState stays null.
        auto state = std::make_shared<State>();
        state->Owner = this;
        device->mDSP->mLaneStates.push_back(state);
        mState = state.get();
    }
    // The editor's InactiveWeight maps these two weights from the adjuster's range 0.1..1 onto
    // 0..1. For example, 0.3 becomes about 0.22.
    mDrawAdjuster.OnWeight = 1.0f;
    mDrawAdjuster.OffWeight = 0.3f;

    Curve.Bridge = device ? device->ChainBridge() : nullptr;
    // An editor's edit of the curve asks for the device's render as it is made.
    if (device) device->AskOnEditsOf(Curve, mFitAsks);
    Curve.SetFixedStartAndEndPoint(true, false, true, false, false);
    // Every starting point is moved to the top of the curve's range, so a new curve is a flat line
    // at full value.
    for (const auto& point : Curve.Points)
        point->yperc = 1.0;
    Curve.SortAndRefresh();
    // The editing rules run once here. Because UseValue starts true, this leaves editing off.
    SetState(mDrawAdjuster.IsOn);
}

void DeviceAutomation::ConstructEditor()
{
    // A second call keeps the existing editor and does not rebuild its planes.
    if (mEditor) return;
    mEditor = std::make_unique<DeviceAutomationEditor>(*this);
    mEditor->Construct(Id);
    // The state is applied again now that the editor exists, so its planes show the lane's current
    // mode.
    SetState(mDrawAdjuster.IsOn);
}

VarChanger* DeviceAutomation::SetupVarChanger(double min, double max, double defaultValue,
                                              std::function<void()>* callback,
                                              std::function<double(double)> inTransform,
                                              std::function<double(double)> outTransform)
{
    VarChanger& changer = Changer;
    changer.Kind = VarChanger::kDouble;
    // The changer writes straight into Value, so changes made in the editor's row land in the
    // lane.
    changer.DoubleTarget = &Value;
    changer.Setup(min, max, defaultValue, 2, 300, std::move(inTransform), std::move(outTransform));
    changer.SetValue(defaultValue, true);
    // A null callback leaves any earlier ChangeFunc in place.
    if (callback) changer.ChangeFunc = callback;
    return &changer;
}

void DeviceAutomation::SetUseValue(bool useValue)
{
    UseValue = useValue;
    // Switching to curve mode always turns editing on. Switching to value mode keeps IsOn, and
    // SetState then forces it off.
    if (!useValue) mDrawAdjuster.IsOn = true;
    SetState(mDrawAdjuster.IsOn);
    // The row controls are laid out again so that the value field appears or disappears with the
    // mode.
    if (mEditor) mEditor->UpdateVT_Controls(mEditor->mAutoControl.Rect());
}

void DeviceAutomation::SetState(bool on)
{
    mDrawAdjuster.IsOn = on;
    // Value mode overrides the request, so IsOn ends up false whatever on was. The editor below
    // still receives the original on, and ApplyState checks UseValue itself.
    if (UseValue)
        mDrawAdjuster.IsOn = false;
    else if (on && mDevice && mDevice->DeviceIsSelected())
        for (const auto& other : mDevice->mDeviceAutomations)
            if (other && other.get() != this) other->mDrawAdjuster.IsOn = false;
    // The planes follow: which curve is shown, dimmed or edited.
    if (mEditor) mEditor->ApplyState(on);
}

std::string DeviceAutomation::DeviceAutomationToString(const StopCheck& stop) const
{
    // Each member becomes a tagged element. The reader below looks for the same four tags, and
    // ValueOnly is not written.
    return MakeStorageString("Value", NumToString(Value)) +
           MakeStorageString("UseValue", NumToString(UseValue)) +
           MakeStorageString("DrawAdjuster", mDrawAdjuster.DrawAdjusterToString(-1)) +
           MakeStorageString("BezierChain", Curve.PointChainToString(stop));
}

void DeviceAutomation::StringToDeviceAutomation(const std::string& text)
{
    // The whole text is wrapped as one unnamed item so that the tagged reader can be reused on it.
    StorageItemToDeviceAutomation(StorageProcessor::StorageItem(text, ""), text);
}

void DeviceAutomation::StorageItemToDeviceAutomation(const StorageProcessor::StorageItem& item,
                                                     const std::string& text)
{
    ReadStoredNumber(item, text, "Value", Value);
    ReadStoredFlag(item, text, "UseValue", UseValue);
    // A missing child leaves the adjuster or the curve as it was.
    if (const auto* adjuster = FindDirectChild(item, "DrawAdjuster"))
        mDrawAdjuster.StringToDrawAdjuster(*adjuster, text);
    if (const auto* curve = FindDirectChild(item, "BezierChain"))
        Curve.StorageItemToPointChain(*curve, text, false, true, true);
    // The editing rules are applied again, since the loaded UseValue may forbid the loaded IsOn.
    SetState(mDrawAdjuster.IsOn);
}

} // namespace ZADRIX
