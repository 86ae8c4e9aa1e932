// The construction of a device's frame, its geometry, tooltips, colour row and the tile's mouse
// handling. Its drawing is in device_frame_draw_editor.cpp, its placement and drawing order in
// device_layout_editor.cpp.

#include "devices/chain/device_frame_editor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/cursor_animation.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{

namespace
{

// Builds a device's tile and answers its mouse. Construct hooks DrawTile and the mouse handlers
// into the device's callbacks, and builds the lane table rows, the colour row, the copy and paste
// buttons, the oscillogram drawer and the control panels. UpdatGUIVariables, called at each
// DrawTile, turns the tile rect into every hit rectangle, so the handlers test the geometry of the
// last draw. OnPress records the pressed element, and OnDrag and OnRelease act on it. The colour
// row stays visible for an interval after the pointer last rested on the oscillogram settings. The
// stock gradients are laid over a 1200×500 design rect.
constexpr IRECT kDesignRect(0.f, 0.f, 1200.f, 500.f);
// Planes are placed by the layout; until then they cover nothing.
constexpr IRECT kUnplaced;

// Points on the rectangle's edges count as inside.
bool Inside(const IRECT& r, float x, float y)
{
    return r.ContainsEdges(x, y);
}

// Scales R, G and B by f, clamped to 0..255, and keeps alpha.
IColor Scaled(const IColor& c, double f)
{
    auto channel = [f](int v) { return std::clamp(static_cast<int>(v * f), 0, 255); };
    return IColor(c.A, channel(c.R), channel(c.G), channel(c.B));
}

// Builds a two-stop gradient from the first colour to the second, at 45 degrees over the design
// rect.
ZadrixColor TwoStops(const char* first, const char* second)
{
    return GetGradient({{WebColor(first), 0.f}, {WebColor(second), 1.f}}, 45.f, kDesignRect);
}

// A part of r: fractions of its width and height, from the given corner.
IRECT Corner(const IRECT& r, float fw, float fh, bool right, bool bottom)
{
    const float w = r.W() * fw, h = r.H() * fh;
    const float l = right ? r.R - w : r.L;
    const float t = bottom ? r.B - h : r.T;
    return IRECT(l, t, l + w, t + h);
}

} // namespace

// Copies the model into the look's model part, then draws. The hit and draw rects found by that
// draw are written back, so the model's later mouse tests use the rects just drawn.
void DrawAdjusterModelWith(DrawAdjuster& look, DrawAdjusterModel& model, IGraphics& g, const IRECT& hitRect,
                           const IRECT& drawRect)
{
    static_cast<DrawAdjusterModel&>(look) = model;
    look.Draw(g, hitRect, drawRect);
    model.HitRect = look.HitRect;
    model.DrawRect = look.DrawRect;
}

// Only a reference is kept, so the device must outlive its frame.
DeviceFrame::DeviceFrame(PelvonarDevice& device) : Device(device) {}

DeviceFrame::~DeviceFrame() = default;

DeviceManager* DeviceFrame::Manager() const
{
    return Device.mDeviceManager;
}

DeviceManagerEditor* DeviceFrame::ManagerEditor() const
{
    // Null when the device has no manager, or the manager has no editor.
    return Device.mDeviceManager ? Device.mDeviceManager->mEditor.get() : nullptr;
}

ChainWindow* DeviceFrame::Window() const
{
    return Device.mMain ? Device.mMain->Window : nullptr;
}

IGraphics* DeviceFrame::Graphics() const
{
    return Device.mHub ? Device.mHub->GetUI() : nullptr;
}

int DeviceFrame::ClampedColorIndex() const
{
    // Returns 0 with no swatches; otherwise the stored index is clamped into range. With 5
    // swatches, 7 becomes 4 and -1 becomes 0.
    if (mOSCColors.empty()) return 0;
    return std::clamp(Device.mOSCColorIndex, 0, static_cast<int>(mOSCColors.size()) - 1);
}

// ---------------------------------------------------------------- construction

