// The equaliser's band panel: where it floats, its rows and type buttons, its drawing and the value
// bindings through which its rows are dragged and typed.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "devices/equalizer/eq_editor.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/geometry.h"
#include "foundation/note_text.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{
constexpr float kGoldenRatio = 1.618033988749895f;
// Stands for "no panel": every coordinate is -FLT_MAX, so its width and height are zero.
// DrawAdjusterPanel recognises it by its left edge and by its lack of positive size.
const IRECT kNoPanel(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);

// The bounds are inclusive, so a point on an edge shared by two rows matches whichever rect is
// tested first.
bool Contains(const IRECT& r, float x, float y)
{
    return x >= r.L && x <= r.R && y >= r.T && y <= r.B;
}

// Scales about the centre. For example, a rect 100 wide at factor 0.9 becomes 90 wide, trimmed by
// 5 on each side.
IRECT Scaled(const IRECT& r, float factor)
{
    const float w = r.W() * factor, h = r.H() * factor;
    return IRECT(r.MW() - w / 2.f, r.MH() - h / 2.f, r.MW() + w / 2.f, r.MH() + h / 2.f);
}
} // namespace

EQGUI::SplinePoint* EQGUI::CurrentBand() const
{
    SplinePoint* p = BandChain.ActivePoint;
    if (!p || !IsBand(*p)) return nullptr;
    // Only a point of the chain counts (never its virtual point).
    for (const auto& point : BandChain.Points)
        if (point.get() == p) return p;
    return nullptr;
}

bool EQGUI::HasSelection() const
{
    return std::any_of(BandChain.MultiSelection.begin(), BandChain.MultiSelection.end(),
                       [this](const SplinePoint* p) { return p && IsBand(*p); });
}

// A single current band takes precedence over the multi-selection. The result is empty when there
// is neither, and it is non-empty whenever HasSelection() is true, because both use the same band
// test.
std::vector<EQGUI::SplinePoint*> EQGUI::EditedBands() const
{
    if (SplinePoint* current = CurrentBand()) return {current};
    std::vector<SplinePoint*> bands;
    for (SplinePoint* p : BandChain.MultiSelection)
        if (p && IsBand(*p)) bands.push_back(p);
    return bands;
}

// Cases are tried in a fixed order: current band, then multi-selection, then keyboard hover,
// otherwise no panel. With u = 10, m is 12 and the square panel side is 2.7 × 12 × 1.618, about
// 52.4.
void EQGUI::SetFlyingPanelRect()
{
    const float u = TextUnit(1.f);
    const float m = 1.2f * u;
    const float side = 2.7f * m * kGoldenRatio;
    // The panel stays over the curves: clear of the scale strip and the keyboard.
    const IRECT plane = FrequencyPlaneRect();
    const IRECT visible = FreqBridge.GetPixelViewRect(false);
    // The horizontal extent is the visible part of the plane. The vertical extent runs from the
    // plane top down to just above the keyboard.
    const IRECT view(visible.L, plane.T, visible.R, plane.B - static_cast<float>(KeyboardHeight));
    auto placeBeside = [&](const IRECT& target, float size)
    {
        const std::vector<IRECT> placed =
            RectMultiFlyingLabel(view, IRECT(0.f, 0.f, size, size), {target}, 0.1f * size, 0.1f * u,
                                 PointF{0.9f, 0.1f}, PointF{0.5f, 0.5f}, {});
        // A failed placement, meaning no rect or one with zero width, turns into the no-panel
        // sentinel.
        return placed.empty() || placed.front().W() <= 0.f ? kNoPanel : placed.front();
    };

    if (const SplinePoint* band = CurrentBand())
    {
        PanelRect = placeBeside(ChainEditor.GetPointRect(band), side);
        return;
    }
    if (HasSelection())
    {
        const IRECT selection = ChainEditor.GetExpandedSelectionAreaRect();
        const float gap = Settings.SelectionGap * u;
        // The area for a selection panel excludes the scale strip on the right and is limited
        // vertically to ChainRect.
        const IRECT allowed(view.L, std::max(view.T, ChainRect.T), view.R - static_cast<float>(ScaleWidth),
                            std::min(view.B, ChainRect.B));
        // The panel is centred vertically on the selection, then clamped into the allowed area.
        // The std::max keeps the upper bound at or above the lower one when the area is shorter
        // than the panel, as std::clamp requires.
        const float top =
            std::clamp(selection.MH() - side / 2.f, allowed.T, std::max(allowed.T, allowed.B - side));
        const IRECT right(selection.R + gap, top, selection.R + gap + side, top + side);
        const IRECT left(selection.L - gap - side, top, selection.L - gap, top + side);
        const IRECT centred(selection.MW() - side / 2.f, top, selection.MW() + side / 2.f, top + side);
        auto inside = [&](const IRECT& r)
        { return r.L >= allowed.L && r.R <= allowed.R && r.T >= allowed.T && r.B <= allowed.B; };
        // The right side is preferred, then the left, then centred over the selection. If none
        // fits entirely inside the area, no panel is shown.
        if (inside(right))
            PanelRect = right;
        else if (inside(left))
            PanelRect = left;
        else if (inside(centred))
            PanelRect = centred;
        else
            PanelRect = kNoPanel;
        return;
    }
    if (KeyboardHover)
    {
        // Without a hub the cursor is taken as (0, 0). The panel is placed beside an m-sized
        // square centred on the cursor.
        const float x = HubPtr ? HubPtr->LastMouseX : 0.f, y = HubPtr ? HubPtr->LastMouseY : 0.f;
        PanelRect = placeBeside(IRECT(x - m / 2.f, y - m / 2.f, x + m / 2.f, y + m / 2.f), m);
        return;
    }
    PanelRect = kNoPanel;
}

