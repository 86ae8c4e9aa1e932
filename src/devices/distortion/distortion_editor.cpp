/*
 * Builds and runs the distortion's editor: a preview row of the morphed table under its lanes, and
 * a wavetable panel in the side panel. The device's attach, remove, bounds, idle and hide calls
 * reach the editor only once it exists. Construct ties the model's value-change callbacks to a
 * lane repaint and a render request, and keeps the panel's morph position on the morph lane's
 * value. It also turns side-panel open and close into attaching and removing the panel. The
 * panel's 3-D view passes through the model's text, loaded at construction and on each rebuild.
 */
#include "devices/distortion/distortion_editor.h"

#include <algorithm>

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "devices/effect_common/wave_preview_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "ui/context_menu.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{
// A sine bent into a square by a waveshaper.
const char* const kDistortSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="350" height="230" viewBox="0 0 350 230">)"
    R"(<path d="M20 115 C50 15 70 15 95 15 L150 15 C175 15 195 15 210 115 C225 215 245 215 270 215 L300 215 )"
    R"(C315 215 325 200 330 115" fill="none" stroke="#fff" stroke-width="18" stroke-linecap="round" )"
    R"(stroke-linejoin="round"/>)"
    R"(</svg>)";
} // namespace

PelvonarDistortion::PelvonarDistortion() = default;
PelvonarDistortion::~PelvonarDistortion() = default;

void PelvonarDistortion::ConstructEditor()
{
    mEditor = std::make_unique<DistortionEditor>(*this);
    mEditor->Construct();
}

void PelvonarDistortion::Attach(IGraphics*, int)
{
    if (mEditor) mEditor->Attach();
}

void PelvonarDistortion::Remove(IGraphics* g)
{
    if (mEditor) mEditor->Remove(g);
}

void PelvonarDistortion::UpdateBounds()
{
    if (mEditor) mEditor->UpdateBounds();
}

void PelvonarDistortion::OnIdle()
{
    if (mEditor) mEditor->OnIdle();
}

void PelvonarDistortion::Hide(bool hide)
{
    if (mEditor) mEditor->Hide(hide);
}

void SetupDistortionWaveTableStyle(const ChainWindow* window, WaveTableEditorGUI& panel)
{
    WavePreview::LinkPanelColors(panel, window, panel.EditBar.HubPtr, "Devices.Distortion.WaveTable");
}

// One point per pixel of width. Fewer than 2 returns nothing, since the phase step divides by n -
// 1.
std::vector<std::pair<float, float>> DistortionEditor::MorphedWave(const WaveTable& table, double m,
                                                                   const IRECT& r)
{
    std::vector<std::pair<float, float>> points;
    const int n = static_cast<int>(r.W());
    if (n < 2) return points;
    points.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // The last point just short of a whole cycle, where the wave starts again.
        const double phase = std::min(static_cast<double>(i) / (n - 1), 1.0 - 1e-9);
        const double v = std::clamp(table.GetSample(phase, m, 0, WaveTable::kTableLength), -1.0, 1.0);
        // A value of 1 lands on the top edge (MH - H/2) and -1 on the bottom; values outside -1..1
        // are clamped first.
        points.emplace_back(r.L + static_cast<float>(i), r.MH() - static_cast<float>(v) * r.H() / 2.f);
    }
    return points;
}

void DistortionEditor::Construct()
{
    Device.mFrame->mDeviceIconDrawFunc = [](IGraphics& g, const IRECT& r)
    { DrawEmbeddedSVG(g, r, "DistortSVG", kDistortSVG, 1.f); };
    LinkLaneColor(*Device.mMorphLane, PelvonarDistortion::kMorphSpec);
    LinkLaneColor(*Device.mAmountLane, PelvonarDistortion::kAmountSpec);
    // A value change redraws the lanes (the preview follows the morph), then asks for a render.
    auto redraw = [this]
    {
        RepaintLaneTable(Device);
        Device.mNeedsUpdateFunc();
    };
    // The panel's morph position follows the lane before the redraw, so the preview is drawn at
    // the new morph.
    Device.mMorphChangeFunc = [this, redraw]
    {
        if (Device.mMorphLane) mPanel.SetWTPos(Device.mMorphLane->Value);
        redraw();
    };
    Device.mAmountChangeFunc = redraw;

    mPanel.Construct(Device.mHub, std::string(PelvonarDistortion::kName) + ":WaveTableEditor",
                     &Device.mWaveTable, nullptr);
    mPanel.EditBar.ShaperShapes = true;
    // An edit in the bar runs the table's own interaction callback, then asks for a render.
    mPanel.EditBar.UserInterActedFunc = [this]
    {
        Device.mWaveTable.mCallbacks.UserInteractedFunc();
        Device.mNeedsUpdateFunc();
    };
    mPanel.GetBoundsFunc = [this] { return PanelBounds(); };
    mPanel.View3D.ResetViewFunc = [this](Simple3D& view)
    {
        view.rotX = 20.0;
        view.rotY = 145.0;
        view.cameraZoom = 1.35;
        mPanel.ResetSliders();
    };
    // Runs the default view once (rotation 20 and 145, zoom 1.35) and resets the sliders.
    // LoadFromModel at the end of Construct then replaces this with any stored view.
    mPanel.View3D.ResetViewFunc(mPanel.View3D);
    mPanel.View3D.Mirror = true;
    // A drag or a reset of the view is kept in the model's stored text.
    WavePreview::StoreViewAfterGestures(mPanel, Device.m3DViewText);
    SetupDistortionWaveTableStyle(ChainWindowOf(Device), mPanel);
    Device.mPanelRebuildFunc = [this] { LoadFromModel(); };
    // The panel is attached at the z index of the chain window's side-panel layer. Without a UI
    // nothing happens.
    Device.OpenSidePanelFunc = [this]
    {
        IGraphics* g = Device.mHub ? Device.mHub->GetUI() : nullptr;
        if (!g) return;
        const ChainWindow* window = ChainWindowOf(Device);
        const int z = DeviceManagerEditor::IndexOf(g, window ? window->SidePanelLayer : nullptr);
        mPanel.Attach(*g, z);
        mPanel.Hide(false);
        UpdateBounds();
    };
    Device.CloseSidePanelFunc = [this]
    {
        IGraphics* g = Device.mHub ? Device.mHub->GetUI() : nullptr;
        if (!g) return;
        mPanel.Remove(*g);
        UpdateBounds();
    };
    // This is the first load of the stored view and snap state, before the preview row exists.
    // LoadFromModel checks mPreview for this reason.
    LoadFromModel();

    mPreview = AddPlaneRow(Device, std::string(PelvonarDistortion::kName) + ":WTE_RemoteWave", 3.0);
    PlaneFuncs& row = mPreview->RemoteFuncs;
    row.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane& plane, const IRECT&)
                                                  { DrawPreview(g, plane.Rect()); }));
    row.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { PreviewPress(x, y); }));
    row.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { PreviewOver(x, y); }));
    row.MouseOut.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { PreviewOut(); }));
}

