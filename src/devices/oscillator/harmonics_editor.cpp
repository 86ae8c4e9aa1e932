/*
 * Shows an oscillator's harmonic list as columns of bars in a small mini view and a larger
 * expanded view, lets mouse drags set their levels, offers a side panel with cent, factor and
 * level fields for one harmonic, and copies and pastes the list through a clipboard file.
 * HarmoEdit keeps one HarmoUI per harmonic, each pointing by index into the shared list, and
 * routes every mouse event to them. The options panel places itself over the selected column and
 * edits that harmonic through its fields. Inserts, removes and closing the panel are only flagged
 * during events; OnIdle carries them out and also polls the clipboard. Drags and field changes
 * call mNeedsUpdateFunc on each step, and a finished edit sets mChanged.
 */
#include "devices/oscillator/harmonics_editor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "foundation/clipboard.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/files.h"
#include "foundation/number_text.h"
#include "foundation/storage.h"
#include "framework/graphics/igraphics.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

namespace
{

// A clipboard file larger than this holds no harmonics list a user made.
constexpr std::uintmax_t kMaxHarmonicsFileBytes = 4u << 20;

// The bar area inside a view: 90% of the width, and 80% of the height in the expanded view or 90%
// in the mini view, kept centred. For example, an expanded plane of 200 by 100 gives a centred 180
// by 80 area.
IRECT InnerArea(const IRECT& plane, bool expanded)
{
    return plane.GetScaledAboutCentre(0.9f, expanded ? 0.8f : 0.9f);
}

// Rounds outwards so the result covers every pixel the rectangle touches, even partly; (10.3, 4.7,
// 50.2, 20.1) becomes (10, 4, 51, 21).
IRECT WholePixels(const IRECT& r)
{
    return IRECT(std::floor(r.L), std::floor(r.T), std::ceil(r.R), std::ceil(r.B));
}

IColor Brightened(const IColor& c)
{
    // Each colour channel is raised by a fifth and capped at 255, and alpha is left alone; 200
    // becomes 240, and 230 gives 276, which is capped to 255.
    auto up = [](int v) { return std::min(255, static_cast<int>(v * 1.2f)); };
    return IColor(c.A, up(c.R), up(c.G), up(c.B));
}

} // namespace

// ---------------------------------------------------------------- pure laws

double HarmonicsUI::FactorOfCents(double cents)
{
    // The frequency multiple of a cent offset, rounded to three decimals: 1200 cents gives 2.000,
    // and 700 cents gives 2^(7/12) = 1.4983, which rounds to 1.498.
    return std::round(std::exp2(cents / 1200.0) * 1000.0) / 1000.0;
}

double HarmonicsUI::CentsOfFactor(double factor)
{
    // Clamping to 1 keeps the result at 0 cents or more, the lower end of the cents field; a
    // factor of 2 gives 1200.
    if (!(factor >= 1.0)) factor = 1.0; // NaN too
    return 1200.0 * std::log2(factor);
}

double HarmonicsUI::AmplitudeFromMouse(float y, const IRECT& column)
{
    // The top edge of the column gives level 1 and the bottom edge gives 0, linear in between.
    // With T = 100, B = 300 and y = 150 the level is 1 - 50 / 200 = 0.75. A column with no height,
    // which GetHarmoRect returns when there is nothing to lay out, gives 0.
    const double height = column.B - column.T;
    if (!(height > 0.0)) return 0.0;
    return std::clamp(1.0 - (y - column.T) / height, 0.0, 1.0);
}

std::vector<HarmonicsUI::Harmo> HarmonicsUI::HarmonicsOfClipboardText(const std::string& text)
{
    // The whole text is parsed as one storage item. Only the first "<Harmonics>" child is read,
    // and inside it only "<Hrmo>" entries become harmonics, in their stored order. Text without
    // that list gives an empty vector, which the paste treats as nothing to paste.
    const StorageProcessor::StorageItem root(text, "");
    const StorageProcessor::StorageItem* list = nullptr;
    for (const auto& child : root.children)
        if (child && child->tag == "<Harmonics>")
        {
            list = child.get();
            break;
        }
    std::vector<Harmo> harmonics;
    if (!list) return harmonics;
    for (const auto& element : list->children)
    {
        if (!element || element->tag != "<Hrmo>") continue;
        Harmo harmo;
        harmo.StringToHarmo(element->GetValue(text, false, false));
        harmonics.push_back(harmo);
    }
    return harmonics;
}

std::array<std::string, 3> HarmonicsUI::LabelTexts(const Harmo& harmo)
{
    // Three strings in the order Draw stacks them from top to bottom: cents, the factor with a
    // leading "*", and the level. The factor is rounded to three decimals by FactorOfCents before
    // it is formatted.
    std::string factor = "*";
    factor += NumToString<float>(static_cast<float>(FactorOfCents(harmo.cents)), 1, false);
    return {NumToString<float>(static_cast<float>(harmo.cents), 1, false), std::move(factor),
            NumToString<float>(static_cast<float>(harmo.amp), 3, false)};
}

// ---------------------------------------------------------------- one bar

IRECT HarmonicsUI::HarmoUI::GetHarmoRect(bool expanded) const
{
    // The inner width is cut into n equal slots, and the column at Index takes its own slot. With
    // inner L = 10, width 180 and 6 harmonics, each slot is 30 wide and index 2 spans 70 to 100.
    // In the expanded view the column fills the lower 70% of the inner height, leaving room above
    // for the labels. An empty rectangle comes back when the plane or its layout is missing or the
    // list is empty.
    const Plane* plane = expanded ? &Editor->mExpanded : Editor->mMini;
    const std::size_t n = Harmonics->size();
    if (!plane || !plane->Layout || n == 0) return {};
    const IRECT inner = InnerArea(plane->Rect(), expanded);
    const float slot = inner.W() / static_cast<float>(n);
    const float left = inner.L + static_cast<float>(Index) * slot;
    const float top = expanded ? inner.B - 0.7f * inner.H() : inner.T;
    return {left, top, left + slot, inner.B};
}

