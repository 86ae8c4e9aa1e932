// The drawing of a device's tile in the device table.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{

// Draws one device's tile in the device table. DrawTile first calls UpdatGUIVariables, which
// recomputes every rectangle and mFrameUnit for the current tile rect. It then fills the
// background, strokes the border, writes the label and clips the device's symbol to a rounded box.
// Next it hands off to one helper per control, from power switch to collapse count. Most helpers
// draw into a layer whose opacity follows the editor's mouse-out blend unless their element is
// active. A tile with a parent oscillator is drawn inside a layer, so a notch can be cut out of
// its left edge before the layer is shown.
bool Inside(const IRECT& r, float x, float y)
{
    return r.ContainsEdges(x, y);
}

// A pattern laid over r at angle degrees.
IPattern Laid(ZadrixColor& color, const IRECT& r, float angle)
{
    return SetGradientRect(color.Resolve().Pattern(), r, angle, false);
}

// Multiplies each colour channel by f, truncating and clamping to 0..255 while alpha stays. For
// example, R=200 with f=0.7 gives 140, and with f=1.5 gives 300, clamped to 255.
IColor ScaledRGB(const IColor& c, float f)
{
    auto channel = [f](int v) { return std::clamp(static_cast<int>(v * f), 0, 255); };
    return IColor(c.A, channel(c.R), channel(c.G), channel(c.B));
}

// Draws into a layer over r, then shows the layer at the given opacity.
template <class F> void InLayer(IGraphics& g, const IRECT& r, float opacity, F&& draw)
{
    // Written as !(x > 0) so that zero, negative and NaN sizes all skip drawing. The layer is
    // padded by one pixel so antialiased edges are not cut off.
    if (!(r.W() > 0.f) || !(r.H() > 0.f)) return;
    g.StartLayer(nullptr, r.GetPadded(1.f));
    draw();
    ILayerPtr layer = g.EndLayer();
    const IBlend blend(EBlend::Default, std::clamp(opacity, 0.f, 1.f));
    g.DrawLayer(layer, &blend);
}

} // namespace

// Returns a strip at the bottom of r whose height is 0.8 of its width, for gradients to be laid
// over. For r 100 wide with B=300, the strip runs from 220 to 300.
IRECT DeviceFrame::LightRect(const IRECT& r) const
{
    return IRECT(r.L, r.B - 0.8f * r.W(), r.R, r.B);
}

// An active pattern keeps its stops, with saturation raised by 1.05 through a colour at 45
// degrees. An inactive one is desaturated stop by stop to 0.9, then collapsed to one solid colour:
// the first stop at 70% brightness. An empty pattern therefore comes back solid black.
IPattern DeviceFrame::ActivityAdjusted(const IPattern& pattern, bool active) const
{
    if (active)
    {
        ZadrixColor color("", pattern, IBlend(), 45.f);
        return AdjustSaturation(color, 1.05f, 1.05f, 1.f).Pattern();
    }
    IPattern paler = pattern;
    for (int i = 0; i < paler.NStops(); ++i)
        paler.GetStop(i).mColor = AdjustSaturation(paler.GetStop(i).mColor, 0.9f);
    const IColor first = paler.NStops() > 0 ? paler.GetStop(0).mColor : COLOR_BLACK;
    return IPattern(ScaledRGB(first, 0.7f));
}

