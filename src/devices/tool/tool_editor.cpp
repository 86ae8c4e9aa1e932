/*
 * Builds and drives the tool's editor. Each of PelvonarTool's editor overrides forwards to its
 * ToolEditor when one exists; otherwise it does nothing or reports not hidden, except ResetSample,
 * whose model changes run either way. Construct sets the title icon, builds the gain curve plane
 * and wires the SampleEditing callbacks back to the device. It then adds the name, read-out and
 * button rows to the frame's lane table and builds the buttons and the control plane. Attach and
 * Remove handle the same four planes.
 */
#include "devices/tool/tool_editor.h"

#include <algorithm>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

namespace
{
// A wrench.
const char* const kWrenchSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="603" height="603" viewBox="0 0 603 603">)"
    R"(<path d="M520 70 A150 150 0 0 0 340 240 L90 490 A40 40 0 0 0 146 546 L396 296 A150 150 0 0 0 566 116 )"
    R"(L470 212 L400 200 L390 130 Z" fill="#fff"/>)"
    R"(</svg>)";
} // namespace

PelvonarTool::PelvonarTool() = default;
PelvonarTool::~PelvonarTool() = default;

// A second call destroys the previous ToolEditor and builds a new one.
void PelvonarTool::ConstructEditor()
{
    mEditor = std::make_unique<ToolEditor>(*this);
    mEditor->Construct();
}

void PelvonarTool::Attach(IGraphics* g, int z)
{
    if (mEditor && g) mEditor->Attach(g, z);
}

void PelvonarTool::Remove(IGraphics*)
{
    if (mEditor) mEditor->Remove();
}

void PelvonarTool::UpdateBounds()
{
    if (mEditor) mEditor->UpdateBounds();
}

void PelvonarTool::OnIdle()
{
    if (mEditor) mEditor->mCurve.OnIdle();
}

// Only the Inv and Reset buttons follow hide; the curve and the control plane are left to
// SetControlsDrawWeight.
void PelvonarTool::Hide(bool hide)
{
    if (!mEditor) return;
    mEditor->Editing.ResetButton.Hide(hide);
    mEditor->Editing.InvertButton.Hide(hide);
}

void PelvonarTool::SetControlsDrawWeight(float weight)
{
    if (mEditor) mEditor->SetControlsDrawWeight(weight);
}

bool PelvonarTool::IsHidden()
{
    return mEditor && mEditor->mCurve.CurvePlane.Hidden;
}

void PelvonarTool::UpdateVT_Controls()
{
    if (mEditor) mEditor->UpdateVT_Controls();
}

void PelvonarTool::ResetSample()
{
    // The model is reset first so that the read-outs refreshed next show the new values. The
    // repaints then show the cleared inversion at once.
    ResetToRecord();
    mModifier.values.invert = false;
    UpdateVT_Controls();
    mChanged = true;
    mNeedsUpdateFunc();
    if (mEditor)
    {
        mEditor->Editing.ControlPlane.RePaint(nullptr);
        mEditor->Editing.InvertButton.RePaint(nullptr);
    }
}

// Editing takes a reference to mCurve. This works because mCurve is declared before Editing and so
// is built first.
ToolEditor::ToolEditor(PelvonarTool& device)
    : Device(device), mCurve(device.mGainCurve),
      Editing(device, device.mModifier, mCurve, device.mGainCurve, PelvonarTool::kName)
{
}

void ToolEditor::Construct()
{
    Hub* hub = Device.mHub;
    Device.mFrame->mDeviceIconDrawFunc = [](IGraphics& g, const IRECT& r)
    { DrawEmbeddedSVG(g, r, "WrenchSVG", kWrenchSVG, 1.f); };
    Editing.ReadoutTextStyle.mFGColor = IColor::FromColorCodeStr("#d4cfe8");
    ConstructDeviceCurve(Device, mCurve, Device.mGainCurve,
                         std::string(PelvonarTool::kName) + ":BezierChain");
    Device.mGainCurve.Settings.PointSize = 0.8f;
    ClipToWorkArea(Device, mCurve.CurvePlane);

    Editing.Callbacks.Reset = [this] { Device.ResetSample(); };
    Editing.Callbacks.UpdateControls = [this] { UpdateVT_Controls(); };
    // Text entry keeps the style's white foreground on a dark background.
    Editing.Callbacks.EntryStyle = []
    {
        IText style = TextStyleWhite;
        style.mTextEntryFGColor = style.mFGColor;
        style.mTextEntryBGColor = IColor::FromColorCodeStr("#22184a");
        return style;
    };

    // The rows: an empty name row, the read-outs and the button row, on a dark plain background.
    PlaneStyle rows(0.1f, IColor(255, 50, 50, 50), IBlend());
    rows.BGColor = ZadrixColor(IColor::FromColorCodeStr("#110d2d"));
    auto name = std::make_shared<Plane>();
    name->ConstructAndRegister(hub, "P_SampleName", -1, nullptr, &rows, nullptr, false);
    name->DrawStyleEnabled = false;
    // If the table refuses the row, NameRow stays empty. UpdateVT_Controls does not re-show this
    // row either way.
    if (const VarTable::VarPtr row =
            Device.mFrame->mLaneTable.AddVar("P_SampleName", name, -1, nullptr, false, false))
    {
        row->HeightFactor = 0.8;
        NameRow = row;
    }
    Editing.AddReadoutRows(rows);
    ButtonRow = std::make_shared<Plane>();
    if (const VarTable::VarPtr row =
            Device.mFrame->mLaneTable.AddVar("Tool:ButtonRow0", ButtonRow, -1, nullptr, false, false))
        ButtonRow0 = row;
    ButtonRow->ConstructAndRegister(hub, "Tool:PL_ButtonRow0", -1, nullptr, nullptr, nullptr, false);
    ButtonRow->DrawStyleEnabled = false;
    // The same function runs on draw and on resize, so the Inv and Reset buttons are placed from
    // the row's current rect in both cases.
    auto layout = std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane& p, const IRECT&) {
            SampleEditing::LayoutButtonRow(p.Rect(), {&Editing.InvertButton, &Editing.ResetButton});
        });
    ButtonRow->RemoteFuncs.Draw.push_back(layout);
    ButtonRow->RemoteFuncs.OnResize.push_back(layout);

    const ChainWindow* window = ChainWindowOf(Device);
    // A device outside a chain window falls back to the default style; the fill, weight and text
    // scale below override either style.
    PlaneStyle button = window ? window->DeviceButtonStyle : DefaultPlaneStyle();
    button.BGOn = true;
    button.BGColor = ZadrixColor(IColor(255, 42, 38, 148));
    button.BGBlend.mWeight = 1.f;
    button.TextFitScale = 0.8f;
    Editing.ConstructButtons(button);

    const ChainViewPort* port = ChainViewPortOf(Device);
    // With no data plane, the control plane starts with an empty rect until UpdateBounds sizes it.
    Editing.ConstructControlPlane(port && port->DataPlane ? port->DataPlane->Rect() : IRECT());
}

