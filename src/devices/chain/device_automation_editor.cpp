/*
 * The editor planes for one automation lane: a caption row, a value field, an adjuster control
 * that doubles as a mode switch, and the lane's curve drawn over the chain view. Construct
 * registers these planes and adds lambdas that capture this to their event lists, so every
 * callback leads back into this editor. UpdateBounds, UpdateVT_Controls, Attach, Remove and hide
 * place and show the planes. ApplyState, called from DeviceAutomation::SetState, moves the curve
 * between the Editing, Inactive and Hidden states. The mouse handlers switch between value and
 * curve mode in the switch area, and pass right-button gestures on the curve on to the chain
 * view's view plane.
 */
#include "devices/chain/device_automation_editor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_automation.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

namespace
{

bool Inside(const IRECT& r, float x, float y)
{
    // Points on the edges count as inside, so a position on the right or bottom border still hits.
    return r.ContainsEdges(x, y);
}

// Planes are placed by the layout; until then they cover nothing.
constexpr IRECT kUnplaced;

// The tooltips' lines after the lane's title, the same for every lane.
constexpr const char* kStaticValueHelp =
    "Static Value:<br>  - Click: Enter a value.<br>  - Left-drag: Adjusts the value.<br>  - Right-drag: "
    "Fine-adjusts the value.<br>  - CTRL/CMD + Click: Resets to the default value.";
constexpr const char* kAutomationHelp =
    "Automation Mode:<br>  Lamp:<br>    - Click: Turns automation editing on or "
    "off.<br>  Automation Icon:<br>    - Drag: Adjusts the automation curve "
    "transparency (only works when editing is off).";
// The hint names the mode that a click leads to, not the current mode.
constexpr const char* kToAutomationHint = "  - Switches to Automation Mode";
constexpr const char* kToValueHint = "  - Switches to Static Value Mode";

IRECT NoRect()
{
    // Every edge is set to the lowest float, which gives a rectangle that no real mouse position
    // can lie in.
    const float none = std::numeric_limits<float>::lowest();
    return IRECT(none, none, none, none);
}

void SetIgnoreMouse(Plane& plane, bool ignore)
{
    // The control's flag is set only when a control exists.
    plane.IgnoreMouse = ignore;
    if (plane.Control) plane.Control->SetIgnoreMouse(ignore);
}

} // namespace

// Both colours start from the same web colour. Construct aliases them to palette entries when
// there is a palette.
DeviceAutomationEditor::DeviceAutomationEditor(DeviceAutomation& lane)
    : Lane(lane), mLineColor(WebColor("#8000ff")), mSliderColor(WebColor("#8000ff")),
      mRowPlane(std::make_shared<Plane>()), mValue(lane.Changer), mCurve(lane.Curve)
{
}

DeviceAutomationEditor::~DeviceAutomationEditor() = default;

PelvonarDevice* DeviceAutomationEditor::Device() const
{
    return Lane.mDevice;
}

ChainWindow* DeviceAutomationEditor::Window() const
{
    // This is null when the lane has no context, and the palette helpers and Construct accept
    // that.
    return Lane.mMain ? Lane.mMain->Window : nullptr;
}

bool DeviceAutomationEditor::Editing() const
{
    return mState == CurveState::Editing;
}

IRECT DeviceAutomationEditor::SwitchArea(const IRECT& r) const
{
    // The left part of the row. For example, fraction 0.5 on a row from 100 to 300 gives 100..200.
    return IRECT(r.L, r.T, r.L + static_cast<float>(Lane.SwitchAreaFraction) * r.W(), r.B);
}

IRECT DeviceAutomationEditor::ControlArea(const IRECT& r) const
{
    // The right part, the complement of the switch area. The same example gives 200..300.
    return IRECT(r.R - static_cast<float>(1.0 - Lane.SwitchAreaFraction) * r.W(), r.T, r.R, r.B);
}

