/*
 * Implements the oscillator device's editor. PelvonarOscillator's editor operations forward to an
 * OscillatorEditor that ConstructEditor creates, and each does nothing while no editor exists.
 * Construct builds every part and wires its callbacks: the phase-start marker, the pitch curve,
 * the keys of the pitch axis, the wave-preview and harmonics rows of the lane table, the wavetable
 * side panel and the root-note pad. UpdateBounds lays the keys over the key strip's zoomed span
 * and fits the curve to the visible time and that same pitch range. It then moves the marker and
 * shows the side panel's halves only while the panel has a width. OnIdle runs each part's idle
 * work and then realigns the keys' notes with the device's range.
 */
#include "devices/oscillator/oscillator_editor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "devices/effect_common/wave_preview_editor.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/note_text.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/context_menu.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

namespace
{

// Sets the marker's corner radius as a share of its short side: a 20 by 10 box gets 10 * 0.1 *
// 1.618, about 1.62.
constexpr double kPhi = 1.618033988749895;

// Construct reads this array at the indexes of mSettingsColors, so the two must keep the same
// length and order. Index 3 fills the marker's background, and index 4 is linked to the harmonics
// editor's plus and minus colour.
const char* const kSettingsKeys[6] = {"Devices.OSC.Panel",
                                      "Devices.OSC.RootNote",
                                      "Devices.OSC.RootNote.Highlight",
                                      "Devices.OSC.PhaseAdjuster.BG",
                                      "Devices.OSC.Harmonics.PlusMinus",
                                      "Devices.OSC.Harmonics.Expanded.BG"};

// Resolves a copy, so the caller's colour is left as it was, and returns the first colour of the
// result.
IColor FirstOf(const ZadrixColor& color)
{
    ZadrixColor copy = color;
    return copy.Resolve().FirstColor();
}

} // namespace

// ---------------------------------------------------------------- the device's editor operations

PelvonarOscillator::PelvonarOscillator()
{
    // The model's defaults are in place before any editor exists, so ConstructEditor and a later
    // load start from them.
    SetModelDefaults();
}

PelvonarOscillator::~PelvonarOscillator() = default;

void PelvonarOscillator::ConstructEditor()
{
    // Assigning replaces any editor built before. The new editor keeps a reference to this device
    // and works on the device's own curve, table and lanes.
    mEditor = std::make_unique<OscillatorEditor>(*this);
    mEditor->Construct();
    // The table, the harmonics and the keys as a load may have left them.
    mEditor->AfterLoad();
}

// This and the operations below forward to the editor and do nothing until ConstructEditor has
// run.
void PelvonarOscillator::EditorAfterLoad()
{
    if (mEditor) mEditor->AfterLoad();
}

void PelvonarOscillator::Attach(IGraphics* g, int z)
{
    // A null graphics context is dropped here, so the editor never attaches without one.
    if (mEditor && g) mEditor->Attach(g, z);
}

void PelvonarOscillator::Remove(IGraphics* g)
{
    if (mEditor) mEditor->Remove(g);
}

void PelvonarOscillator::UpdateBounds()
{
    if (mEditor) mEditor->UpdateBounds();
}

void PelvonarOscillator::OnIdle()
{
    if (mEditor) mEditor->OnIdle();
}

void PelvonarOscillator::Hide(bool hide)
{
    if (mEditor) mEditor->Hide(hide);
}

void PelvonarOscillator::SetControlsDrawWeight(float weight)
{
    if (mEditor) mEditor->SetControlsDrawWeight(weight);
}

bool PelvonarOscillator::IsHidden()
{
    // Reports false while no editor exists.
    return mEditor && mEditor->IsHidden();
}

IRECT PelvonarOscillator::GetPhaseStartAdjusterRect() const
{
    // Gives an empty rectangle while no editor exists.
    return mEditor ? mEditor->GetPhaseStartAdjusterRect() : IRECT();
}

// ---------------------------------------------------------------- the wavetable panel's colours

void SetupOSCWaveTableStyle(WaveTableEditorGUI& panel, const ChainWindow* window, Hub* hub)
{
    // Links the panel's colours to the palette entries under the "Devices.OSC.WaveTable" prefix.
    WavePreview::LinkPanelColors(panel, window, hub, "Devices.OSC.WaveTable");
}

// ---------------------------------------------------------------- geometry

IRECT OscillatorEditor::ZoomedSpan(const DataPixelBridge& bridge)
{
    // Maps the bridge's visible fractions PSP to PEP onto its rectangle along its axis. For
    // example, a horizontal rectangle from 0 to 200 with PSP 0.25 and PEP 0.75 gives 50 to 150. An
    // inverted bridge measures from the bottom, so with T 0, B 100, PSP 0.2 and PEP 0.6 the span
    // runs from 40 down to 80.
    const IRECT r = bridge.GetRect();
    const double r0 = bridge.CurrentView.PSP, r1 = bridge.CurrentView.PEP;
    if (bridge.Horizontal)
        return IRECT(static_cast<float>(r.L + (r.R - r.L) * r0), r.T,
                     static_cast<float>(r.L + (r.R - r.L) * r1), r.B);
    if (bridge.Inverted)
        return IRECT(r.L, static_cast<float>(r.B - (r.B - r.T) * r1), r.R,
                     static_cast<float>(r.B - (r.B - r.T) * r0));
    return IRECT(r.L, static_cast<float>(r.T + (r.B - r.T) * r0), r.R,
                 static_cast<float>(r.T + (r.B - r.T) * r1));
}

