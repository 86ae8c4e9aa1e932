/*
 * Draws the clipper's part of the editor: its icon, its lanes' colours, and a plane row holding a
 * view of its transfer curve. Construct makes each value change repaint the lanes and gives the
 * plane a draw function that writes the lanes' static values into the clipper's math before
 * DrawClippingCurve reads it. That method fits a square into the plane, fills a rounded
 * background, and draws the ceiling line and the curve from CurvePoints, both mapped through
 * ViewTop so they share one vertical scale.
 */
#include "devices/clipper/clipper_editor.h"

#include <algorithm>

#include "devices/chain/device_frame_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "framework/graphics/igraphics.h"

namespace ZADRIX
{

namespace
{
// A clipping curve under a flat line.
const char* const kClipSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="111" height="57" viewBox="0 0 111 57">)"
    R"(<path d="M6 51 L40 17 Q46 11 54 11 L105 11" fill="none" stroke="#fff" stroke-width="5" )"
    R"(stroke-linecap="round" stroke-linejoin="round"/>)"
    R"(<path d="M6 6 L105 6" stroke="#fff" stroke-width="2" stroke-dasharray="4 4"/>)"
    R"(</svg>)";

float Clamp01(float v)
{
    return std::clamp(v, 0.f, 1.f);
}
} // namespace

PelvonarClipper::PelvonarClipper() = default;
PelvonarClipper::~PelvonarClipper() = default;

void PelvonarClipper::ConstructEditor()
{
    mEditor = std::make_unique<ClipperEditor>(*this);
    mEditor->Construct();
}

float ClipperEditor::ViewTop(float ceiling)
{
    // The top is the ceiling over 0.33, at most 1.5 and always above the ceiling: ceiling 0.2
    // gives about 0.606, placing the ceiling line a third up the view; ceiling 0.6 gives 1.5;
    // ceiling 0 gives 1e-6, so dividing by the top never divides by zero.
    return std::max(ceiling + 1e-6f, std::min(ceiling / 0.33f, 1.5f));
}

std::vector<std::pair<double, double>> ClipperEditor::CurvePoints(const PelvonarClipper::ClipperMath& math,
                                                                  const IRECT& square)
{
    std::vector<std::pair<double, double>> points;
    const float S = square.W();
    const int n = static_cast<int>(S);
    // A square under one pixel wide gets no points, and the view then shows only the ceiling line.
    if (n < 1) return points;
    const float cf = static_cast<float>(math.Ceiling);
    const float top = ViewTop(cf);
    points.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // One point can stand at the start only.
        const double u = n > 1 ? 2.0 * i / (n - 1) : 0.0;
        const float y = std::clamp(static_cast<float>(math.GetClippingCurveY(u)), 0.f, top);
        // x starts (1 - ceiling) half-squares from the left and spans one square width as u runs 0
        // to 2: with ceiling 1 the curve runs from the left edge to the right edge.
        const double px = square.L + (S / 2.0) * (1.0 - cf) + u * S / 2.0;
        // y is clamped to [0, top] first, so 0 maps to the square's bottom and top to its top.
        const double py = square.T + (square.B - square.T) * Clamp01((top - y) / top);
        points.emplace_back(px, py);
    }
    return points;
}

void PelvonarClipper::Clipper::DrawClippingCurve(IGraphics& g, const IRECT& r) const
{
    // The largest square that fits the plane, centred in it.
    const float S = std::min(r.W(), r.H());
    const IRECT square = r.GetCentredInside(S);
    const float cf = static_cast<float>(mMath.Ceiling);
    const float top = ClipperEditor::ViewTop(cf);
    const std::vector<std::pair<double, double>> points = ClipperEditor::CurvePoints(mMath, square);

    g.FillRoundRect(IPattern(mSettings.BackgroundColor), square, 0.2f * S);
    DrawInRoundedSquare(
        g, square, 0.2f * S,
        [&]
        {
            // The ceiling line uses the same mapping as the curve's points, so the curve flattens
            // exactly on it.
            const float yc = square.T + (square.B - square.T) * Clamp01((top - cf) / top);
            g.DrawLine(IPattern(mSettings.CeilingColor), square.L, yc, square.R, yc, nullptr, 2.f);
            if (points.empty()) return;
            g.PathClear();
            g.PathMoveTo(static_cast<float>(points.front().first), static_cast<float>(points.front().second));
            for (const auto& [x, y] : points)
                g.PathLineTo(static_cast<float>(x), static_cast<float>(y));
            g.PathStroke(IPattern(mSettings.CurveColor), 2.f);
        });
}

void ClipperEditor::Construct()
{
    // Every value change redraws the lanes with the curve view among them.
    Device.mNeedsUpdateFunc = [this]
    {
        Device.MarkNeedsUpdate();
        RepaintLaneTable(Device);
    };
    Device.mFrame->mDeviceIconDrawFunc = [](IGraphics& g, const IRECT& r)
    { DrawEmbeddedSVG(g, r, "ClipSVG", kClipSVG, 0.7f); };
    LinkLaneColor(*Device.mCeilingLane, PelvonarClipper::kCeilingSpec);
    LinkLaneColor(*Device.mRatioLane, PelvonarClipper::kRatioSpec);
    LinkLaneColor(*Device.mSoftnessLane, PelvonarClipper::kSoftnessSpec);

    mCurveView = AddPlaneRow(Device, std::string(PelvonarClipper::kName) + ":CLIP-Curve", 4.0);
    mCurveView->RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane& plane, const IRECT&)
        {
            // The view shows the static values, whatever the lanes follow.
            Device.mClipper.mMath = Device.StaticMath();
            // DrawClippingCurve reads mClipper.mMath, so the static math must be stored there
            // before the call.
            Device.mClipper.DrawClippingCurve(g, plane.Rect());
        }));
}

} // namespace ZADRIX