float DeviceAutomationEditor::InactiveWeight(bool selected, bool referenceOn, float onWeight, float offWeight,
                                             float deviceInactiveWeight)
{
    // The adjuster's range 0.1..1 mapped onto 0..1.
    if (selected) return (offWeight - 0.1f) / 0.9f;
    // An unselected device uses its on weight when its reference lane is editing. That weight is
    // floored at 0.1 and capped by the device's inactive weight. For example, on weight 1 with
    // inactive weight 0.5 gives 0.5.
    if (referenceOn)
    {
        const float v = (onWeight - 0.1f) / 0.9f;
        return v < 0.1f ? 0.1f : std::min(v, deviceInactiveWeight);
    }
    // Otherwise the off weight is used, floored at 0 and capped the same way. For example, 0.3
    // gives about 0.22.
    const float v = (offWeight - 0.1f) / 0.9f;
    return v < 0.f ? 0.f : std::min(v, deviceInactiveWeight);
}

// ---------------------------------------------------------------- construction

void DeviceAutomationEditor::Construct(const std::string& id)
{
    Hub* hub = Lane.mHub;
    ChainWindow* window = Window();
    PaletteColors* colors = window ? window->Colors : nullptr;
    // Without a window or palette, the colours keep their own values and no alias is set.
    if (colors)
    {
        mLineColor.Alias = &(*colors)["Menu.DeviceControls.DA.Line"];
        mSliderColor.Alias = &(*colors)["Menu.DeviceControls.DA.Slider"];
    }

    // The plane of the lane's row; registered here, the lane table leaves its style alone.
    mRowPlane->ConstructAndRegister(hub, id, -1, nullptr, nullptr, nullptr, false);
    // The row draws only its caption through the callbacks below; the style's own drawing is
    // switched off.
    mRowPlane->DrawStyleEnabled = false;
    PlaneFuncs& row = mRowPlane->RemoteFuncs;
    row.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                                  { DrawCaption(g, r); }));
    // Resizing the row lays out the value field and the adjuster control again, using the row's
    // new rectangle.
    row.OnResize.push_back(std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT& r)
                                                      { UpdateVT_Controls(r); }));
    row.MouseOut.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { RedrawRow(); }));
    row.MouseOver.push_back(
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {}));

    // The automation glyph: three joined circles.
    mIcon = [](IGraphics& g, const IRECT& r, const IBlend& blend)
    {
        // The glyph is sized by the shorter side and centred. With s = 40 the points lie at (10,
        // 30), (30, 20) and (20, 10) inside the square, and the first two are joined to the third.
        const float s = std::min(r.W(), r.H());
        const IRECT q = r.GetCentredInside(s);
        const IPattern color(TextStyleWhite.mFGColor);
        const float radius = 0.1f * s, stroke = 0.05f * s;
        const float ax = q.L + s / 4.f, ay = q.B - s / 4.f;
        const float bx = q.R - s / 4.f, by = q.B - s / 2.f;
        const float cx = q.MW(), cy = q.T + s / 4.f;
        g.DrawLine(color, ax, ay, cx, cy, &blend, stroke);
        g.DrawLine(color, bx, by, cx, cy, &blend, stroke);
        for (auto [x, y] : {std::pair{ax, ay}, std::pair{bx, by}, std::pair{cx, cy}})
            g.DrawCircle(color, x, y, radius, &blend, stroke);
    };

    Variable& value = mValue;
    // The unit string also serves as the value field's name, and TagText reads it back as the
    // unit.
    value.Name = Lane.Unit;
    value.ConstructAndRegister(hub, id + ":Variable", -1, &kUnplaced, nullptr, nullptr, false);
    value.HubPtr = hub;
    value.RemoteFunctions();
    if (colors)
    {
        value.Style.BGColor.Alias = &(*colors)["Menu.DeviceControls.DA.Var.BG"];
        value.Style.BorderColor.Alias = &(*colors)["Menu.DeviceControls.DA.Var.Border"];
        // The slider shade follows mSliderColor, which in turn aliases the palette entry, so the
        // link takes two steps.
        value.Style.Shades[2].Alias = &mSliderColor;
        value.Style.Shades[0].Alias = &(*colors)["Menu.DeviceControls.DA.TE.BG"];
        value.Style.Shades[1].Alias = &(*colors)["Menu.DeviceControls.DA.TE.Border"];
        value.Style.TextColor.Alias = &(*colors)["Menu.DeviceControls.DA.TE.FG"];
        value.Style.ExtraColor1.Alias = &(*colors)["Menu.DeviceControls.DA.TE.FG"];
    }
    value.Changer.InvertDrag = false;
    value.Changer.FineDrag = true;
    value.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { ValueOver(x, y); }));

    DrawAdjusterModel& adjuster = Lane.mDrawAdjuster;
    mAdjusterLook.HubPtr = hub;
    mAdjusterLook.DrawFuncA = &mIcon;
    mAdjusterLook.DrawFuncB = &mIcon;
    if (colors)
    {
        mAdjusterLook.BarColor.Alias = &(*colors)["DeviceCtrl.DrawAdj.BGAdjust"];
        mAdjusterLook.LampOffColor.Alias = &(*colors)["DeviceCtrl.DrawAdj.OffColor"];
        mAdjusterLook.LampAreaColor.Alias = &(*colors)["DeviceCtrl.DrawAdj.BGOnOff"];
    }
    // Any change to the adjuster runs the lane's editing rules again with its current IsOn.
    adjuster.UpdateFunc = [this] { Lane.SetState(Lane.mDrawAdjuster.IsOn); };

    const PlaneStyle* curveStyle = window ? &window->CurveStyle : nullptr;
    // The curve's style comes from the window when there is one; otherwise a null style is passed.
    mCurve.Construct(hub, id + ":BezierChain", -1, &kUnplaced, curveStyle, nullptr, false, false);
    // The curve lies over the chain view, which shows through: the style gives its blend, not a
    // background.
    mCurve.CurvePlane.DrawStyleEnabled = false;
    mCurve.Colors.LineColor.Alias = &mLineColor;
    // Any edit to the curve asks the device to update through its update function.
    Lane.Curve.UpdateFunc = [this]
    {
        if (PelvonarDevice* device = Device()) device->mNeedsUpdateFunc();
    };
    // Right-button gestures over a curve scroll and zoom the chain view as anywhere in it.
    PlaneFuncs& curve = mCurve.CurvePlane.RemoteFuncs;
    // Builds one handler per event kind. It acts only for the right button, and only when the
    // device's manager editor has a view plane.
    auto forward = [this](PlaneEvent event)
    {
        return [this, event](IControl& c, float x, float y, float dx, float dy, const IMouseMod& mod)
        {
            const DeviceManagerEditor* editor =
                Device() && Device()->mDeviceManager ? Device()->mDeviceManager->mEditor.get() : nullptr;
            Plane* view = editor && editor->ViewPort ? editor->ViewPort->ViewPlane : nullptr;
            if (!mod.R || !view) return;
            const IRECT r = view->Rect();
            // The event is replayed on the view plane with the view plane's own rectangle, not the
            // curve's rectangle.
            switch (event)
            {
            case kMouseDown:
                view->MouseDown(c, *view, r, x, y, mod);
                break;
            case kMouseDrag:
                view->MouseDrag(c, *view, r, x, y, dx, dy, mod);
                break;
            case kMouseUp:
                view->MouseUp(c, *view, r, x, y, mod);
                break;
            // The only other kind passed in is the double click.
            default:
                view->MouseDouble(c, *view, r, x, y, mod);
                break;
            }
            // Sets the curve plane's stop flag for this event once the gesture has gone to the
            // view.
            mCurve.CurvePlane.RemoteStop[event] = true;
        };
    };
    auto press = [forward](PlaneEvent event)
    {
        return std::make_shared<MouseFunc>(
            [f = forward(event)](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
            { f(c, x, y, 0.f, 0.f, mod); });
    };
    // Inserting at the front puts the forwarding ahead of any handlers already in these lists.
    curve.MouseDown.insert(curve.MouseDown.begin(), press(kMouseDown));
    curve.MouseUp.insert(curve.MouseUp.begin(), press(kMouseUp));
    curve.MouseDouble.insert(curve.MouseDouble.begin(), press(kMouseDouble));
    curve.MouseDrag.insert(curve.MouseDrag.begin(),
                           std::make_shared<DragFunc>(
                               [f = forward(kMouseDrag)](IControl& c, Plane&, const IRECT&, float x, float y,
                                                         float dx, float dy, const IMouseMod& mod)
                               { f(c, x, y, dx, dy, mod); }));

    // Value labels while the window's "TAGS" switch is on.
    mCurve.Tags.callbacks.ShowPointTagsFunc = [this]
    {
        // Labels show only when there is a window and its TAGS switch is on. The hover tag follows
        // the same rule.
        const ChainWindow* w = Window();
        return w && w->ShowFreqLabels;
    };
    mCurve.Tags.callbacks.ShowHoverTagFunc = mCurve.Tags.callbacks.ShowPointTagsFunc;
    // TagText's two parts are split at the first newline and each becomes one row. Empty parts are
    // dropped, so a text with no newline gives a single row.
    auto tag = [this](Point p)
    {
        TagSystem::Tag label;
        const std::string text = TagText(static_cast<float>(p.x), static_cast<float>(p.y));
        const std::size_t cut = text.find('\n');
        for (const std::string& line :
             {text.substr(0, cut), cut == std::string::npos ? std::string() : text.substr(cut + 1)})
            if (!line.empty())
            {
                TagSystem::Tag::Row r;
                r.Texts = {line};
                label.rows.push_back(r);
            }
        return label;
    };
    mCurve.Tags.callbacks.PointTagFunc = tag;
    mCurve.Tags.callbacks.HoverTagFunc = tag;

    mAutoControl.ConstructAndRegister(hub, id + ":P_AutoControl", -1, &kUnplaced, nullptr, nullptr, false);
    // The control borrows the device manager's style when there is one. Its style drawing is
    // switched off below, and DrawAutoControl paints it instead.
    if (Device() && Device()->mDeviceManager) mAutoControl.Style = Device()->mDeviceManager->mDeviceStyle;
    mAutoControl.DrawStyleEnabled = false;
    PlaneFuncs& control = mAutoControl.RemoteFuncs;
    control.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                                      { DrawAutoControl(g, r); }));
    control.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        { Lane.mDrawAdjuster.MouseDown(x, y); }));
    control.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane& p, const IRECT&, float, float, float, float dy, const IMouseMod&)
        {
            // The drag unit is the adjuster's unit in text sizes times the current text size.
            // Without a hub master it is 0.
            const float unit = Lane.mHub && Lane.mHub->Master
                                   ? DrawAdjusterModel::kDragUnitTextSizes * Lane.mHub->Master->GetTextSize()
                                   : 0.f;
            Lane.mDrawAdjuster.DragWeight(p.DragStarted, dy, unit);
        }));
    control.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        { AutoControlUp(x, y); }));
    control.MouseOverOnce.push_back(
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {}));
    control.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT& r, float x, float y, const IMouseMod&)
        { AutoControlOver(x, y, r); }));
}