// Places p, a fraction of the zoomed span, at a position x. Around it sits a box s/2 wide and s
// tall from the rectangle's top. For an inverted bridge p 0 lands on the span's lower end y0 and p
// 1 on its upper end y1.
IRECT OscillatorEditor::PhaseStartBox(const DataPixelBridge& C, double p, float s, float scaleLeft)
{
    const IRECT r = C.GetRect();
    const double r0 = C.CurrentView.PSP, r1 = C.CurrentView.PEP;
    double x = 0.0;
    if (C.Horizontal)
    {
        const double x0 = r.L + (r.R - r.L) * r0, x1 = r.L + (r.R - r.L) * r1;
        x = x0 + (x1 - x0) * p;
    }
    else if (C.Inverted)
    {
        const double y0 = r.B - (r.B - r.T) * r0, y1 = r.B - (r.B - r.T) * r1;
        x = (y0 - y1) * (1.0 - p) + y1;
    }
    else
    {
        const double u0 = r.T + (r.B - r.T) * r0, u1 = r.T + (r.B - r.T) * r1;
        x = u0 + (u1 - u0) * p;
    }
    const float fx = static_cast<float>(x);
    IRECT box(fx - s / 4.f, r.T, fx + s / 4.f, r.T + s);

    // The left and top shifts come first, so when the box is larger than the view the right and
    // bottom shifts decide where it ends up.
    const IRECT view = C.GetPixelViewRect(false);
    if (box.L < view.L) box = box.GetHShifted(view.L - box.L);
    if (box.T < view.T) box = box.GetVShifted(view.T - box.T);
    // The right limit is the nearer of the view's edge and the scale plane's left edge, so the box
    // never covers the scale.
    const float right = std::min(view.R, scaleLeft);
    if (box.R > right) box = box.GetHShifted(right - box.R);
    if (box.B > view.B) box = box.GetVShifted(view.B - box.B);
    // The box keeps its bottom edge and its top drops to 90% of its height. For s 20, a box at the
    // top T ends 18 high, from T+2 to T+20.
    return IRECT(box.L, box.B - 0.9f * box.H(), box.R, box.B);
}

// Sets a left margin m from the editor area's size and splits the panel's remaining width. For W
// 1000 and H 700, W/1.618 is 618.0 and H/6.854 is 102.1, so b is 165.2 and m is 10.2. Each half is
// 90% of the width right of the margin, centred in it, and 47.5% of the panel's height. The two
// halves leave a 5% gap between them.
IRECT OscillatorEditor::SidePanelHalf(const IRECT& P, float W, float H, bool top)
{
    const double b = 1.6180340051651 * std::min(W / 1.6180340051651, H / 6.85410213470459);
    const float m = static_cast<float>(b / 16.18033988749895);
    const float left = P.L + m;
    const float usable = P.R - left;
    const float width = 0.9f * usable;
    const float height = 0.475f * P.H();
    const float l = left + (usable - width) / 2.f;
    return top ? IRECT(l, P.T, l + width, P.T + height) : IRECT(l, P.B - height, l + width, P.B);
}

double OscillatorEditor::HeightOfNote(double n, double first, double span)
{
    // A zero span has no heights, so every note maps to 0 rather than dividing by zero.
    if (span == 0.0) return 0.0;
    // Gives the middle of the note's band: with first 24 and span 12, note 30 gives 6/12 + 0.5/12,
    // about 0.542.
    return (n - first) / span + 0.5 / std::fabs(span);
}

// ---------------------------------------------------------------- construction

OscillatorEditor::OscillatorEditor(PelvonarOscillator& device) : Device(device), mCurve(device.mPitchCurve) {}