void HarmonicsUI::HarmoUI::OnMouseDown(float x, float y, const IMouseMod& mod, bool expanded)
{
    // The edges count as inside. The right button takes precedence: it only sets fine-adjust mode,
    // which Draw shows in the "FineTune" colour, and the level moves later by drag. The left
    // button jumps the level to the pointer at once. A press outside the column clears the mode.
    const IRECT column = GetHarmoRect(expanded);
    const bool inside = column.ContainsEdges(x, y);
    if (mod.R && inside)
        Mode = 1;
    else if (mod.L && inside)
    {
        Mode = 2;
        (*Harmonics)[Index].amp = AmplitudeFromMouse(y, column);
        Editor->RePaintExpanded();
        Editor->mOscillator->mNeedsUpdateFunc();
    }
    else
        Mode = 0;
}

void HarmonicsUI::HarmoUI::OnMouseDrag(float, float y, float, float dy, const IMouseMod& mod, bool expanded)
{
    Harmo& harmo = (*Harmonics)[Index];
    // Fine adjustment is relative: each pixel the pointer moves up (a negative dy) adds 0.001, so
    // 100 pixels up adds 0.1. The level is clamped to 0..1.
    if (mod.R)
    {
        Mode = 1;
        harmo.amp = std::clamp(harmo.amp + dy / -1000.0, 0.0, 1.0);
    }
    else
    {
        // The left button sets the level to the pointer height directly, whatever the level was
        // before.
        Mode = 2;
        harmo.amp = AmplitudeFromMouse(y, GetHarmoRect(expanded));
    }
    Editor->RePaintExpanded();
    Editor->mOscillator->mNeedsUpdateFunc();
    // Marks the row so that the button release commits the edit; without it OnMouseUp would not
    // set mChanged.
    Changed = true;
}

void HarmonicsUI::HarmoUI::Draw(IGraphics& g, const IRECT& rect, Plane&, bool expanded)
{
    const IRECT column = GetHarmoRect(expanded);
    if (column.W() <= 0.f) return;
    const IRECT body = column.GetScaledAboutCentre(0.9f, 1.f);
    const IRECT planeRect = expanded ? Editor->mExpanded.Rect() : Editor->mMini->Rect();
    const IRECT inner = InnerArea(planeRect, expanded);
    float mx = -1.f, my = -1.f;
    g.GetMouseLocation(mx, my);
    const int selected = Editor->mHarmoEdit.Selected;
    // Hovering tests the column's horizontal span against the full inner height, so in the
    // expanded view the pointer over the label space above a bar also counts.
    const bool hovered = mx >= column.L && mx <= column.R && my >= inner.T && my <= inner.B;
    // A selected column is highlighted on its own; the hover highlight only shows while nothing is
    // selected.
    const bool highlighted = selected == Index || (hovered && selected == -1);

    const Harmo& harmo = (*Harmonics)[Index];
    IColor slot = Editor->Color(0);
    // Colour slots follow the palette keys in Construct: 0 is the background slot, 1 the bar, and
    // 3 the fine-tune colour used in right-drag mode.
    IColor bar = Editor->Color(Mode == 1 ? 3 : 1);
    if (highlighted)
    {
        slot = Brightened(slot);
        bar = Brightened(bar);
    }
    // Layers on whole pixels: composing them then moves no edge by a fraction.
    const IRECT cell = WholePixels(body);
    g.StartLayer(nullptr, cell);
    g.FillRect(IPattern(slot), body);
    // The bar rises from the bottom by the level's share of the body: a level of 0.5 on a body 80
    // high fills the lower 40.
    g.FillRect(IPattern(bar), body.GetFromBottom(static_cast<float>(harmo.amp) * body.H()));
    const ILayerPtr bars = g.EndLayer();
    // One rounded outline spans all columns, so only the outer corners of the whole bar area are
    // cut; each bar takes the part of it that covers its own body.
    IRECT outline = rect.GetScaledAboutCentre(0.9f);
    outline.T = column.T;
    g.StartLayer(nullptr, cell);
    // The mask is drawn only over this column's cell, with a corner radius of 10% of the outline's
    // shorter side, and its outline starts at the column's top.
    g.FillRoundRect(IPattern(COLOR_BLACK), outline, 0.1f * std::min(outline.W(), outline.H()));
    const ILayerPtr mask = g.EndLayer();
    ClipLayerMask(g, bars, mask, nullptr, nullptr);

    // Labels appear only in the expanded view, and not over the highlighted column, whose values
    // the options panel shows.
    if (!expanded || highlighted) return;
    // h is the space above the column inside the given rectangle, and every label band is a
    // fraction of it. With h = 100 and few harmonics, cents sit at 30..40, the factor at 45..55
    // and the level at 60..70.
    const float h = column.T - rect.T;
    // With more than 9 harmonics the columns are narrow, so the labels are turned and their bands
    // take almost the whole height.
    const bool many = Harmonics->size() > 9;
    struct Band
    {
        float top, bottom;
    };
    static constexpr Band kFew[3] = {{0.30f, 0.40f}, {0.45f, 0.55f}, {0.60f, 0.70f}};
    static constexpr Band kMany[3] = {{0.f, 0.38f}, {0.41f, 0.72f}, {0.76f, 1.f}};
    const Band* bands = many ? kMany : kFew;
    const std::array<std::string, 3> texts = LabelTexts(harmo);
    IText style = TextStyleWhite;
    style.mFGColor = Editor->Color(1);
    for (int i = 0; i < 3; ++i)
    {
        const IRECT band(column.L, rect.T + bands[i].top * h, column.R, rect.T + bands[i].bottom * h);
        const IBlend factorBlend(EBlend::Default, 0.8f);
        // Only the factor label, the middle one, is drawn with a blend weight of 0.8.
        const IBlend* blend = i == 1 ? &factorBlend : nullptr;
        if (!many)
        {
            DrawTextInsideRect(g, band, texts[i], style, blend);
            continue;
        }
        // Turned a quarter: the text runs along the band's height. Cents and factors are sized for
        // their widest value, so that every column shows them at one size.
        static const char* const kSamples[2] = {"12000.0", "*1024.0"};
        const std::string sample = i < 2 ? std::string(kSamples[i]) : texts[i];
        // A rectangle with the band's height as its width, centred in the band: the text is fitted
        // in it, and after being turned by 270 degrees it fills the band lengthwise.
        const IRECT turned = band.GetCentredInside(band.H(), band.W());
        IText fitted = GetTextStyleFitInRect(g, turned, sample, &style, 0.9f);
        fitted.mAngle = 270.f;
        g.DrawText(fitted, texts[i].c_str(), band, blend);
    }
}