// ---------------------------------------------------------------- layout

void DeviceAutomationEditor::UpdateBounds()
{
    // The curve covers the device's work area as the frame computes it. Without a frame, the curve
    // keeps its last rectangle.
    if (PelvonarDevice* device = Device(); device && device->mFrame)
        mCurve.CurvePlane.Layout->SetRect(
            device->mFrame->mGetWorkAreaRectV2(false, true, false, true, true, true, false), true);
    // mRow is weak: once the table drops the row, the controls stay where they were.
    if (const VarTable::VarPtr row = mRow.lock()) UpdateVT_Controls(row->Rect);
}

void DeviceAutomationEditor::UpdateVT_Controls(const IRECT& r)
{
    Variable& value = mValue;
    // The value field takes the right-hand control part, while the adjuster control spans the
    // whole row.
    value.Layout->SetRect(ControlArea(r), true);
    mAutoControl.Layout->SetRect(r, true);
    const bool selected = Device() && Device()->DeviceIsSelected();
    // The value field shows only in value mode on a selected device. In curve mode, or when the
    // device is not selected, it is hidden.
    const bool hidden = !Lane.UseValue || !selected;
    // Hide is called only when the visibility actually changes.
    if (value.Hidden != hidden) value.Hide(hidden);
    value.RePaint(nullptr);
}

