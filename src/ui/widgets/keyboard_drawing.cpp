/*
 * Draws the keyboard plane in a fixed order, each later fill painting over the earlier ones. First
 * the keys go into a layer in two passes, white keys and then black keys over them, and that layer
 * is clipped by a rounded rectangle. Then the label background is laid over the whole strip, the
 * pressed-key overlay is drawn, and after it the frequency lines and texts. Last comes a shadow
 * gradient across the plane. DrawKeyboard and DrawPressedKeysOverlay share GetKeyRect and
 * FreeEndFor, so a highlight falls exactly on the key it marks.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "curves/data_pixel_bridge.h"
#include "foundation/drawing/image_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{
namespace
{

// The corner radii below use 0.1 × kGolden, about 0.1618 of a side.
constexpr float kGolden = 1.618033988749895f;

enum class FreeEnd
{
    Top,
    Bottom,
    Left,
    Right
};

// The end of a key away from where black keys are anchored.
FreeEnd FreeEndFor(int a)
{
    // Angles are in degrees. The default orientation 90 gives Right. The values 45, 135 and 225 to
    // 315 fall through to Left.
    if (a < 45 || a > 315) return FreeEnd::Top;
    if (a >= 136 && a <= 224) return FreeEnd::Bottom;
    if (a >= 46 && a <= 134) return FreeEnd::Right;
    return FreeEnd::Left;
}

IColor FirstColor(const ZadrixColor& color)
{
    // Resolve is called on a local copy because the argument is const.
    ZadrixColor copy = color;
    return copy.Resolve().FirstColor();
}

IColor Opaque(IColor c)
{
    // The keys and the gap fill are drawn at full alpha, whatever alpha the style gives.
    c.A = 255;
    return c;
}

// A key's outline: two arcs of radius c at the free end, sharp corners at the other.
void PathKey(IGraphics& g, const IRECT& k, float c, FreeEnd end)
{
    // Clearing first keeps this outline from joining a path left over from an earlier call.
    g.PathClear();
    switch (end)
    {
    case FreeEnd::Top:
        g.PathRoundRect(k, c, c, 0.f, 0.f);
        break;
    case FreeEnd::Bottom:
        g.PathRoundRect(k, 0.f, 0.f, c, c);
        break;
    case FreeEnd::Left:
        g.PathRoundRect(k, c, 0.f, 0.f, c);
        break;
    case FreeEnd::Right:
        g.PathRoundRect(k, 0.f, c, c, 0.f);
        break;
    }
}

float CornerFor(const IRECT& k)
{
    // For example, a 20 × 100 key gets a radius of 0.1618 × 20, about 3.24 px.
    return 0.1f * kGolden * std::min(k.W(), k.H());
}

// A white key keeps a gap of up to one pixel to its neighbours along the strip.
IRECT WhiteKeyShape(const IRECT& k, bool horizontal)
{
    // For example, an 8 px wide key gets a 0.8 px gap, trimmed by 0.4 px on each side; keys 10 px
    // or wider get the full 1 px.
    const float d = std::min(k.W(), k.H());
    const float gap = std::min(0.1f * d, 1.f);
    return horizontal ? IRECT(k.L + gap / 2.f, k.T, k.R - gap / 2.f, k.B)
                      : IRECT(k.L, k.T + gap / 2.f, k.R, k.B - gap / 2.f);
}

bool OnScreen(const IRECT& k, float w, float h)
{
    // Keys lying wholly outside the graphics bounds of w × h are skipped.
    return k == IRECT(0.f, 0.f, w, h) || (k.L < w && k.R > 0.f && k.T < h && k.B > 0.f);
}

} // namespace

IColor KeyBoard::KeyFill(const Key& key) const
{
    // A pressed key uses its PressedColor, or else shade 3 of ActiveStyle, but only while the
    // keyboard is active. Otherwise it uses its own Color, or else shade 2 (black) or shade 1
    // (white) of the chosen style.
    const PlaneStyle& style = ChosenStyle();
    if (key.Pressed && KeyBoardSettings.Active)
        return IsUnsetColor(key.PressedColor) ? FirstColor(KeyBoardSettings.ActiveStyle.Shades[2])
                                              : key.PressedColor;
    if (!IsUnsetColor(key.Color)) return key.Color;
    return FirstColor(style.Shades[IsBlackNote(key.Note) ? 1 : 0]);
}

void KeyBoard::DrawKeyboard(IGraphics& g, const IRECT& strip, int orientation)
{
    const float w = static_cast<float>(g.Width()), h = static_cast<float>(g.Height());
    // Without a hub or master, the whole graphics bounds stand in for the editor rectangle.
    const IRECT editor =
        KeyBoardHub && KeyBoardHub->Master ? KeyBoardHub->Master->Node().Rect : g.GetBounds();
    const IRECT area = strip.GetNormalized().Intersect(editor);
    if (area.W() <= 0.f || area.H() <= 0.f) return;
    const bool horizontal = Horizontal(orientation);
    const FreeEnd end = FreeEndFor(orientation);

    g.StartLayer(nullptr, area);
    // The gap shade fills the whole strip first, so it shows through the gaps WhiteKeyShape leaves
    // between white keys.
    g.FillRect(IPattern(Opaque(FirstColor(ChosenStyle().Shades[3]))), strip);

    // Black keys take their corner from the shorter side of the last white key drawn in the first
    // pass. If no white key was drawn, this stays 0 and black keys get sharp corners.
    float lastWhiteSide = 0.f;
    // Pass 0 draws white keys and pass 1 black keys, so black keys always lie on top.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool blackPass = pass == 1;
        for (const Key& key : Keys)
        {
            if (IsBlackNote(key.Note) != blackPass) continue;
            const IRECT k = GetKeyRect(strip, key.Note, orientation, false);
            if (!OnScreen(k, w, h)) continue;
            IRECT shape = k;
            float corner = 0.f;
            if (blackPass)
                corner = 0.1f * kGolden * lastWhiteSide;
            else
            {
                lastWhiteSide = std::min(k.W(), k.H());
                corner = CornerFor(k);
                shape = WhiteKeyShape(k, horizontal);
            }
            PathKey(g, shape, corner, end);
            g.PathFill(IPattern(Opaque(KeyFill(key))), IFillOptions(false));
            g.PathClear();
        }
    }
    ILayerPtr keys = g.EndLayer();

    g.StartLayer(nullptr, area);
    // For example, an area of 600 × 80 gives a radius of 80 × 1.618 / 20, about 6.47 px.
    g.FillRoundRect(IPattern(COLOR_BLACK), area, std::min(area.W(), area.H()) * kGolden / 20.f);
    ILayerPtr outline = g.EndLayer();
    // The key layer is combined with this rounded-rectangle layer by ClipLayerMask.
    ClipLayerMask(g, keys, outline, nullptr, nullptr);
}

void KeyBoard::DrawPressedKeysOverlay(IGraphics& g, const IRECT& strip, int orientation)
{
    if (!KeyBoardSettings.Active) return;
    const IRECT area =
        Bridge ? Bridge->GetPixelViewRect(false) : strip.GetNormalized().Intersect(KeyBoardPlane.Rect());
    if (area.W() <= 0.f || area.H() <= 0.f) return;
    const bool horizontal = Horizontal(orientation);
    const FreeEnd end = FreeEndFor(orientation);

    // The cut below is applied only when at least one white key is pressed.
    bool anyWhite = false;
    g.StartLayer(nullptr, area);
    for (const Key& key : Keys)
    {
        if (!key.Pressed || IsBlackNote(key.Note)) continue;
        anyWhite = true;
        const IRECT k = GetKeyRect(strip, key.Note, orientation, false);
        PathKey(g, WhiteKeyShape(k, horizontal), CornerFor(k), end);
        // The pressed colour keeps its own alpha here, unlike the opaque keys of DrawKeyboard.
        g.PathFill(IPattern(KeyFill(key)), IFillOptions(false));
    }
    ILayerPtr highlight = g.EndLayer();

    // The black keys beside a pressed white key stay visible over its highlight.
    g.StartLayer(nullptr, area);
    for (size_t i = 0; i < Keys.size(); ++i)
    {
        if (!Keys[i].Pressed || IsBlackNote(Keys[i].Note)) continue;
        // Neighbours are taken by position in Keys. For i = 0, i - 1 wraps to the largest size_t
        // and fails the size check below.
        for (size_t j : {i - 1, i + 1})
        {
            if (j >= Keys.size() || !IsBlackNote(Keys[j].Note)) continue;
            const IRECT k = GetKeyRect(strip, Keys[j].Note, orientation, false);
            // Black keys use their full rectangle, without the white-key gap trim.
            PathKey(g, k, CornerFor(k), end);
            g.PathFill(IPattern(COLOR_BLACK), IFillOptions(false));
        }
    }
    ILayerPtr cut = g.EndLayer();
    if (anyWhite) CutLayerMask(g, highlight, cut);

    // Pressed black keys are drawn directly after the cut, so they sit on top of everything in the
    // overlay.
    for (const Key& key : Keys)
    {
        if (!key.Pressed || !IsBlackNote(key.Note)) continue;
        const IRECT k = GetKeyRect(strip, key.Note, orientation, false);
        PathKey(g, k, CornerFor(k), end);
        g.PathFill(IPattern(KeyFill(key)), IFillOptions(false));
    }
}

void KeyBoard::Draw(IGraphics& g, const IRECT& planeRect)
{
    const int a = KeyBoardSettings.Orientation;
    const IRECT strip = GetStrip();
    DrawKeyboard(g, strip, a);

    // The octave scale over the keys.
    {
        ZadrixColor background = KeyBoardSettings.LabelBackgroundColor;
        const ZadrixColor& resolved = background.Resolve();
        g.PathClear();
        g.PathRect(strip);
        g.PathFill(SetGradientRect(resolved, strip, resolved.Angle, false), IFillOptions(true));
        g.PathClear();
    }
    // The text size is 7% of the strip's shorter side, but never below TextUnit(0.35). The margin
    // is a quarter of that size.
    const float ts = std::max(0.07f * std::min(strip.W(), strip.H()), TextUnit(KeyBoardHub, 0.35f));
    const float m = 0.25f * ts;
    const IColor labelColor = FirstColor(KeyBoardSettings.LabelColor);
    const IText text(ts, labelColor, "Roboto-Regular", EAlign::Near, EVAlign::Bottom, 0.f);
    const float lineWidth = TextUnit(KeyBoardHub, 0.02f);
    const IBlend blend = ChosenStyle().Blend;

    DrawPressedKeysOverlay(g, strip, a);

    // Orientations from 46 to 134 and from 226 to 314 lay the scale out along y, measured from the
    // strip's bottom.
    const bool vertical = (a >= 46 && a <= 134) || (a >= 226 && a <= 314);
    for (const auto& [label, p] : VisibleLabels(ConcertPitch()))
    {
        const float fp = static_cast<float>(p);
        if (vertical)
        {
            // For example, a strip from T = 0 to B = 400 with p = 0.25 puts the line at y = 300,
            // and the text box ends m above it.
            const float y = strip.B - fp * strip.H();
            g.DrawLine(IPattern(labelColor), strip.L, y, strip.R, y, &blend, lineWidth);
            g.DrawText(text, label->Text, IRECT(strip.L + m, y - ts - m, strip.R - m, y - m), &blend);
        }
        else
        {
            const float x = strip.L + fp * strip.W();
            g.DrawLine(IPattern(labelColor), x, strip.T, x, strip.B, &blend, lineWidth);
            // The text box starts m to the right of the line and is 3 × ts wide.
            g.DrawText(text, label->Text, IRECT(x + m, strip.T + m, x + m + 3.f * ts, strip.T + m + ts),
                       &blend);
        }
    }

    // A soft shadow at both ends of the plane.
    const IPattern shadow =
        GetGradient({IColor(40, 0, 0, 0), IColor(0, 0, 0, 0), IColor(0, 0, 0, 0), IColor(40, 0, 0, 0)},
                    static_cast<float>(a - 1), planeRect);
    g.PathClear();
    g.PathRect(planeRect);
    g.PathFill(shadow, IFillOptions(true));
    g.PathClear();
}

} // namespace ZADRIX