void DeviceFrame::Construct()
{
    // RemoteFunctions runs first, so the tile's callbacks are in place before anything else is
    // built.
    Hub* hub = Device.mHub;
    ChainWindow* window = Window();
    const std::string& name = Device.Name();
    RemoteFunctions();

    struct TypeColor
    {
        int Type;
        const char* First;
        const char* Second;
    };
    // When a type appears more than once, the last matching entry wins. Types not listed keep the
    // mDeviceColor they already had.
    static constexpr TypeColor kTypeColors[] = {{PelvonarDevice::kOscillator, "#ff0100", "#fff200"},
                                                {PelvonarDevice::kWaveDesigner, "#ff0100", "#fff200"},
                                                {PelvonarDevice::kWaveSelector, "#ff0100", "#fff200"},
                                                {PelvonarDevice::kEnvelope, "#0075ec", "#01a4fe"},
                                                {PelvonarDevice::kEQ, "#008d83", "#00ff07"},
                                                {PelvonarDevice::kSampler, "#c4ce18", "#eaff02"},
                                                {PelvonarDevice::kFilter, "#ff0099", "#ffcc00"}};
    for (const TypeColor& color : kTypeColors)
        if (color.Type == Device.mType) mDeviceColor = TwoStops(color.First, color.Second);

    // The tile draws itself; its style keeps the name and a border for those who read it.
    Device.DrawStyleEnabled = false;
    Device.Style.Text = name;
    Device.Style.BorderOn = true;
    const IColor border = WebColor("#b82e8a");
    // The border gradient runs from the colour to 75% of its brightness.
    Device.Style.BorderColor = GetGradient({{border, 0.f}, {Scaled(border, 0.75), 1.f}}, 45.f, kDesignRect);
    if (hub && hub->ImageMan) mTrashIcon = hub->ImageMan->Load("b_trashbin.svg", false);

    VarTable& lanes = mLaneTable;
    // BuildLaneRows below and the button and colour-row layouts all depend on this table existing
    // first.
    lanes.Construct(hub, name + ":VT_Controls", -1, nullptr, nullptr, nullptr, false, false);
    lanes.TableSettings.RowPitch = 1.1f;
    lanes.TablePlane.DrawStyleEnabled = false;
    // Right-button drags fine-adjust a lane's value.
    lanes.TableSettings.AnyButtonOnRows = true;
    lanes.TablePlane.RemoteFuncs.MouseOut.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&)
        {
            if (!mLaneTable.TablePlane.Hidden) mLaneTable.TablePlane.RePaint(nullptr);
        }));
    BuildLaneRows();
    struct LaneColor
    {
        // A pointer-to-member, so one loop can reach each of the device's four lanes.
        DeviceAutomation* PelvonarDevice::*Lane;
        PaletteKey Key;
    };
    const LaneColor laneColors[] = {{&PelvonarDevice::mMixVolLane, "Menu.DeviceControls.DA.MixVol"},
                                    {&PelvonarDevice::mGainLane, "Menu.DeviceControls.DA.Gain"},
                                    {&PelvonarDevice::mPanLane, "Menu.DeviceControls.DA.Pan"},
                                    {&PelvonarDevice::mWidthLane, "Menu.DeviceControls.DA.Width"}};
    // Ties each lane's line colour to a palette entry. The step is skipped when the lane, its
    // editor or the palette is missing.
    for (const LaneColor& lane : laneColors)
        if (DeviceAutomation* automation = Device.*(lane.Lane);
            automation && automation->mEditor && window && window->Colors)
            automation->mEditor->mLineColor.Alias = &(*window->Colors)[lane.Key];

    // Registered under the lane table's layout; UpdatGUIVariables later sets its rect just below
    // the tile.
    mColorRow.ConstructAndRegister(hub, name + ":P_Color", -1, nullptr, nullptr,
                                   lanes.TablePlane.Layout.get(), false);
    mColorRow.DrawStyleEnabled = false;
    mColorRow.Layered = false;
    mColorRow.ToolTip = "Device Oscillogram Color:<br>- Click: Colors this device's oscillogram<br>- "
                        "Double-click: Resets the color";
    // ClampedColorIndex indexes these five swatches, and the device stores only the index.
    mOSCColors = {TwoStops("#007d8f", "#1cdba9"), TwoStops("#30bb37", "#19e244"),
                  TwoStops("#fa9700", "#d7db21"), TwoStops("#258cd3", "#16bad8"),
                  TwoStops("#811ac8", "#a82dd2")};
    mColorRowInterval = kColorRowIntervalMs;
    // Starts run out, so the row starts hidden.
    mColorRowLast = (hub ? hub->NowNs() : SystemNowNs()) - kColorRowIntervalMs * 1'000'000;
    PlaneFuncs& row = mColorRow.RemoteFuncs;
    // The row draws and handles clicks through this frame: press picks a swatch, double-click
    // resets the index, and hover keeps it repainting.
    row.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                                  { DrawColorRow(g, r); }));
    row.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        { ColorRowPress(x, y); }));
    row.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            if (!mColorRow.Hidden) mColorRow.RePaint(nullptr);
        }));
    row.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ColorRowDouble(); }));

    SetupButton(mCopyButton, name + ":B_Copy", window ? window->CopyIcon : nullptr,
                "Copy Device<br>(Copies this Device including it's Sub-Devices to the Clipboard)");
    mCopyButton.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            if (DeviceManagerEditor* editor = ManagerEditor()) editor->CopyDeviceToClipBoard(&Device);
        }));
    SetupButton(mPasteButton, name + ":B_Paste", window ? window->PasteIcon : nullptr,
                "Paste Device<br>(Replaces this Device with the Device in Clipboard)");
    mPasteButton.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            if (DeviceManagerEditor* editor = ManagerEditor()) editor->RequestPaste(&Device, -1, true);
        }));

    DrawAdjusterModel& adjuster = Device.mOscillogramAdjuster;
    // Any change the adjuster reports reaches the data drawer through OscillogramChanged.
    adjuster.UpdateFunc = [this] { OscillogramChanged(); };
    mOscillogramLook.HubPtr = hub;
    // Traces 25 points across r: 1.5 sine periods whose amplitude falls from 0.35 to 0.14 of r's
    // height. In ModeA the path is stroked at least one pixel wide. Otherwise it is closed along
    // the midline and filled.
    mOscPicture = [this](IGraphics& g, const IRECT& r, const IBlend& blend)
    {
        // A short wave: filled while the oscillogram is drawn filled, else outlined.
        const ZadrixColor color = mGetOSCColor(ClampedColorIndex(), r);
        g.PathClear();
        const int steps = 24;
        for (int i = 0; i <= steps; ++i)
        {
            const float t = static_cast<float>(i) / steps;
            const float x = r.L + t * r.W();
            const float y = r.MH() - 0.35f * r.H() * std::sin(t * 6.2831853f * 1.5f) * (1.f - 0.6f * t);
            i == 0 ? g.PathMoveTo(x, y) : g.PathLineTo(x, y);
        }
        if (Device.mOscillogramAdjuster.ModeA)
            g.PathStroke(color.Pattern(), std::max(1.f, 0.08f * r.H()), IStrokeOptions(), &blend);
        else
        {
            g.PathLineTo(r.R, r.MH());
            g.PathLineTo(r.L, r.MH());
            g.PathClose();
            g.PathFill(color.Pattern(), IFillOptions(), &blend);
        }
    };
    // Points at a member of this frame, so the look must not outlive it.
    mOscillogramLook.DrawFuncA = &mOscPicture;

    // The drawer of the device's signal along the chain's time axis, holding the last render.
    mOscillogram.HubPtr = hub;
    mOscillogram.Bridge = Device.ChainBridge();
    mOscillogram.Signal = Device.mDSP ? &Device.mDSP->mDrawAudio : nullptr;
    ShowOscillogram();
    // The watch pointers refer to the drawer's own fields, so it can detect its own rect,
    // envelope-mode and gain changes.
    mOscillogram.WatchedRect = &mOscillogram.Rect;
    mOscillogram.WatchedEnvelope.value = &mOscillogram.EnvelopeMode;
    mOscillogram.WatchedGain.value = &mOscillogram.Gain;
    mOscillogram.Color = mDeviceColor;
    mOscillogram.EnvelopeMode = adjuster.ModeA;

    mDeviceDraw.ConstructAndRegister(hub, name + ":DeviceDraw", -1, &mOscillogram.Rect, nullptr, nullptr,
                                     false);
    mDeviceDraw.DrawStyleEnabled = false;
    mDeviceDraw.Layered = true;
    mDeviceDraw.IgnoreMouse = true;
    // Draws the oscillogram only while the adjuster is on or locked on. It also requires this
    // device to be soloed, no device to be soloed, or no manager to exist. The adjuster's weight,
    // clamped to 0..1, becomes the layer's opacity.
    mDeviceDraw.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl& c, Plane&, const IRECT&)
        {
            const DrawAdjusterModel& a = Device.mOscillogramAdjuster;
            const DeviceManager* manager = Manager();
            if (!(a.IsOn || a.OnLocked) || !(Device.mDeviceIsSolo || !manager || !manager->mAnySolo)) return;
            mOscillogram.EnvelopeMode = a.ModeA;
            mOscillogram.LayerBlend = IBlend(EBlend::Default, std::clamp(a.OnWeight, 0.f, 1.f));
            mOscillogram.NeedsRepaint = true;
            mOscillogram.JustPaint(c, g);
        }));

    mControlsBackGround.ConstructAndRegister(hub, name + ":P_ControlsBackGround", -1, &kUnplaced, nullptr,
                                             nullptr, false);
    if (window) mControlsBackGround.Style = window->ControlsBackgroundStyle;
    // A relative radius of 0.1, matching the clip mask that SetupButton draws for the buttons.
    mControlsBackGround.Style.Radius = 0.1f;
    mControlsBackGround.Style.RadiusRelative = true;
    mControlsBackGround.Style.BorderOn = false;
    mControlsBackGround.IgnoreMouse = true;

    mControlsBorder.ConstructAndRegister(hub, name + ":P_ControlsBorder", -1, &kUnplaced, nullptr, nullptr,
                                         false);
    PlaneStyle& frame = mControlsBorder.Style;
    frame.BGOn = false;
    frame.BorderOn = true;
    frame.Radius = 0.1f;
    frame.RadiusRelative = true;
    frame.BorderWidth = 2.f;
    frame.BorderWidthRelative = false;
    if (window && window->Colors) frame.BorderColor.Alias = &(*window->Colors)["Menu.DeviceControls.Border"];
    mControlsBorder.IgnoreMouse = true;

    mSidePanelBG.ConstructAndRegister(hub, name + "P_SidePanelBG", -1, &kUnplaced, nullptr, nullptr, false);
    mSidePanelBG.Style.Blend.mWeight = 0.9f;
    mSidePanelBG.DrawStyleEnabled = false;
    mSidePanelBG.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
        {
            // The window's background behind the side panel.
            const IBlend blend(EBlend::Default, 0.9f);
            ZadrixColor& background = PaletteColor(Window(), "Menu.DeviceControls.BG");
            g.FillRect(SetGradientRect(background.Resolve().Pattern(), r, background.Angle, false), r,
                       &blend);
        }));
}