void DeviceAutomationEditor::Attach(IGraphics* g, int z)
{
    if (!g) return;
    // Any negative z becomes -1 for the curve.
    mCurve.CurvePlane.Attach(g, z < 0 ? -1 : z);
    PelvonarDevice* device = Device();
    // The controls stack just above the device's lane table plane. The adjuster control goes two
    // indices above it and the value field three.
    const int i = device && device->mFrame
                      ? DeviceManagerEditor::IndexOf(g, &device->mFrame->mLaneTable.TablePlane)
                      : -1;
    // For example, with the table at 5 the controls go to 7 and 8. With i = -1 they go to 1 and 2,
    // and below -2 they fall back to -1.
    mAutoControl.Attach(g, i < -2 ? -1 : i + 2);
    mValue.Attach(g, i + 3 < 0 ? -1 : i + 3);
    // The state is applied after attaching so that visibility and mouse handling match the lane.
    Lane.SetState(Lane.mDrawAdjuster.IsOn);
    Lane.SetState(Lane.mDrawAdjuster.IsOn);
}

void DeviceAutomationEditor::Remove()
{
    mCurve.CurvePlane.Detach();
    mAutoControl.Detach();
    mValue.Detach();
}

void DeviceAutomationEditor::hide(bool hide)
{
    mValue.Hide(hide);
    mAutoControl.Hide(hide);
    // The lane state is applied again because ApplyState decides the curve's visibility on its
    // own.
    Lane.SetState(Lane.mDrawAdjuster.IsOn);
}

