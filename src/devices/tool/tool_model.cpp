/*
 * Sets up the tool's model and its stored text. Construct builds the render object, registers the
 * device, shapes the gain curve into full gain between silent ends and resets the modifier to the
 * whole record. DeviceToString and StorageItemToDevice write and read the gain curve and the
 * modifier values.
 */
#include "devices/tool/tool_model.h"

#include <algorithm>

#include "devices/chain/stored_values.h"

namespace ZADRIX
{

void PelvonarTool::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* bridge, DeviceManager* manager)
{
    mBridge = bridge;
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kTool, this, mRender.get(), main,
                    manager);
    mOSCColorIndex = 1;

    // The end points get gain 0 and the two inner points gain 1, so the gain is full across the
    // placed signal. SortAndRefresh runs once both inner points are in.
    mGainCurve.SetFixedStartAndEndPoint(true, false, true, false, false);
    for (const auto& point : mGainCurve.Points)
        point->yperc = 0.0;
    mGainCurve.AddPoint(kInnerStart, 1.0, 0.5, 0.5, false, false, true, {}, {}, true);
    mGainCurve.AddPoint(kInnerEnd, 1.0, 0.5, 0.5, false, false, true, {}, {}, true);
    mGainCurve.SortAndRefresh();
    mGainCurve.Bridge = bridge;
    // Every edit of the curve asks for a render, through whatever the device's change function is:
    // an editor's as it is made, and each update.
    mGainCurve.UpdateFunc = [this] { mNeedsUpdateFunc(); };
    AskOnEditsOf(mGainCurve, mCurveFitAsks);

    ResetToRecord();
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

double PelvonarTool::RecordInUnits() const
{
    double rate = 0.0;
    ReadHubSampleRate(mHub, rate);
    return GetSignalLength() / SampleModifier::SamplesPerUnit(rate);
}

void PelvonarTool::ResetToRecord()
{
    // Crop and placement both cover 0..m with stretch 1, so by default the placed signal lines up
    // with the input. Here m is what ResetLength returns for the record's length.
    const double m = mModifier.ResetLength(RecordInUnits());
    SampleModifier::Values& v = mModifier.values;
    v.placeStart = 0.0;
    v.placeEnd = m;
    v.cropStart = 0.0;
    v.cropEnd = m;
    v.stretch = 1.0;
    mModifier.modified = true;
}

std::string PelvonarTool::DeviceToString()
{
    // The gain curve is stored under BezierChain, followed by the modifier's own text.
    return MakeStorageString("BezierChain", mGainCurve.PointChainToString()) +
           mModifier.values.SampleModifierToString();
}

void PelvonarTool::StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text)
{
    const StorageProcessor::StorageItem* own = item.GetSIByTag(kStorageTag, false);
    // Text without the tool's tag leaves the device unchanged. Without a SampleModifier child, the
    // modifier keeps its values.
    if (!own) return;
    ReadStoredMixAndCurve(*own, text, "DSP-Gain", mGainCurve);
    if (const auto* modifier = FindDirectChild(*own, "SampleModifier"))
    {
        std::string value = modifier->GetValue(text, false, false);
        mModifier.values.StringToSampleModifier(value);
    }
    UpdateVT_Controls();
}

bool PelvonarTool::GetUserInteracted()
{
    // Reading clears the flag, so a second call returns false until the curve is touched again.
    const bool interacted = mGainCurve.UserInteracted;
    mGainCurve.UserInteracted = false;
    return interacted;
}

} // namespace ZADRIX