// ---------------------------------------------------------------- editing state

void HarmonicsUI::HarmoEdit::UpdateHUI()
{
    // Builds one fresh row for each harmonic in the current list. It must run after any change to
    // the list's size, since rows address the list by index; OnIdle runs it whenever the two sizes
    // differ.
    Rows.clear();
    for (std::size_t i = 0; i < Harmonics->size(); ++i)
        Rows.push_back(HarmoUI{0, Editor, Harmonics, static_cast<int>(i), false});
    // Indices into the old list mean nothing in the new one.
    Selected = -1;
    AddIndex = -1;
    RemoveIndex = -1;
    // Detaching the options panel also clears the selection and repaints the expanded view.
    Editor->mOptionsPanel.Remove(Editor->Graphics());
}

void HarmonicsUI::HarmoEdit::OnMouseDown(float x, float y, const IMouseMod& mod, bool expanded)
{
    // Every mode and the selection are cleared first. The first column containing the point, edges
    // included, then becomes selected, gets the panel and handles the press; on an edge that two
    // columns share, the earlier one wins. A press on no column leaves nothing selected.
    for (HarmoUI& row : Rows)
        row.Mode = 0;
    Selected = -1;
    for (HarmoUI& row : Rows)
    {
        if (!row.GetHarmoRect(expanded).ContainsEdges(x, y)) continue;
        Selected = row.Index;
        Editor->mOptionsPanel.Attach(row.Index);
        row.OnMouseDown(x, y, mod, expanded);
        return;
    }
}

void HarmonicsUI::HarmoEdit::OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod,
                                         bool expanded)
{
    // A right drag stays on the row chosen at the press, wherever the pointer goes, so a fine
    // adjustment never jumps to another harmonic. It does nothing when no row was selected.
    if (mod.R)
    {
        if (Selected < 0 || Selected >= static_cast<int>(Rows.size())) return;
        Rows[Selected].OnMouseDrag(x, y, dx, dy, mod, expanded);
        Editor->mOptionsPanel.Attach(Selected);
        return;
    }
    if (!mod.L) return;
    // A left drag sweeps: whichever column the pointer is strictly inside horizontally takes the
    // pointer height, so a quick drag across the view draws a level curve. The pointer's height is
    // not checked against the column, and a pointer exactly on a shared edge changes no column.
    for (HarmoUI& row : Rows)
    {
        const IRECT column = row.GetHarmoRect(expanded);
        if (!(column.L < x && x < column.R)) continue;
        Selected = row.Index;
        row.OnMouseDrag(x, y, dx, dy, mod, expanded);
        Editor->mOptionsPanel.Attach(row.Index);
    }
}

void HarmonicsUI::HarmoEdit::OnMouseUp(float, float, const IMouseMod& mod, bool)
{
    // Only rows a drag changed set the oscillator's mChanged; a press without a drag commits
    // nothing.
    auto finish = [this](HarmoUI& row)
    {
        row.Mode = 0;
        if (!row.Changed) return;
        Editor->RePaintExpanded();
        Editor->mOscillator->mChanged = true;
    };
    // A right release finishes only the selected row, the one a right drag can change. A left
    // release goes through every row, since a sweep may have touched many.
    if (mod.R)
    {
        if (Selected >= 0 && Selected < static_cast<int>(Rows.size())) finish(Rows[Selected]);
    }
    else if (mod.L)
    {
        for (HarmoUI& row : Rows)
            finish(row);
    }
    Selected = -1;
    for (HarmoUI& row : Rows)
        row.Mode = 0;
}

void HarmonicsUI::HarmoEdit::OnMouseOver(float x, float y, const IMouseMod&, bool expanded)
{
    OptionsPanel& panel = Editor->mOptionsPanel;
    // While the panel is open and the pointer is over it, or one of its fields is being edited,
    // hovering keeps the selection, so the panel does not jump to another column. The actual mouse
    // location is read when the graphics exist, and the event's coordinates are used otherwise.
    if (panel.mIndex != -1)
    {
        float mx = x, my = y;
        if (IGraphics* g = Editor->Graphics()) g->GetMouseLocation(mx, my);
        if (panel.Holds(mx, my)) return;
    }
    const Plane* plane = expanded ? &Editor->mExpanded : Editor->mMini;
    if (!plane) return;
    const IRECT inner = InnerArea(plane->Rect(), expanded);
    for (HarmoUI& row : Rows)
    {
        const IRECT column = row.GetHarmoRect(expanded);
        // The column whose span holds the pointer over the full inner height becomes selected, and
        // the panel moves to it. Over no column, the selection and the panel stay as they were.
        if (x >= column.L && x <= column.R && y >= inner.T && y <= inner.B)
        {
            Selected = row.Index;
            panel.Attach(row.Index);
            return;
        }
    }
}

void HarmonicsUI::HarmoEdit::AddHarmonic_OnIdle()
{
    const int k = AddIndex;
    // The request is cleared before it is checked, so an out-of-range index is dropped rather than
    // tried again on the next idle call.
    AddIndex = -1;
    if (k < 0 || k >= static_cast<int>(Harmonics->size())) return;
    const Harmo copy = (*Harmonics)[static_cast<std::size_t>(k)];
    // Inserting a copy of harmonic k at position k shifts the original to k + 1; both are equal,
    // so the list reads as that harmonic repeated.
    Harmonics->insert(Harmonics->begin() + k, copy);
    Editor->RePaintExpanded();
    Editor->mOscillator->mNeedsUpdateFunc();
    Editor->mOscillator->mChanged = true;
    // Rebuilds the rows for the longer list, which also closes the panel.
    UpdateHUI();
}

