#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "curves/draw_adjuster_model.h"
#include "devices/chain/device_automation.h"
#include "devices/chain/device_dsp.h"
#include "foundation/stop_check.h"
#include "foundation/storage.h"
#include "plugin/engine/render_request.h"
#include "ui/plane.h"
#include "ui/tables/var_table.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class DeviceManager;
class DataPixelBridge;
class IGraphics;
class DeviceFrame;
class HostTimingSource;
class BezierChain;

// The host's sample rate as the hub's transport follower reads it (0 before the host set one up);
// false (rate untouched) when the hub has no follower.
bool ReadHubSampleRate(const Hub* hub, double& rate);
// The hub's transport follower as what the instance's rate and tempo are read from; null without one.
const HostTimingSource* ReadHubTimingSource(const Hub* hub);
// The concert pitch of the hub's settings (hertz of A4); 440 when the hub has none.
double ReadHubConcertPitch(const Hub* hub);

// The common base of every device type: a model object (type, identity, place in the chain,
// switches, automation lanes, render object) and the plane of the device's row in its chain's
// device table.
class PelvonarDevice : public Plane
{
  public:
    enum Type : int
    {
        kNoType = 0,
        kOscillator = 1,
        kWaveDesigner = 2,
        kWaveSelector = 3,
        kEnvelope = 4,
        kEQ = 5,
        kSampler = 6,
        kPitch = 7,
        kSaturator = 8,
        kClipper = 9,
        kDistortion = 10,
        kTool = 11,
        kRoom = 12,
        kDisperser = 13,
        kMultiband = 14,
        kFilter = 15
    };

    using DeviceAutomation = ZADRIX::DeviceAutomation;
    using DeviceDSP = ZADRIX::DeviceDSP;

    // One remembered oscillogram setting: a device of the chain and its adjuster text.
    struct View
    {
        std::string DeviceID;
        std::string AdjusterText;

        std::string ViewToString() const;
        void StringToView(const StorageProcessor::StorageItem& item, const std::string& text);
    };

    // The oscillogram settings of the whole chain that a device remembers.
    struct Views
    {
        DeviceManager* Manager = nullptr;
        PelvonarDevice* Device = nullptr;
        std::vector<View> List;

        std::string ViewsToString() const;
        // Replaces the list by the "View" children of item.
        void StringToViews(const StorageProcessor::StorageItem& item, const std::string& text);

        // Captures the oscillogram settings of every device of the chain (only while the option
        // that keeps views per device is on), applies them, or empties the list.
        void mUpdateViews();
        void LoadViews();
        void mResetViews();
    };

    static constexpr int kOscillogramColorCount = 5; // colour swatches of the oscillogram
    static constexpr int kCollapseStateCount = 3;    // collapse states 0, 1 and 2

    PelvonarDevice();
    virtual ~PelvonarDevice();
    PelvonarDevice(const PelvonarDevice&) = delete;
    PelvonarDevice& operator=(const PelvonarDevice&) = delete;