// Rebuilds mRows so that index i always matches Device.mLaneTableRows[i], which Row(i) relies on.
// A lane with an editor adds that editor's row plane and hands the row back to the editor. A lane
// without one leaves a null entry. Plans without a lane become a bool, int32 or double variable by
// the target's type. Anything else becomes a separator, and the row just added is read back from
// the table's top level.
void DeviceFrame::BuildLaneRows()
{
    mRows.clear();
    for (const PelvonarDevice::LaneTableRow& plan : Device.mLaneTableRows)
    {
        VarTable::VarPtr row;
        if (DeviceAutomation* lane = plan.Lane)
        {
            if (lane->mEditor)
            {
                row = mLaneTable.AddVar(lane->Id, lane->mEditor->mRowPlane, -1, nullptr, false, false);
                lane->mEditor->mRow = row;
            }
            if (row)
            {
                row->Name = lane->Label;
                row->HeightFactor = lane->RowSize;
                row->Hidden = lane->RowHidden;
            }
        }
        else if (auto* on = std::get_if<bool*>(&plan.Target))
            row = mLaneTable.AddVar(true, plan.Name, *on, plan.Default);
        else if (auto* whole = std::get_if<int32_t*>(&plan.Target))
            row = mLaneTable.AddVar(true, plan.Name, *whole, plan.Min, plan.Max, plan.Default, plan.Decimals);
        else if (auto* number = std::get_if<double*>(&plan.Target))
            row =
                mLaneTable.AddVar(true, plan.Name, *number, plan.Min, plan.Max, plan.Default, plan.Decimals);
        else
        {
            mLaneTable.AddSeperator(plan.WidthScale, plan.HeightScale);
            row = mLaneTable.TopLevel().back();
        }
        mRows.push_back(row);
    }
}

