#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "curves/bezier_chain.h"
#include "curves/draw_adjuster_model.h"
#include "foundation/storage.h"
#include "plugin/engine/render_request.h"
#include "ui/tables/var_changer.h"

namespace ZADRIX
{

struct Hub;
struct DeviceContext;
class PelvonarDevice;
class DeviceAutomationEditor;

// One automation lane of a device: a static value or a curve over the whole sound (x 0 at the
// sound's start, 1 at its end). Its row in the device's lane table and its curve over the chain view
// are its editor's planes (mEditor), built with the device's editor.
class DeviceAutomation
{
  public:
    // The render-time snapshot of one lane; the render worker reads only this, never the lane.
    struct State
    {
        bool ValueOnly = false;
        DeviceAutomation* Owner = nullptr; // the lane; set once when the lane is constructed
        double Value = 0.0;                // static value, in the value variable's stored unit
        bool UseValue = false;
        std::function<double(double)> InTransform;
        std::function<double(double)> OutTransform;
        BezierChain::PointVector Points; // deep copy of the curve's points
        std::vector<double> Data;        // the curve per sample (fractions 0..1), filled by the render

        // Copies the lane (the owner when null) into the snapshot; Data is left alone.
        void SaveState(const DeviceAutomation* lane);
        // Whether sample reads give the static value rather than curve data.
        bool IsStatic() const noexcept { return UseValue || ValueOnly || Data.empty(); }
        // The curve fraction at sample i; past the evaluated length the last value holds.
        double CurveAt(std::size_t i) const noexcept { return Data[i < Data.size() ? i : Data.size() - 1]; }
        // Whether the lane needs its curve evaluated before a render.
        bool NeedsEvaluation() const noexcept { return !UseValue && !ValueOnly; }
    };

    DeviceAutomation();
    ~DeviceAutomation();
    DeviceAutomation(const DeviceAutomation&) = delete;
    DeviceAutomation& operator=(const DeviceAutomation&) = delete;

    // Registers the lane's snapshot with the device's render object; id names the planes of the
    // lane's editor.
    void Construct(Hub* hub, DeviceContext* main, PelvonarDevice* device, const std::string& id);
    // Builds the lane's editor (its device's EditorFrame does, with the frame) and shows the lane's
    // editing state in it; the frame gives it its row.
    void ConstructEditor();

    // Binds the changer to Value with the range, default and transforms; callback (not owned, may
    // be null) runs after every change of the value.
    VarChanger* SetupVarChanger(
        double min, double max, double defaultValue, std::function<void()>* callback,
        std::function<double(double)> inTransform = [](double v) { return v; },
        std::function<double(double)> outTransform = [](double v) { return v; });

    // Static value mode when true, curve mode when false; curve mode turns editing on.
    void SetUseValue(bool useValue);
    // The editing state of the lane's curve, as far as the model keeps it: curve editing is on
    // only in curve mode, and only one lane of the selected device edits its curve at a time.
    void SetState(bool on);

    // Asks stop while it writes the lane's curve (BezierChain::PointChainToString).
    std::string DeviceAutomationToString(const StopCheck& stop = {}) const;
    // Reads the text inside the lane's element; a missing or empty tag leaves its member.
    void StringToDeviceAutomation(const std::string& text);
    // The same from the lane's element where it stands in an already parsed text.
    void StorageItemToDeviceAutomation(const StorageProcessor::StorageItem& item, const std::string& text);

    Hub* mHub = nullptr;
    DeviceContext* mMain = nullptr;
    PelvonarDevice* mDevice = nullptr; // the owning device
    State* mState = nullptr;           // owned by the device's render object
    std::string Id;                    // names the planes of the lane's editor, e.g. "Mix-Vol"
    VarChanger Changer;                // Value's range, default and conversions; its editor's row edits it
    std::string Unit;                  // shown after the value, e.g. "%"
    bool ValueEdited = false;          // the user changed the value; read and cleared by change tracking
    double RowSize = 1.0;              // the height of the lane's row in the lane table, in rows
    bool RowHidden = false;            // the lane's row is not shown (a band split's unused splits)
    DrawAdjusterModel mDrawAdjuster;   // curve draw weights; IsOn is the curve editing switch

    std::string Name = "not set"; // identifier and stored tag, e.g. "Mix-Vol"
    std::string Label = "init";   // caption of the row, e.g. "MIX"
    double Value = 0.5;
    bool UseValue = true;
    bool ValueOnly = false; // never switched to its curve; not stored
    BezierChain Curve;
    std::string_view Title = "Device Automation"; // the tooltips' first line; a text that outlives the lane
    double SwitchAreaFraction = 0.5;
    bool mInteracted = false; // the user switched the mode; read and cleared by change tracking
    // The asks of the curve's simplify fits, until they are in place (PelvonarDevice::HoldCurveFits).
    RenderRequest::Hold mFitAsks;

    // The lane's planes in the editor (its controls and its curve over the chain view); null until
    // ConstructEditor. Last, so that it goes before the curve it edits.
    std::unique_ptr<DeviceAutomationEditor> mEditor;
};

} // namespace ZADRIX