void ToolEditor::UpdateVT_Controls()
{
    if (!Device.DeviceIsSelected()) return;
    // Each weak row is locked first, so a row the table has dropped is skipped.
    for (const auto& weak : {Editing.ReadoutRows[0], Editing.ReadoutRows[1], Editing.ReadoutRows[2],
                             Editing.ReadoutRows[3], ButtonRow0})
        if (const auto row = weak.lock()) row->Hidden = false;
    RepaintLaneTable(Device);
    // After repainting, the table recomputes its row rects, since the rows' visibility may have
    // changed.
    Device.mFrame->mLaneTable.UpdateVarRects();
    Editing.ResetButton.Hide(false);
    Editing.InvertButton.Hide(false);
}

void ToolEditor::Attach(IGraphics* g, int z)
{
    // The control plane goes at z with the curve just above it, and the buttons go right above the
    // lane table's plane so they draw over the rows. Every index is clamped to no less than -1, so
    // z = -3 puts both planes at -1.
    Editing.ControlPlane.Attach(g, std::max(z, -1));
    mCurve.CurvePlane.Attach(g, std::max(z + 1, -1));
    const int t = DeviceManagerEditor::IndexOf(g, &Device.mFrame->mLaneTable.TablePlane);
    Editing.ResetButton.Attach(g, std::max(t + 1, -1));
    Editing.InvertButton.Attach(g, std::max(t + 2, -1));
    // Each attach starts with no sample adjustment under way.
    Editing.sampleAdjustMode = SampleEditing::kNone;
}

void ToolEditor::Remove()
{
    // These are the same four planes Attach placed; the buttons are cast to Plane* so one list can
    // hold them all.
    for (Plane* plane : {&Editing.ControlPlane, &mCurve.CurvePlane, static_cast<Plane*>(&Editing.ResetButton),
                         static_cast<Plane*>(&Editing.InvertButton)})
        plane->Detach();
}

void ToolEditor::UpdateBounds()
{
    const ChainViewPort* port = ChainViewPortOf(Device);
    if (port && port->DataPlane)
    {
        const IRECT view = port->DataPlane->Rect();
        const IRECT scale = port->ScalePlane ? port->ScalePlane->Rect() : view;
        // The control plane spans the data view across and runs from the oscillogram's top to 5%
        // of the scale height above the scale's bottom. For example, a scale from 100 to 300 ends
        // it at 290.
        Editing.ControlPlane.Layout->SetRect(
            IRECT(view.L, Device.mFrame->mOscillogram.Rect.T, view.R, scale.B - 0.05f * scale.H()), true);
    }
    Editing.ControlPlane.RePaint(nullptr);
    Editing.UpdateBezierBounds();
    if (!mCurve.CurvePlane.Hidden) mCurve.RePaint();
    UpdateVT_Controls();
}

void ToolEditor::SetControlsDrawWeight(float weight)
{
    // Only full weight counts as active; any fade leaves the control plane inactive.
    const bool active = weight == 1.f;
    SetDeviceCurveWeight(mCurve, Device.mGainCurve, weight);
    // A faded device lets the mouse through to the handles of the one on show.
    Editing.ControlPlane.SetActive(active, weight, true);
    // The curve takes the mouse only through the sample control plane.
    mCurve.CurvePlane.IgnoreMouse = true;
    if (mCurve.CurvePlane.Control) mCurve.CurvePlane.Control->SetIgnoreMouse(true);
}

} // namespace ZADRIX