// Draws the whole tile into R and stores the light angle that the later helpers reuse.
void DeviceFrame::DrawTile(IGraphics& g, const IRECT& R)
{
    // Must run first, because every rectangle, mFrameUnit and mFrameRadius used below and in the
    // helpers comes from it.
    UpdatGUIVariables(R);
    ChainWindow* window = Window();
    DeviceManagerEditor* editor = ManagerEditor();
    const DeviceManager* manager = Manager();

    // Gradients follow the light of a point far below the window's middle.
    const float dx = R.MW() - g.Width() / 2.f, dy = R.MH() - 4.f * g.Height();
    // Negated because screen y grows downward, so the angle is measured counter-clockwise in
    // degrees.
    float angle = -std::atan2(dy, dx) * 180.f / std::numbers::pi_v<float>;
    // The double fmod maps any angle into [0, 360). For example, -90 becomes -90 + 360 = 270, and
    // 450 becomes 90.
    angle = std::fmod(std::fmod(angle, 360.f) + 360.f, 360.f);
    mLightAngle = angle;

    // With no editor, the fading controls are drawn at full opacity.
    const float fade = editor ? editor->GetMouseOutTimerBlend() : 1.f;
    const bool tableHovered = manager && manager->mDeviceTable.TablePlane.MouseIsOver;
    mDeviceColor.SetIPattern(SetGradientRect(mDeviceColor.Pattern(), mFrameRect, 45.f, false));
    mDeviceColor.Alias = nullptr;
    mDeviceColor.Name.clear();

    const bool selected = Device.DeviceIsSelected();
    const bool active = Device.mDeviceIsOn && Device.mParentPathIsOn();
    // A device with no DSP is treated as an effect, here and in UpdatGUIVariables.
    const bool effect = !Device.mDSP || Device.mDSP->mIsEffect;
    ZadrixColor& borderColor = manager && manager->mIsWaveDesignerChain
                                   ? PaletteColor(window, "DeviceCtrl.Border.WTD")
                                   : PaletteColor(window, "DeviceCtrl.Border");
    const IPattern borderBase = Laid(borderColor, LightRect(mInnerRect), borderColor.Angle);

    const bool linked = mParentOscillator != nullptr;
    const IRECT layerRect = R.GetPadded(R.W() / 17.f + 4.f * mFrameUnit, 0.f, 0.f, 0.f);
    // Only linked tiles are drawn into a layer, so the DstOut erasing at the end removes pixels of
    // this tile alone.
    if (linked) g.StartLayer(nullptr, layerRect);

    // background
    ZadrixColor& bg =
        active ? PaletteColor(window, "DeviceCtrl.BG.On") : PaletteColor(window, "DeviceCtrl.BG.Off");
    // The gradient spans mFrameRect while the fill covers only the inset mInnerRect, so the colour
    // stays aligned with the tile's outer bounds.
    g.FillRoundRect(Laid(bg, mFrameRect, bg.Angle), mInnerRect, mFrameRadius);

    // border
    IPattern border = ActivityAdjusted(borderBase, active);
    // Unselected effects get a border toned down by AdjustColorPattern with 0.8. Generators keep
    // their border as it is.
    if (!selected && effect) border = AdjustColorPattern(border, 0.8f, false);
    // Selection overrides both adjustments above, using the selected-border colour laid at the
    // stored light angle.
    if (selected)
    {
        ZadrixColor& chosen = PaletteColor(window, "DeviceCtrl.Border.Selected");
        border = Laid(chosen, LightRect(mInnerRect), mLightAngle);
    }
    // The selected border is one frame unit wide; otherwise it is 0.75 of a unit.
    g.DrawRoundRect(border, mInnerRect, mFrameRadius, nullptr, selected ? mFrameUnit : 0.75f * mFrameUnit);

    // label
    DrawTextInsideRect(g, mLabelRect, Device.Name(), TextStyleWhite);

    // symbol
    if (mDeviceIconDrawFunc)
    {
        // In a full-size tile the symbol stops at the pin's top, so it does not run into the
        // footer. A minified tile lets it use the whole body.
        const IRECT area =
            mIsMinified() ? mBodyRect : IRECT(mBodyRect.L, mBodyRect.T, mBodyRect.R, mPinRect.T);
        // e is the largest scale at which a 40:10 box fits the area. For an area of 200×30, e =
        // min(5, 3) = 3, giving a 120×30 box.
        const float e = std::min(area.W() / 40.f, area.H() / 10.f);
        if (e > 0.f)
        {
            const IRECT box = area.GetCentredInside(40.f * e, 10.f * e);
            // The symbol is drawn into one layer and a rounded black box into a second. The second
            // layer then acts as a mask, so the symbol's corners are rounded without changing the
            // symbol's own drawing.
            g.StartLayer(nullptr, box);
            mDeviceIconDrawFunc(g, box);
            ILayerPtr content = g.EndLayer();
            g.StartLayer(nullptr, box);
            g.FillRoundRect(IPattern(COLOR_BLACK), box, 0.2f * std::min(box.W(), box.H()));
            ILayerPtr mask = g.EndLayer();
            ClipLayerMask(g, content, mask, nullptr, nullptr);
        }
    }

    // The controls are drawn after the label and symbol, so they stay on top of them.
    DrawPowerSymbol(g, mOnOffRect, Device.mDeviceIsOn);
    DrawSolo(g, mSoloRect, Device.mDeviceIsSolo, fade);
    DrawDelete(g, mDeleteRect, tableHovered, fade);
    DrawPin(g, active, selected, fade);
    DrawOscSettings(g, fade);
    DrawCollapse(g, Device.mDeviceIsOn);

    if (linked)
    {
        // Matches the border width used above, so the notch's ring is as thick as the tile's
        // border.
        const float unit = mFrameUnit * (selected ? 1.f : 0.75f);
        const float w = R.W() / 17.f, h = R.H() / 3.f;
        // The notch is centred just left of the tile's left edge. It is 1/17 of the tile wide and
        // a third of it high.
        const float cx = R.L - 0.3f * unit;
        const IRECT small(cx - w / 2.f, R.MH() - h / 2.f, cx + w / 2.f, R.MH() + h / 2.f);
        g.FillRoundRect(border, small.GetPadded(unit), 0.2f * small.H());
        // DstOut removes what is already in the layer. It clears the notch's inside and a 3-pixel
        // strip left of R, leaving only a ring of border colour around the notch.
        const IBlend erase(EBlend::DstOut, 1.f);
        g.FillRect(IPattern(COLOR_BLACK), small, &erase);
        g.FillRect(IPattern(COLOR_BLACK), IRECT(R.L - 3.f, R.T, R.L, R.B), &erase);
        ILayerPtr layer = g.EndLayer();
        g.DrawLayer(layer);
    }
}