void HarmonicsUI::HarmoEdit::RemoveHarmonic_OnIdle()
{
    const int k = RemoveIndex;
    RemoveIndex = -1;
    // The last harmonic stays: an empty list would draw nothing and take no clicks.
    if (k < 0 || k >= static_cast<int>(Harmonics->size()) || Harmonics->size() <= 1) return;
    // The later harmonics move down by one index, which is why the rows are rebuilt straight
    // after.
    Harmonics->erase(Harmonics->begin() + k);
    Editor->RePaintExpanded();
    Editor->mOscillator->mNeedsUpdateFunc();
    Editor->mOscillator->mChanged = true;
    UpdateHUI();
}

// ---------------------------------------------------------------- options panel

HarmonicsUI::OptionsPanel::OptionsPanel() = default;

void HarmonicsUI::OptionsPanel::Construct(Hub* hub, const std::string& name, HarmonicsUI* editor,
                                          PelvonarOscillator* device)
{
    mHub = hub;
    mDevice = device;
    mEditor = editor;
    // The panel and its three fields are registered under the editor's name followed by their own
    // suffixes.
    mPanel.ConstructAndRegister(hub, name + ":OptionsPanel", -1, nullptr, nullptr, nullptr, false);
    mPanel.DrawStyleEnabled = false;
    const std::pair<Variable*, const char*> fields[] = {{&mCentsField, ":OptionsPanel:V_CentOffset"},
                                                        {&mFactorField, ":OptionsPanel:V_Factor"},
                                                        {&mAmpField, ":OptionsPanel:V_Amp"}};
    // The amplitude field keeps the default name.
    mCentsField.Name = std::string(1, 'c');
    mFactorField.Name = std::string(1, '*');
    for (const auto& [field, id] : fields)
    {
        field->ConstructAndRegister(hub, name + id, -1, nullptr, nullptr, nullptr, false);
        field->RemoteFunctions();
    }
    mCentsField.ToolTip = "Cent Offset:<br>- Drag: Detunes the harmonic in cents<br>- Click: Enter a value";
    mFactorField.ToolTip = "Frequency Factor:<br>- Drag: Sets the harmonic's frequency as a multiple of the "
                           "fundamental<br>- Click: Enter a value";
    mAmpField.ToolTip = "Level:<br>- Drag: Sets the harmonic's level<br>- Click: Enter a value";
    mPanel.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawOptionPanel(g, r); }));
    mPanel.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            // Only the minus and plus areas act, and only while the panel shows a harmonic. The
            // press merely records the index for OnIdle; any other press returns before asking for
            // a change.
            if (mIndex < 0) return;
            if (PlusRect().ContainsEdges(x, y))
                mEditor->mHarmoEdit.AddIndex = mIndex;
            else if (MinusRect().ContainsEdges(x, y))
                mEditor->mHarmoEdit.RemoveIndex = mIndex;
            else
                return;
            // Queued for the oscillator's idle work, the insert or remove asks for its render now.
            if (mDevice && mDevice->mDeviceManager) mDevice->mDeviceManager->AskForQueuedChange();
        }));
    mPanel.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            if (mIndex < 0 || !mHub || !mHub->SetToolTip) return;
            if (PlusRect().ContainsEdges(x, y))
                mHub->SetToolTip(PlusRect(), "Adds a harmonic after this one");
            else if (MinusRect().ContainsEdges(x, y))
                mHub->SetToolTip(MinusRect(), "Removes this harmonic");
        }));
    mPanel.RemoteFuncs.MouseOut.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT&)
        {
            float mx = -1.f, my = -1.f;
            g.GetMouseLocation(mx, my);
            // Leaving the panel only flags it; OnIdle removes it. A field still being edited keeps
            // it open.
            if (mIndex == -1 || !Holds(mx, my)) mClose = true;
        }));
}

HarmonicsUI::Harmo* HarmonicsUI::OptionsPanel::Shown() const
{
    // Returns null when the panel is closed or its index is past the list's end after the list
    // shrank. The field callbacks fetch it again on every call, so they never write through an
    // index that no longer exists.
    std::vector<Harmo>& list = mEditor->List();
    if (mIndex < 0 || mIndex >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(mIndex)];
}

bool HarmonicsUI::OptionsPanel::Holds(float x, float y) const
{
    // A pressed field or an open text entry counts as holding the pointer, so the panel stays open
    // while the pointer strays during an edit.
    const bool editing = mCentsField.MouseIsDown || mFactorField.MouseIsDown || mAmpField.MouseIsDown ||
                         mCentsField.Changer.TextEntryOpen || mFactorField.Changer.TextEntryOpen ||
                         mAmpField.Changer.TextEntryOpen;
    return editing || GetOptionsPanelRect(false).ContainsEdges(x, y);
}

void HarmonicsUI::OptionsPanel::Attach(int index)
{
    IGraphics* g = mEditor->Graphics();
    if (index < 0 || !g || index >= static_cast<int>(mEditor->List().size())) return;
    // Layers go just above the expanded view's control: the panel at p + 1 and the three fields at
    // p + 2 to p + 4. Without an expanded control p is -1, so the panel goes to 0 and the fields
    // to 1, 2 and 3.
    const int p = mEditor->mExpanded.Control ? g->GetControlIdx(mEditor->mExpanded.Control) : -1;
    // Reached only with a valid index and graphics; otherwise the panel stays as it was. Clearing
    // mClose here keeps a pending close from removing the panel that was just placed.
    mIndex = index;
    mClose = false;
    mPanel.Attach(g, std::max(p + 1, -1));
    mCentsField.Attach(g, p + 2);
    mFactorField.Attach(g, p + 3);
    mAmpField.Attach(g, p + 4);
    // The fields are bound to the new harmonic's values before they are laid out.
    UpdateCentVar();
    UpdateFaktorVar();
    UpdateAmpVar();
    UpdateVarRects();
}

