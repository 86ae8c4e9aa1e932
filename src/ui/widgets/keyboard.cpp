/*
 * Lays out and handles a strip of piano keys, each a note with a pressed flag, in one of four
 * orientations given as an angle in degrees. GetStrip takes the strip from the bridge's data
 * pixels, or from the plane when there is no bridge. GetKeyRect places a white key among the white
 * places of full octaves, and a black key (or any key in equal slots) among all keys. XYToKeySlot
 * maps the pointer back along the same axis. Presses and drags press the key under the pointer and
 * release the rest, and mouse-up clears them. VisibleLabels gives octave frequency labels and
 * their places along the strip for the concert pitch.
 */
#include "ui/widgets/keyboard.h"

#include <algorithm>
#include <cmath>

#include "curves/data_pixel_bridge.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{
namespace
{

// Four octaves, notes 0 to 47.
constexpr int kDefaultKeys = 48;
constexpr double kBlackDepth = 0.618034;           // of the strip's depth
constexpr double kWhitePlace = 0.5833333333333334; // 7 / 12: semitone to white place within an octave
constexpr unsigned kBlackMask = 0x54A;             // bits 1, 3, 6, 8, 10

// The integer nearest to v, halves away from zero.
int64_t Nearest(double v)
{
    return static_cast<int64_t>(std::llround(v));
}

// The white place of a note counted from C of octave 0 (notes below it count down).
int64_t WhitePlace(int64_t note)
{
    // Floor division by 12, so r is always 0..11: note -1 gives q = -1 and r = 11.
    const int64_t q = note >= 0 ? note / 12 : -((-note + 11) / 12);
    const int64_t r = note - 12 * q;
    // E (4) gives round(2.33) = 2, F (5) gives 3 and B (11) gives 6; note -1 lands on place -1.
    return 7 * q + Nearest(static_cast<double>(r) * kWhitePlace);
}

IColor ScaledColor(const IColor& c, float factor)
{
    // Scales the colour channels, clamped to 0..255, and keeps alpha.
    auto channel = [factor](int v) { return static_cast<int>(std::clamp(v * factor, 0.f, 255.f)); };
    return IColor(c.A, channel(c.R), channel(c.G), channel(c.B));
}

} // namespace

KeyBoard::Settings::Settings()
    : ActiveStyle(0.1f, IColor(255, 50, 50, 50), IBlend()),
      InactiveStyle(0.1f, IColor(255, 50, 50, 50), IBlend())
{
}

KeyBoard::KeyBoard() = default;

const std::vector<KeyBoard::FrequencyLabel>& KeyBoard::FrequencyLabels()
{
    // Built once, on the first call: octaves from 16 Hz to 16384 Hz.
    static const std::vector<FrequencyLabel> labels{
        {16, "16"},   {32, "32"},   {64, "64"},   {128, "128"}, {256, "256"},   {512, "512"},
        {1024, "1k"}, {2048, "2k"}, {4096, "4k"}, {8192, "8k"}, {16384, "16k"},
    };
    return labels;
}

bool KeyBoard::IsBlackNote(double note)
{
    // llround of a non-finite note is unspecified: such a note is drawn white.
    if (!std::isfinite(note)) return false;
    // The C++ remainder keeps the sign, so negative remainders are moved into 0..11.
    int64_t m = Nearest(note) % 12;
    if (m < 0) m += 12;
    return ((kBlackMask >> m) & 1u) != 0;
}

double KeyBoard::NoteFrequency(double note, double concertPitch)
{
    // Note 9 sounds at pitch / 32, 13.75 Hz at 440, and every 12 notes double it, so note 57 is
    // 220 Hz.
    return concertPitch / 32.0 * std::pow(2.0, (note - 9.0) / 12.0);
}

double KeyBoard::ConcertPitch() const
{
    // 440 Hz when there is no hub or no globals.
    return KeyBoardHub && KeyBoardHub->Globals ? KeyBoardHub->Globals->ConcertPitch : 440.0;
}

bool KeyBoard::Horizontal(int a) const
{
    // Angles in degrees: near 0 or near 180 the keys lie along x.
    return a < 45 || a > 315 || (a >= 136 && a <= 224);
}

void KeyBoard::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                         const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved)
{
    KeyBoardHub = hub;
    KeyBoardPlane.ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    RemoteFunctions();

    // A quick second press on a key arrives as a press, not as a double click.
    KeyBoardPlane.DblAsSingleClick = true;
    KeyBoardPlane.DrawStyleEnabled = false;
    if (KeyBoardPlane.Control)
    {
        KeyBoardPlane.Control->SetDblAsSingleClick(true);
        // SetDirty is called only when the control is attached to a UI.
        if (KeyBoardPlane.Control->GetUI()) KeyBoardPlane.Control->SetDirty(false);
    }

    // Keys default to notes 0..47 with no offset; the first and last keys' notes set the range
    // used by the slot and label maths.
    Keys.assign(kDefaultKeys, Key{});
    for (size_t i = 0; i < Keys.size(); ++i)
        Keys[i].Note = static_cast<double>(i);
    Keys.shrink_to_fit();
    NoteOffset = 0.0;

    // For shade slots 0..3, the inactive shades are the active ones at 20% brightness, alpha kept.
    const IColor shades[4] = {COLOR_WHITE, COLOR_BLACK, COLOR_ORANGE, COLOR_VIOLET};
    for (size_t i = 0; i < 4; ++i)
    {
        KeyBoardSettings.ActiveStyle.Shades[i] = ZadrixColor(shades[i]);
        KeyBoardSettings.InactiveStyle.Shades[i] = ZadrixColor(ScaledColor(shades[i], 0.2f));
    }
}