// ---------------------------------------------------------------- editing state

void DeviceAutomationEditor::ResetControlsWeight()
{
    PelvonarDevice* device = Device();
    // Only a selected device's frame is reset, and only when its weight is not already 1.
    if (!device || !device->mFrame || !device->DeviceIsSelected()) return;
    if (device->mFrame->mControlsDrawWeight != 1.f) device->mFrame->ApplyControlsDrawWeight(1.f);
}

void DeviceAutomationEditor::HideCurve(DeviceAutomation& lane, bool resetWeight)
{
    // IsOn is cleared even when the lane has no editor.
    lane.mDrawAdjuster.IsOn = false;
    DeviceAutomationEditor* editor = lane.mEditor.get();
    if (!editor) return;
    // A hidden curve also ignores the mouse, so it cannot catch clicks meant for the view.
    SetIgnoreMouse(editor->mCurve.CurvePlane, true);
    if (resetWeight) editor->ResetControlsWeight();
    editor->mCurve.CurvePlane.Hide(true);
    editor->mState = CurveState::Hidden;
}

void DeviceAutomationEditor::MakeInactive(DeviceAutomation& lane, const DeviceAutomation& reference)
{
    DeviceAutomationEditor* editor = lane.mEditor.get();
    PelvonarDevice* device = Device();
    if (!editor || !device) return;
    Plane& plane = editor->mCurve.CurvePlane;
    // Highlights and point selection are dropped so that an inactive curve shows no leftover edit
    // marks.
    lane.Curve.HighLights.clear();
    editor->mCurve.DeselectAll();
    plane.RePaint(nullptr);
    SetIgnoreMouse(plane, true);
    editor->mState = CurveState::Inactive;
    const DrawAdjusterModel& a = lane.mDrawAdjuster;
    // There are three cases. A selected device dims the curve by its off weight. A pinned device
    // picks its weight by whether the reference lane is editing. Otherwise the curve hides only
    // when the reference lane is editing; if not, its visibility is left unchanged.
    if (device->DeviceIsSelected())
    {
        editor->ResetControlsWeight();
        plane.SetActive(false, InactiveWeight(true, false, a.OnWeight, a.OffWeight, device->mInactiveWeight),
                        false);
    }
    else if (device->mIsPinned)
        plane.SetActive(false,
                        InactiveWeight(false, reference.mDrawAdjuster.IsOn, a.OnWeight, a.OffWeight,
                                       device->mInactiveWeight),
                        true);
    else if (reference.mDrawAdjuster.IsOn)
    {
        plane.Hide(true);
        editor->mState = CurveState::Hidden;
    }
}