void OscillatorEditor::Construct()
{
    PelvonarOscillator& d = Device;
    Hub* hub = d.mHub;
    const ChainWindow* window = ChainWindowOf(d);
    // Without a window there is no palette, and the harmonics editor then falls back to its plain
    // defaults.
    PaletteColors* palette = window ? window->Colors : nullptr;

    // Colours follow the palette through alias links, so that a theme change reaches them.
    for (std::size_t i = 0; i < mSettingsColors.size(); ++i)
        if (ZadrixColor* color = PaletteColorOf(window, kSettingsKeys[i])) mSettingsColors[i].Alias = color;
    if (ZadrixColor* highlight = PaletteColorOf(window, "Devices.OSC.RootNote.Highlight"))
        mPhaseStartColor = highlight->Resolve();
    else
        mPhaseStartColor = ZadrixColor(IColor(255, 0, 125, 249));
    // Clearing the alias keeps the marker's colour as resolved here, so a later theme change does
    // not reach it.
    mPhaseStartColor.Alias = nullptr;

    // The device frame's icon is the morphed wave drawn by DrawIcon.
    if (d.mFrame) d.mFrame->mDeviceIconDrawFunc = [this](IGraphics& g, const IRECT& r) { DrawIcon(g, r); };

    // The phase-start marker.
    mPhaseStart.ConstructAndRegister(hub, kPhaseStartId, -1, nullptr, nullptr, nullptr, false);
    mPhaseStart.DrawStyleEnabled = false;
    mPhaseStart.ToolTip = kPhaseAdjusterToolTip;
    PlaneFuncs& marker = mPhaseStart.RemoteFuncs;
    marker.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&)
                                                     { DrawPhaseStart(g, mPhaseStart.Rect()); }));
    marker.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        { PhaseStartPress(x, y); }));
    marker.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float, float, float, const IMouseMod&)
        {
            // The drag moves the phase only once the plane reports a started drag; a press without
            // movement stays a click for PhaseStartRelease.
            if (mPhaseStart.DragStarted) PhaseStartDrag(x);
        }));
    marker.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { PhaseStartRelease(); }));
    // Repaints the marker as the pointer passes over it.
    marker.MouseOver.push_back(
        std::make_shared<MouseFunc>([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                    { mPhaseStart.RePaint(nullptr); }));
    // A double click is two clicks: it toggles the inversion twice and leaves it as it was.
    marker.MouseDouble.push_back(
        std::make_shared<MouseFunc>([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {}));

    // The pitch curve over the chain view; its right-button gestures and the wheel go to the view.
    ConstructDeviceCurve(d, mCurve, d.mPitchCurve, std::string(d.Name()) + ":BezierChain");
    const IColor line = IColor::FromColorCodeStr(kCurveColor);
    mCurve.Colors.LineColor = ZadrixColor(line);
    mCurve.Colors.PointColor = ZadrixColor(line);
    mCurve.Colors.ActiveColor = ZadrixColor(ScaledColor(line, 2.f));
    // The adjuster colour is the marker's colour scaled by kDarkerCurve, and the active point is
    // the line colour scaled by 2.
    mCurve.Colors.AdjusterColor = ZadrixColor(ScaledColor(FirstOf(mPhaseStartColor), kDarkerCurve));
    mCurve.LinkedKeyBoard = &mKeyBoard;
    PlaneFuncs& curve = mCurve.CurvePlane.RemoteFuncs;
    // Inserted first, so the keys' pressed states follow the selected point before the rest of the
    // curve's draw list runs.
    curve.Draw.insert(curve.Draw.begin(),
                      std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&)
                                                 { MarkSelectedKey(); }));
    // Before the view's right-button release, which stops the rest of the list.
    curve.MouseUp.insert(curve.MouseUp.begin(),
                         std::make_shared<MouseFunc>(
                             [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                             {
                                 // Releases every key when the curve gets a mouse-up, and repaints
                                 // them so no key stays shown as held.
                                 for (KeyBoard::Key& key : mKeyBoard.Keys)
                                     key.Pressed = false;
                                 RepaintKeys();
                             }));
    // The curve plane itself draws the phase line under the marker.
    mCurve.CurvePlane.OwnFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT&) { DrawPhaseLine(g); }));

    // The note and frequency labels while the window's "TAGS" are on.
    SetupDeviceCurveTags(Device, mCurve);
    mCurve.Tags.callbacks.HoverTagFunc = [this](Point p) { return PointerTag(p); };
    mCurve.Tags.callbacks.PointTagFunc = [this](Point p) { return PointTag(p); };

    // The keys of the pitch axis.
    mKeyBoard.Construct(hub, "KeyBoard", -1, nullptr, nullptr, nullptr, false, false);
    // One key per note of the device's range; SyncKeys below gives each key its note.
    mKeyBoard.Keys.assign(PelvonarOscillator::kKeyCount, KeyBoard::Key{});
    SyncKeys();
    mKeyBoard.KeyBoardSettings.Active = true;
    {
        static const char* const kActive[4] = {
            "Devices.OSC.KeyBoard.Active.White", "Devices.OSC.KeyBoard.Active.Black",
            "Devices.OSC.KeyBoard.Active.Pressed", "Devices.OSC.KeyBoard.Active.BG"};
        static const char* const kInactive[4] = {
            "Devices.OSC.KeyBoard.Inactive.White", "Devices.OSC.KeyBoard.Inactive.Black",
            "Devices.OSC.KeyBoard.Inactive.Pressed", "Devices.OSC.KeyBoard.Inactive.BG"};
        KeyBoard::Settings& s = mKeyBoard.KeyBoardSettings;
        // Index i of kActive and kInactive feeds shade i of the matching style; an entry the
        // palette lacks keeps its shade unlinked.
        for (std::size_t i = 0; i < 4; ++i)
        {
            if (ZadrixColor* c = PaletteColorOf(window, kActive[i])) s.ActiveStyle.Shades[i].Alias = c;
            if (ZadrixColor* c = PaletteColorOf(window, kInactive[i])) s.InactiveStyle.Shades[i].Alias = c;
        }
        if (ZadrixColor* c = PaletteColorOf(window, "Devices.OSC.KeyBoard.Frequencies"))
            s.LabelColor.Alias = c;
        if (ZadrixColor* c = PaletteColorOf(window, "Devices.OSC.KeyBoard.Overlay.BG"))
            s.LabelBackgroundColor.Alias = c;
    }
    mKeyBoard.KeyBoardPlane.ToolTip =
        "Keyboard:<br>- Click or drag over the keys: Moves the last touched point to a key's pitch<br>- "
        "Right-drag: Scrolls and zooms the keys<br>- Right double-click: Resets the keys' view";
    PlaneFuncs& keys = mKeyBoard.KeyBoardPlane.RemoteFuncs;
    keys.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // The right button goes to the key strip's bridge to scroll or zoom and never presses
            // a key.
            if (mod.R)
            {
                if (DataPixelBridge* bridge = KeyBridge()) bridge->OnMouseDown(x, y, false, true);
                return;
            }
            // A left press takes the slot the keyboard recorded last, which is -1 off the keys,
            // and KeyPress drops that.
            KeyPress(mKeyBoard.LastKeySlot);
        }));
    mKeyBoard.KeyBoardPlane.OwnFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float dx, float dy, const IMouseMod& mod)
        {
            if (mod.R)
            {
                // The right button scrolls and zooms the keys instead of pressing them.
                if (DataPixelBridge* bridge = KeyBridge()) bridge->OnMouseDrag(x, y, dx, dy, false, true);
                // Stopping the remote drag functions keeps a right drag from also moving a point;
                // UpdateBounds then lays the keys over the new zoom.
                mKeyBoard.KeyBoardPlane.RemoteStop[kMouseDrag] = true;
                UpdateBounds();
                return;
            }
            KeyDrag(x, y);
        }));
    mKeyBoard.KeyBoardPlane.OwnFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // Only a right-button release belongs to the bridge; a left release leaves the remote
            // functions running.
            if (!mod.R) return;
            if (DataPixelBridge* bridge = KeyBridge()) bridge->OnMouseUp(x, y, false, true, true, 0.0, 0.0);
            mKeyBoard.KeyBoardPlane.RemoteStop[kMouseUp] = true;
        }));
    keys.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod& mod)
        {
            if (!mod.R) return;
            // Home: the keys' whole range as the view first showed it.
            if (DataPixelBridge* bridge = KeyBridge()) bridge->InitView(true, false);
            UpdateBounds();
        }));
    keys.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { KeyHover(); }));
    keys.MouseOverOnce.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            // Entering the keys once repaints both the curve and the keys.
            RepaintCurve();
            RepaintKeys();
        }));

    // The rows of the lane table: the wave preview before the morph lane, the harmonics before
    // the mix lane.
    auto insertRow =
        [&d](const std::shared_ptr<Plane>& plane, const std::string& id, DeviceAutomation* before)
    {
        // The index stays -1 when before is null, has no editor, or its row is gone or not in the
        // top-level list. When several rows match, the last one wins.
        int index = -1;
        const VarTable::VarPtr next = before && before->mEditor ? before->mEditor->mRow.lock() : nullptr;
        VarTable& table = d.mFrame->mLaneTable;
        const VarTable::VarList& rows = table.TopLevel();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (next && rows[i] == next) index = static_cast<int>(i);
        // A row that the table refuses is left without a height factor; a new row is three times
        // the normal height.
        if (const VarTable::VarPtr row = table.AddVar(id, plane, index, nullptr, false, false))
            row->HeightFactor = 3.0;
    };
    const std::string name = d.Name();
    mPreview = std::make_shared<Plane>();
    // The row goes into the table before its plane is registered under the same id.
    insertRow(mPreview, name + ":WTE_RemoteWave", d.mWaveTableMorphLane);
    mPreview->ConstructAndRegister(hub, name + ":WTE_RemoteWave", -1, nullptr, nullptr, nullptr, false);
    mPreview->DrawStyleEnabled = false;
    PlaneFuncs& row = mPreview->RemoteFuncs;
    row.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane& plane, const IRECT&)
                                                  { DrawPreview(g, plane.Rect()); }));
    row.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { PreviewPress(x, y); }));
    row.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { PreviewOver(x, y); }));
    row.MouseOut.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { PreviewOut(); }));

    // The morph lane: its line colour, and a value change moves the panel and the preview.
    d.mMorphChangeFunc = [this] { MorphChanged(); };
    // Each of the two lanes takes its line colour from its own palette entry, when both the lane
    // and the entry exist.
    for (auto [lane, key] : {std::pair{d.mWaveTableMorphLane, "Devices.OSC.DA.WaveMorph"},
                             std::pair{d.mHarmoMixLane, "Devices.OSC.DA.HarmoMix"}})
        if (lane && lane->mEditor)
            if (ZadrixColor* color = PaletteColorOf(window, key)) lane->mEditor->mLineColor.Alias = color;

    // The harmonics: small in their row, large in the side panel.
    mHarmoRow = std::make_shared<Plane>();
    insertRow(mHarmoRow, name + ":OSC-Harmonics", d.mHarmoMixLane);
    // The harmonics editor's mini view draws into this lane row, so the pointer is set before
    // ConstructMini uses it.
    mHarmonics.mMini = mHarmoRow.get();
    mHarmonics.Construct(hub, name, palette, &d);
    mHarmonics.ConstructMini(name);
    mHarmonics.ConstructExpand(name);
    mHarmonics.GetBoundsFunc = [this] { return HarmonicsBounds(); };
    // With a palette, the harmonics' ninth colour, its plus and minus signs, follows this editor's
    // "Devices.OSC.Harmonics.PlusMinus" setting.
    if (palette) mHarmonics.mColorsLinked[8].Alias = &mSettingsColors[4];

    // The wavetable panel over the model's table, shown in the upper half of the side panel.
    mPanel.Construct(hub, name + ":WaveTableEditor", &d.mWaveTable, nullptr);
    mPanel.GetBoundsFunc = [this] { return WaveTableBounds(); };
    SetupOSCWaveTableStyle(mPanel, window, hub);
    mPanel.View3D.StringToSimple3D(d.m3DViewText);
    mPanel.View3D.ResetViewFunc = [this](Simple3D& view)
    {
        // A reset puts the 3D view back at its home rotation and zoom. It resets the sliders and
        // writes the view into the model's stored text.
        view.rotX = kHomeRotX;
        view.rotY = kHomeRotY;
        view.cameraZoom = kHomeZoom;
        mPanel.ResetSliders();
        WavePreview::StoreView(mPanel, Device.m3DViewText);
    };
    // The model keeps the view as stored: a turn, a zoom or a reset is written back.
    WavePreview::StoreViewAfterGestures(mPanel, d.m3DViewText);
    // A user's edit of the table marks the device changed; a change rebuilds the panel and renders.
    mPanel.EditBar.UserInterActedFunc = [this] { Device.mChanged = true; };
    // A table change rebuilds the panel and then asks the device to render again.
    mPanel.EditBar.UpdateFunc = [this]
    {
        mPanel.ReBuild();
        Device.mNeedsUpdateFunc();
    };
    // Edits made through the panel's settings take the same rebuild-and-render path.
    mPanel.Settings.AfterEditFunc = mPanel.EditBar.UpdateFunc;
    // The model can ask for a rebuild without knowing about the panel.
    d.mPanelRebuildFunc = [this] { mPanel.ReBuild(); };
    // The panel starts at the morph lane's current position.
    if (d.mWaveTableMorphLane) mPanel.SetWTPos(d.mWaveTableMorphLane->Value);

    // The root-note pad on the keys, after the curve, whose presses it watches in link mode.
    mRootNote.Construct(hub, name + ":RootNoteAdjuster", &d, &mKeyBoard, &mCurve, KeyBridge());
    // While the root-note pad is expanded, the key plane stays dirty and redraws on every frame.
    mKeyBoard.KeyBoardPlane.OwnFuncs.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&)
                                   { mKeyBoard.KeyBoardPlane.AlwaysDirty = mRootNote.mExpanded; }));

    // The device opens and closes the side panel through these, without reaching into the editor.
    d.OpenSidePanelFunc = [this] { OpenSidePanel(); };
    d.CloseSidePanelFunc = [this] { CloseSidePanel(); };
}

