/*
 * Behaviour shared by every chain device: hub readers, empty defaults for the virtual editor and
 * storage hooks, links to the device's row in the manager's table (parent, selection, child
 * state), lane table rows, the common mix, volume, gain, pan and width lanes, and the stored
 * oscillogram views. ConstructDevice must run first. It sets the hub, manager, type and DSP, which
 * ConstructCommonLanes reads to choose between effect and generator lanes. It also gives the
 * device a fresh random ID, which views match on. EditorFrame builds the editor lazily, once the
 * manager has an editor.
 */
#include "devices/chain/pelvonar_device.h"

#include <cfloat>
#include <cmath>

#include "curves/bezier_chain.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_types.h"
#include "devices/chain/oscillogram_picture.h"
#include "devices/chain/stored_values.h"
#include "foundation/interpolation.h"
#include "foundation/number_text.h"
#include "plugin/engine/sync_engine.h"
#include "ui/hub.h"

namespace ZADRIX
{

bool ReadHubSampleRate(const Hub* hub, double& rate)
{
    // Without a sync engine, rate is left untouched and the caller gets false.
    if (!hub || !hub->Sync) return false;
    rate = hub->Sync->GetSampleRate();
    return true;
}

const HostTimingSource* ReadHubTimingSource(const Hub* hub)
{
    return hub ? hub->Sync : nullptr;
}

double ReadHubConcertPitch(const Hub* hub)
{
    // Falls back to 440 Hz when there is no hub or no globals.
    return hub && hub->Globals ? hub->Globals->ConcertPitch : 440.0;
}

PelvonarDevice::PelvonarDevice() = default;

void PelvonarDevice::MarkNeedsUpdate()
{
    mNeedsUpdate = true;
    // The change is made: its chain asks for the render that takes it in.
    if (mDeviceManager) mDeviceManager->mProcessor.RequestRender();
}

void PelvonarDevice::AskOnEditsOf(BezierChain& curve, RenderRequest::Hold& fitAsks)
{
    // fitAsks is captured by reference, so it must outlive every callback the curve can still
    // make.
    curve.EditedFunc = [this] { mNeedsUpdateFunc(); };
    curve.SimplifyHoldFunc = [this, &fitAsks](bool held) { HoldCurveFits(fitAsks, held); };
}

void PelvonarDevice::HoldCurveFits(RenderRequest::Hold& asks, bool held)
{
    if (!held)
    {
        // Releasing the hold only lets the queued asks go; no idle change is requested.
        asks.LetGo();
        return;
    }
    // The pass that sends the fit to its worker runs now.
    AskForIdleChange(mHub, asks);
}

PelvonarDevice::~PelvonarDevice() = default;

std::string PelvonarDevice::DeviceToString()
{
    // Placeholder text for types that do not override this; KeptDeviceBase returns its stored
    // payload instead.
    return "not assigned";
}

std::string PelvonarDevice::StoppableDeviceToString(const StopCheck&)
{
    // The stop check is ignored, so the base text cannot be interrupted.
    return DeviceToString();
}

void PelvonarDevice::StorageItemToDevice(const StorageProcessor::StorageItem&, const std::string&) {}
void PelvonarDevice::Attach(IGraphics*, int) {}
void PelvonarDevice::Remove(IGraphics*) {}
void PelvonarDevice::UpdateBounds() {}
void PelvonarDevice::OnIdle() {}
void PelvonarDevice::UpdateRecordLength(bool, double) {}
bool PelvonarDevice::GetUserInteracted()
{
    return false;
}
void PelvonarDevice::Hide(bool) {}
void PelvonarDevice::SetControlsDrawWeight(float) {}
bool PelvonarDevice::IsHidden()
{
    return false;
}

PelvonarDevice::Type PelvonarDevice::GetDeviceTypeByStorageTag(std::string_view tag)
{
    // Linear search of the table that returns the first matching tag; a tag not in the table gives
    // kNoType.
    for (const DeviceTypeInfo& info : kDeviceTypes)
        if (info.Tag == tag) return static_cast<Type>(info.Type);
    return kNoType;
}

VarTable::VarPtr PelvonarDevice::OwnRow() const
{
    // Null when the device has no manager or the manager finds no row for it.
    return mDeviceManager ? mDeviceManager->GetVariableByDevice(this) : nullptr;
}

PelvonarDevice* PelvonarDevice::GetParent() const
{
    const VarTable::VarPtr row = OwnRow();
    if (!row) return nullptr;
    const VarTable::VarPtr parent = row->Parent.lock();
    // A parent counts only as a real device row: not the table root, holding a plane, and not
    // marked IsPlus.
    if (!parent || parent == mDeviceManager->mDeviceTable.Root || !parent->RowPlane || parent->IsPlus)
        return nullptr;
    return static_cast<PelvonarDevice*>(parent->RowPlane.get());
}

bool PelvonarDevice::DeviceIsChild() const
{
    const VarTable::VarPtr row = OwnRow();
    if (!row) return false;
    const VarTable::VarPtr parent = row->Parent.lock();
    // Looser than GetParent: any non-root parent makes this a child, even one that GetParent would
    // reject.
    return parent && parent != mDeviceManager->mDeviceTable.Root;
}

bool PelvonarDevice::mParentPathIsOn() const
{
    const PelvonarDevice* parent = GetParent();
    if (!parent) return true;
    // Recursive walk up the parents. A top-level device answers true; a device whose parent is on
    // but whose grandparent is off answers false.
    return parent->mDeviceIsOn && parent->mParentPathIsOn();
}

bool PelvonarDevice::DeviceIsSelected() const
{
    if (!mDeviceManager) return false;
    const VarTable::VarPtr selected = mDeviceManager->mDeviceTable.Selected.lock();
    // The non-null check on the selected row keeps a device without a row from matching an empty
    // selection.
    return selected && selected == OwnRow();
}

DataPixelBridge* PelvonarDevice::ChainBridge() const
{
    return mDeviceManager ? mDeviceManager->mChainView : nullptr;
}

std::string PelvonarDevice::NewDeviceID()
{
    // A random double over the full range, written as hex text; it is not checked here against
    // existing IDs.
    return NumToHexString(GetRandomDouble(-DBL_MAX, DBL_MAX));
}

PelvonarDevice::DeviceAutomation* PelvonarDevice::AddDeviceAutomation(const std::string& name)
{
    // Each lane is owned through a unique_ptr, so its address stays valid as the vector grows, and
    // the table row can keep the raw pointer.
    DeviceAutomation* lane = mDeviceAutomations.emplace_back(std::make_unique<DeviceAutomation>()).get();
    lane->Construct(mHub, mMain, this, name);
    lane->Name = name;
    mLaneTableRows.push_back({lane});
    return lane;
}

std::size_t PelvonarDevice::AddLaneTableSeparator(float widthScale, float heightScale)
{
    LaneTableRow& row = mLaneTableRows.emplace_back();
    row.WidthScale = widthScale;
    row.HeightScale = heightScale;
    // The index is returned rather than a reference, because later emplace_back calls can move the
    // rows.
    return mLaneTableRows.size() - 1;
}

std::size_t PelvonarDevice::AddLaneTableValue(const std::string& name, bool* target, double defaultValue)
{
    LaneTableRow& row = mLaneTableRows.emplace_back();
    row.Name = name;
    row.Target = target;
    row.Default = defaultValue;
    return mLaneTableRows.size() - 1;
}

namespace
{
template <class T>
std::size_t AddNumberRow(std::vector<PelvonarDevice::LaneTableRow>& rows, const std::string& name, T* target,
                         double min, double max, double defaultValue, double decimals)
{
    // This reference is valid only until the next row is added, so all fields are set before
    // returning.
    PelvonarDevice::LaneTableRow& row = rows.emplace_back();
    row.Name = name;
    row.Target = target;
    row.Min = min;
    row.Max = max;
    row.Default = defaultValue;
    row.Decimals = decimals;
    return rows.size() - 1;
}
} // namespace

std::size_t PelvonarDevice::AddLaneTableValue(const std::string& name, int32_t* target, double min,
                                              double max, double defaultValue, double decimals)
{
    return AddNumberRow(mLaneTableRows, name, target, min, max, defaultValue, decimals);
}

std::size_t PelvonarDevice::AddLaneTableValue(const std::string& name, double* target, double min, double max,
                                              double defaultValue, double decimals)
{
    return AddNumberRow(mLaneTableRows, name, target, min, max, defaultValue, decimals);
}

void PelvonarDevice::ConstructDevice(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                                     const PlaneStyle* style, LayoutRect* parent, bool registerNode,
                                     bool reserved, Type type, void* deviceObject, DeviceDSP* dsp,
                                     DeviceContext* main, DeviceManager* manager)
{
    mHub = hub;
    ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    mMain = main;
    mType = type;
    mDeviceObject = deviceObject;
    mDSP = dsp;
    mDeviceManager = manager;
    // The views need both links before mUpdateViews or LoadViews can do anything; each returns
    // early without them.
    mViews.Manager = manager;
    mViews.Device = this;
    // Reads the manager's record length on every call, so later changes are seen; without a
    // manager the length is -1.
    GetSignalLength = [this] { return mDeviceManager ? mDeviceManager->mRecordLength : -1; };
    mDeviceID = NewDeviceID();
    mOscillogramAdjuster.OnWeight = 0.7f;
    mOscillogramAdjuster.IsOn = false;
    mOscillogramAdjuster.ModeA = false;
    // Must follow the assignment of mDSP, because the lane set depends on mIsEffect.
    ConstructCommonLanes();
    // A sampler shows its oscillogram the first time it is selected.
    if (type == kSampler)
        mDeviceSelectFunc = [this]
        {
            // Once any view exists, later selections leave the oscillogram as the user set it.
            if (!mViews.List.empty()) return;
            mOscillogramAdjuster.IsOn = true;
            mViews.List.push_back({mDeviceID, mOscillogramAdjuster.DrawAdjusterToString(-1)});
            // The frame was shown just before with the lamp off; the lamp's own change shows it.
            if (mFrame) mFrame->OscillogramChanged();
        };
}

DeviceFrame* PelvonarDevice::EditorFrame()
{
    // Gives the existing frame, or null while the manager has no editor; the frame is built at
    // most once.
    if (mFrame || !mDeviceManager || !mDeviceManager->mEditor) return mFrame.get();
    // The frame's object first (the lanes' editors reach it), the lanes' editors, the frame's planes
    // (which link the common lanes' colours), then the type's own planes, which may reach them all.
    mFrame = std::make_unique<DeviceFrame>(*this);
    for (const auto& lane : mDeviceAutomations)
        lane->ConstructEditor();
    mFrame->Construct();
    mConstructEditorFunc();
    mFrame->ShowModel();
    return mFrame.get();
}

void PelvonarDevice::ConstructCommonLanes()
{
    struct LaneSetup
    {
        const char* Name;
        const char* Label;
        double Min, Max, Default;
        const char* Unit;
        bool Percent; // shown as value x 100, typed text / 100
        const char* Title;
        double EndY;
        double SwitchArea;
        double RowSize;
        DeviceAutomation* PelvonarDevice::*Member;
    };
    // kMix and kVolume share the name "Mix-Vol" and the member mMixVolLane, so a device has one of
    // the two, stored under the same name.
    static constexpr LaneSetup kMix{"Mix-Vol", "MIX",         0.0, 1.0,  1.0, "%",
                                    true,      "Device Mix:", 1.0, 0.33, 1.0, &PelvonarDevice::mMixVolLane};
    static constexpr LaneSetup kVolume{"Mix-Vol", "VOL", -30.0, 30.0,
                                       0.0,       "dB",  false, "Device Volume:",
                                       0.5,       0.33,  1.0,   &PelvonarDevice::mMixVolLane};
    static constexpr LaneSetup kGain{"Gain", "GAIN",         -30.0, 30.0, 0.0, "dB",
                                     false,  "Device Gain:", 0.5,   0.5,  0.8, &PelvonarDevice::mGainLane};
    static constexpr LaneSetup kPan{"Pan", "PAN",         -1.0, 1.0, 0.0, "",
                                    false, "Device Pan:", 0.5,  0.5, 0.8, &PelvonarDevice::mPanLane};
    static constexpr LaneSetup kWidth{
        "Width", "WIDTH",         0.0, 100.0, 100.0, "%",
        false,   "Device Width:", 1.0, 0.5,   0.8,   &PelvonarDevice::mWidthLane};

    // A device without a DSP counts as an effect. Effects get MIX, GAIN, PAN and WIDTH; generators
    // get VOL, PAN and WIDTH.
    const bool effect = !mDSP || mDSP->mIsEffect;
    std::vector<const LaneSetup*> lanes{effect ? &kMix : &kVolume};
    if (effect) lanes.push_back(&kGain);
    lanes.push_back(&kPan);
    lanes.push_back(&kWidth);

    for (const LaneSetup* setup : lanes)
    {
        DeviceAutomation* lane = AddDeviceAutomation(setup->Name);
        // Stores the new lane in the field named by the setup's pointer to member.
        this->*(setup->Member) = lane;
        lane->Label = setup->Label;
        VarChanger* changer =
            lane->SetupVarChanger(setup->Min, setup->Max, setup->Default, &mNeedsUpdateFunc);
        lane->Unit = setup->Unit;
        if (setup->Percent)
        {
            // Only MIX is set as percent: 0.25 shows as 25, and a typed 25 is stored as 0.25.
            // WIDTH already ranges over 0 to 100, so it has no transform.
            changer->ValueOutTransformFunc = [](double v) { return v * 100.0; };
            changer->ValueInTransformFunc = [](double v) { return v / 100.0; };
        }
        lane->Title = setup->Title;
        // Places every starting point at the setup's height: 1.0 at the top for MIX and WIDTH, 0.5
        // for the dB and pan lanes.
        for (const auto& point : lane->Curve.Points)
            point->yperc = setup->EndY;
        lane->RowSize = setup->RowSize;
        lane->SwitchAreaFraction = setup->SwitchArea;
    }
}

void PelvonarDevice::CopyToDrawAudio(std::vector<double>& out, const std::vector<double>& L,
                                     const std::vector<double>& R, int n)
{
    // Factor 1 keeps one value per sample; a negative n leaves out untouched.
    if (n >= 0) MakeOscillogram(out, L, R, static_cast<std::size_t>(n), 1);
}

std::string PelvonarDevice::View::ViewToString() const
{
    return MakeStorageTextString("DeviceID", DeviceID) + MakeStorageString("DrawAdj", AdjusterText);
}

void PelvonarDevice::View::StringToView(const StorageProcessor::StorageItem& item, const std::string& text)
{
    // A missing child leaves the field's previous value in place.
    if (const auto* id = FindDirectChild(item, "DeviceID")) DeviceID = id->GetValue(text, false, false);
    if (const auto* adjuster = FindDirectChild(item, "DrawAdj"))
        AdjusterText = adjuster->GetValue(text, false, false);
}

std::string PelvonarDevice::Views::ViewsToString() const
{
    std::string text;
    for (const View& view : List)
        text += MakeStorageString("View", view.ViewToString());
    return text;
}

void PelvonarDevice::Views::StringToViews(const StorageProcessor::StorageItem& item, const std::string& text)
{
    List.clear();
    const std::string key = "<View>";
    for (const auto& child : item.children)
    {
        // The key includes the angle brackets, so only children tagged exactly "<View>" with a
        // non-empty value are read.
        if (!child || child->tag != key || child->GetValueLength(false) <= 0) continue;
        View view;
        view.StringToView(*child, text);
        List.push_back(std::move(view));
    }
}

} // namespace ZADRIX