void KeyBoard::RemoteFunctions()
{
    PlaneFuncs& f = KeyBoardPlane.RemoteFuncs;
    f.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r) { Draw(g, r); }));
    // Press and drag both go through PressAt, so a drag slides from key to key; mouse-up releases
    // and forgets the slot, while leaving the plane only releases.
    f.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { PressAt(x, y); }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float, float, const IMouseMod&)
        { PressAt(x, y); }));
    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ReleaseAll(true); }));
    auto nothingMouse = []
    {
        return std::make_shared<MouseFunc>(
            [](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    };
    auto nothingDraw = []
    { return std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}); };
    f.MouseDouble.push_back(nothingMouse());
    f.MouseOver.push_back(nothingMouse());
    f.MouseOverOnce.push_back(nothingMouse());
    f.OnResize.push_back(nothingDraw());
    f.OnRescale.push_back(nothingDraw());
    f.MouseOut.push_back(std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&)
                                                    { ReleaseAll(false); }));
}

// Presses every key with the nearest note of the slot's key and releases every other key; the
// plane repaints in every case that gets past the slot check.
void KeyBoard::PressAt(float x, float y)
{
    const int n = static_cast<int>(Keys.size());
    const int s = XYToKeySlot(x, y);
    // An empty keyboard's -1 ends here.
    if (s < 0 || s >= n) return;
    const double t = static_cast<double>(Nearest(Keys[static_cast<size_t>(s)].Note));
    for (Key& key : Keys)
    {
        if (key.Note == t)
        {
            if (!key.Pressed) KeyBoardPlane.RePaint(nullptr);
            key.Pressed = true;
        }
        else
            key.Pressed = false;
    }
    LastKeySlot = s;
    KeyBoardPlane.RePaint(nullptr);
}

void KeyBoard::ReleaseAll(bool forget)
{
    for (Key& key : Keys)
        key.Pressed = false;
    if (!forget) return; // leaving the plane keeps the slot until the release
    LastKeySlot = -1;
    KeyBoardPlane.RePaint(nullptr);
}

IRECT KeyBoard::GetStrip() const
{
    const IRECT plane = KeyBoardPlane.Rect();
    // Without a bridge the strip is the whole plane.
    if (!Bridge) return plane;
    const float p0 = static_cast<float>(Bridge->DataStartPixel());
    const float pN = static_cast<float>(Bridge->DataEndPixel());
    if (Bridge->Horizontal) return IRECT(p0, plane.T, pN, plane.B);
    // An upward bridge puts data position N above position 0.
    return Bridge->Inverted ? IRECT(plane.L, pN, plane.R, p0) : IRECT(plane.L, p0, plane.R, pN);
}

IRECT KeyBoard::GetKeyRect(const IRECT& strip, double note, int a, bool equalSlots) const
{
    // Returns an empty rectangle when there is nothing to place.
    const int n = static_cast<int>(Keys.size());
    const bool black = IsBlackNote(note);
    const int64_t b = std::isfinite(note) ? Nearest(note) : 0;
    // Places count from the first key, so a keyboard may start on any note.
    const int64_t first = n > 0 && std::isfinite(Keys.front().Note) ? Nearest(Keys.front().Note) : 0;
    // g is the slot count along the strip and s this key's slot: all n keys for black keys or
    // equal slots, else the white places of full octaves. With 48 keys from note 0, g = 28 and E
    // (note 4) is slot 2.
    double g = 0.0, s = 0.0;
    if (black || equalSlots)
    {
        g = n;
        s = static_cast<double>(b - first);
    }
    else
    {
        g = 7.0 * std::floor(n / 12.0);
        s = static_cast<double>(WhitePlace(b) - WhitePlace(first));
    }
    // Fewer than twelve keys leave no white places: nothing to show.
    if (g <= 0.0 || n <= 0) return IRECT();

    const float L = strip.L, T = strip.T, R = strip.R, B = strip.B;
    const float W = R - L, H = B - T;
    const float fg = static_cast<float>(g), fs = static_cast<float>(s);
    // The offset term is added in double precision.
    auto plus = [](float base, double offset)
    { return static_cast<float>(static_cast<double>(base) + offset); };
    // NoteOffset shifts keys by whole equal-slot widths, W / n or H / n.
    const double ox = static_cast<double>(W) / n * NoteOffset;
    const double oy = static_cast<double>(H) / n * NoteOffset;

    IRECT k;
    // Near 0 degrees the first key is at the right: slot 2 of 28 on a 280-pixel strip spans L+250
    // to L+260. Near 180 it is at the left, from 46 to 134 at the bottom, otherwise at the top.
    if (a < 45 || a > 315)
        k = IRECT(plus(L + (fg - fs - 1.f) * W / fg, ox), T, plus(L + (fg - fs) * W / fg, ox), B);
    else if (a >= 136 && a <= 224)
        k = IRECT(plus(L + fs * W / fg, -ox), T, plus(L + (fs + 1.f) * W / fg, -ox), B);
    else if (a >= 46 && a <= 134)
        k = IRECT(L, plus(T + (fg - fs - 1.f) * H / fg, -oy), R, plus(T + (fg - fs) * H / fg, -oy));
    else
        k = IRECT(L, plus(T + fs * H / fg, -oy), R, plus(T + (fs + 1.f) * H / fg, -oy));

    // A black key covers only 0.618 of the strip's depth, from the edge the orientation picks.
    if (black && !equalSlots)
    {
        const float dw = static_cast<float>(kBlackDepth * W), dh = static_cast<float>(kBlackDepth * H);
        if (a < 45 || a > 315)
            k.T = B - dh;
        else if (a >= 136 && a <= 224)
            k.B = T + dh;
        else if (a >= 46 && a <= 134)
            k.R = L + dw;
        else
            k.L = R - dw;
    }
    return k;
}