// ---------------------------------------------------------------- small helpers

const ChainViewPort* OscillatorEditor::ViewPort() const
{
    return ChainViewPortOf(Device);
}

DataPixelBridge* OscillatorEditor::KeyBridge() const
{
    // Null without a chain window; the keys' layout, drag and home gestures then do nothing.
    const ChainWindow* window = ChainWindowOf(Device);
    return window ? window->KeyStripBridge : nullptr;
}

IGraphics* OscillatorEditor::Graphics() const
{
    const DeviceManager* manager = Device.mDeviceManager;
    // Null while the device has no manager or the manager has no editor.
    return manager && manager->mEditor ? manager->mEditor->Graphics() : nullptr;
}

double OscillatorEditor::FirstNote() const
{
    return Device.LowestNote();
}

double OscillatorEditor::Span() const
{
    // Counts both ends of the range: lowest 24 and highest 35 give a span of 12 notes.
    return Device.HighestNote() + 1.0 - Device.LowestNote();
}

float OscillatorEditor::TextSize(float factor) const
{
    return factor * TextUnit(Device.mHub);
}

void OscillatorEditor::RepaintCurve()
{
    // Repaints only a plane that is shown; the same holds in RepaintKeys.
    if (!mCurve.CurvePlane.Hidden) mCurve.RePaint();
}