// Null past the end, as well as for lanes that had no editor.
VarTable::VarPtr DeviceFrame::Row(std::size_t index) const
{
    return index < mRows.size() ? mRows[index] : nullptr;
}

// The button gets one state style: the window's device-button look, or the default one, with the
// icon at half scale and no background or border.
void DeviceFrame::SetupButton(Button& button, const std::string& id, ImageManager::Image* icon,
                              const std::string& tip)
{
    ChainWindow* window = Window();
    button.Construct(Device.mHub, id, -1, nullptr, nullptr, mLaneTable.TablePlane.Layout.get(), false, false);
    PlaneStyle look = window ? window->DeviceButtonStyle : DefaultPlaneStyle();
    look.Icon = icon;
    look.IconScale = 0.5f;
    look.BGOn = false;
    look.BorderOn = false;
    button.StateStyles = {look};
    button.HasClipMask = true;
    // Anything the button draws outside the rounded controls border, inset by one pixel, is masked
    // away.
    button.ClipMaskFunc = [this](IGraphics& g, const IRECT&)
    {
        // The buttons draw only inside the border around the controls.
        const IRECT r = mControlsBorder.Rect().GetPadded(-1.f);
        g.FillRoundRect(IPattern(COLOR_BLACK), r, std::min(r.W(), r.H()) * 0.1f * 0.95f);
    };
    button.ToolTip = tip;
}

// Routes each of the tile's mouse and draw events to the matching member. Mouse-over-once, resize
// and rescale get callbacks that do nothing.
void DeviceFrame::RemoteFunctions()
{
    PlaneFuncs& f = Device.RemoteFuncs;
    f.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r)
                                                { DrawTile(g, r); }));
    f.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { OnPress(x, y, mod); }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float dx, float dy, const IMouseMod&)
        { OnDrag(dx, dy); }));
    f.MouseUp.push_back(std::make_shared<MouseFunc>([this](IControl&, Plane&, const IRECT&, float x, float y,
                                                           const IMouseMod& mod) { OnRelease(x, y, mod); }));
    f.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { OnDouble(x, y); }));
    f.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { OnHover(x, y); }));
    auto nothing =
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    f.MouseOverOnce.push_back(nothing);
    auto nothingDraw = std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {});
    f.OnResize.push_back(nothingDraw);
    f.OnRescale.push_back(nothingDraw);
    f.MouseOut.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { OnLeave(&g); }));
}

// ---------------------------------------------------------------- geometry

bool DeviceFrame::mIsMinified() const
{
    // Falls back to looking the row up when the cached weak pointer has expired. A device with no
    // row counts as full size; a height factor below 1 means minified.
    VarTable::VarPtr row = mRow.lock();
    if (!row && Manager()) row = Manager()->GetVariableByDevice(&Device);
    return row && row->HeightFactor < 1.0;
}