IRECT EQGUI::GetBandOptionsRect(int kind) const
{
    IRECT panel = PanelRect;
    // In selection mode the top 10% of the panel is reserved for the header. Example: with the
    // panel top at T and height H, the inner area starts at T + 0.1H + 0.045H = T + 0.145H. The
    // header then spans from T + 0.05H to that point. Without a selection the header has zero
    // height.
    if (!CurrentBand() && HasSelection()) panel.T += 0.1f * panel.H();
    const IRECT inner = Scaled(panel, 0.9f);
    // The inner area is divided into six equal rows. Row 3 is shared by Q on its left half and
    // order on its right half.
    const float row = inner.H() / 6.f;
    auto rowRect = [&](int i) { return IRECT(inner.L, inner.T + row * i, inner.R, inner.T + row * (i + 1)); };
    switch (kind)
    {
    case kHeaderRow:
        return IRECT(inner.L, PanelRect.T + 0.05f * PanelRect.H(), inner.R, inner.T);
    case kFrequencyRow:
        return rowRect(0);
    case kNoteRow:
        return rowRect(1);
    case kGainRow:
        return rowRect(2);
    case kQRow:
    {
        const IRECT r = rowRect(3);
        return IRECT(r.L, r.T, r.MW(), r.B);
    }
    case kOrderRow:
    {
        const IRECT r = rowRect(3);
        return IRECT(r.MW(), r.T, r.R, r.B);
    }
    case kTypeRow:
        return rowRect(4);
    case kMuteRow:
        return rowRect(5);
    default:
        return kNoPanel;
    }
}

IRECT EQGUI::GetTypeRect(int type) const
{
    const IRECT row = GetBandOptionsRect(kTypeRow);
    // Types 1 to 5 keep their own slot, Filter::HighPass takes slot 0, and every other type falls
    // into slot 6. Example: a 70-wide row gives 10-wide slots, so type 3 spans L+30 to L+40.
    const int slot = type >= 1 && type <= 5 ? type : (type == Filter::HighPass ? 0 : 6);
    const float w = row.W() / 7.f;
    return IRECT(row.L + w * slot, row.T, row.L + w * (slot + 1), row.B);
}

int EQGUI::GetBandTypeWasSwitched(float x, float y) const
{
    // Returns the lowest type whose button contains the point, or -1. Types that share slot 6
    // therefore resolve to the lowest of them.
    for (int type = 0; type < kTypeCount; ++type)
        if (Contains(GetTypeRect(type), x, y)) return type;
    return -1;
}

int EQGUI::PanelRowAt(float x, float y) const
{
    struct Row
    {
        int Value, Kind;
    };
    // Order matters because edges are inclusive: a point on a shared border goes to the earlier
    // entry, and the frequency row is tested last. The header row is never reported.
    static constexpr Row kRows[] = {
        {kNotePress, kNoteRow},          {kGainPress, kGainRow}, {kQPress, kQRow},
        {kOrderPress, kOrderRow},        {kTypePress, kTypeRow}, {kMutePress, kMuteRow},
        {kFrequencyPress, kFrequencyRow}};
    for (const Row& row : kRows)
        if (Contains(GetBandOptionsRect(row.Kind), x, y)) return row.Value;
    return kNoRow;
}

// ---------------------------------------------------------------- bindings

