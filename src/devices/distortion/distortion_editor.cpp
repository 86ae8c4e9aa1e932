#include "devices/distortion/distortion_editor.h"

#include <algorithm>

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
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

IColor ColorOf(const PelvonarDevice& device, const char* key, const IColor& fallback)
{
    ZadrixColor* color = PaletteColorOf(ChainWindowOf(device), key);
    return color ? color->Resolve().FirstColor() : fallback;
}
} // namespace

PelvonarDistortion::PelvonarDistortion() = default;
PelvonarDistortion::~PelvonarDistortion() = default;

void PelvonarDistortion::ConstructEditor()
{
    mEditor = std::make_unique<DistortionEditor>(*this);
    mEditor->Construct();
}

IRECT DistortionEditor::SnapBox(const IRECT& row)
{
    return IRECT(row.L, row.T, row.L + row.W() / 5.f, row.T + row.H() / 3.f).GetScaledAboutCentre(0.9f);
}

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
    Device.mMorphChangeFunc = redraw;
    Device.mAmountChangeFunc = redraw;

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
    const IRECT area = Device.mHub ? EditorArea(Device.mHub) : r;
    const float radius = 0.05f * std::min(area.W(), area.H());
    const IColor background = ScaledColor(
        ColorOf(Device, "Devices.Distortion.WaveTable.Expanded.BG", IColor(255, 17, 13, 45)), 1.1f);
    g.PathClear();
    g.PathRoundRect(r, radius);
    g.PathFill(IPattern(background));
    if (mPreview->MouseIsOver)
    {
        const IColor rim =
            ColorOf(Device, "Devices.Distortion.WaveTable.Wave.Line", IColor(255, 255, 255, 255));
        const IPattern glow = IPattern::CreateRadialGradient(
            r.MW(), r.MH(), 0.8f * r.W(), {{IColor(0, rim.R, rim.G, rim.B), 0.f}, {rim, 1.f}});
        const IBlend half(EBlend::Default, 0.5f);
        g.PathClear();
        g.PathRoundRect(r, radius);
        g.PathFill(glow, IFillOptions(), &half);
    }

    // The table's morphed wave at the morph lane's value.
    const double morph = Device.mMorphLane ? std::clamp(Device.mMorphLane->Value, 0.0, 1.0) : 0.0;
    const std::vector<std::pair<float, float>> wave =
        MorphedWave(Device.mWaveTable, morph, r.GetScaledAboutCentre(0.8f));
    if (!wave.empty())
    {
        g.PathClear();
        g.PathMoveTo(wave.front().first, wave.front().second);
        for (const auto& [x, y] : wave)
            g.PathLineTo(x, y);
        g.PathStroke(
            IPattern(ColorOf(Device, "Devices.Distortion.WaveTable.MorphedWave", IColor(255, 255, 255, 255))),
            std::max(1.f, 0.01f * r.H()));
    }

    // The snap switch: filled while the table snaps to whole waves.
    const IRECT box = SnapBox(r);
    const IColor mark = ColorOf(Device, "Devices.Distortion.WaveTable.Slider", IColor(255, 128, 0, 255));
    const float corner = 0.2f * std::min(box.W(), box.H());
    if (Device.mWaveTable.SnapToFullWave) g.FillRoundRect(IPattern(mark), box, corner);
    g.DrawRoundRect(IPattern(mark), box, corner, nullptr, 1.f);
    IText text = TextStyleWhite;
    text.mSize = 0.6f * box.H();
    g.DrawText(text, "SNAP", box);
}

void DistortionEditor::PreviewPress(float x, float y)
{
    const IRECT r = mPreview->Rect();
    if (SnapBox(r).ContainsEdges(x, y))
    {
        WaveTable& table = Device.mWaveTable;
        table.SnapToFullWave = !table.SnapToFullWave;
        table.UpdateBufferedDSP();
        Device.mChanged = true;
        Device.mNeedsUpdateFunc();
    }
    else if (Device.mFrame)
        Device.mFrame->mShowSidePanel(!Device.mSidePanelIsOpen, -1.f);
    if (!mPreview->Hidden) mPreview->RePaint(nullptr);
}

void DistortionEditor::PreviewOver(float x, float y)
{
    const IRECT r = mPreview->Rect();
    if (r.ContainsEdges(x, y) && Device.mHub) Device.mHub->SetToolTip(r, kPreviewTip);
}

void DistortionEditor::PreviewOut()
{
    if (!mPreview->Hidden) mPreview->RePaint(nullptr);
    RepaintLaneTable(Device);
}

} // namespace ZADRIX