void OscillatorEditor::RepaintKeys()
{
    if (!mKeyBoard.KeyBoardPlane.Hidden) mKeyBoard.KeyBoardPlane.RePaint(nullptr);
}

void OscillatorEditor::MovePhaseStartPlane()
{
    // The layout moves first, then the control's target and draw rectangles follow it, and a shown
    // marker repaints.
    mPhaseStart.Layout->SetRect(GetPhaseStartAdjusterRect(), true);
    if (mPhaseStart.Control) mPhaseStart.Control->SetTargetAndDrawRECTs(mPhaseStart.Rect());
    if (!mPhaseStart.Hidden) mPhaseStart.RePaint(nullptr);
}

// ---------------------------------------------------------------- the device's operations

void OscillatorEditor::Attach(IGraphics* g, int z)
{
    if (!g) return;
    // A negative z attaches every plane at -1. Otherwise the planes take z to z+3, with the marker
    // above the curve and the root-note pad on top.
    auto at = [z](int offset) { return z < 0 ? -1 : z + offset; };
    mCurve.CurvePlane.Attach(g, at(0));
    mPhaseStart.Attach(g, at(1));
    mKeyBoard.KeyBoardPlane.Attach(g, at(2));
    mRootNote.Attach(g, at(3));
    // Re-aligns the wavetable panel with the morph lane's value when the planes come back.
    if (Device.mWaveTableMorphLane) mPanel.SetWTPos(Device.mWaveTableMorphLane->Value);
}

void OscillatorEditor::Remove(IGraphics* g)
{
    mKeyBoard.KeyBoardPlane.Detach();
    mRootNote.Remove();
    mCurve.CurvePlane.Detach();
    mPhaseStart.Detach();
    // The wavetable panel is removed only when a graphics context is given.
    if (g) mPanel.Remove(*g);
}

void OscillatorEditor::UpdateBounds()
{
    // The keys' notes match the device's range before they are laid out.
    SyncKeys();
    DataPixelBridge* keyBridge = KeyBridge();
    mKeyBoard.Bridge = keyBridge;
    const IRECT keys = keyBridge ? ZoomedSpan(*keyBridge) : IRECT();
    // A horizontal key strip turns the keyboard by 180, a vertical one by 90.
    if (keyBridge) mKeyBoard.KeyBoardSettings.Orientation = keyBridge->Horizontal ? 180 : 90;
    mKeyBoard.KeyBoardPlane.Layout->SetRect(keys, true);
    mRootNote.mKeyBoardBridge = keyBridge;
    mRootNote.UpdateBounds();

    // The curve spans the visible time and, like the keys, the whole zoomed pitch range.
    const ChainViewPort* view = ViewPort();
    IRECT curve;
    if (view && view->DataPlane)
    {
        curve = view->DataPlane->Rect();
        if (view->DataBridge)
        {
            const IRECT time = view->DataBridge->GetPixelViewRect(false);
            curve.L = time.L;
            curve.R = time.R;
        }
        // Only a vertical key strip shares the curve's pitch axis, and the curve then takes the
        // keys' top and bottom so heights line up with notes.
        if (keyBridge && !keyBridge->Horizontal)
        {
            curve.T = keys.T;
            curve.B = keys.B;
        }
    }
    mCurve.CurvePlane.Layout->SetRect(curve, true);
    ClipToWorkArea(Device, mCurve.CurvePlane);

    MovePhaseStartPlane();
    RepaintCurve();
    RepaintKeys();

    // The side panel's halves show only while the panel has a width.
    const bool closed = SidePanelRect().W() <= 0.f;
    mPanel.Hide(closed);
    mPanel.UpdateBounds();
    mHarmonics.Hide(closed);
    mHarmonics.UpdateExpandedBounds();
}

void OscillatorEditor::OnIdle()
{
    mCurve.OnIdle();
    mPanel.OnIdle();
    mRootNote.OnIdle();
    mHarmonics.OnIdle();
    // Runs after the harmonics' idle work, so a range changed during this step is on the keys
    // before the next draw.
    SyncKeys();
}

void OscillatorEditor::Hide(bool hide)
{
    // Hiding draws the controls with weight 0; showing brings them back at full weight.
    SetControlsDrawWeight(hide ? 0.f : 1.f);
    mRootNote.Hide(hide);
}

void OscillatorEditor::SetControlsDrawWeight(float weight)
{
    // Only full weight counts as active. Any lower weight draws the controls faded, and the marker
    // then ignores the mouse.
    const bool active = weight == 1.f;
    Plane& keys = mKeyBoard.KeyBoardPlane;
    keys.SetActive(active, weight, true);
    mKeyBoard.KeyBoardSettings.Active = active;
    // Every key is released on a weight change, so no key stays pressed across hiding.
    for (KeyBoard::Key& key : mKeyBoard.Keys)
        key.Pressed = false;
    RepaintKeys();
    SetDeviceCurveWeight(mCurve, Device.mPitchCurve, weight);
    mPhaseStart.SetActive(active, weight, true);
    mPhaseStart.IgnoreMouse = !active;
    if (mPhaseStart.Control) mPhaseStart.Control->SetIgnoreMouse(!active);
}

bool OscillatorEditor::IsHidden() const
{
    // Counts as hidden only when both the keys and the curve are hidden.
    return mKeyBoard.KeyBoardPlane.Hidden && mCurve.CurvePlane.Hidden;
}

IRECT OscillatorEditor::GetPhaseStartAdjusterRect() const
{
    const ChainViewPort* view = ViewPort();
    if (!view || !view->DataBridge || !view->DataPlane) return IRECT();
    const DataPixelBridge& C = *view->DataBridge;
    const IRECT data = view->DataPlane->Rect();
    // The box size is the margin's share of the data plane along the time axis.
    float s = view->MarginFraction * (C.Horizontal ? data.W() : data.H());
    // A view without a margin still gets a box that can be grabbed.
    if (!(s > 0.f)) s = TextSize(2.f);
    // Without a scale plane the right limit is the view's own edge alone.
    const float scaleLeft = view->ScalePlane ? view->ScalePlane->Rect().L : std::numeric_limits<float>::max();
    return PhaseStartBox(C, Device.EffectivePhaseStartPerc(), s, scaleLeft);
}