void EQGUI::SetupFreq(VarChanger& binding, double& value, int dragLength) const
{
    binding.Kind = VarChanger::kDouble;
    binding.DoubleTarget = &value;
    const double lowest = FrequencyOfX(0.0);
    // Treats note 9 as a pitch of ConcertPitch/32 and goes up in semitones to HighNote. For
    // example, a concert pitch of 440 with HighNote 69 gives 13.75 × 2^5 = 440 Hz.
    const double highest = ConcertPitch() / 32.0 * std::pow(2.0, (HighNote() - 9.0) / 12.0);
    // The two mappings convert between hertz and the plane's x coordinate, so dragging follows the
    // frequency axis on screen.
    binding.Setup(
        lowest, highest, lowest, 2, dragLength, [this](double hz) { return XOfFrequency(hz); },
        [this](double x) { return FrequencyOfX(x); });
    binding.UseFixedRange = true;
    binding.TextEntryOpen = false;
}

void EQGUI::SetupQ(VarChanger& binding, double& value) const
{
    binding.Kind = VarChanger::kDouble;
    binding.DoubleTarget = &value;
    // Q is mapped through log2, so equal drag distances multiply Q by equal factors; the default
    // of 0.707 sits at about -0.5.
    binding.Setup(
        kMinQ, kMaxQ, 0.707, 2, 400, [](double q) { return std::log2(q); },
        [](double v) { return std::pow(2.0, v); });
    binding.UseFixedRange = true;
    binding.TextEntryOpen = false;
}

void EQGUI::SetupOrder(VarChanger& binding, int32_t& value) const
{
    binding.Kind = VarChanger::kInt;
    binding.IntTarget = &value;
    binding.Setup(kMinOrder, kMaxOrder, 1, 0, 200);
    binding.List.Type = VarChanger::kInt;
    // The order values offered are exactly those in OrderSteps().
    binding.List.Ints.assign(OrderSteps().begin(), OrderSteps().end());
    binding.UseFixedRange = true;
    binding.TextEntryOpen = false;
}

void EQGUI::SetupGain(VarChanger& binding, double& value) const
{
    binding.Kind = VarChanger::kDouble;
    binding.DoubleTarget = &value;
    binding.Setup(-kPanelGainRange, kPanelGainRange, 0.0, 2,
                  std::max(1, static_cast<int>(ChainPlaneRect().H())));
    binding.UseFixedRange = true;
    binding.TextEntryOpen = false;
}

// ---------------------------------------------------------------- drawing