void HarmonicsUI::OptionsPanel::Remove(IGraphics*)
{
    mPanel.Detach();
    mCentsField.Detach();
    mFactorField.Detach();
    mAmpField.Detach();
    mIndex = -1;
    mClose = false;
    mEditor->mHarmoEdit.Selected = -1;
    // The view last drew that harmonic as the selected one, its labels left to this panel; its
    // cached picture would keep them away once the panel is gone.
    mEditor->RePaintExpanded();
}

void HarmonicsUI::OptionsPanel::Hide(bool hide)
{
    mPanel.Hide(hide);
    mCentsField.Hide(hide);
    mFactorField.Hide(hide);
    mAmpField.Hide(hide);
}

IRECT HarmonicsUI::OptionsPanel::GetOptionsPanelRect(bool strip) const
{
    if (mIndex < 0 || mIndex >= static_cast<int>(mEditor->mHarmoEdit.Rows.size())) return {};
    const IRECT e = mEditor->mExpanded.Rect();
    const IRECT c = mEditor->mHarmoEdit.Rows[static_cast<std::size_t>(mIndex)].GetHarmoRect(true);
    // The panel sits above the column, on whichever side has more room: with more space to the
    // column's left, the region runs from the view's left edge to the column's right edge and the
    // panel is aligned to the right.
    const bool anchorRight = (c.L - e.L) > (e.R - c.R);
    IRECT region = anchorRight ? IRECT(e.L, e.T, c.R, c.T) : IRECT(c.L, e.T, e.R, c.T);
    region = region.GetScaledAboutCentre(1.f, 0.9f);
    const float w = region.W();
    const float h = region.H();
    // u is the smaller of h / 2 and w / 3, so the 3u by 2u panel keeps a 3:2 shape inside the
    // region. A region 300 wide and 100 high gives u = 50 and a panel of 150 by 100.
    const float u = h < 2.f * (w / 3.f) ? h / 2.f : w / 3.f;
    IRECT panel = anchorRight ? IRECT(region.R - 3.f * u, region.T, region.R, region.T + 2.f * u)
                              : IRECT(region.L, region.T, region.L + 3.f * u, region.T + 2.f * u);
    IRECT out = panel;
    // The strip for the minus and plus signs is 0.6u wide on the panel's outer edge: the right
    // edge when the panel is anchored right, otherwise the left. With u = 50 it is 30 wide.
    if (strip)
        out = anchorRight ? IRECT(panel.R - 0.6f * u, panel.T, panel.R, panel.B)
                          : IRECT(panel.L, panel.T, panel.L + 0.6f * u, panel.B);
    // Swaps edges that came out reversed, so L ≤ R and T ≤ B hold before the top 10% is trimmed.
    out =
        IRECT(std::min(out.L, out.R), std::min(out.T, out.B), std::max(out.L, out.R), std::max(out.T, out.B));
    return out.GetReducedFromTop(0.1f * out.H());
}

IRECT HarmonicsUI::OptionsPanel::MinusRect() const
{
    const IRECT s = GetOptionsPanelRect(true);
    // Minus takes 15% to 50% of the strip's height and plus takes 50% to 85%, so minus sits above
    // plus; both are shrunk to 90%.
    return IRECT(s.L, s.T + 0.15f * s.H(), s.R, s.T + 0.5f * s.H()).GetScaledAboutCentre(0.9f);
}

IRECT HarmonicsUI::OptionsPanel::PlusRect() const
{
    const IRECT s = GetOptionsPanelRect(true);
    return IRECT(s.L, s.T + 0.5f * s.H(), s.R, s.T + 0.85f * s.H()).GetScaledAboutCentre(0.9f);
}

void HarmonicsUI::OptionsPanel::UpdateVarRects()
{
    const IRECT panel = GetOptionsPanelRect(false);
    const IRECT strip = GetOptionsPanelRect(true);
    mPanel.Layout->Rect = panel;
    if (mPanel.Control) mPanel.Control->SetTargetAndDrawRECTs(panel);
    // Tells which side the strip is on, so the fields can take the rest of the panel.
    const bool stripRight = strip.R >= panel.R && strip.L > panel.L;
    const IRECT fields =
        (stripRight ? IRECT(panel.L, panel.T, strip.L, panel.B) : IRECT(strip.R, panel.T, panel.R, panel.B))
            .GetScaledAboutCentre(0.9f);
    // The field area is split into three equal rows: cents at the top, then the factor, then the
    // level.
    const float rows[4] = {0.f, 0.333f, 0.666f, 1.f};
    Variable* order[3] = {&mCentsField, &mFactorField, &mAmpField};
    for (int i = 0; i < 3; ++i)
    {
        const IRECT r(fields.L, fields.T + rows[i] * fields.H(), fields.R,
                      fields.T + rows[i + 1] * fields.H());
        order[i]->Layout->Rect = r;
        if (order[i]->Control) order[i]->Control->SetTargetAndDrawRECTs(r);
    }
}

void HarmonicsUI::OptionsPanel::Bind(Variable& field, double& value, double min, double max, double def,
                                     std::function<void()>& apply, std::function<void()>& commit,
                                     const IRECT&)
{
    // The field edits value in place. Its changer keeps the address of apply and keeps commit by
    // reference, so both must be members that live as long as the field; that is why the panel
    // passes its own std::function members.
    VarChanger& c = field.Changer;
    c.Setup(min, max, def, 3, 100);
    c.Kind = VarChanger::kDouble;
    c.DoubleTarget = &value;
    c.ChangeFunc = &apply;
    c.UserInteractedFunc = [&commit] { commit(); };
}

void HarmonicsUI::OptionsPanel::UpdateCentVar()
{
    const Harmo* harmo = Shown();
    if (!harmo) return;
    mCents = harmo->cents;
    // Applying cents also recomputes the factor and repaints the factor field, so the two fields
    // stay consistent.
    mApplyCents = [this]
    {
        Harmo* shown = Shown();
        if (!shown) return;
        shown->cents = mCents;
        mFactor = FactorOfCents(mCents);
        mFactorField.RePaint(mEditor->Graphics());
        mEditor->RePaintExpanded();
        mDevice->mNeedsUpdateFunc();
    };
    // Commit also sets mChanged, while a plain change only asks the oscillator for an update.
    mCommitCents = [this]
    {
        mApplyCents();
        mEditor->RePaintExpanded();
        mDevice->mChanged = true;
    };
    // The cents range of 0 to 12000 matches the factor range of 1 to 1024, since 2^(12000 / 1200)
    // = 1024.
    Bind(mCentsField, mCents, 0.0, 12000.0, 0.0, mApplyCents, mCommitCents, {});
}