void OscillatorEditor::AfterLoad()
{
    // The stored 3D view and the rebuilt table come first, so the panel shows the loaded state
    // before the rows repaint.
    mPanel.View3D.StringToSimple3D(Device.m3DViewText);
    mPanel.ReBuild();
    // The list was replaced: every row and index of the old one goes now, not at the next idle step.
    mHarmonics.mHarmoEdit.UpdateHUI();
    if (mHarmoRow && !mHarmoRow->Hidden) mHarmoRow->RePaint(nullptr);
    SyncKeys();
    RepaintCurve();
}

// ---------------------------------------------------------------- the phase-start marker

void OscillatorEditor::DrawPhaseStart(IGraphics& g, const IRECT& r)
{
    // Draws nothing while the device uses the global phase start or the box is empty.
    if (Device.UsesGlobalPhaseStart() || r.W() <= 0.f || r.H() <= 0.f) return;
    const float radius = std::min(r.W(), r.H()) * 0.1f * static_cast<float>(kPhi);
    const IPattern gradient = SetGradientRect(mPhaseStartColor.Resolve().Pattern(), r, 89.f, false);
    // When inverted, the marker is a solid gradient with a dark letter; otherwise it is an
    // outlined box whose letter is cut out of the gradient.
    if (Device.PhaseStartInverted)
    {
        g.FillRoundRect(gradient, r, radius);
        const IText dark(12.f, IColor::FromColorCodeStr("#200f3e"), "Roboto-Regular", EAlign::Center,
                         EVAlign::Middle);
        DrawTextInsideRect(g, r, "P", dark);
        return;
    }
    g.FillRoundRect(IPattern(FirstOf(mSettingsColors[3])), r, radius);
    g.DrawRoundRect(gradient, r, radius, nullptr, 1.f);
    // The letter shows the gradient through its shapes.
    g.StartLayer(nullptr, r);
    g.FillRect(gradient, r);
    const ILayerPtr fill = g.EndLayer();
    g.StartLayer(nullptr, r);
    const IText black(12.f, COLOR_BLACK, "Roboto-Regular", EAlign::Center, EVAlign::Middle);
    DrawTextInsideRect(g, r, "P", black);
    const ILayerPtr letter = g.EndLayer();
    // The fill layer shows only where the letter layer has shapes.
    ClipLayerMask(g, fill, letter, nullptr, nullptr);
}

void OscillatorEditor::DrawPhaseLine(IGraphics& g)
{
    const ChainViewPort* view = ViewPort();
    // No line is drawn while the device uses the global phase start.
    if (Device.UsesGlobalPhaseStart() || !view || !view->DataBridge) return;
    const DataPixelBridge& time = *view->DataBridge;
    const double p = Device.PhaseStartPerc;
    // The line sits at the phase's fraction of the data's pixel span: start 100, end 500 and phase
    // 0.25 give x 200.
    const float x =
        static_cast<float>(time.DataStartPixel() + (time.DataEndPixel() - time.DataStartPixel()) * p);
    const IRECT box = GetPhaseStartAdjusterRect();
    float bottom = view->DataPlane ? view->DataPlane->Rect().B : box.B;
    // A scale that is not fixed takes the line down to the bottom of the scale's view instead of
    // the data plane.
    if (view->ScaleBridge && !view->ScaleFixed) bottom = view->ScaleBridge->GetPixelViewRect(false).B;
    // The line is fully opaque while the pointer is over the marker, and at 20% otherwise.
    const IBlend blend(EBlend::Default, mPhaseStart.MouseIsOver ? 1.f : 0.2f);
    g.DrawLine(FirstOf(mPhaseStartColor), x, box.B, x, bottom, &blend, 1.f);
}

void OscillatorEditor::PhaseStartPress(float x, float y)
{
    if (Device.UsesGlobalPhaseStart()) return;
    // A press outside the box edges leaves the drag flag false, so the drag and the release then
    // do nothing to the phase.
    mPhaseStartDrag = GetPhaseStartAdjusterRect().ContainsEdges(x, y);
}

void OscillatorEditor::PhaseStartDrag(float x)
{
    const ChainViewPort* view = ViewPort();
    if (!mPhaseStartDrag || Device.UsesGlobalPhaseStart() || !view || !view->DataBridge) return;
    const DataPixelBridge& time = *view->DataBridge;
    const double span = time.DataEndPixel() - time.DataStartPixel();
    // The pointer's place along the data span is clamped to 0..1. Start 100, end 500 and x 600
    // give 1.25, which becomes 1, and a zero span gives 0.
    const double fraction = span != 0.0 ? std::clamp((x - time.DataStartPixel()) / span, 0.0, 1.0) : 0.0;
    // Only a changed phase asks for a render and moves the marker; the curve repaints either way.
    if (fraction != Device.PhaseStartPerc)
    {
        Device.PhaseStartPerc = fraction;
        Device.mNeedsUpdateFunc();
        MovePhaseStartPlane();
    }
    RepaintCurve();
}

void OscillatorEditor::PhaseStartRelease()
{
    if (mPhaseStartDrag)
    {
        // A press that never became a drag is a click: it flips the output.
        if (!mPhaseStart.DragStarted && !Device.UsesGlobalPhaseStart())
        {
            Device.PhaseStartInverted = !Device.PhaseStartInverted;
            Device.mNeedsUpdateFunc();
        }
        mPhaseStartDrag = false;
        // Both a click and a drag mark the device changed; a press that started outside the box
        // does not.
        Device.mChanged = true;
    }
    // The marker is placed again and the curve repainted after every release, even one that
    // changed nothing.
    MovePhaseStartPlane();
    RepaintCurve();
}

// ---------------------------------------------------------------- the keys

void OscillatorEditor::SyncKeys()
{
    const double first = FirstNote();
    for (std::size_t i = 0; i < mKeyBoard.Keys.size(); ++i)
    {
        KeyBoard::Key& key = mKeyBoard.Keys[i];
        // Key i holds note first + i. Only a key whose note changes is released, so a pressed key
        // keeps its state while the range stays the same.
        const double note = first + static_cast<double>(i);
        if (key.Note == note) continue;
        key.Note = note;
        key.Pressed = false;
    }
}