// Recomputes every rectangle from R. An effect's frame keeps only the bottom 95% of R. The colour
// row sits just below the frame, from 1.05 to 1.35 frame heights: for T=100 and h=80, it spans 184
// to 208.
void DeviceFrame::UpdatGUIVariables(const IRECT& R)
{
    if (DeviceManager* manager = Manager()) mRow = manager->GetVariableByDevice(&Device);
    const bool effect = !Device.mDSP || Device.mDSP->mIsEffect;
    mFrameRect = R;
    if (effect) mFrameRect.T = R.B - 0.95f * R.H();
    const float h = mFrameRect.H();
    mColorRow.Layout->SetRect(
        IRECT(mFrameRect.L, mFrameRect.T + 1.05f * h, mFrameRect.R, mFrameRect.T + 1.35f * h), true);

    const float tableHeight = Manager() ? Manager()->mDeviceTable.TablePlane.Rect().H() : R.H();
    // One frame unit is table height / 35 × 0.85, so a 700-pixel table gives 17.
    mFrameUnit = tableHeight / 35.f * 0.85f;
    // Only top-level devices set the editor's shared unit, so sub-devices never overwrite it.
    if (!Device.DeviceIsChild())
        if (DeviceManagerEditor* editor = ManagerEditor()) editor->mFrameUnit = mFrameUnit;

    mInnerRect = mFrameRect.GetPadded(-mFrameUnit / 2.f);
    mFrameRadius = std::min(mInnerRect.W(), mInnerRect.H()) * 0.1f;
    // The content is inset by the corner radius divided by pi, keeping the content rect clear of
    // the rounded corners.
    mContentRect = mInnerRect.GetPadded(-mFrameRadius / 3.14159265f);

    const bool minified = mIsMinified();
    const IRECT& c = mContentRect;
    mHeaderRect = IRECT(c.L, c.T, c.R, c.T + 0.6f * c.H());
    mFooterRect = IRECT(c.L, c.B - (minified ? 0.5f : 0.3f) * c.H(), c.R, c.B);
    const IRECT footerTop(mFooterRect.L, mFooterRect.T, mFooterRect.R, mFooterRect.MH());
    // A minified tile puts solo and delete in the thirds of the footer's upper half, and collapse
    // in its middle third. The lower half is split 30/70 between pin and settings.
    if (minified)
    {
        mSoloRect = Corner(footerTop, 0.33f, 1.f, false, false);
        mDeleteRect = Corner(footerTop, 0.33f, 1.f, true, false);
        // The bounding box of the footer's two halves, its lower half shared by pin and settings.
        const IRECT& U = mFooterRect;
        const IRECT lower(U.L, U.MH(), U.R, U.B);
        mPinRect = IRECT(lower.L, lower.T, lower.L + 0.3f * lower.W(), lower.B);
        mOSCSettingsRect = IRECT(mPinRect.R, lower.T, lower.R, lower.B);
    }
    else
    {
        // A full tile puts solo and delete in the lower corners of the header. Pin and settings
        // split the footer in halves.
        mSoloRect = Corner(mHeaderRect, 0.2f, 0.5f, false, true);
        mDeleteRect = Corner(mHeaderRect, 0.2f, 0.5f, true, true);
        mPinRect = IRECT(mFooterRect.L, mFooterRect.T, mFooterRect.MW(), mFooterRect.B);
        mOSCSettingsRect = IRECT(mFooterRect.MW(), mFooterRect.T, mFooterRect.R, mFooterRect.B);
    }
    mOnOffRect = Corner(mHeaderRect, 0.2f, 0.5f, false, false);
    // Must follow mOnOffRect, because the label starts at its right edge and then trims its
    // bottom.
    SetLabelRect();
    mBodyRect =
        mHeaderRect.GetCentredInside((minified ? 1.f : 0.6f) * mHeaderRect.W(), 0.9f * mHeaderRect.H());
    // The body starts under the label, so the symbol never covers the name.
    mBodyRect.T = mLabelRect.B;
    if (minified)
    {
        const float w = 0.33f * footerTop.W();
        mCollapseRect = IRECT(footerTop.MW() - w / 2.f, footerTop.T, footerTop.MW() + w / 2.f, footerTop.B);
    }
    else
        mCollapseRect = Corner(mHeaderRect, 0.2f, 0.5f, true, false);
}

// The label runs from the on/off switch's right edge to the right edge of a centred strip 30% of
// the header high. When graphics exist, its height shrinks to the name's text height, measured at
// the size that fits seven capitals into the header's top half. The on/off rect is then cut to the
// same bottom.
void DeviceFrame::SetLabelRect()
{
    const IRECT& header = mHeaderRect;
    const float width = (mIsMinified() ? 0.95f : 0.6f) * header.W();
    const IRECT centred(header.MW() - width / 2.f, header.T, header.MW() + width / 2.f,
                        header.T + 0.3f * header.H());
    mLabelRect = IRECT(mOnOffRect.R, centred.T, centred.R, centred.B);
    if (IGraphics* g = Graphics())
    {
        const IRECT topHalf(header.L, header.T, header.R, header.MH());
        const IText style = GetTextStyleFitInRect(*g, topHalf, "AAAAAAA", &TextStyleWhite, 1.f);
        const IRECT measured = GetTextBounds(*g, Device.Name(), style);
        mLabelRect.B = mLabelRect.T + measured.H();
    }
    mOnOffRect.B = mLabelRect.B;
}

