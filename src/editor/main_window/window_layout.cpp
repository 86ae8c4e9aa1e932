/*
 * Pure geometry for the main window: each function turns rectangles and factors into rectangles,
 * reading no state. FitScale and Centred are the shared helpers that fit a box of fixed
 * proportions into a rectangle and centre it, and most of the functions below are built on them.
 * The menu inset, the options area and the master output block each derive their sizes from the
 * window's rectangle.
 */
#include "editor/main_window/window_layout.h"

#include <algorithm>
#include <cmath>

namespace ZADRIX::WindowLayout
{

namespace
{

// A box of a x b fitted into r: the scale is r's width over a, or its height over b when the
// height is the tighter.
float FitScale(const IRECT& r, float a, float b)
{
    // Example: a 300 x 100 rectangle and a 200 x 100 box give k = 1.5 by width, but 150 exceeds
    // the height, so k drops to 1.
    float k = r.W() / a;
    if (r.H() < b * k) k = r.H() / b;
    return k;
}

IRECT Centred(const IRECT& r, float w, float h)
{
    return IRECT(r.MW() - w / 2.f, r.MH() - h / 2.f, r.MW() + w / 2.f, r.MH() + h / 2.f);
}

} // namespace

// The fitted box is anchored at r's top left corner, not centred.
IRECT FitBox(const IRECT& r, float a, float b)
{
    const float k = FitScale(r, a, b);
    return IRECT(r.L, r.T, r.L + a * k, r.T + b * k);
}

IRECT BackgroundLogoRect(const IRECT& r)
{
    // The logo is a tenth of a fitted 200 x 100 box each way: in a 400 x 100 rectangle k is 1, so
    // the logo is 20 x 10, centred.
    const float k = FitScale(r, 200.f, 100.f);
    return Centred(r, 20.f * k, 10.f * k);
}

float MenuInset(const IRECT& window)
{
    const double w = window.W(), h = window.H();
    // The inset follows the tighter of width over kPhi and height over 6.854102, so the narrower
    // side of the window governs it.
    return static_cast<float>(kPhi * std::min(w / kPhi, h / 6.854102) / 16.18034);
}

IRECT MenuRect(const IRECT& window)
{
    // The menu's height uses 6.472136 here, while the inset uses 6.854102; the left and top are
    // inset, the right is not, and the bottom is pulled up by the inset.
    const double k = std::min(window.W() / kPhi, window.H() / 6.472136);
    const float d = MenuInset(window);
    return IRECT(window.L + d, window.T + d, static_cast<float>(window.L + kPhi * k),
                 static_cast<float>(window.T + 6.472136 * k - d));
}

IRECT MenuSidePanelRect(const IRECT& menu, float top, bool open, float widthFactor)
{
    // When open, the panel's width is widthFactor times the menu's right coordinate: with menu.R =
    // 200 and a factor of 0.5 it ends at 300.
    const float right = open ? menu.R * (1.f + widthFactor) : menu.R;
    return IRECT(menu.R, top, right, menu.B);
}

Margins DataMargins(const IRECT& window, const IRECT& menu, const IRECT& sidePanel, float span)
{
    // A zero, negative or NaN span gives empty margins instead of dividing by it.
    if (!(span > 0.f)) return {};
    const double menuW = menu.W();
    const double start = menu.R - window.L + kHalfOverPhi * menuW + sidePanel.W();
    const double end = kHalfOverPhiSquared * menuW;
    // Each value reduces to the pixel length over the span: a span of 1000 and a start of 125 give
    // a start margin of 0.125.
    return {static_cast<float>(1.0 - (span - start) / span), static_cast<float>(1.0 - (span - end) / span)};
}

IRECT OptionsRect(const IRECT& window, const IRECT& menu, float buttonTop)
{
    const float m = 0.024f * std::min(window.W(), window.H());
    // The left edge sits at the menu's right, at least one margin in, but no further than 60%
    // across the window.
    const float left = std::min(window.L + 0.6f * window.W(), std::max(menu.R, window.L + m));
    const float top = std::max(window.T + m, std::min(window.T + 0.25f * window.H(), buttonTop));
    const float right = std::max(window.R - 0.2f * window.W(), left);
    return IRECT(left, top, right, window.B - m);
}

OptionsTabs OptionsTabRects(const IRECT& O, const IRECT& button)
{
    // Example: with s = 200 and a 10-pixel gap between the button and the options area, f is
    // 0.025, so the first tab ends at 95 and the second starts at 105; f is capped at 0.1.
    float s = static_cast<float>(std::min(kPhi * 0.32 * O.W(), kPhi * 2.5 * button.H()));
    s = std::min(s, O.H());
    const float f = s <= 0.f ? 0.f : std::clamp(0.5f * (O.L - button.R) / s, 0.f, 0.1f);
    const float tw = static_cast<float>(s / 6.47213595499958);
    return {IRECT(O.L, O.T, O.L + tw, O.T + (0.5f - f) * s),
            IRECT(O.L, O.T + (0.5f + f) * s, O.L + tw, O.T + s)};
}

std::optional<IRECT> OptionsConfigRect(const IRECT& W, const IRECT& O, const OptionsTabs& tabs)
{
    const float m = 0.024f * std::min(W.W(), W.H());
    const float x0 = std::max({tabs.Config.R, tabs.Presets.R, O.L}) + m;
    const float width = std::min(W.R, O.R) - m - x0;
    // No configuration area when the tabs and the margins leave no positive width or height.
    if (!(width > 0.f)) return std::nullopt;
    const float y0 = std::max(W.T + 0.1f * W.H(), O.T);
    const float height = std::min(W.B - 0.1f * W.H(), O.B) - y0;
    if (!(height > 0.f)) return std::nullopt;
    const IRECT available(x0, y0, x0 + width, y0 + height);
    const float k = FitScale(available, 756.f, 356.f);
    return Centred(available, 756.f * k, 356.f * k);
}

IRECT KeyBoardRect(const IRECT& data, float menuWidth, double dataStartPixel, const IRECT& menu,
                   const IRECT& sidePanel, bool optionsShown)
{
    const float a = static_cast<float>(kHalfOverPhiSquared * menuWidth);
    const float b = static_cast<float>(kHalfOverPhi * menuWidth);
    const float x =
        static_cast<float>(std::clamp(dataStartPixel, static_cast<double>(std::min(data.L, data.R)),
                                      static_cast<double>(std::max(data.L, data.R))));
    // The strip sits with its left edge (a + b) / 2 before the data's start pixel, which is first
    // clamped into the data area.
    IRECT strip(x - (a + b) / 2.f, data.T, x - (a + b) / 2.f + a, data.B);
    if (sidePanel.R > strip.L) strip = IRECT(sidePanel.R, strip.T, sidePanel.R + a, strip.B);
    // The menu check runs after the side panel's, so the strip ends up past whichever of the two
    // reaches further right, unless the options are shown.
    if (menu.R > strip.L && !optionsShown) strip = IRECT(menu.R, strip.T, menu.R + a, strip.B);
    return strip;
}

IRECT GPhaseStartRect(float dataTop, double startPixel, double endPixel, double perc, float hk,
                      const IRECT& pv)
{
    // Example: perc 0.25 between pixels 100 and 500 puts the handle's centre at 200.
    const float x = static_cast<float>(startPixel + (endPixel - startPixel) * perc);
    IRECT h(x - hk / 4.f, dataTop, x + hk / 4.f, dataTop + hk);
    auto shift = [&h](float dx, float dy) { h = IRECT(h.L + dx, h.T + dy, h.R + dx, h.B + dy); };
    if (h.L < pv.L) shift(pv.L - h.L, 0.f);
    if (h.T < pv.T) shift(0.f, pv.T - h.T);
    // The right and bottom shifts run after the left and top ones, so a handle larger than pv ends
    // up flush with pv's right and bottom.
    if (h.R > pv.R) shift(pv.R - h.R, 0.f);
    if (h.B > pv.B) shift(0.f, pv.B - h.B);
    // The top is trimmed to keep the bottom 90% of the height.
    h.T = h.B - 0.9f * h.H();
    return h;
}

MasterOut MasterOutRects(const IRECT& W, float uiScaling, const std::array<float, 4>& factors,
                         float textSize02)
{
    MasterOut out;
    // The UI scaling stays between 1 and 2 whatever the factor.
    const float sc = std::clamp(uiScaling * factors[0], 1.f, 2.f);
    const float d = MenuInset(W);
    const float right = W.R - d, top = W.T + d;
    const float bottom = W.T + factors[1] * sc * W.H() - textSize02;
    // The outer block is three times as wide as it is high, in the window's top right corner,
    // inset like the menu.
    const IRECT O(right - 3.f * (bottom - top), top, right, bottom);
    out.Outer = O;

    const IRECT I = O.GetScaledAboutCentre(0.9f);
    const float Iw = I.W(), Ih = I.H();
    const IRECT A(I.L, I.T, I.L + 0.4f * Iw, I.B);
    const IRECT Bq(I.L + 0.5f * Iw, I.T, I.R, I.B);

    const IRECT C(Bq.L, Bq.T, Bq.R, Bq.T + 0.3f * Ih);
    const float kv = FitScale(C, 400.f, 100.f);
    out.Velocity = IRECT(C.R - 400.f * kv, C.T, C.R, C.T + 100.f * kv);

    const float dTop = I.MH() - 0.15f * Ih;
    const IRECT D(Bq.L, dTop, Bq.R, dTop + 0.24f * Ih);
    const float ke = FitScale(D, 400.f, 100.f);
    const float ew = 400.f * ke, eh = 100.f * ke;
    // The switch is 1.7 times its fitted width, right-aligned in D and centred on D's middle.
    out.NoteEnvelopeSwitch = IRECT(D.R - ew - 0.7f * ew, D.MH() - eh / 2.f, D.R, D.MH() + eh / 2.f);

    const IRECT G(I.L, I.B - 0.3333f * Ih, I.R, I.B);
    const float kh = std::min(C.W() / 400.f, G.H() / 100.f);
    const float Hw = 400.f * kh, Hh = 100.f * kh;
    // Gain and limiter share one 4:1 box, limited by C's width and the bottom third's height; the
    // limiter reaches 5% past its right edge.
    const IRECT H(C.MW() - Hw / 2.f, G.MH() - Hh / 2.f, C.MW() + Hw / 2.f, G.MH() + Hh / 2.f);
    out.GainAdjuster = IRECT(H.L, H.T, H.L + 0.63f * Hw, H.B);
    out.Limiter = IRECT(H.L + 0.75f * Hw, H.T, H.R + 0.05f * Hw, H.B);

    const float ks = FitScale(A, 250.f, 100.f);
    const IRECT S = Centred(A, 250.f * ks, 100.f * ks);
    out.StrokeFill = S;
    const float g = O.B - S.B, centre = S.B + 0.5f * g;
    // The view control fills 80% of the gap between the stroke-fill box's bottom and the outer
    // block's bottom, centred in it.
    out.ViewControl = IRECT(S.L, centre - 0.4f * g, S.R, centre + 0.4f * g);
    return out;
}

} // namespace ZADRIX::WindowLayout
