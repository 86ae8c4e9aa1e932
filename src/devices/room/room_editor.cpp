/*
 * Draws the reverb picture and builds the room's editor. MoonRects lays out six half-moons from
 * the size and time fractions. DrawRoomUI draws them from one embedded SVG inside a rounded
 * square, with the right three turned round. RoomEditor::Construct makes every value change
 * repaint the lanes, draws the same picture as the title icon without a background, links the lane
 * colours and adds a picture row drawn with its background. Both drawers read the fractions from
 * the lanes at draw time.
 */
#include "devices/room/room_editor.h"

#include <algorithm>

#include "devices/chain/device_frame_editor.h"
#include "devices/effect_common/effect_editor.h"
#include "foundation/drawing/image_drawing.h"
#include "framework/graphics/igraphics.h"

namespace ZADRIX
{

namespace
{
// A half-moon opening to the right.
const char* const kHalfMoonSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="50" height="200" viewBox="0 0 50 200">)"
    R"(<path d="M46 6 A44 94 0 0 0 46 194 A30 94 0 0 1 46 6 Z" fill="#fff"/>)"
    R"(</svg>)";

// The moon's own rectangle: the box fitted with the SVG's aspect, centred, then scaled about its
// centre.
IRECT FitMoon(const IRECT& box, float svgW, float svgH, float scale)
{
    // The fit keeps the SVG's aspect: for a 30 x 80 box and a 50 x 200 SVG, fit = min(0.6, 0.4) =
    // 0.4, giving 20 x 80. An SVG with no size falls back to the box itself.
    const float fit = svgW > 0.f && svgH > 0.f ? std::min(box.W() / svgW, box.H() / svgH) : 1.f;
    const float w = svgW > 0.f ? svgW * fit : box.W();
    const float h = svgH > 0.f ? svgH * fit : box.H();
    return box.GetCentredInside(w, h).GetScaledAboutCentre(scale);
}
} // namespace

// Defined here, where RoomEditor is a complete type, because the unique_ptr member needs it to be
// destroyed.
PelvonarRoom::PelvonarRoom() = default;
PelvonarRoom::~PelvonarRoom() = default;

void PelvonarRoom::ConstructEditor()
{
    mEditor = std::make_unique<RoomEditor>(*this);
    mEditor->Construct();
}

std::array<IRECT, 6> RoomEditor::MoonRects(const IRECT& r, double sizeFrac, double timeFrac, float svgW,
                                           float svgH)
{
    const float W = r.W(), H = r.H();
    // The margin shrinks as the time grows: with W = 200, time 0 puts the groups 30 in from each
    // side, and time 1 puts them at the edges, so a longer reverb spreads the moons wider.
    const float spread = 0.15f * static_cast<float>(1.0 - std::clamp(timeFrac, 0.0, 1.0));
    const float left = r.L + spread * W;
    const float right = r.L + (1.f - spread) * W;
    const float centre = r.L + 0.5f * W;
    const float middle = r.T + H / 2.f;
    // Size 0 draws the moons at half size and size 1 at full size.
    const float scale = 0.5f + 0.5f * static_cast<float>(std::clamp(sizeFrac, 0.0, 1.0));

    std::array<IRECT, 6> moons;
    auto moon = [&](float slotL, float slotR, float q)
    {
        // q scales the moon's box down from its whole slot, so smaller moons sit inside the same
        // slot.
        const float w = q * (slotR - slotL), h = q * H;
        const float cx = (slotL + slotR) / 2.f;
        return FitMoon(IRECT(cx - w / 2.f, middle - h / 2.f, cx + w / 2.f, middle + h / 2.f), svgW, svgH,
                       scale);
    };
    // The left half is split into three slots, and k = 1 is the outermost. Its q of 1, 2/3 and 1/3
    // makes the outer moons the largest.
    const float third = (centre - left) / 3.f;
    for (int k = 1; k <= 3; ++k)
        moons[static_cast<std::size_t>(k - 1)] =
            moon(left + (k - 1) * third, left + k * third, 1.f - (k - 1) / 3.f);
    const float rightThird = (right - centre) / 3.f;
    // The right half mirrors the left: j = 0 takes slot 3, the outermost, with q = 1, so moons[3]
    // matches moons[0].
    for (int j = 0; j < 3; ++j)
    {
        const int slot = 3 - j; // the outermost first
        moons[static_cast<std::size_t>(3 + j)] =
            moon(centre + (slot - 1) * rightThird, centre + slot * rightThird, 1.f - j / 3.f);
    }
    return moons;
}

void PelvonarRoom::RoomReverbUI::DrawRoomUI(IGraphics& g, const IRECT& r, double sizeFrac, double timeFrac,
                                            bool background) const
{
    // The corner radius is a fifth of the shorter side; the same radius is used for the background
    // and the clip.
    const float radius = 0.2f * std::min(r.W(), r.H());
    if (background) g.FillRoundRect(IPattern(IColor::FromColorCodeStr("#110D2D")), r, radius);
    // If the SVG does not load, only the background is drawn.
    const ISVG svg = LoadEmbeddedSVG(g, "HalfMoonSVG", kHalfMoonSVG);
    if (!svg.IsValid()) return;
    float svgW = 0.f, svgH = 0.f;
    svg.GetIntrinsicSize(svgW, svgH);
    const std::array<IRECT, 6> moons = RoomEditor::MoonRects(r, sizeFrac, timeFrac, svgW, svgH);
    DrawInRoundedSquare(g, r, radius,
                        [&]
                        {
                            for (std::size_t i = 0; i < moons.size(); ++i)
                            {
                                // Rotating by 180 degrees about the rect's centre turns the right
                                // moons to open the other way, so the two groups face each other.
                                if (i < 3)
                                    g.DrawSVG(svg, moons[i]);
                                else
                                    DrawFuncRotated(
                                        g, moons[i],
                                        [&svg](IGraphics& gg, const IRECT& m) { gg.DrawSVG(svg, m); }, 180.f,
                                        0.5f, 0.5f);
                            }
                        });
}

void RoomEditor::Construct()
{
    // Every value change redraws the lanes with the picture among them.
    Device.mNeedsUpdateFunc = [this]
    {
        // The repaint keeps the picture among the lanes in step with the new value.
        Device.MarkNeedsUpdate();
        RepaintLaneTable(Device);
    };
    Device.mFrame->mDeviceIconDrawFunc = [this](IGraphics& g, const IRECT& r)
    {
        const PelvonarRoom::PictureFractions f = Device.Fractions();
        Device.mPicture.DrawRoomUI(g, r, f.Size, f.Time, false);
    };
    LinkLaneColor(*Device.mSizeLane, PelvonarRoom::kSizeSpec);
    LinkLaneColor(*Device.mReverbTimeLane, PelvonarRoom::kReverbTimeSpec);
    LinkLaneColor(*Device.mPreDelayLane, PelvonarRoom::kPreDelaySpec);

    // The row's plane is kept in mPicture so its draw function can be attached.
    mPicture = AddPlaneRow(Device, std::string(PelvonarRoom::kName) + ":ReverbUI", 4.0);
    mPicture->RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane& plane, const IRECT&)
        {
            const PelvonarRoom::PictureFractions f = Device.Fractions();
            Device.mPicture.DrawRoomUI(g, plane.Rect(), f.Size, f.Time, true);
        }));
}

} // namespace ZADRIX