// Draws a 300-degree arc with a vertical stem from 5% to 35% of the square's height. Both strokes
// use round caps, and their width is 10% of the square. When off, the symbol is white at 20% layer
// opacity.
void DeviceFrame::DrawPowerSymbol(IGraphics& g, const IRECT& r, bool on)
{
    const IRECT square = r.GetCentredSquare().GetScaledAboutCentre(0.9f);
    const float s = square.W();
    if (!(s > 0.f)) return;
    const IColor color = on ? PaletteFirstColor(Window(), "DeviceCtrl.Switch.On") : COLOR_WHITE;
    const IBlend blend(EBlend::Default, on ? 1.f : 0.2f);
    InLayer(g, square, blend.mWeight,
            [&]
            {
                IStrokeOptions round;
                round.mCapOption = ELineCap::Round;
                g.PathClear();
                g.PathArc(square.MW(), square.MH(), 0.35f * s, -330.f, -30.f);
                g.PathStroke(IPattern(color), 0.1f * s, round);
                g.PathClear();
                g.PathMoveTo(square.MW(), square.T + 0.05f * s);
                g.PathLineTo(square.MW(), square.T + 0.35f * s);
                g.PathStroke(IPattern(color), 0.1f * s, round);
            });
}

// Draws an "S" in a rounded square. A soloed device shows full-opacity yellow, and an unsoloed one
// shows white at 20% inside a layer faded by fade. Generators get a filled square with the letter
// in the tile's background colour; effects get an outline with a letter of the same colour.
void DeviceFrame::DrawSolo(IGraphics& g, const IRECT& r, bool soloed, float fade)
{
    const IRECT square = r.GetCentredSquare().GetScaledAboutCentre(0.9f);
    const float s = square.W();
    if (!(s > 0.f)) return;
    const IColor color = soloed ? COLOR_YELLOW : COLOR_WHITE;
    const float opacity = soloed ? 1.f : 0.2f;
    const bool generator = Device.mDSP && !Device.mDSP->mIsEffect;
    InLayer(g, square, soloed ? 1.f : fade,
            [&]
            {
                const IBlend blend(EBlend::Default, opacity);
                IText letter = TextStyleWhite;
                if (generator)
                {
                    g.FillRoundRect(IPattern(color), square, 0.2f * s, &blend);
                    letter.mFGColor =
                        PaletteFirstColor(Window(), Device.mDeviceIsOn ? PaletteKey("DeviceCtrl.BG.On")
                                                                       : PaletteKey("DeviceCtrl.BG.Off"));
                    DrawTextInsideRect(g, square, "S", letter, nullptr, 0.8f);
                }
                else
                {
                    g.DrawRoundRect(IPattern(color), square, 0.2f * s, &blend, 1.f);
                    letter.mFGColor = color;
                    DrawTextInsideRect(g, square, "S", letter, &blend, 0.8f);
                }
            });
}

