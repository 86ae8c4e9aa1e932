/*
 * Holds the saturator device's editor side. SetCurve copies a Curve into the Saturator's fields,
 * and CurvePoints rebuilds a Curve from those fields to sample it once per pixel.
 * DrawSaturationCurve paints the background, the optional grid, that curve and the optional
 * ceiling line inside a rounded square. Construct wires the update callback, the device icon and
 * the lane colours, and adds a plane whose draw function sets the static curve on the Saturator
 * before drawing it. Data thus runs from StaticCurve through SetCurve and CurvePoints to the
 * plane.
 */
#include "devices/saturator/saturator_editor.h"

#include <algorithm>
#include <cmath>

#include "devices/chain/device_frame_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "framework/graphics/igraphics.h"

namespace ZADRIX
{

namespace
{
// A soft curve rising and bending over.
const char* const kSaturSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="52" height="14" viewBox="0 0 52 14">)"
    R"(<path d="M2 12 C14 12 16 2 26 2 C36 2 38 12 50 12" fill="none" stroke="#fff" stroke-width="1.5" )"
    R"(stroke-linecap="round"/>)"
    R"(</svg>)";
} // namespace

PelvonarSaturator::PelvonarSaturator() = default;
PelvonarSaturator::~PelvonarSaturator() = default;

void PelvonarSaturator::ConstructEditor()
{
    // Construct runs only after mEditor holds the editor, and it wires callbacks onto the device
    // it was made with.
    mEditor = std::make_unique<SaturatorEditor>(*this);
    mEditor->Construct();
}

void PelvonarSaturator::Saturator::SetCurve(const Curve& curve)
{
    DriveFactor = curve.A;
    Exponent = curve.E;
    // The pressure factor is stored as 2G+1, and CurvePoints takes it back by (P-1)/2: G 0.5 gives
    // 2.0, which gives 0.5 again.
    PressureFactor = 2.0 * curve.G + 1.0;
}

std::vector<std::pair<double, double>> SaturatorEditor::CurvePoints(const PelvonarSaturator::Saturator& view,
                                                                    const IRECT& square)
{
    std::vector<std::pair<double, double>> points;
    const int n = static_cast<int>(square.W());
    // One point per pixel of width; fewer than two pixels give no points, because x is spaced by
    // n-1.
    if (n < 2) return points;
    PelvonarSaturator::Curve curve;
    curve.A = view.DriveFactor;
    curve.E = view.Exponent;
    curve.G = (view.PressureFactor - 1.0) * 0.5;
    const double s = square.W();
    points.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // x runs from -2 to 2: with n 101, i 50 gives 0.
        const double x = static_cast<double>(i) / (n - 1) * 4.0 - 2.0;
        // The view keeps its curve finite where the render's normalisation would not be.
        const double y = curve.Saturate(x, view.Ceiling, 0.1);
        // x from -2 to 2 maps from left to right across the square, and y is flipped so that 2
        // sits at the top and 0 at the middle.
        points.emplace_back(square.L + (x + 2.0) / 4.0 * s, square.T + (2.0 - y) / 4.0 * s);
    }
    return points;
}

void PelvonarSaturator::Saturator::DrawSaturationCurve(IGraphics& g, const IRECT& r, double gridStep) const
{
    // The largest square that fits in r, centred, so both axes share one scale.
    const float side = std::min(r.W(), r.H());
    const IRECT square = r.GetCentredInside(side);
    const float radius = 0.2f * side;
    const Settings& look = mSettings;
    const std::vector<std::pair<double, double>> points = SaturatorEditor::CurvePoints(*this, square);
    DrawInRoundedSquare(g, square, radius,
                        [&]
                        {
                            g.FillRoundRect(IPattern(look.Colors[0]), square, radius);
                            if (look.Flags[kGridFlag] && gridStep > 0.0)
                            {
                                const IPattern grid(ScaledColor(look.Colors[0], 2.f));
                                // The small tolerance keeps the line at +2 despite rounding in the
                                // sum: a step of 1 gives lines at -2, -1, 0, 1 and 2.
                                for (double v = -2.0; v <= 2.0 + 1e-9; v += gridStep)
                                {
                                    // The same value-to-pixel mapping as CurvePoints, so the grid
                                    // lines up with the curve.
                                    const float f = static_cast<float>((v + 2.0) / 4.0);
                                    const float x = square.L + f * side, y = square.T + f * side;
                                    g.DrawLine(grid, x, square.T, x, square.B, nullptr, 1.f);
                                    g.DrawLine(grid, square.L, y, square.R, y, nullptr, 1.f);
                                }
                            }
                            // The points are empty when the square is under two pixels wide, and
                            // then no path is drawn.
                            if (!points.empty())
                            {
                                g.PathClear();
                                g.PathMoveTo(static_cast<float>(points.front().first),
                                             static_cast<float>(points.front().second));
                                for (const auto& [x, y] : points)
                                    g.PathLineTo(static_cast<float>(x), static_cast<float>(y));
                                g.PathStroke(IPattern(look.Colors[1]), 1.f);
                            }
                            if (look.Flags[kCeilingLineFlag])
                            {
                                // The ceiling uses the curve's vertical scale: a ceiling of 1 lies
                                // a quarter of the side below the top.
                                const float y = square.T + static_cast<float>((2.0 - Ceiling) / 4.0) * side;
                                g.DrawDottedLine(IPattern(look.Colors[6]), square.L, y, square.R, y, nullptr,
                                                 1.f, 2.f);
                            }
                        });
}

void SaturatorEditor::Construct()
{
    // Every value change redraws the lanes with the curve view among them.
    Device.mNeedsUpdateFunc = [this]
    {
        // The device is marked first, then the lane table repaints; the curve view is among its
        // lanes.
        Device.MarkNeedsUpdate();
        RepaintLaneTable(Device);
    };
    Device.mFrame->mDeviceIconDrawFunc = [](IGraphics& g, const IRECT& r)
    { DrawEmbeddedSVG(g, r, "SaturSVG", kSaturSVG, 1.f); };
    // Each lane takes the colour of its own parameter spec.
    LinkLaneColor(*Device.mDriveLane, PelvonarSaturator::kDriveSpec);
    LinkLaneColor(*Device.mPressureLane, PelvonarSaturator::kPressureSpec);
    LinkLaneColor(*Device.mShapeLane, PelvonarSaturator::kShapeSpec);

    // The row's name is the device name with a curve suffix.
    mCurveView = AddPlaneRow(Device, std::string(PelvonarSaturator::kName) + ":SAT-Curve", 4.0);
    mCurveView->RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane& plane, const IRECT&)
        {
            // The view shows the static values, whatever the lanes follow.
            Device.mSaturator.SetCurve(Device.StaticCurve());
            // The order matters: DrawSaturationCurve reads the fields SetCurve has just written.
            Device.mSaturator.DrawSaturationCurve(g, plane.Rect(), kGridStep);
        }));
}

} // namespace ZADRIX