void HarmonicsUI::OptionsPanel::UpdateFaktorVar()
{
    const Harmo* harmo = Shown();
    if (!harmo) return;
    mFactor = FactorOfCents(harmo->cents);
    mApplyFactor = [this]
    {
        Harmo* shown = Shown();
        if (!shown) return;
        // The factor is stored as cents; a factor of 1.5 becomes 701.955 cents, and FactorOfCents
        // turns that back into 1.5.
        shown->cents = CentsOfFactor(mFactor);
        mCents = shown->cents;
        mCentsField.RePaint(mEditor->Graphics());
        mEditor->RePaintExpanded();
        mDevice->mNeedsUpdateFunc();
    };
    mCommitFactor = [this]
    {
        mApplyFactor();
        mEditor->RePaintExpanded();
        mDevice->mChanged = true;
    };
    Bind(mFactorField, mFactor, 1.0, 1024.0, 1.0, mApplyFactor, mCommitFactor, {});
}

void HarmonicsUI::OptionsPanel::UpdateAmpVar()
{
    const Harmo* harmo = Shown();
    if (!harmo) return;
    mAmp = harmo->amp;
    mApplyAmp = [this]
    {
        Harmo* shown = Shown();
        if (!shown) return;
        shown->amp = mAmp;
        mEditor->RePaintExpanded();
        mDevice->mNeedsUpdateFunc();
    };
    mCommitAmp = [this]
    {
        mApplyAmp();
        mEditor->RePaintExpanded();
        mDevice->mChanged = true;
    };
    Bind(mAmpField, mAmp, 0.0, 1.0, 0.0, mApplyAmp, mCommitAmp, {});
}

void HarmonicsUI::OptionsPanel::DrawOptionPanel(IGraphics& g, const IRECT& rect)
{
    // Draws nothing once the panel is flagged to close or shows no harmonic, so it disappears
    // before OnIdle detaches it.
    if (mClose || mIndex < 0) return;
    // The panel takes the outline of the oscillator's controls border, so that it reads as part of
    // the device; its border is drawn thinner.
    const DeviceFrame* frame = mDevice ? mDevice->mFrame.get() : nullptr;
    PlaneStyle outline = frame ? frame->mControlsBorder.Style : DefaultPlaneStyle();
    g.FillRoundRect(IPattern(mEditor->Color(2)), rect, outline.RadiusFor(rect));
    if (frame && mHub && mHub->Master)
    {
        // The border width follows the master's text size: 5% of it.
        outline.BorderWidth = 0.05f * mHub->Master->GetTextSize();
        outline.DrawBorder(g, rect);
    }
    float mx = -1.f, my = -1.f;
    g.GetMouseLocation(mx, my);
    const auto& rows = mEditor->mHarmoEdit.Rows;
    // While a bar is being dragged, the minus and plus signs lose their hover mark.
    const bool dragging =
        mIndex < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(mIndex)].Mode != 0;
    const std::pair<IRECT, const char*> signs[2] = {{MinusRect(), "-"}, {PlusRect(), "+"}};
    for (const auto& [r, text] : signs)
    {
        if (!dragging && r.ContainsEdges(mx, my))
            g.FillRoundRect(IPattern(mEditor->Color(8)), r, 0.2f * std::min(r.W(), r.H()));
        DrawTextInsideRect(g, r, text, TextStyleWhite);
    }
}

// ---------------------------------------------------------------- the editor

HarmonicsUI::HarmonicsUI() : mUnlinked(PelvonarOscillator::Harmonics::DefaultList())
{
    // Until Construct links the oscillator's list, the rows point at a default list the editor
    // keeps itself, so every list access finds a valid list.
    mHarmoEdit.Harmonics = &mUnlinked;
}