// The button is 75% of r's width and 90% of its height, pushed 95% of the way toward r's right
// edge. For r.W = 40, w = 30 and left = L + 9.5. It shows fully while armed or while the table is
// hovered, and gets a red backing while armed.
void DeviceFrame::DrawDelete(IGraphics& g, const IRECT& r, bool tableHovered, float fade)
{
    const float w = 0.75f * r.W(), h = 0.9f * r.H();
    const float left = r.L + (r.W() - w) * 0.95f;
    const IRECT button(left, r.MH() - h / 2.f, left + w, r.MH() + h / 2.f);
    InLayer(g, button, mDeleteArmed || tableHovered ? 1.f : fade,
            [&]
            {
                if (mDeleteArmed)
                    g.FillRoundRect(IPattern(COLOR_RED), button, 0.2f * std::min(button.W(), button.H()));
                if (mTrashIcon) mTrashIcon->Draw(g, button, nullptr, 0.8f, 0.5f, 0.5f, false);
            });
}

// The bar is inset half a frame unit on the left, right and bottom. An unpinned device fills it
// with the on-background colour at mInactiveWeight opacity. A pinned one gets white at a fifth of
// that weight, plus a palette outline when the device is not selected.
void DeviceFrame::DrawPin(IGraphics& g, bool active, bool selected, float fade)
{
    const float half = mFrameUnit / 2.f;
    const IRECT bar(mPinRect.L + half, mPinRect.T, mPinRect.R - half, mPinRect.B - half);
    if (!(bar.W() > 0.f) || !(bar.H() > 0.f)) return;
    const float radius = 0.2f * std::min(bar.W(), bar.H());
    const IRECT light(bar.L, bar.B - bar.W(), bar.R, bar.B);
    ChainWindow* window = Window();
    InLayer(g, bar, Device.mIsPinned ? 1.f : fade,
            [&]
            {
                if (!Device.mIsPinned)
                {
                    const IBlend blend(EBlend::Default, Device.mInactiveWeight);
                    g.FillRoundRect(
                        ActivityAdjusted(Laid(PaletteColor(window, "DeviceCtrl.BG.On"), light, mLightAngle),
                                         active),
                        bar, radius, &blend);
                    return;
                }
                const IBlend blend(EBlend::Default, 0.2f * Device.mInactiveWeight);
                g.FillRoundRect(IPattern(COLOR_WHITE), bar, radius, &blend);
                if (!selected && window)
                {
                    const IRECT outline = bar.GetPadded(-mFrameUnit / 2.f);
                    g.DrawRoundRect(ActivityAdjusted(Laid(window->PinOutline, light, mLightAngle), active),
                                    outline, 0.2f * std::min(outline.W(), outline.H()), nullptr, mFrameUnit);
                }
            });
}