void OscillatorEditor::MarkSelectedKey()
{
    const BezierChain::SplinePoint* selected = Device.mPitchCurve.ActivePoint;
    // NaN equals no note, so with no selected point every key ends up released.
    double n = std::numeric_limits<double>::quiet_NaN();
    if (selected)
        n = static_cast<double>(
            std::round(static_cast<float>(NoteOfHeight(selected->yperc, FirstNote(), Span()))));
    for (KeyBoard::Key& key : mKeyBoard.Keys)
    {
        const bool pressed = key.Note == n;
        // Repaints only when a key becomes newly pressed; releases are drawn with the next
        // repaint.
        if (pressed && !key.Pressed) RepaintKeys();
        key.Pressed = pressed;
    }
}

void OscillatorEditor::KeyPress(int index)
{
    // Keys move points only while this device is selected.
    if (!Device.DeviceIsSelected()) return;
    // Off the keys there is no key to take a height from.
    if (index < 0 || index >= static_cast<int>(mKeyBoard.Keys.size())) return;
    BezierChain& c = Device.mPitchCurve;
    const double y = HeightOfNote(mKeyBoard.Keys[static_cast<std::size_t>(index)].Note, FirstNote(), Span());
    if (c.MultiSelection.size() <= 1)
    {
        // The curve drops its hover when it redraws without the pointer over it; the point last
        // under the pointer is still the one the key is meant for.
        if (!c.ActivePoint) c.ActivePoint = c.LastActivePoint;
        if (!c.ActivePoint) return;
        // The single point's height is clamped to 0..1, and the curve is told about the move
        // through its edit function.
        c.ActivePoint->yperc = std::clamp(y, 0.0, 1.0);
        c.RemoteMovePointEditFunc(c.ActivePoint);
    }
    else
        mCurve.MoveMSPToYPerc(y);
    // The smoothing is redone over every point, the curve is marked as changed by the user, and
    // the device renders again.
    BezierChain::UpdateSmoothPoints(nullptr, &c.Points);
    c.UserInteracted = true;
    Device.mNeedsUpdateFunc();
    RepaintCurve();
}

void OscillatorEditor::KeyDrag(float x, float y)
{
    if (!Device.DeviceIsSelected()) return;
    BezierChain& c = Device.mPitchCurve;
    // Restores the point last under the pointer before the drag moves it, and repaints the curve
    // so the restored point shows.
    if (c.MultiSelection.size() <= 1 && !c.ActivePoint && c.LastActivePoint)
    {
        c.ActivePoint = c.LastActivePoint;
        RepaintCurve();
    }
    // With no keys there is no slot to look up, and -1 makes KeyPress return.
    const int slot = mKeyBoard.Keys.empty() ? -1 : mKeyBoard.XYToKeySlot(x, y);
    KeyPress(slot);
}

void OscillatorEditor::KeyHover()
{
    if (!Device.DeviceIsSelected()) return;
    BezierChain& c = Device.mPitchCurve;
    // The point last under the pointer stays the one a click on a key moves.
    if (c.MultiSelection.size() <= 1 && !c.ActivePoint && c.LastActivePoint)
        c.ActivePoint = c.LastActivePoint;
    RepaintCurve();
}

// ---------------------------------------------------------------- the value tags

double OscillatorEditor::NoteAtPixelY(float y) const
{
    const IRECT r = mCurve.CurvePlane.Rect();
    // The fraction is 1 at the plane's top and 0 at its bottom: T 100, height 200 and y 150 give
    // 0.75. A plane without height reads 1.
    const double f = r.H() > 0.f ? 1.0 - (static_cast<double>(y) - r.T) / r.H() : 1.0;
    // The plane spans the curve's whole height range: heights 0 and 1 lie at its edges.
    return NoteOfHeight(f, FirstNote(), Span());
}

TagSystem::Tag OscillatorEditor::PointerTag(Point p) const
{
    const double note = NoteAtPixelY(static_cast<float>(p.y));
    // Converts the note to Hz at the device's concert pitch; the tag shows the note with two
    // decimals and the frequency with one.
    const double frequency = PelvonarOscillator::dsp::NoteFrequency(note, Device.ConcertPitch());
    TagSystem::Tag tag;
    TagSystem::Tag::Row row;
    row.Texts = {Framed(" ", NoteNumberToString(note, true, 2), ""),
                 Framed(" / ", NumToString(frequency, 1, false), " Hz")};
    const IText second(14.f, ScaledColor(TextStyleWhite.mFGColor, 0.8f), "Roboto-Regular", EAlign::Near,
                       EVAlign::Middle);
    row.Styles = {TextStyleWhite, second};
    row.LayoutTexts = {" F#10 +8", " / 20000Hz"};
    tag.rows.push_back(row);
    const ChainWindow* window = ChainWindowOf(Device);
    tag.SizeFactor = window ? window->TagScale() : 1.f;
    return tag;
}

TagSystem::Tag OscillatorEditor::PointTag(Point p) const
{
    const double A = Device.ConcertPitch();
    const double note = NoteAtPixelY(static_cast<float>(p.y));
    const double frequency = PelvonarOscillator::dsp::NoteFrequency(note, A);
    const double low = PelvonarOscillator::dsp::NoteFrequency(FirstNote(), A);
    // The frequency colour is placed within the range from the first note to first plus span, at
    // the device's concert pitch.
    const double high = PelvonarOscillator::dsp::NoteFrequency(FirstNote() + Span(), A);
    const IColor color = AdjustColorComplex(GetFrequencyColor(frequency, A, low, high), 1.f, 0.5f, 1.f);

    double rate = 0.0;
    // The time is shown in milliseconds: at 48000 Hz a data position of 4800 is 100 ms. Without a
    // sample rate above 0, both the time and the total stay 0.
    ReadHubSampleRate(Device.mHub, rate);
    double ms = 0.0, total = 0.0;
    const ChainViewPort* view = ViewPort();
    if (view && view->DataBridge && rate > 0.0)
    {
        ms = view->DataBridge->PixelToData(p.x) / (rate / 1000.0);
        total = view->DataBridge->GetDataSize() / (rate / 1000.0);
    }
    TagSystem::Tag tag;
    TagSystem::Tag::Row row;
    row.Texts = {Framed(" ", NoteNumberToString(note, true, 2), ""),
                 Framed(" / ", NumToString(frequency, 1, false), " Hz"),
                 Framed(" / ", NumToString(ms, 2, false), " ms ")};
    const IText colored(14.f, color, "Roboto-Regular", EAlign::Near, EVAlign::Middle);
    row.Styles = {colored, colored, TextStyleWhite};
    row.LayoutTexts = {" F#10 +8 ", " / 20000.99 Hz", Framed(" / ", NumToString(total, 2, false), " ms ")};
    tag.rows.push_back(row);
    const ChainWindow* window = ChainWindowOf(Device);
    tag.SizeFactor = window ? window->TagScale() : 1.f;
    return tag;
}