void DeviceAutomationEditor::MakeEditing()
{
    PelvonarDevice* device = Device();
    Lane.mDrawAdjuster.IsOn = true;
    // The weight is applied only when it differs from the frame's current weight.
    if (device && device->mFrame && device->mFrame->mControlsDrawWeight != device->mInactiveWeight)
        // The rest of the device dims while one of its curves is edited.
        device->mFrame->ApplyControlsDrawWeight(device->mInactiveWeight);
    Lane.Curve.HighLights.clear();
    Plane& plane = mCurve.CurvePlane;
    plane.Hide(false);
    // The curve is made fully opaque, whatever dimming it had while inactive.
    plane.Alpha = 1.f;
    SetIgnoreMouse(plane, false);
    // Marks the curve for a refresh on its next update.
    Lane.Curve.UpdatePending = true;
    mState = CurveState::Editing;
}

void DeviceAutomationEditor::ApplyState(bool on)
{
    // The lamp's on colour is copied from the line colour on each call.
    mAdjusterLook.LampOnColor = mLineColor;
    PelvonarDevice* device = Device();
    // In value mode, or with no device, the curve is always hidden and the controls' weight is
    // reset.
    if (Lane.UseValue || !device)
    {
        HideCurve(Lane, true);
        return;
    }
    const bool selected = device->DeviceIsSelected();
    // Selected and on: this lane edits, other curve lanes become inactive, and value lanes are
    // hidden. Selected and off: this lane is inactive. Unselected: the lane is inactive if the
    // device is pinned or on is set, and hidden otherwise.
    if (selected && on)
    {
        for (const auto& other : device->mDeviceAutomations)
        {
            if (!other || other.get() == &Lane) continue;
            other->mDrawAdjuster.IsOn = false;
            if (!other->UseValue)
                MakeInactive(*other, Lane);
            else
                HideCurve(*other, false);
        }
        MakeEditing();
    }
    else if (selected)
        MakeInactive(Lane, Lane);
    else if (device->mIsPinned || on)
        MakeInactive(Lane, Lane);
    else
        HideCurve(Lane, true);
}

void DeviceAutomationEditor::SetAutomationEditing(bool on)
{
    // IsOn is set first. SetState may then override it in value mode before the curve and the
    // control are repainted.
    Lane.mDrawAdjuster.IsOn = on;
    Lane.SetState(on);
    mCurve.RePaint();
    mAutoControl.RePaint(nullptr);
}

// ---------------------------------------------------------------- mouse and drawing

bool DeviceAutomationEditor::MouseIsOverSwitchArea(float x, float y)
{
    // Value-only lanes have no switch area.
    if (Lane.ValueOnly) return false;
    const IRECT area = SwitchArea(mRowPlane->Rect());
    const bool inside = Inside(area, x, y);
    // Hovering over the switch area also sets the area's tooltip.
    if (inside && Lane.mHub)
        Lane.mHub->SetToolTip(area, std::string(Lane.Title) + "<br>" +
                                        (Lane.UseValue ? kToAutomationHint : kToValueHint));
    return inside;
}

void DeviceAutomationEditor::RedrawRow()
{
    mRowPlane->RePaint(nullptr);
    mAutoControl.RePaint(nullptr);
    // The lane table is repainted only while it is shown.
    if (PelvonarDevice* device = Device();
        device && device->mFrame && !device->mFrame->mLaneTable.TablePlane.Hidden)
        device->mFrame->mLaneTable.TablePlane.RePaint(nullptr);
}