void HarmonicsUI::Construct(Hub* hub, const std::string& name, PaletteColors* colors,
                            PelvonarOscillator* oscillator)
{
    mHub = hub;
    mColors = colors;
    mOscillator = oscillator;
    mHarmoEdit.mHub = hub;
    mHarmoEdit.Editor = this;
    // The edit state is linked to the oscillator's list before the options panel is built and the
    // rows are made, since both read that list.
    mHarmoEdit.Harmonics = &oscillator->mHarmonics.List;
    mOptionsPanel.Construct(hub, name, this, oscillator);
    mHarmoEdit.UpdateHUI();

    static const PaletteKey kKeys[9] = {
        "Devices.OSC.Harmonics.Background",         "Devices.OSC.Harmonics.Bar",
        "Devices.OSC.Harmonics.OptionsPanel",       "Devices.OSC.Harmonics.FineTune",
        "Devices.OSC.Harmonics.CopyPaste.BG",       "Devices.OSC.Harmonics.MiniIcon",
        "Devices.OSC.Harmonics.MiniIcon.Highlight", "Devices.OSC.Harmonics.Expanded.BG",
        "Devices.OSC.Harmonics.PlusMinus"};
    // Each colour slot aliases the palette entry with the key at the same index. Color() reads
    // these slots and falls back to gray when a slot has no alias.
    if (colors)
    {
        for (std::size_t i = 0; i < mColorsLinked.size(); ++i)
            mColorsLinked[i].Alias = &(*colors)[kKeys[i]];
        mButtonStyle.BGColor.Alias = &mColorsLinked[2];
    }

    const std::pair<Button*, const char*> buttons[2] = {{&mCopyButton, ":B_Copy"},
                                                        {&mPasteButton, ":B_Paste"}};
    for (const auto& [button, id] : buttons)
    {
        button->Construct(hub, name + id, -1, nullptr, nullptr, nullptr, false, false);
        // Every state of each button draws with the one style set here.
        button->StateStyles.clear();
        button->StateStyles.push_back(mButtonStyle);
    }
    AppendSVGIcon(mCopyButton, "b_copy.svg", 0.6f, 0.5f);
    AppendSVGIcon(mPasteButton, "b_paste.svg", 0.6f, 0.5f);
    mCopyButton.RemoteFuncs.MouseDown.push_back(
        std::make_shared<MouseFunc>([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                    { CopyHarmonicsToClipBoard(); }));
    mPasteButton.RemoteFuncs.MouseDown.push_back(
        std::make_shared<MouseFunc>([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                    { PasteHarmonicsFromClipBoard(); }));
}

void HarmonicsUI::ConstructMini(const std::string& name)
{
    // Without a mini plane, the mini view is not built.
    if (!mMini) return;
    mMini->ConstructAndRegister(mHub, name + ":OSC-Harmonics", -1, nullptr, nullptr, nullptr, false);
    mMini->DrawStyleEnabled = false;
    mMini->ToolTip = "Harmonics:<br>- Left-drag: Draws the levels of the harmonics<br>- Right-drag: "
                     "Fine-adjusts the level of one harmonic<br>- Click while the side panel shows them: "
                     "Closes the side panel";
    FuncList<DrawFunc>& draw = mMini->RemoteFuncs.Draw;
    draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane& p, const IRECT& r)
                                              { DrawMini(g, p, r); }));
    mMini->RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // While the expanded view is open, the mini view shows only an arrow icon: a press
            // there closes the side panel, and drags, releases and hovers are ignored.
            if (ExpandedIsOpen())
            {
                // A click on the mini view while the side panel shows the large one closes it.
                if (mOscillator->mFrame) mOscillator->mFrame->mShowSidePanel(false, -1.f);
                return;
            }
            mHarmoEdit.OnMouseDown(x, y, mod, false);
        }));
    mMini->RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float dx, float dy, const IMouseMod& mod)
        {
            if (!ExpandedIsOpen()) mHarmoEdit.OnMouseDrag(x, y, dx, dy, mod, false);
        }));
    mMini->RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            if (!ExpandedIsOpen()) mHarmoEdit.OnMouseUp(x, y, mod, false);
        }));
    mMini->RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            if (!ExpandedIsOpen()) mHarmoEdit.OnMouseOver(x, y, mod, false);
            // Repainting on every move keeps the mini view's hover highlight and icon colour in
            // step with the pointer.
            mMini->RePaint(Graphics());
        }));
}

void HarmonicsUI::ConstructExpand(const std::string& name)
{
    mExpanded.ConstructAndRegister(mHub, name + ":OSC-Harmonics_Expanded", -1, nullptr, nullptr, nullptr,
                                   false);
    mExpanded.DrawStyleEnabled = false;
    // Starts hidden; Attach shows it.
    mExpanded.Hidden = true;
    mExpanded.ToolTip = "Harmonics:<br>- Left-drag: Draws the levels of the harmonics<br>- Right-drag: "
                        "Fine-adjusts the level of one harmonic<br>- Click a harmonic: Shows its settings";
    mExpanded.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane& p, const IRECT& r) { DrawExpanded(g, p, r); }));
    mExpanded.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { mHarmoEdit.OnMouseDown(x, y, mod, true); }));
    mExpanded.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        { mHarmoEdit.OnMouseUp(x, y, mod, true); }));
    mExpanded.RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float dx, float dy, const IMouseMod& mod)
        {
            mHarmoEdit.OnMouseDrag(x, y, dx, dy, mod, true);
            RePaintExpanded();
        }));
    mExpanded.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            mHarmoEdit.OnMouseOver(x, y, mod, true);
            RePaintExpanded();
        }));
    mExpanded.RemoteFuncs.MouseOut.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT&)
        {
            float mx = -1.f, my = -1.f;
            g.GetMouseLocation(mx, my);
            if (mOptionsPanel.mIndex == -1 || !mOptionsPanel.Holds(mx, my)) mOptionsPanel.mClose = true;
        }));
    mExpanded.RemoteFuncs.OnResize.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&)
        {
            // While the oscillator is selected a resize changes nothing. Otherwise any drag modes
            // are cleared and the panel is flagged, so the next OnIdle removes it.
            if (mOscillator->DeviceIsSelected()) return;
            for (HarmoUI& row : mHarmoEdit.Rows)
                row.Mode = 0;
            mOptionsPanel.mClose = true;
        }));
}

void HarmonicsUI::Attach(IGraphics* g, int z)
{
    if (!g) return;
    mExpanded.Hidden = false;
    mExpanded.Attach(g, std::max(z, -1));
    // Both buttons go just above the expanded view, or to -1 when z is negative.
    mCopyButton.Attach(g, z < 0 ? -1 : std::max(z + 1, -1));
    mPasteButton.Attach(g, z < 0 ? -1 : std::max(z + 2, -1));
    // The paste button stays inactive until the clipboard polling finds a harmonics file.
    mPasteButton.SetActive(false, 0.f, true);
    UpdateExpandedBounds();
}

void HarmonicsUI::Hide(bool hide)
{
    mExpanded.Hide(hide);
    mCopyButton.Hide(hide);
    mPasteButton.Hide(hide);
    mOptionsPanel.Hide(hide);
}

void HarmonicsUI::UpdateExpandedBounds()
{
    const IRECT r = GetBoundsFunc();
    mExpanded.Layout->Rect = r;
    if (mExpanded.Control) mExpanded.Control->SetTargetAndDrawRECTs(r);
    // The buttons sit in the bottom 10% strip, within its first fifth. For r = 500 by 300 the
    // strip is 30 high and the cell 100 wide, so copy is 55 by 21 and paste starts 60.5 to its
    // right.
    const IRECT strip = r.GetFromBottom(0.1f * r.H());
    const IRECT cell(strip.L, strip.T, strip.L + strip.W() / 5.f, strip.B);
    const IRECT copy = cell.GetScaledAboutCentre(0.55f, 0.7f);
    const IRECT paste = copy.GetHShifted(1.1f * copy.W());
    mCopyButton.Layout->Rect = copy;
    if (mCopyButton.Control) mCopyButton.Control->SetTargetAndDrawRECTs(copy);
    mPasteButton.Layout->Rect = paste;
    if (mPasteButton.Control) mPasteButton.Control->SetTargetAndDrawRECTs(paste);
}

