// The editor of one automation lane: its row in the device's lane table (a switch area that
// toggles between the static value and the curve, and a control area with the value or the
// curve's draw adjuster) and its curve editor over the chain view, shown hidden, dimmed or
// editable by the lane's editing state.
#pragma once

#include <memory>
#include <string>

#include "curves/editor/curve_editor.h"
#include "curves/editor/draw_adjuster.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/tables/var_table.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

class DeviceAutomation;
class PelvonarDevice;
class IGraphics;
struct ChainWindow;

class DeviceAutomationEditor
{
  public:
    // How a lane's curve is shown.
    enum class CurveState
    {
        Hidden,
        Inactive,
        Editing
    };

    explicit DeviceAutomationEditor(DeviceAutomation& lane);
    ~DeviceAutomationEditor();
    DeviceAutomationEditor(const DeviceAutomationEditor&) = delete;
    DeviceAutomationEditor& operator=(const DeviceAutomationEditor&) = delete;

    // Builds the planes under the lane's identifier.
    void Construct(const std::string& id);

    // Places the curve editor over the device's work area and the row controls in their row.
    void UpdateBounds();
    void UpdateVT_Controls(const IRECT& row);
    // (Re)creates the controls of the curve, the automation control and the value variable.
    void Attach(IGraphics* g, int z);
    void Remove();
    void hide(bool hide);
    // The planes' part of the lane's SetState.
    void ApplyState(bool on);
    void SetAutomationEditing(bool on);
    // Hit test of the switch area (false for a value-only lane); sets the switch tooltip.
    bool MouseIsOverSwitchArea(float x, float y);

    // The switch area and the control area of a row rectangle.
    IRECT SwitchArea(const IRECT& row) const;
    IRECT ControlArea(const IRECT& row) const;
    // The weight a dimmed curve is drawn at, with the lane whose state is being set as reference.
    static float InactiveWeight(bool selected, bool referenceOn, float onWeight, float offWeight,
                                float deviceInactiveWeight);

    CurveState State() const { return mState; }
    bool Editing() const;

    DeviceAutomation& Lane;
    ZadrixColor mLineColor;   // the curve's colour; linked to a palette key
    ZadrixColor mSliderColor; // the value bar's colour
    // The plane of the lane's row in the device's lane table (the table holds it with the row).
    std::shared_ptr<Plane> mRowPlane;
    std::weak_ptr<VarTable::Var> mRow; // the row; set when the frame adds it
    Variable mValue;                   // shows and edits Value through the lane's changer
    Plane mAutoControl;
    CurveEditor mCurve;
    DrawAdjuster mAdjusterLook;
    DrawAdjuster::PictureFunc mIcon;

  private:
    PelvonarDevice* Device() const;
    ChainWindow* Window() const;
    void HideCurve(DeviceAutomation& lane, bool resetWeight);
    void MakeInactive(DeviceAutomation& lane, const DeviceAutomation& reference);
    void MakeEditing();
    void ResetControlsWeight();
    void DrawCaption(IGraphics& g, const IRECT& r);
    void DrawAutoControl(IGraphics& g, const IRECT& r);
    void AutoControlUp(float x, float y);
    void AutoControlOver(float x, float y, const IRECT& r);
    void ValueOver(float x, float y);
    void RedrawRow();
    std::string TagText(float px, float py) const;

    CurveState mState = CurveState::Hidden;
};

} // namespace ZADRIX