void DeviceAutomationEditor::DrawCaption(IGraphics& g, const IRECT& r)
{
    float x = 0.f, y = 0.f;
    g.GetMouseLocation(x, y);
    const Variable& value = mValue;
    PelvonarDevice* device = Device();
    bool dragging = false;
    // The caption counts as being dragged while the lane table is pressed, unless the value field
    // is held with its press outside the switch area.
    if (!value.MouseIsDown || Inside(SwitchArea(r), value.MousePos.x, value.MousePos.y))
        dragging = device && device->mFrame && device->mFrame->mLaneTable.TablePlane.MouseIsDown;
    // While the mouse is over the switch area, the caption gives way to the switch face that
    // DrawAutoControl draws. This does not happen for value-only lanes or during a drag.
    if (!Lane.ValueOnly && Inside(SwitchArea(r), x, y) && !dragging) return;
    IText style = device && device->mFrame ? device->mFrame->mLaneTable.Text : TextStyleWhite;
    style.mFGColor = PaletteFirstColor(Window(), "Menu.DeviceControls.DA.Label");
    const VarTable::VarPtr row = mRow.lock();
    // The row's height scale resizes the text. For example, size 12 with scale 1.5 gives 18.
    if (row) style.mSize *= static_cast<float>(row->HeightScale);
    const IRECT area = SwitchArea(r);
    IRECT bounds;
    // Sizes below 1 are refitted to the area outright.
    if (style.mSize < 1.f)
        style = GetTextStyleFitInRect(g, area, Lane.Label, &style, 0.7f);
    else if (MeasureText(g, style, Lane.Label, bounds) > area.W())
        // A name too long for its area beside the value field is fitted to it, as the table fits
        // its rows' names; the others keep the rows' size.
        style.mSize = std::min(
            style.mSize,
            GetTextStyleFitInRect(g, area.GetScaledAboutCentre(0.9f), Lane.Label, &style, 1.f).mSize);
    g.DrawText(style, Lane.Label.c_str(), area);
}

void DeviceAutomationEditor::DrawAutoControl(IGraphics& g, const IRECT& r)
{
    // In curve mode the adjuster fills the control part. In value mode that part belongs to the
    // value field.
    if (!Lane.UseValue) DrawAdjusterModelWith(mAdjusterLook, Lane.mDrawAdjuster, g, ControlArea(r), NoRect());
    float x = 0.f, y = 0.f;
    g.GetMouseLocation(x, y);
    if (Lane.ValueOnly || !Inside(SwitchArea(r), x, y)) return;
    // A pressed face shrinks to 95%, then every side is padded inwards by 5% of its height. For
    // example, a height of 20 loses 1 on each side.
    IRECT face = SwitchArea(r).GetScaledAboutCentre(mAutoControl.MouseIsDown ? 0.95f : 1.f);
    face = face.GetPadded(-0.05f * face.H());
    if (Lane.UseValue)
    {
        // The way into the curve: the adjuster drawn as a button face, without moving its hit area.
        DrawAdjusterModel face_ = Lane.mDrawAdjuster;
        DrawAdjusterModelWith(mAdjusterLook, face_, g, face, NoRect());
    }
    else if (mAutoControl.Control)
        // The way back to the value: the value drawn into the face.
        mValue.CallRemoteDrawFuncs(g, *mAutoControl.Control, mValue, face, 0, 0);
}