// ---------------------------------------------------------------- the side panel and the preview row

IRECT OscillatorEditor::SidePanelRect() const
{
    // The panel beside the menu, not the device's background, which reaches under the menu.
    const ChainWindow* window = ChainWindowOf(Device);
    // Empty while the side panel is closed or the device has no window.
    if (!Device.mSidePanelIsOpen || !window) return IRECT();
    return window->SidePanelRect;
}

IRECT OscillatorEditor::WaveTableBounds() const
{
    // An unselected device puts its wavetable panel off screen.
    if (!Device.DeviceIsSelected()) return kOffScreen;
    const IRECT root = EditorArea(Device.mHub);
    return SidePanelHalf(SidePanelRect(), root.W(), root.H(), true);
}

IRECT OscillatorEditor::HarmonicsBounds() const
{
    // An unselected device puts its harmonics off screen; a selected one takes the lower half of
    // the side panel.
    if (!Device.DeviceIsSelected()) return kOffScreen;
    const IRECT root = EditorArea(Device.mHub);
    return SidePanelHalf(SidePanelRect(), root.W(), root.H(), false);
}

void OscillatorEditor::OpenSidePanel()
{
    IGraphics* g = Graphics();
    if (!g) return;
    const ChainWindow* window = ChainWindowOf(Device);
    // Both halves go to the layer of the window's side panel.
    const int z = DeviceManagerEditor::IndexOf(g, window ? window->SidePanelLayer : nullptr);
    mPanel.Attach(*g, z);
    // The bounds are set before the harmonics attach, so they open into the laid-out lower half.
    UpdateBounds();
    mHarmonics.Attach(g, z);
    mHarmonics.UpdateExpandedBounds();
}

void OscillatorEditor::CloseSidePanel()
{
    IGraphics* g = Graphics();
    if (!g) return;
    mPanel.Remove(*g);
    mPanel.UpdateBounds();
    mRootNote.UpdateBounds();
    // Only the expanded view, its buttons and its options panel leave; the mini view stays in its
    // lane row.
    mHarmonics.mExpanded.Detach();
    mHarmonics.mCopyButton.Detach();
    mHarmonics.mPasteButton.Detach();
    mHarmonics.mOptionsPanel.Remove(g);
}

void OscillatorEditor::MorphChanged()
{
    // Moves the wavetable panel to the lane's new value, repaints the lane table and renders
    // again.
    if (Device.mWaveTableMorphLane) mPanel.SetWTPos(Device.mWaveTableMorphLane->Value);
    RepaintLaneTable(Device);
    Device.mNeedsUpdateFunc();
}

void OscillatorEditor::DrawIcon(IGraphics& g, const IRECT& r)
{
    // The icon's wave fills the middle 60% of the width and 80% of the height.
    const IRECT area(r.MW() - 0.3f * r.W(), r.MH() - 0.4f * r.H(), r.MW() + 0.3f * r.W(),
                     r.MH() + 0.4f * r.H());
    const float width = TextSize(0.05f);
    mPanel.Draw2DMorphWave(g, area, &TextStyleWhite.mFGColor, &width);
}

void OscillatorEditor::DrawPreview(IGraphics& g, const IRECT& r)
{
    WavePreview::Look look;
    // The preview's background is the wavetable's expanded background scaled by 1.3. Each colour
    // falls back to its given default when the palette lacks the entry.
    look.Background = ScaledColor(
        PaletteFirstColor(Device, "Devices.OSC.WaveTable.Expanded.BG", IColor(255, 14, 11, 37)), 1.3f);
    look.Glow = PaletteFirstColor(Device, "Devices.OSC.WaveTable.3DHighlight", COLOR_WHITE);
    look.SnapMark = PaletteFirstColor(Device, "Devices.OSC.WaveTable.Wave.Line", IColor(255, 0, 186, 186));
    look.Radius = 0.05f * std::min(r.W(), r.H());
    const IColor wave = PaletteFirstColor(Device, "Devices.OSC.WaveTable.MorphedWave", COLOR_WHITE);
    // The wave line is 1% of the row's height, and never thinner than 1.
    const float width = std::max(1.f, 0.01f * r.H());
    look.WaveColor = &wave;
    look.WaveWidth = &width;
    float mx = -1.f, my = -1.f;
    g.GetMouseLocation(mx, my);
    // The hover look comes from where the mouse is now, not from a hover event.
    WavePreview::Draw(g, r, mPanel, Device.mSidePanelIsOpen, r.Contains(mx, my), look);
}

void OscillatorEditor::PreviewPress(float x, float y)
{
    WavePreview::Press(Device, mPanel, mPreview->Rect(), x, y);
    // Repaints the row after a press, when it is shown.
    if (!mPreview->Hidden) mPreview->RePaint(nullptr);
}

void OscillatorEditor::PreviewOver(float x, float y)
{
    WavePreview::Over(Device, mPreview->Rect(), x, y);
}

void OscillatorEditor::PreviewOut()
{
    if (!mPreview->Hidden) mPreview->RePaint(nullptr);
    // Leaving the row repaints it and the lane table, so the hover look goes away.
    RepaintLaneTable(Device);
}

} // namespace ZADRIX