void DistortionEditor::DrawPreview(IGraphics& g, const IRECT& r)
{
    // Without a hub the corner radius is taken from r itself.
    const IRECT area = Device.mHub ? EditorArea(Device.mHub) : r;
    WavePreview::Look look;
    look.Background = ScaledColor(
        PaletteFirstColor(Device, "Devices.Distortion.WaveTable.Expanded.BG", IColor(255, 17, 13, 45)), 1.1f);
    look.Glow =
        PaletteFirstColor(Device, "Devices.Distortion.WaveTable.Wave.Line", IColor(255, 255, 255, 255));
    look.SnapMark =
        PaletteFirstColor(Device, "Devices.Distortion.WaveTable.Slider", IColor(255, 128, 0, 255));
    // The corner radius is 5 % of the smaller side: an area of 400 by 300 gives 15.
    look.Radius = 0.05f * std::min(area.W(), area.H());
    WavePreview::Draw(g, r, mPanel, Device.mSidePanelIsOpen, mPreview->MouseIsOver, look);
}

void DistortionEditor::PreviewPress(float x, float y)
{
    WavePreview::Press(Device, mPanel, mPreview->Rect(), x, y);
    // Only a visible row is repainted.
    if (!mPreview->Hidden) mPreview->RePaint(nullptr);
}

void DistortionEditor::PreviewOver(float x, float y)
{
    WavePreview::Over(Device, mPreview->Rect(), x, y);
}

// On attach the panel's morph position is brought back to the lane's value.
void DistortionEditor::Attach()
{
    if (Device.mMorphLane) mPanel.SetWTPos(Device.mMorphLane->Value);
}

void DistortionEditor::Remove(IGraphics* g)
{
    if (g) mPanel.Remove(*g);
}

void DistortionEditor::UpdateBounds()
{
    mPanel.UpdateBounds();
}

void DistortionEditor::OnIdle()
{
    mPanel.OnIdle();
}

void DistortionEditor::Hide(bool hide)
{
    // Only an open side panel shows the panel.
    mPanel.Hide(hide || !Device.mSidePanelIsOpen);
}

// A side panel of zero width means the main window has not laid it out yet.
IRECT DistortionEditor::PanelBounds() const
{
    // Out of the window while another device is selected.
    const IRECT outside(-10.f, -10.f, -9.f, -9.f);
    if (!Device.mFrame || !Device.DeviceIsSelected()) return outside;
    // The panel beside the menu, not the device's background, which reaches under the menu. Until
    // the main window has opened it, the panel waits outside too.
    const ChainWindow* window = ChainWindowOf(Device);
    IRECT side = window ? window->SidePanelRect : IRECT();
    if (side.W() <= 0.f) return outside;
    // A side panel too narrow for the panel (a small window) lends it the chain view instead.
    const DeviceManager* manager = Device.mDeviceManager;
    const ChainViewPort* port = manager && manager->mEditor ? manager->mEditor->ViewPort : nullptr;
    // The chain view's data plane replaces the side panel only when the view port exists.
    if (side.W() < kMinPanelWidth && port && port->DataPlane) side = port->DataPlane->Rect();
    // A 300 by 500 side panel gives a margin of 6 and a panel of 288 by 488; a negative padding
    // shrinks the rectangle.
    const float margin = 0.02f * std::min(side.W(), side.H());
    return side.GetPadded(-margin);
}

void DistortionEditor::LoadFromModel()
{
    mPanel.View3D.StringToSimple3D(Device.m3DViewText);
    // The snap button shows the table's whole-wave snap as state 1 or 0.
    mPanel.SnapButton.SetActiveState(Device.mWaveTable.SnapToFullWave ? 1 : 0);
    mPanel.ReBuild();
    if (mPreview && !mPreview->Hidden) mPreview->RePaint(nullptr);
}

void DistortionEditor::PreviewOut()
{
    if (!mPreview->Hidden) mPreview->RePaint(nullptr);
    // The lane table is repainted too, as the pointer leaves the row.
    RepaintLaneTable(Device);
}

} // namespace ZADRIX