void EQGUI::DrawAdjusterPanel(IGraphics& g, IControl&, Plane& p)
{
    // Placement is recomputed on every draw, so the panel follows the selection and the cursor.
    SetFlyingPanelRect();
    // Nothing is drawn when there is no panel, when the plane is not fully opaque, or when the
    // size is degenerate. The negated comparisons also reject NaN sizes.
    if (PanelRect.L == kNoPanel.L || p.Alpha != 1.f || !(PanelRect.W() > 0.f) || !(PanelRect.H() > 0.f))
        return;
    const SplinePoint* current = CurrentBand();
    const bool selection = !current && HasSelection();
    // In selection mode the first edited band supplies the values shown. This is safe because a
    // selection guarantees a non-empty list.
    const SplinePoint* shown = current ? current : (selection ? EditedBands().front() : nullptr);

    // Clipping keeps the panel inside the frequency plane. It is cleared again at the end of the
    // method, and only the early return above comes before it.
    g.PathClipRegion(FrequencyPlaneRect());
    PlaneStyle background = Settings.PanelStyle;
    // When a band is shown, the panel background is desaturated and drawn at 80% blend.
    if (shown)
    {
        background.BGColor =
            ZadrixColor(AdjustSaturation(Settings.PanelStyle.BGColor.Resolve().FirstColor(), 0.8f));
        background.BGBlend = IBlend(EBlend::Default, 0.8f);
    }
    background.DrawStyle(g, PanelRect);

    const IColor textColor = Settings.AdjusterText.Resolve().FirstColor();
    const IText small(10.f, textColor, "Roboto-Regular");
    const IText large(14.f, textColor, "Roboto-Regular");

    const double lowest = FrequencyOfX(0.0), highest = FrequencyOfX(1.0);
    const float pointerX = HubPtr ? HubPtr->LastMouseX : 0.f;
    const float pointerY = HubPtr ? HubPtr->LastMouseY : 0.f;
    // Without a band, the frequency and gain (below) follow the pointer's position instead.
    const double hz = shown ? shown->dblattri[kFrequency] : FrequencyAtColumn(pointerX);
    const double note = NoteOfFrequency(hz);
    // Only the key at the rounded note is marked pressed. The keyboard is repainted only when some
    // key newly turns on, so a release on its own causes no repaint.
    if (KeyboardHover && !Keys.Keys.empty())
    {
        const double nearest = std::round(note);
        bool pressed = false;
        for (KeyBoard::Key& key : Keys.Keys)
        {
            const bool on = key.Note == nearest;
            pressed = pressed || (on && !key.Pressed);
            key.Pressed = on;
        }
        if (pressed) RePaintPlane(Keys.KeyBoardPlane);
    }
    const IColor frequencyColor =
        AdjustColorComplex(GetFrequencyColor(hz, ConcertPitch(), lowest, highest), 1.f, 0.5f, 1.f);
    const IText rowText = small.WithFGColor(frequencyColor);

    auto row = [&](int kind, int pressRow, const std::string& text, const IText& style, float widthShare)
    {
        IRECT box = GetBandOptionsRect(kind);
        if (widthShare < 1.f)
            box = IRECT(box.MW() - box.W() * widthShare / 2.f, box.T, box.MW() + box.W() * widthShare / 2.f,
                        box.B);
        const FilterMod* mod = shown ? GetFilterMod(shown) : nullptr;
        // Text-entry flags are looked up by press code, and only for codes 1 to 5.
        const bool typing =
            mod && pressRow >= 1 && pressRow <= 5 && mod->TextEntryOpen[static_cast<std::size_t>(pressRow)];
        // While the panel is not pressed, hover follows the pointer. While it is pressed, the row
        // being dragged stays highlighted even if the pointer leaves it.
        const bool hovered =
            (!PanelPressed && Contains(box, pointerX, pointerY)) || (PanelPressed && PanelRow == pressRow);
        if (typing)
            g.FillRoundRect(Settings.PanelStyle.TextStyle.mTextEntryBGColor, box,
                            Settings.PanelStyle.Radius * box.H());
        else if (hovered)
            g.FillRoundRect(Settings.AdjusterHover.Resolve().FirstColor(), box, 0.1f * box.H());
        DrawTextInsideRect(g, box, text, style);
    };

    if (selection) DrawTextInsideRect(g, GetBandOptionsRect(kHeaderRow), "lowest:", small);
    row(kFrequencyRow, kFrequencyPress, NumToString(hz, 2, false) + " Hz", rowText, 0.8f);
    row(kNoteRow, kNotePress, NoteNumberToString(note, false, 0), rowText, 0.8f);
    const double level = shown ? LevelOfY(shown->yperc) : LevelAtRow(pointerY);
    row(kGainRow, kGainPress, NumToString(level, 2, false) + "dB", rowText, 1.f);
    if (shown)
    {
        row(kQRow, kQPress, "Q " + NumToString(shown->dblattri[kQ], 2, false), rowText, 1.f);
        // The order is truncated to an int, and the slope is 6 dB/oct per order; for example,
        // order 4 reads "4 | 24 dB/oct".
        const int order = static_cast<int>(shown->dblattri[kOrder]);
        row(kOrderRow, kOrderPress, std::to_string(order) + " | " + std::to_string(6 * order) + " dB/oct",
            large, 1.f);

        const int type = static_cast<int>(shown->dblattri[kType]);
        for (int t = 0; t < kTypeCount; ++t)
        {
            // Each type button fills 90% of its slot. The selected type uses the TypeSelected
            // colour at 35% blend with its icon fully opaque, while the others show their icon at
            // half opacity.
            const IRECT slot = Scaled(GetTypeRect(t), 0.9f);
            PlaneStyle look = Settings.PanelStyle;
            look.BGColor = t == type ? Settings.TypeSelected : Settings.PanelStyle.BGColor;
            look.BGBlend = IBlend(EBlend::Default, t == type ? 0.35f : 1.f);
            look.DrawStyle(g, slot);
            if (ImageManager::Image* icon = TypeIcons[static_cast<std::size_t>(t)])
            {
                const IBlend iconBlend(EBlend::Default, t == type ? 1.f : 0.5f);
                icon->Draw(g, slot, &iconBlend, 0.8f, 0.5f, 0.5f, false);
            }
        }

        const IRECT muteRow = GetBandOptionsRect(kMuteRow);
        // The mute button is centred in its row, at half the row's width and 80% of its height.
        const IRECT mute(muteRow.MW() - muteRow.W() / 4.f, muteRow.MH() - 0.4f * muteRow.H(),
                         muteRow.MW() + muteRow.W() / 4.f, muteRow.MH() + 0.4f * muteRow.H());
        PlaneStyle muteLook = Settings.MuteButtonStyle;
        // When kOff is 0 the button takes the MuteActive colour and a black "M".
        if (shown->dblattri[kOff] == 0.0)
            muteLook.BGColor = ZadrixColor(Settings.MuteActive.Resolve().FirstColor());
        muteLook.DrawStyle(g, mute);
        DrawTextInsideRect(g, mute, "M",
                           large.WithFGColor(shown->dblattri[kOff] == 0.0 ? COLOR_BLACK : textColor));
    }
    g.PathClipRegion();
}

} // namespace ZADRIX