void DeviceFrame::SetToolTips(float x, float y)
{
    Hub* hub = Device.mHub;
    if (!hub) return;
    // A multiband's body chooses the band it shows; other bodies select like the rest of the tile.
    const IRECT bandRect = Device.mType == PelvonarDevice::kMultiband ? mBodyRect : IRECT::MakeNone();
    // The sub-devices' count shows only on a device that has some.
    const DeviceManager* manager = Manager();
    const bool children = manager && !manager->GetDeviceChildren(&Device).empty();
    const IRECT collapseRect = children ? mCollapseRect : IRECT::MakeNone();
    // The whole tile first: a part's own text replaces it, and only the last that holds the
    // pointer is shown (another one would restart the tool tip's delay at every move).
    const struct
    {
        const IRECT& Rect;
        const char* Text;
    } tips[] = {
        {mFrameRect, "Device:<br>- Click: Selects the device<br>- Drag: Moves the device in the chain"},
        {bandRect,
         "Bands:<br>- Click a band: Shows the devices of that band<br>- Drag: Moves the device in the chain"},
        {collapseRect, "Sub-Devices:<br>- Click: Shows the sub-devices full size, smaller or not at all"},
        {mLabelRect, "Device Type"},
        {mOnOffRect, "Turns the device on or off"},
        {mSoloRect, "Turns device solo on or off"},
        {mDeleteRect, "Deletes the device on double-click"},
        {mPinRect,
         "Pins the controls of this device (controls will be visible when another device is selected)"},
        {mOSCSettingsRect,
         "Device Oscillogram Settings:<br>- Click the circle/lamp: Turns the device oscillogram on or "
         "off<br>- Click "
         "the wave/line: Switches between stroked and filled drawing<br>- Drag the wave/line: Adjusts the "
         "oscillogram transparency<br>- Double-click: Resets the oscillogram settings for this device"},
    };
    // The search runs from the back, so the last entry holding the pointer wins, and only one
    // tooltip is set per move.
    const auto shown = std::find_if(std::rbegin(tips), std::rend(tips),
                                    [x, y](const auto& tip) { return Inside(tip.Rect, x, y); });
    if (shown != std::rend(tips)) hub->SetToolTip(shown->Rect, shown->Text);
}

// ---------------------------------------------------------------- mouse on the tile

void DeviceFrame::CycleCollapse()
{
    mPressedElement = kCollapse;
    Device.mCollapseState = Device.mCollapseState < 2 ? Device.mCollapseState + 1 : 0;
    if (DeviceManagerEditor* editor = ManagerEditor()) editor->UpdateAttachOrder();
    Device.mChanged = true;
}

// Tests the elements in a fixed order, so overlapping rects resolve to the first match; right
// presses are ignored. The adjuster is backed up before any change.
void DeviceFrame::OnPress(float x, float y, const IMouseMod& mod)
{
    if (mod.R) return;
    DeviceManager* manager = Manager();
    if (!manager) return;
    mOscillogramAdjusterBackup = Device.mOscillogramAdjuster;
    mPressedElement = kNone;
    if (Inside(mPinRect, x, y))
    {
        mPressedElement = kPin; // acts on release or drag
        return;
    }
    if (Inside(mOSCSettingsRect, x, y))
    {
        mPressedElement = kOscSettings;
        Device.mOscillogramAdjuster.MouseDown(x, y);
        return;
    }
    if (Inside(mOnOffRect, x, y))
    {
        mPressedElement = kOnOff;
        // The process thread is stopped before the device is toggled.
        manager->TerminateProcessThread();
        Device.mDeviceIsOn = !Device.mDeviceIsOn;
        Device.mNeedsUpdateFunc();
        Device.mChanged = true;
        return;
    }
    if (Inside(mSoloRect, x, y))
    {
        mPressedElement = kSolo;
        // With shift held, every other solo is cleared first.
        if (mod.S) manager->ResetAllSoloStates();
        Device.mDeviceIsSolo = !Device.mDeviceIsSolo;
        manager->SetDeviceSolo(&Device, Device.mDeviceIsSolo, true);
        Device.mNeedsUpdateFunc();
        Device.mChanged = true;
        return;
    }
    if (Inside(mDeleteRect, x, y))
    {
        // A press on the armed button deletes the device; the first press only arms it.
        if (mDeleteArmed)
        {
            mPressedElement = kDelete;
            manager->DeleteDevice(&Device);
        }
        mDeleteArmed = true;
        return;
    }
    if (Inside(mCollapseRect, x, y))
    {
        CycleCollapse();
        return;
    }
    // Picks the band under the pointer: p = floor((x - L) / (W / n)). Clicking a band other than
    // the current one shows that band; otherwise the next band is shown, wrapping around. With
    // W=120, n=3 and x - L = 50, p = 1; if band 1 is current, band 2 is shown. A zero-width body
    // always moves to the next band.
    if (Device.mType == PelvonarDevice::kMultiband && Inside(mBodyRect, x, y))
    {
        const VarTable::VarPtr row = manager->GetVariableByDevice(&Device);
        if (!row || row->SubChains.empty()) return;
        const int n = static_cast<int>(row->SubChains.size());
        int c = 0;
        const auto current = row->CurrentSubChain.lock();
        for (int i = 0; i < n; ++i)
            if (row->SubChains[static_cast<std::size_t>(i)] == current) c = i;
        const float width = mBodyRect.W();
        const int p =
            width > 0.f ? std::clamp(static_cast<int>(std::floor((x - mBodyRect.L) / (width / n))), 0, n - 1)
                        : c;
        const int next = width > 0.f && p != c ? p : (c + 1) % n;
        // The band oscillograms are read from the render's buffers: no render may write them meanwhile.
        manager->TerminateProcessThread();
        row->CurrentSubChain = row->SubChains[static_cast<std::size_t>(next)];
        Device.RePaint(nullptr);
        if (DeviceManagerEditor* editor = ManagerEditor()) editor->RepaintTable();
        manager->CopyAudioToDataDrawers();
        manager->mProcessor.UpdateKick();
        Device.mChanged = true;
        return;
    }
    if (Inside(mFrameRect, x, y))
    {
        mPressedElement = kSelect;
        manager->SelectDevice(&Device, true, true);
        Device.mChanged = true;
    }
}