void HarmonicsUI::OnIdle()
{
    // A load replaces the oscillator's list without passing through here.
    if (mHarmoEdit.Rows.size() != List().size()) mHarmoEdit.UpdateHUI();
    mHarmoEdit.AddHarmonic_OnIdle();
    mHarmoEdit.RemoveHarmonic_OnIdle();
    // The close flagged by mouse-out and resize callbacks is carried out here, outside the event
    // that raised it.
    if (mOptionsPanel.mClose) mOptionsPanel.Remove(Graphics());
    HasHarmonicsInCplipBoard_OnIdle();
}

void HarmonicsUI::CopyHarmonicsToClipBoard()
{
    // The list is wrapped under the "Harmonics" tag, which HarmonicsOfClipboardText looks for as
    // "<Harmonics>" when pasting.
    const std::string text = MakeStorageString("Harmonics", mOscillator->mHarmonics.HarmonicsToString());
    try
    {
        CopyTempFileToClipBoard(text, kClipboardExtension);
    }
    catch (const std::exception&)
    {
        // A full disk or a missing temporary folder: the clipboard keeps what it had.
    }
    // Enables the paste button at once when the clipboard now holds a harmonics file.
    mPasteButton.SetActive(HasHarmonicsInClipboard(), 0.f, true);
}

bool HarmonicsUI::HasHarmonicsInClipboard() const
{
    const std::string path = GetClipBoardPath();
    if (path.empty()) return false;
    // Only the file name is checked, not what the file holds: the part from the last dot, dot
    // included, must equal kClipboardExtension exactly, case included.
    const std::string file = std::filesystem::path(path).filename().string();
    const std::size_t dot = file.rfind('.');
    return dot != std::string::npos && file.compare(dot, std::string::npos, kClipboardExtension) == 0;
}

void HarmonicsUI::HasHarmonicsInCplipBoard_OnIdle()
{
    // The clipboard is checked once every kClipboardPollSteps idle calls: after a check the
    // counter restarts at 1, and the next check comes when it passes kClipboardPollSteps.
    if (++mIdleCounter <= kClipboardPollSteps) return;
    mIdleCounter = 1;
    mPasteButton.SetActive(HasHarmonicsInClipboard(), 0.f, true);
    mPasteButton.RePaint(Graphics());
}

void HarmonicsUI::PasteHarmonicsFromClipBoard()
{
    if (!HasHarmonicsInClipboard()) return;
    // Reading is capped at kMaxHarmonicsFileBytes; when no text comes back, the list is left
    // unchanged.
    const std::optional<std::string> text = ReadRegularFile(GetClipBoardPath(), kMaxHarmonicsFileBytes);
    if (!text) return;
    std::vector<Harmo> harmonics = HarmonicsOfClipboardText(*text);
    // A file with no harmonics also leaves the current list in place.
    if (harmonics.empty()) return;
    mOscillator->mHarmonics.List = std::move(harmonics);
    // The pasted list may differ in size, so the rows are rebuilt, which also closes the panel.
    mHarmoEdit.UpdateHUI();
    RePaintExpanded();
    mOscillator->mNeedsUpdateFunc();
    mOscillator->mChanged = true;
}

IGraphics* HarmonicsUI::Graphics() const
{
    return mHub ? mHub->GetUI() : nullptr;
}

void HarmonicsUI::RePaintExpanded()
{
    mExpanded.RePaint(Graphics());
}

IColor HarmonicsUI::Color(int index)
{
    // Slots follow the palette keys in Construct; a slot never linked to a palette gives gray.
    ZadrixColor& color = mColorsLinked[static_cast<std::size_t>(index)];
    if (!color.Alias) return COLOR_GRAY;
    return color.Resolve().FirstColor();
}

void HarmonicsUI::DrawMini(IGraphics& g, Plane& plane, const IRECT& r)
{
    if (ExpandedIsOpen())
    {
        // The icon is half the view's size and centred, drawn in the highlight colour while the
        // pointer is over it.
        const IRECT icon = r.GetCentredInside(r.W() / 2.f, r.H() / 2.f);
        float mx = -1.f, my = -1.f;
        g.GetMouseLocation(mx, my);
        const IColor c = Color(icon.ContainsEdges(mx, my) ? 6 : 5);
        // Turned to point left, towards the side panel's edge.
        DrawTriangleInRectV2(g, icon, IPattern(c), nullptr, -90.f, 0.f);
        return;
    }
    DrawRowsRounded(g, plane, r, r, false);
}

void HarmonicsUI::DrawExpanded(IGraphics& g, Plane& plane, const IRECT& r)
{
    // The background takes the "Expanded.BG" colour, with corners rounded at 10% of the shorter
    // side.
    g.FillRoundRect(IPattern(Color(7)), r, 0.1f * std::min(r.W(), r.H()));
    // The bars' own rounded outline is taken from this rectangle: raised, it ends where the bars do.
    DrawRowsRounded(g, plane, r, r.GetReducedFromBottom(0.05f * r.H()), true);
}

void HarmonicsUI::DrawRowsRounded(IGraphics& g, Plane& plane, const IRECT& r, const IRECT& rows,
                                  bool expanded)
{
    // All columns are drawn into one layer and then clipped by a single rounded rectangle over the
    // whole view, so only the view's outer corners are rounded, not each column.
    const IRECT cell = WholePixels(r);
    g.StartLayer(nullptr, cell);
    for (HarmoUI& row : mHarmoEdit.Rows)
        row.Draw(g, rows, plane, expanded);
    const ILayerPtr content = g.EndLayer();
    g.StartLayer(nullptr, cell);
    g.FillRoundRect(IPattern(COLOR_BLACK), r, 0.1f * std::min(r.W(), r.H()));
    const ILayerPtr mask = g.EndLayer();
    ClipLayerMask(g, content, mask, nullptr, nullptr);
}

} // namespace ZADRIX