// Sets the adjuster look's colours before every draw: the lamp uses the chosen swatch, or the
// device colour when there are none. The look is then drawn through DrawAdjusterModelWith, so the
// model receives the rects it is hit-tested against. It is fully opaque while the oscillogram is
// on.
void DeviceFrame::DrawOscSettings(IGraphics& g, float fade)
{
    const float half = mFrameUnit / 2.f;
    const IRECT rect(mOSCSettingsRect.L + half, mOSCSettingsRect.T, mOSCSettingsRect.R - half,
                     mOSCSettingsRect.B - half);
    if (!(rect.W() > 0.f) || !(rect.H() > 0.f)) return;
    ChainWindow* window = Window();
    DrawAdjusterModel& adjuster = Device.mOscillogramAdjuster;
    // The swatch at the clamped index: a stored index never reaches past the swatches.
    const ZadrixColor& swatch =
        mOSCColors.empty() ? mDeviceColor : mOSCColors[static_cast<std::size_t>(ClampedColorIndex())];
    mOscillogramLook.LampOnColor = swatch;
    mOscillogramLook.BarColor = PaletteColor(window, "DeviceCtrl.ShadowField");
    mOscillogramLook.LampAreaColor = PaletteColor(window, "DeviceCtrl.ShadowField");
    const float none = std::numeric_limits<float>::lowest();
    InLayer(g, rect, adjuster.IsOn ? 1.f : fade,
            [&]
            { DrawAdjusterModelWith(mOscillogramLook, adjuster, g, rect, IRECT(none, none, none, none)); });
}

// Shows the number of sub-devices, and nothing when there are none or no manager. The hover test
// uses the live mouse position, so the highlight appears even without a hover callback. Collapse
// state 0 shows the count alone. Any other state shows it in orange in the left 60%, with a
// triangle at -90 degrees beside it.
void DeviceFrame::DrawCollapse(IGraphics& g, bool on)
{
    const DeviceManager* manager = Manager();
    if (!manager) return;
    const std::size_t n = manager->GetDeviceChildren(&Device).size();
    if (n == 0) return;
    const IRECT& r = mCollapseRect;
    float mx = -1.f, my = -1.f;
    g.GetMouseLocation(mx, my);
    const bool hovered = Inside(r, mx, my);
    if (hovered)
    {
        const IRECT box(r.L, r.MH() - 0.45f * r.H(), r.L + 0.95f * r.W(), r.MH() + 0.45f * r.H());
        const IBlend blend(EBlend::Default, 0.2f);
        g.FillRoundRect(IPattern(COLOR_WHITE), box, 0.2f * std::min(r.W(), r.H()), &blend);
    }
    IText text = TextStyleWhite;
    const std::string count = NumToString(static_cast<int>(n));
    if (Device.mCollapseState == 0)
    {
        ChainWindow* window = Window();
        text.mFGColor = hovered ? PaletteFirstColor(window, on ? PaletteKey("DeviceCtrl.BG.On")
                                                               : PaletteKey("DeviceCtrl.BG.Off"))
                                : PaletteFirstColor(window, "DeviceCtrl.Function.Fade");
        DrawTextInsideRect(g, r, count, text);
        return;
    }
    text.mFGColor = COLOR_ORANGE;
    DrawTextInsideRect(g, IRECT(r.L, r.T, r.L + 0.6f * r.W(), r.B), count, text);
    const float h = r.H();
    const float left = r.MW() + 0.1f * h;
    DrawTriangleInRectV2(g, IRECT(left, r.MH() - 0.1f * h, left + 0.5f * h, r.MH() + 0.1f * h),
                         IPattern(COLOR_ORANGE), nullptr, -90.f, 0.f);
}

} // namespace ZADRIX