// A drag from a selection press is left to the table. Drags from other elements clear the table's
// dragging flag and act only once the table reports that a drag has started.
void DeviceFrame::OnDrag(float, float dy)
{
    DeviceManager* manager = Manager();
    if (!manager || mPressedElement == kSelect) return;
    // Only a drag that began with a selection press may move the device's row.
    manager->mDeviceTable.Dragging = false;
    if (!manager->mDeviceTable.TablePlane.DragStarted) return;
    if (mPressedElement == kOscSettings)
        Device.mOscillogramAdjuster.DragWeight(true, dy,
                                               TextUnit(Device.mHub, DrawAdjusterModel::kDragUnitTextSizes));
    else if (mPressedElement == kPin)
    {
        // Dragging up raises the pinned opacity: with weight 0.5 and dy = -10, it becomes 0.6,
        // clamped to the pinned range. Dragging also pins the device and hides its lanes unless it
        // is selected.
        Device.mInactiveWeight =
            std::clamp(Device.mInactiveWeight - dy / 100.f, kMinPinnedWeight, kMaxPinnedWeight);
        Device.mIsPinned = true;
        const bool selected = Device.DeviceIsSelected();
        for (const auto& lane : Device.mDeviceAutomations)
            if (lane && lane->mEditor) lane->mEditor->hide(!selected);
        mControlsDrawWeight = Device.mInactiveWeight;
        ChainWindow* window = Window();
        Device.SetControlsDrawWeight(window && window->OptionsShown ? kOptionsWeight
                                                                    : Device.mInactiveWeight);
    }
}

void DeviceFrame::OnRelease(float x, float y, const IMouseMod& mod)
{
    if (mod.R) return;
    DeviceManager* manager = Manager();
    if (!manager) return;
    // A pin press released without a drag toggles pinning, hides or shows through mHide, and
    // clears the selection.
    if (mPressedElement == kPin && !manager->mDeviceTable.TablePlane.DragStarted)
    {
        const bool wasPinned = Device.mIsPinned;
        Device.mIsPinned = !Device.mIsPinned;
        mHide(wasPinned);
        manager->SelectDevice(nullptr, true, false);
        Device.mChanged = true;
    }
    DrawAdjusterModel& adjuster = Device.mOscillogramAdjuster;
    // Every release reaches the adjuster. A toggle it reports is consumed here, marking the device
    // changed and refreshing the views.
    adjuster.MouseUp(x, y);
    if (adjuster.Toggled)
    {
        adjuster.Toggled = false;
        Device.mChanged = true;
        if (DeviceManagerEditor* editor = ManagerEditor()) editor->UpdateAttachOrder();
        mUpdateViewsForSelectedDevice();
    }
}

void DeviceFrame::OnDouble(float x, float y)
{
    DeviceManager* manager = Manager();
    if (!manager) return;
    if (Inside(mCollapseRect, x, y))
        CycleCollapse();
    else if (Inside(mDeleteRect, x, y))
    {
        manager->DeleteDevice(&Device);
        mDeleteArmed = false;
    }
    else if (Inside(mOSCSettingsRect, x, y))
    {
        // Turns the oscillogram off and sets it back to stroked drawing, then resets the device's
        // views.
        Device.mOscillogramAdjuster.IsOn = false;
        Device.mOscillogramAdjuster.ModeA = false;
        OscillogramChanged();
        Device.mViews.mResetViews();
    }
}

void DeviceFrame::OnHover(float x, float y)
{
    SetToolTips(x, y);
    // Disarms delete as soon as the pointer leaves the delete button.
    if (mDeleteArmed && !Inside(mDeleteRect, x, y)) mDeleteArmed = false;
    // Hovering the settings restarts the colour row's timer, and attaches the row's control the
    // first time it is needed.
    if (Inside(mOSCSettingsRect, x, y))
    {
        ResetColorRowTimer();
        IGraphics* g = Graphics();
        if (g && !mColorRow.Control) AttachColorRowControl(g);
    }
    if (!mColorRow.Hidden) mColorRow.RePaint(nullptr);
    Hub* hub = Device.mHub;
    if (hub && hub->Cursor)
    {
        if (Inside(mPinRect, x, y))
            hub->Cursor->SetDrawArrows(mPinRect);
        else if (Inside(mOSCSettingsRect, x, y))
            hub->Cursor->SetDrawArrows(mOSCSettingsRect);
    }
}

void DeviceFrame::OnLeave(IGraphics* g)
{
    // Without graphics the point stays at (-1, -1), which is outside any tile rect that does not
    // cover it, so delete is disarmed.
    float x = -1.f, y = -1.f;
    if (g) g->GetMouseLocation(x, y);
    if (mDeleteArmed && !Inside(mDeleteRect, x, y)) mDeleteArmed = false;
    if (!mColorRow.Hidden) mColorRow.RePaint(nullptr);
}

// ---------------------------------------------------------------- oscillogram settings

void DeviceFrame::OscillogramChanged()
{
    const DrawAdjusterModel& a = Device.mOscillogramAdjuster;
    mOscillogram.EnvelopeMode = a.ModeA;
    // The data drawer is hidden only when the adjuster is neither on nor locked on.
    mHideDataDrawer(a.IsOn ? false : !a.OnLocked);
}

// ---------------------------------------------------------------- the colour row