    // --- the device type's own operations; the base's do nothing ---
    // The type's own part of the stored element.
    virtual std::string DeviceToString();
    // The same, asking stop while it writes: the types whose own part holds a curve of many points
    // (an analysed sound's pitch or envelope) ask as they write it; the others write
    // DeviceToString at once.
    virtual std::string StoppableDeviceToString(const StopCheck& stop);
    // Reads the type's own part from the element, cut down to the payload.
    virtual void StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text);
    virtual void Attach(IGraphics* g, int z);
    virtual void Remove(IGraphics* g);
    virtual void UpdateBounds();
    virtual void OnIdle();
    // Told of a new record length (factor = old length / new length).
    virtual void UpdateRecordLength(bool scale, double factor);
    // Edits of the type's own controls since the last call.
    virtual bool GetUserInteracted();
    virtual void Hide(bool hide);
    virtual void SetControlsDrawWeight(float weight);
    virtual bool IsHidden();

    // The type whose stored tag is exactly the text (case-sensitive); kNoType for any other.
    static Type GetDeviceTypeByStorageTag(std::string_view tag);

    // --- the device's place in its chain, through its row of the device table ---
    PelvonarDevice* GetParent() const;
    bool DeviceIsChild() const;
    // Whether every ancestor is switched on (true without a parent); the device's own switch
    // does not count.
    bool mParentPathIsOn() const;
    bool DeviceIsSelected() const;

    // The second construction phase that every device type's Construct runs first: identity,
    // type, render object, chain and the common lanes ("Mix-Vol", "Gain" for effects, "Pan",
    // "Width"). The render object's mIsEffect must be set before. It builds no plane of the editor:
    // EditorFrame does, the first time the editor needs them.
    void ConstructDevice(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                         const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved,
                         Type type, void* deviceObject, DeviceDSP* dsp, DeviceContext* main,
                         DeviceManager* manager);
    // Adds a lane (its row in the lane table the next one) and registers its snapshot; the caller
    // sets its names, range and curve. name names the planes of its editor.
    DeviceAutomation* AddDeviceAutomation(const std::string& name);

    // One row of the lane table as the editor's frame builds it, in order: a lane's, a separator,
    // or a value bound to a field of the device (a switch or a number).
    struct LaneTableRow
    {
        DeviceAutomation* Lane = nullptr;
        std::string Name;
        std::variant<std::monostate, bool*, int32_t*, double*> Target; // neither lane nor target: a separator
        double Min = 0.0, Max = 0.0, Default = 0.0, Decimals = 0.0;
        float WidthScale = 1.f, HeightScale = 1.f; // a separator's
    };
    // The next row of the lane table; each returns the row's index in mLaneTableRows, by which the
    // type's editor finds it built (DeviceFrame::Row).
    std::size_t AddLaneTableSeparator(float widthScale, float heightScale);
    std::size_t AddLaneTableValue(const std::string& name, bool* target, double defaultValue);
    std::size_t AddLaneTableValue(const std::string& name, int32_t* target, double min, double max,
                                  double defaultValue, double decimals);
    std::size_t AddLaneTableValue(const std::string& name, double* target, double min, double max,
                                  double defaultValue, double decimals);
    // The time axis of the chain's view, which the lanes' curves follow; may be null.
    DataPixelBridge* ChainBridge() const;

    // The device's editor: its frame, its lanes' editors and the type's own planes, built the first
    // time something needs them and then kept; null in a chain without an editor. What the planes
    // show they take from the model as it is when they are built, so a device read from stored text
    // and never shown costs no plane of its editor.
    DeviceFrame* EditorFrame();

    // --- stored text: the common part and the type's payload ---
    // Asks stop while it writes the lanes' curves and the type's own part; a stopped write is cut
    // short, for a caller that throws it away (stop.Raised()).
    std::string mDeviceToString(const StopCheck& stop = {});
    void mStringToDevice(const StorageProcessor::StorageItem& item, const std::string& text);
    // What the own parts of several device types begin with: the volume or mix that older texts
    // kept outside the lanes (under mixTag), set on the "Mix-Vol" lane without the shown-unit
    // conversion, and the device's own curve ("BezierChain").
    void ReadStoredMixAndCurve(const StorageProcessor::StorageItem& own, const std::string& text,
                               const char* mixTag, BezierChain& curve);
    // How many lanes before the index-th share its stored tag; its element is the one after theirs.
    std::size_t SameNameLanesBefore(std::size_t index) const;

    // The one-channel display signal of a stereo signal over n samples, scaled to the louder
    // channel's peak; nothing happens when either channel is shorter than n.
    static void CopyToDrawAudio(std::vector<double>& out, const std::vector<double>& L,
                                const std::vector<double>& R, int n);
    // A new identity: the bit pattern of a random double, 16 lowercase hexadecimal digits.
    static std::string NewDeviceID();
    // Marks the device for a render of its chain and asks for an idle pass at once to start it,
    // so that an edit is heard without waiting for the next tick (inside a pass the pass's own
    // steps take it up).
    void MarkNeedsUpdate();
    // A curve of the device (its own or a lane's) asks for the device's render as an editor edits it
    // (BezierChain::EditedFunc, through whatever mNeedsUpdateFunc is then), and a simplify fit asked
    // for on it holds its ask in `fitAsks`, which the curve's owner keeps, until a later idle step has
    // put every fit in place or they are dropped (BezierChain::SimplifyHoldFunc, HoldCurveFits).
    void AskOnEditsOf(BezierChain& curve, RenderRequest::Hold& fitAsks);
    // Held, asks for the render at once and joins the ask to `asks`; not held, the fits are in place
    // and have asked themselves, or never will be, and `asks` lets go. Without the instance's render
    // request (a device on its own) nothing is counted.
    void HoldCurveFits(RenderRequest::Hold& asks, bool held);

    // The asks of the simplify fits of the device's own curve (AskOnEditsOf); a lane holds its own.
    // Before the lanes and the frame, so that it outlives every curve editor of the device: an editor
    // that goes ends its gesture, which lets go.
    RenderRequest::Hold mCurveFitAsks;

    Hub* mHub = nullptr;
    DeviceContext* mMain = nullptr; // what the device reads of the main object
    DeviceManager* mDeviceManager = nullptr;
    std::string mDeviceID;
    Type mType = kNoType;
    void* mDeviceObject = nullptr;                                     // the concrete device
    DeviceDSP* mDSP = nullptr;                                         // owned by the concrete device
    std::vector<std::unique_ptr<DeviceAutomation>> mDeviceAutomations; // the lanes in their fixed order
    std::function<int()> GetSignalLength = [] { return -1; };
    bool mDeviceIsOn = true;
    bool mDeviceIsSolo = false;
    // The device's sound changed since its chain last asked for a render: a new device's has, and its
    // chain asks for it as it adds the device. Raised with MarkNeedsUpdate, which counts the ask; the
    // chain's idle step turns it into a render request.
    bool mNeedsUpdate = true;
    // An edit changed the device's sound: its render is asked for, at once (MarkNeedsUpdate).
    std::function<void()> mNeedsUpdateFunc = [this] { MarkNeedsUpdate(); };
    std::function<void()> mAfterProcessFunc = [] {};
    std::function<void()> mDeviceSelectFunc = [] {};
    std::function<void()> mDeviceUnSelectFunc = [] {};
    std::function<void()> OpenSidePanelFunc = [] {};
    std::function<void()> CloseSidePanelFunc = [] {};
    // The type's own planes; set by the type's Construct, run by EditorFrame once the frame and the
    // lanes' editors stand.
    std::function<void()> mConstructEditorFunc = [] {};
    bool mChanged = false;

    // The lane table's rows as the frame builds them.
    std::vector<LaneTableRow> mLaneTableRows;
    // Frame members that the stored text carries.
    DeviceAutomation* mMixVolLane = nullptr;
    DeviceAutomation* mGainLane = nullptr; // null for generators
    DeviceAutomation* mPanLane = nullptr;
    DeviceAutomation* mWidthLane = nullptr;
    DrawAdjusterModel mOscillogramAdjuster;
    int mOSCColorIndex = 0;
    bool mIsPinned = false;
    int mCollapseState = 0;
    bool mSidePanelIsOpen = false;
    float mSidePanelWidthPerc = 2.2f;
    float mInactiveWeight = 0.5f;
    Views mViews;

    // A device whose type comes later keeps the lane elements of its stored text that none of
    // its lanes reads and writes them back after its own lanes.
    bool mKeepUnknownLanes = false;
    std::string mUnknownLaneText;

    // The device's frame in the editor: null until EditorFrame builds it.
    std::unique_ptr<DeviceFrame> mFrame;

  private:
    VarTable::VarPtr OwnRow() const;
    void ConstructCommonLanes();
};

} // namespace ZADRIX