void DeviceAutomationEditor::AutoControlUp(float x, float y)
{
    // A release inside the switch area flips the mode. A release anywhere else goes to the
    // adjuster.
    if (MouseIsOverSwitchArea(x, y))
    {
        Lane.UseValue = !Lane.UseValue;
        // Entering curve mode forces editing on. On a selected device, this also takes editing
        // away from the device's other lanes.
        if (!Lane.UseValue)
        {
            Lane.mDrawAdjuster.IsOn = true;
            Lane.SetState(true);
        }
        else
            Lane.SetState(Lane.mDrawAdjuster.IsOn);
        UpdateVT_Controls(mAutoControl.Rect());
        Lane.mInteracted = true;
        // The lane plays its curve in place of its value or the other way round: it asks for the
        // render now, not when change tracking takes mInteracted.
        if (PelvonarDevice* device = Device()) device->mNeedsUpdateFunc();
    }
    else
        Lane.mDrawAdjuster.MouseUp(x, y);
    // Every release, whether or not it flipped the mode, asks the manager editor to reattach its
    // planes later.
    if (PelvonarDevice* device = Device();
        device && device->mDeviceManager && device->mDeviceManager->mEditor)
        device->mDeviceManager->mEditor->mReattachPending = true;
}

void DeviceAutomationEditor::AutoControlOver(float x, float y, const IRECT& r)
{
    // Each hover repaints the row and lays out its controls again, so the switch face follows the
    // mouse.
    RedrawRow();
    UpdateVT_Controls(r);
    // The general automation tooltip shows only outside the switch area. Inside it,
    // MouseIsOverSwitchArea has already set its own tooltip.
    if (!MouseIsOverSwitchArea(x, y) && Inside(r, x, y) && !Lane.ValueOnly && Lane.mHub)
        Lane.mHub->SetToolTip(r, std::string(Lane.Title) + "<br>" + kAutomationHelp);
}

void DeviceAutomationEditor::ValueOver(float x, float y)
{
    RedrawRow();
    const IRECT r = mValue.Rect();
    if (Inside(r, x, y) && Lane.mHub)
        Lane.mHub->SetToolTip(r, std::string(Lane.Title) + "<br>" + kStaticValueHelp);
}

std::string DeviceAutomationEditor::TagText(float px, float py) const
{
    const IRECT plane = mCurve.CurvePlane.Rect();
    // The y range is put in order, so an inverted range still maps correctly.
    const double lower = std::min(Lane.Curve.YRange[0], Lane.Curve.YRange[1]);
    const double upper = std::max(Lane.Curve.YRange[0], Lane.Curve.YRange[1]);
    double fraction = 0.0;
    if (upper != lower)
    {
        // The pixel y becomes a height fraction, 1 at the top. For example, T 100, B 300 and py
        // 150 give 0.75, and with YRange 0..1 the fraction is 0.75. A plane with no height counts
        // as the top.
        const double y = plane.B == plane.T ? 1.0 : 1.0 - (py - plane.T) / (plane.B - plane.T);
        fraction = (y - lower) / (upper - lower);
    }
    const VarChanger& changer = mValue.Changer;
    const std::string& unit = mValue.Name;
    // The fraction is turned into a value through the changer, shown with two decimals and
    // followed by the unit.
    const std::string value = NumToString(changer.GetHypoValue(fraction, true), 2) + unit;
    double rate = 0.0;
    ReadHubSampleRate(Lane.mHub, rate);
    const DataPixelBridge* bridge = Lane.Curve.Bridge;
    const double samples = bridge ? bridge->GetDataSize() : 0.0;
    // Converts samples to milliseconds. For example, at 48000 Hz, 24000 samples give 500 ms. An
    // unknown rate gives 0.
    auto ms = [rate](double s) { return rate > 0.0 ? s / (rate / 1000.0) : 0.0; };
    const double at = bridge ? bridge->PixelToData(px) : 0.0;
    const std::string low = NumToString(changer.GetHypoValue(0.0, true), 2) + unit;
    const std::string high = NumToString(changer.GetHypoValue(1.0, true), 2) + unit;
    // The longer of the range's two end texts stands for the range.
    const std::string& range = low.size() >= high.size() ? low : high;
    // The first line is the value and time under the pointer. The second is the range and the
    // sound's total length.
    return value + " / " + NumToString(ms(at), 2) + " ms \n" + range + " / " + NumToString(ms(samples), 2) +
           " ms ";
}

} // namespace ZADRIX