bool DeviceFrame::ColorRowTimerRunning() const
{
    const int64_t now = Device.mHub ? Device.mHub->NowNs() : SystemNowNs();
    // Compares elapsed milliseconds with the interval. For example, a reset at 0 ns with now at
    // 1.5e9 ns gives 1500 ms.
    return (now - mColorRowLast) / 1'000'000 < mColorRowInterval;
}

void DeviceFrame::ResetColorRowTimer()
{
    mColorRowLast = Device.mHub ? Device.mHub->NowNs() : SystemNowNs();
}

void DeviceFrame::AttachColorRowControl(IGraphics* g)
{
    if (!g) return;
    ChainWindow* window = Window();
    // Attached at the index of the master-out layer in the graphics' control list.
    const int z = DeviceManagerEditor::IndexOf(g, window ? window->MasterOutLayer : nullptr);
    mColorRow.Attach(g, z);
}

// Stays hidden while options are shown, and ignores the mouse unless drawn. It appears while the
// pointer is on the settings, which restarts the timer. A pointer inside the row restarts it only
// while running and no drag is active. A pointer elsewhere shows the row only while running and
// not dragging.
void DeviceFrame::DrawColorRow(IGraphics& g, const IRECT& r)
{
    ChainWindow* window = Window();
    if (window && window->OptionsShown) return;
    const DeviceManager* manager = Manager();
    const bool busy =
        manager && (manager->mDeviceTable.TablePlane.Dragging || manager->mDeviceTable.Dragging);
    float mx = 0.f, my = 0.f;
    g.GetMouseLocation(mx, my);
    mColorRow.IgnoreMouse = true;
    if (mColorRow.Control) mColorRow.Control->SetIgnoreMouse(true);

    const bool runOut = !ColorRowTimerRunning();
    if (Inside(mOSCSettingsRect, mx, my))
        ResetColorRowTimer();
    else if (Inside(r, mx, my))
    {
        if (runOut || busy) return;
        ResetColorRowTimer();
    }
    else if (runOut || busy)
        return;

    mColorRow.IgnoreMouse = false;
    if (mColorRow.Control) mColorRow.Control->SetIgnoreMouse(false);
    const ZadrixColor& background = PaletteColor(window, "DeviceCtrl.BG.On");
    g.FillRoundRect(SetGradientRect(background.Pattern(), r, background.Angle, false), r,
                    std::min(r.W(), r.H()) * 0.2f);
    const int n = static_cast<int>(mOSCColors.size());
    const float cell = n > 0 ? r.W() / n : 0.f;
    for (int i = 0; i < n; ++i)
    {
        const IRECT c(r.L + i * cell, r.T, r.L + (i + 1) * cell, r.B);
        // Each swatch is a circle a third of its cell wide, enlarged 1.2 times under the pointer.
        // The chosen swatch is opaque and the others are at 20%.
        const float radius = cell / 3.f * (Inside(c, mx, my) ? 1.2f : 1.f);
        const IBlend blend(EBlend::Default, i == ClampedColorIndex() ? 1.f : 0.2f);
        ZadrixColor swatch = mOSCColors[static_cast<std::size_t>(i)];
        g.FillCircle(SetGradientRect(swatch.Pattern(), c, swatch.Angle, false), c.MW(), r.MH(), radius,
                     &blend);
    }
    // Requests another paint after each draw, so the row keeps checking the timer and disappears
    // once it runs out.
    if (!mColorRow.Hidden) mColorRow.RePaint(nullptr);
}

void DeviceFrame::ColorRowPress(float x, float)
{
    // Clicks are ignored once the timer has run out or when there are no swatches.
    if (!ColorRowTimerRunning() || mOSCColors.empty()) return;
    const IRECT& r = mColorRow.Rect();
    const int n = static_cast<int>(mOSCColors.size());
    const float cell = r.W() / n;
    if (!(cell > 0.f)) return;
    // With a 100-pixel row and five swatches, each cell is 20 wide, so x - L = 45 picks swatch 2.
    const int i = std::clamp(static_cast<int>(std::floor((x - r.L) / cell)), 0, n - 1);
    mOscillogram.Color = mOSCColors[static_cast<std::size_t>(i)];
    DrawAdjusterModel& adjuster = Device.mOscillogramAdjuster;
    // The index is stored, and the oscillogram turned on, only when the choice changes or the
    // oscillogram was off.
    if (i != Device.mOSCColorIndex || !adjuster.IsOn)
    {
        Device.mOSCColorIndex = i;
        if (!adjuster.IsOn)
        {
            adjuster.IsOn = true;
            if (DeviceManagerEditor* editor = ManagerEditor()) editor->RepaintTable();
        }
        mUpdateViewsForSelectedDevice();
        // An undo step follows from the chain's change tracking.
        Device.mChanged = true;
    }
    OscillogramChanged();
    ChainWindow* window = Window();
    if (window && window->MainView && !window->MainView->Hidden) window->MainView->RePaint(nullptr);
}

void DeviceFrame::ColorRowDouble()
{
    // Only the index goes back to the first swatch; mOscillogram.Color keeps the colour set by the
    // last press.
    Device.mOSCColorIndex = 0;
    OscillogramChanged();
    ChainWindow* window = Window();
    if (window && window->MainView && !window->MainView->Hidden) window->MainView->RePaint(nullptr);
}

} // namespace ZADRIX