// Inverts the equal-slot layout; a pointer outside the keys clamps to the first or last key.
int KeyBoard::XYToKeySlot(float x, float y) const
{
    const int n = static_cast<int>(Keys.size());
    if (n == 0) return -1;
    const int a = KeyBoardSettings.Orientation;
    // Only exactly 0 and 180 read x; any other angle reads y.
    const bool alongX = a == 0 || a == 180;
    const float v = alongX ? x : y;

    double p0 = 0.0, pN = 0.0;
    if (Bridge)
    {
        p0 = Bridge->DataStartPixel();
        pN = Bridge->DataEndPixel();
    }
    else
    {
        // Without a bridge the keys span the plane the way they are drawn.
        const IRECT r = KeyBoardPlane.Rect();
        if (alongX)
        {
            p0 = a == 0 ? r.R : r.L;
            pN = a == 0 ? r.L : r.R;
        }
        else
        {
            const bool upward = a >= 46 && a <= 134;
            p0 = upward ? r.B : r.T;
            pN = upward ? r.T : r.B;
        }
    }
    const double first = Keys.front().Note, last = Keys.back().Note;
    // f runs from 0 at the first key's edge to 1 past the last, and subtracting 0.5 before
    // rounding acts as a floor. With 480 pixels and 48 keys, x = 105 gives 10.5 - 0.5 = 10, slot
    // 10, and x = 99 gives 9.4, slot 9.
    const double f = (v - p0) / (pN - p0);
    double k = (last + 1.0 - first) * f + first - 0.5;
    // A zero pixel span gives NaN (0/0), hence slot 0, or an infinity that the clamp turns into
    // the first or last slot.
    if (std::isnan(k)) return 0;
    k = std::clamp(k, -1e9, 1e9);
    const double slot = static_cast<double>(Nearest(k)) - NoteOffset - first;
    // Negative slots give slot 0.
    if (!(slot >= 0.0)) return 0;
    return static_cast<int>(std::trunc(std::min(slot, static_cast<double>(n - 1))));
}

const PlaneStyle& KeyBoard::ChosenStyle() const
{
    return KeyBoardSettings.Active ? KeyBoardSettings.ActiveStyle : KeyBoardSettings.InactiveStyle;
}

std::vector<std::pair<const KeyBoard::FrequencyLabel*, double>> KeyBoard::VisibleLabels(double pitch) const
{
    std::vector<std::pair<const FrequencyLabel*, double>> out;
    if (Keys.empty()) return out;
    const double first = Keys.front().Note;
    const double span = Keys.back().Note + 1.0 - first;
    // lo and hi are the frequencies at the outer edges of the first and last keys, half a note
    // beyond each; labels outside them are dropped.
    const double lo = NoteFrequency(first - 0.5, pitch);
    const double hi = NoteFrequency(first + span - 0.5, pitch);
    for (const FrequencyLabel& label : FrequencyLabels())
    {
        if (label.Hertz < lo || label.Hertz > hi) continue;
        // u inverts NoteFrequency to give the label's note, and p is its fraction along the
        // keyboard from the first key's outer edge. At 440 Hz with keys 0..47, only 16, 32 and 64
        // fit; 16 Hz sits near note 11.6, with p about 0.25.
        const double u = std::log2(label.Hertz / (pitch / 32.0)) * 12.0 + 9.0;
        const double p = span == 0.0 ? 0.0 : (u - first) / span + 0.5 / std::fabs(span);
        out.emplace_back(&label, p);
    }
    return out;
}

} // namespace ZADRIX
