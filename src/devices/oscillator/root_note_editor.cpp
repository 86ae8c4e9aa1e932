/*
 * Draws a pad on the oscillator's keyboard at the root note's pixel row and uses it to move the
 * keyboard's start note by arrow clicks, vertical drags or a double-click reset. The pad shows the
 * root note and the keyboard's transposition. RootNoteLaws holds the arithmetic: where the root
 * sits on the pitch curve (a linked point, or else the curve's lowest point, plus a cent offset),
 * which note and key that row is, and how far a drag transposes. Construct must run before Attach;
 * after that the pad's callbacks and OnIdle share the press, drag and expansion flags and
 * mBaseStartNote. Every start-note change goes through ApplyStartNote or ResetPitch, so the keys
 * and the bands of equalisers parented to this oscillator move together. The nested Linker toggles
 * a mode in which the next pressed curve point becomes the root's linked point, which it then
 * marks with a highlight.
 */
#include "devices/oscillator/root_note_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curves/data_pixel_bridge.h"
#include "curves/editor/curve_editor.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/equalizer/equalizer_model.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/note_text.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/plug_master.h"
#include "ui/widgets/keyboard.h"

namespace ZADRIX
{

namespace
{

// Shown by the pad's MouseOver callback while the pointer lies within the pad's rect.
constexpr const char* kToolTip = "Pitch Adjuster:<br>Shifts the OSC keyboard, changing the pitch for all "
                                 "nodes. It is affected by the main "
                                 "menu key snap option<br>- Drag: Shifts all pitch nodes of the OSC<br>- "
                                 "Double-click: Resets the pitch offset";

// Opacity of the pad's panel fill, used both for the whole fill and for the slotted fill drawn
// during a drag.
constexpr float kPadOpacity = 0.9f;

// All four edges count as inside.
bool InsideEdges(const IRECT& r, float x, float y)
{
    return x >= r.L && x <= r.R && y >= r.T && y <= r.B;
}

// A rectangle of size (w, h) placed at fractions (fx, fy) of the space that rect leaves around it.
IRECT PlacedIn(const IRECT& rect, float w, float h, float fx, float fy)
{
    // Example: a rect 100 wide at L=0 with w=30 and fx=0.8 gives l = 0.8 * 70 = 56, so the box
    // spans 56..86; fx 0 is flush left and fx 1 flush right.
    const float l = rect.L + fx * (rect.W() - w);
    const float t = rect.T + fy * (rect.H() - h);
    return IRECT(l, t, l + w, t + h);
}

} // namespace

// ---------------------------------------------------------------- laws

namespace RootNoteLaws
{

// std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
double RoundHalfAway(double x)
{
    return std::round(x);
}

double TransposedStartNote(double base, double step, bool keySnap)
{
    // With key snap, the start and the step are each rounded first, so base 2.4 and step 1.4 give
    // 2 + 1 = 3 instead of 3.8.
    if (keySnap)
    {
        base = RoundHalfAway(base);
        step = RoundHalfAway(step);
    }
    // A NaN or infinite step leaves the base unchanged, and the result always lands within
    // kMinStartNote..kMaxStartNote.
    const double next = std::isfinite(step) ? base + step : base;
    return std::clamp(next, kMinStartNote, kMaxStartNote);
}

double DragStep(double dy, int keyCount, double span, bool keySnap, bool rightButton)
{
    // The negated comparison also rejects a NaN span, so a zero, negative or non-finite input
    // yields no step.
    if (!(span > 0.0) || !std::isfinite(span) || !std::isfinite(dy)) return 0.0;
    // Dragging down (positive dy) lowers the pitch, by half a semitone per key row of travel.
    // Example: dy 40, 24 keys and a span of 240 give -0.5 * 40 * 24 / 240 = -2.
    double step = -0.5 * dy * keyCount / span;
    if (keySnap) step = RoundHalfAway(step);
    // The right button divides after any rounding, so the example's -2 becomes -0.2 even with snap
    // on.
    if (rightButton) step /= 10.0;
    return step;
}

BezierChain::SplinePoint* ReferencePoint(const BezierChain& curve,
                                         const std::weak_ptr<BezierChain::SplinePoint>& linked)
{
    // A point that left the curve may still be held elsewhere (a copy of a list); only a point of
    // this curve counts.
    if (const auto point = linked.lock())
        if (std::find(curve.Points.begin(), curve.Points.end(), point) != curve.Points.end())
            return point.get();
    // As a fallback, the point with the smallest yperc is used; `<=` lets the last of several
    // equal points win, and an empty curve gives null.
    BezierChain::SplinePoint* lowest = nullptr;
    for (const auto& point : curve.Points)
        if (!lowest || point->yperc <= lowest->yperc) lowest = point.get();
    return lowest;
}

double RootY(double referenceY, double offsetCents, int keyCount)
{
    // The offset in cents becomes keys (÷100), and keys become a fraction of the curve's height
    // (÷keyCount): 150 cents on 24 keys adds 1.5 / 24 = 0.0625.
    return referenceY + offsetCents / 100.0 / keyCount;
}

// Example: a start note of 2.5 with 24 keys passes 25, the whole part of 25.5, as the last key's
// note.
double RootNoteOfY(double y, double startNote, int keyCount)
{
    // The render's law: the last key's note is taken whole, so a fractional start note (left by a
    // fine drag) shows the note that really sounds.
    return PelvonarOscillator::dsp::NoteOfCurveY(y, startNote, std::trunc(startNote + (keyCount - 1)));
}

// Transposition always carries the start note; a positive one gets a leading '+', and zero or
// negative ones get none from here.
PadTexts TextsOfRootNote(double rootNote, double startNote)
{
    PadTexts texts;
    texts.Name = NoteNumberToString(rootNote, true, 0);
    texts.Cents = NoteNumberToString(rootNote, true, 1);
    // Appended rather than prefixed: GCC 12 misreads a literal plus a temporary as overlapping.
    if (startNote > 0.0) texts.Transposition = std::string(1, '+');
    texts.Transposition += NumToString(startNote, 2, true);
    return texts;
}

int RootKeyIndex(int keyCount, double startNote, const double* keyNotes, double rangeStart, double rangeEnd,
                 double rootPixel)
{
    // No keys, no notes or an unplaced root (NaN from an empty curve) gives -1, meaning no key to
    // mark.
    if (keyCount <= 0 || !keyNotes || !std::isfinite(rootPixel)) return -1;
    const double lo = std::min(rangeStart, rangeEnd);
    // Each key owns an equal row of the pixel range, taken from low to high whichever end the
    // bridge reports first.
    const double row = (std::max(rangeStart, rangeEnd) - lo) / keyCount;
    for (int i = 0; i < keyCount; ++i)
    {
        // The highest note sits in the first row. With 24 keys and start note 0, note 23 gets top
        // = lo and note 0 gets lo + 23 rows; a fractional start note shifts every row by that
        // fraction.
        const double top = lo + (keyCount - 1 - RoundHalfAway(keyNotes[i]) + startNote) * row;
        // Both row edges are inclusive, so a root exactly on a border goes to the lower index. A
        // hit on index 0 is reported as -1, so that key is never marked.
        if (rootPixel >= top && rootPixel <= top + row) return i == 0 ? -1 : i;
    }
    return -1;
}

std::string ChainLinkSVG(const IColor& colour)
{
    // Eight bytes hold '#', six hex digits and the terminator; masking each channel to 0..255
    // keeps it to two digits.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.R & 0xFF, colour.G & 0xFF, colour.B & 0xFF);
    const std::string fill = std::string("fill:") + hex + ";fill-rule:evenodd";
    // Two rounded links, the left one open to the right and the right one open to the left, each
    // reaching into the other's opening.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
           "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
           "<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 1752 872\" version=\"1.1\" "
           "xmlns=\"http://www.w3.org/2000/svg\">\n"
           "<g>\n"
           "<path style=\"" +
           fill +
           "\" d=\"M436 96 L1000 96 A340 340 0 0 1 1000 776 L880 776 L880 656 L1000 656 "
           "A220 220 0 0 0 1000 216 L436 216 A220 220 0 0 0 436 656 L720 656 L720 776 L436 776 "
           "A340 340 0 0 1 436 96 Z\"/>\n"
           "<path style=\"" +
           fill +
           "\" d=\"M1316 776 L752 776 A340 340 0 0 1 752 96 L872 96 L872 216 L752 216 "
           "A220 220 0 0 0 752 656 L1316 656 A220 220 0 0 0 1316 216 L1032 216 L1032 96 L1316 96 "
           "A340 340 0 0 1 1316 776 Z\"/>\n"
           "</g>\n"
           "</svg>\n";
}

std::string ChainLinkSVGName(const char* state, const IColor& colour)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.R & 0xFF, colour.G & 0xFF, colour.B & 0xFF);
    // The name joins the state label and the colour, so each state and colour loads under its own
    // name in IGraphics::LoadSVG.
    return std::string(state) + hex;
}

} // namespace RootNoteLaws

// ---------------------------------------------------------------- linker

void RootNoteEditor::Linker::Construct(RootNoteEditor* owner)
{
    // Stored first, because the press callback and RestoreCurve reach the pitch curve through the
    // owner.
    mOwner = owner;
    CurveEditor* curve = owner->mPitchCurve;
    if (!curve) return;
    mSavedPointColor = curve->Colors.PointColor;
    // After the curve's own handling of a press, a point it took as its active one is the pick. The
    // curve's plane may outlive the pad: the callback then finds the pad's token gone.
    std::weak_ptr<bool> alive = mAlive;
    curve->CurvePlane.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this, alive](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            if (alive.expired()) return;
            CurveEditor* c = mOwner->mPitchCurve;
            // ActivePoint is read after the curve's own press handling; OnCurvePointPressed
            // ignores it outside link mode.
            if (c && c->Chain.ActivePoint) OnCurvePointPressed(c->Chain.ActivePoint);
        }));
}

bool RootNoteEditor::Linker::OnCurvePointPressed(BezierChain::SplinePoint* point)
{
    // Outside link mode a pick is refused, so a press on the curve only counts after the link icon
    // was clicked.
    if (!mLinkMode || !point) return false;
    // The pick is only recorded here; OnIdle checks that the point is still on the curve before
    // linking it.
    mPickedPoint = point;
    return true;
}

void RootNoteEditor::Linker::RestoreCurve()
{
    CurveEditor* curve = mOwner->mPitchCurve;
    if (!curve) return;
    // Both values come from the last entry into link mode; the colour is also saved by Construct.
    curve->Colors.PointColor = mSavedPointColor;
    curve->Chain.Settings.HoverActivates = mSavedHoverActivates;
}

void RootNoteEditor::Linker::OnMouseDown()
{
    // Every press resets the blink period, whichever branch follows.
    mBlinkPeriodMs = kBlinkPeriodMs;
    RootNoteEditor& owner = *mOwner;
    PelvonarOscillator::RootNote& stored = owner.mOscillator->mRootNote;
    CurveEditor* curve = owner.mPitchCurve;
    // Three-way toggle: a press in link mode cancels it, a press while linked unlinks, and
    // otherwise link mode starts.
    if (mLinkMode)
    {
        RestoreCurve();
        mLinkMode = false;
        mPickedPoint = nullptr;
    }
    else if (stored.LinkIndex(owner.mOscillator->mPitchCurve) >= 0)
    {
        // Unlinking drops the link and its highlight and flags the oscillator as changed; RootY
        // then falls back to the curve's lowest point.
        stored.LinkedPoint.reset();
        owner.mOscillator->mPitchCurve.DeleteHighLightByID(kHighLightID);
        owner.mOscillator->mChanged = true;
    }
    else
    {
        // Without a hub the start stays 0, which BlinkOpacity treats as no elapsed time, so the
        // icon holds at 0.3.
        mBlinkStartNs = owner.mHub ? owner.mHub->NowNs() : 0;
        mBlinkRising = true;
        // The pad repaints every frame while the icon blinks; OnIdle clears this once link mode
        // ends.
        owner.mPad.AlwaysDirty = true;
        mLinkMode = true;
        mPickedPoint = nullptr;
        if (curve)
        {
            // The colour is kept whole, with its link to the theme, so that leaving link mode gives
            // back a colour that still follows theme changes.
            mSavedPointColor = curve->Colors.PointColor;
            mSavedHoverActivates = curve->Chain.Settings.HoverActivates;
            // Hovering must not pick a point: only a press does.
            curve->Chain.Settings.HoverActivates = false;
            // The selection is emptied so that the next press, rather than an earlier selection,
            // becomes the active point that OnIdle reads.
            curve->Chain.MultiSelection.clear();
            curve->Chain.SelectionCopies.clear();
            curve->Chain.ActivePoint = nullptr;
            curve->UpdateSelectionArea(false);
            // Green points mark link mode; RestoreCurve gives back the saved colour.
            curve->Colors.PointColor = ZadrixColor(COLOR_GREEN);
        }
    }
    if (curve) curve->RePaint();
    owner.mPad.RePaint(nullptr);
}

void RootNoteEditor::Linker::OnIdle()
{
    if (!mLinkMode)
    {
        // With link mode off, the pad no longer needs a repaint every frame.
        mOwner->mPad.AlwaysDirty = false;
        // A link restored from a stored text shows on the curve like one made here.
        const PelvonarOscillator* osc = mOwner->mOscillator;
        if (ButtonState() == State::kLinked && osc->mPitchCurve.HighLightIsThere(kHighLightID) < 0)
        {
            AddHighLight();
            if (mOwner->mPitchCurve) mOwner->mPitchCurve->RePaint();
        }
        return;
    }
    RootNoteEditor& owner = *mOwner;
    BezierChain& chain = owner.mOscillator->mPitchCurve;
    // Hovering cannot make a point active while link mode is on, so an active point of the curve was
    // pressed, whichever of the curve's press handlers ran first.
    if (!mPickedPoint && chain.ActivePoint && chain.ActivePoint != &chain.VirtualPoint)
        mPickedPoint = chain.ActivePoint;
    if (!mPickedPoint) return;
    // The raw pick is turned back into the curve's shared pointer; a point that is gone from
    // Points is not linked.
    const auto it = std::find_if(chain.Points.begin(), chain.Points.end(),
                                 [this](const auto& p) { return p.get() == mPickedPoint; });
    // The old highlight goes first, so only the new link, or none, stays marked.
    chain.DeleteHighLightByID(kHighLightID);
    if (it != chain.Points.end())
    {
        owner.mOscillator->mRootNote.LinkedPoint = *it;
        AddHighLight();
    }
    else
        owner.mOscillator->mRootNote.LinkedPoint.reset();
    // One pick ends link mode: the flags, curve colours and hover setting go back, and the
    // oscillator is updated.
    mPickedPoint = nullptr;
    mLinkMode = false;
    owner.mPad.AlwaysDirty = false;
    RestoreCurve();
    owner.mPad.RePaint(nullptr);
    owner.UpdateEnv();
}

void RootNoteEditor::Linker::AddHighLight()
{
    PelvonarOscillator* osc = mOwner ? mOwner->mOscillator : nullptr;
    if (!osc) return;
    BezierChain::SplinePoint* point = nullptr;
    if (const auto linked = osc->mRootNote.LinkedPoint.lock();
        linked && osc->mRootNote.LinkIndex(osc->mPitchCurve) >= 0)
        point = linked.get();
    if (!point) return;
    // Deleting by ID first keeps a single highlight however often this runs.
    osc->mPitchCurve.DeleteHighLightByID(kHighLightID);
    osc->mPitchCurve.AddHighLight(kHighLightID, point, C_Azure);
}

float RootNoteEditor::Linker::BlinkOpacity(int64_t nowNs)
{
    // The period is floored at 1 ms so the divisor is never zero.
    const double period = static_cast<double>(std::max<int64_t>(mBlinkPeriodMs, 1));
    const double elapsed =
        mBlinkStartNs == 0 ? 0.0 : static_cast<double>(nowNs - mBlinkStartNs) / 1e6 / period;
    // When rising, opacity follows elapsed; when falling, it follows 1 - elapsed. Either is held
    // within 0.3..0.7, so 0.4 shows as 0.4 and 0.8 as 0.7.
    const double opacity = std::clamp(mBlinkRising ? elapsed : 1.0 - elapsed, 0.3, 0.7);
    // Each full period restarts the ramp from now in the opposite direction.
    if (elapsed >= 1.0)
    {
        mBlinkStartNs = nowNs;
        mBlinkRising = !mBlinkRising;
    }
    return static_cast<float>(opacity);
}

RootNoteEditor::Linker::State RootNoteEditor::Linker::ButtonState() const
{
    if (mLinkMode) return State::kLinkMode;
    const PelvonarOscillator* osc = mOwner ? mOwner->mOscillator : nullptr;
    // The state is linked only while the stored point is still found on the oscillator's curve.
    return osc && osc->mRootNote.LinkIndex(osc->mPitchCurve) >= 0 ? State::kLinked : State::kUnlinked;
}

void RootNoteEditor::Linker::Draw(IGraphics& g)
{
    // Unlinked defaults: white at half opacity.
    IColor colour = COLOR_WHITE;
    float opacity = 0.5f;
    const char* state = "ChainLinkSVG_Unlinked";
    switch (ButtonState())
    {
    case State::kLinkMode:
        colour = COLOR_GREEN;
        opacity = BlinkOpacity(mOwner->mHub ? mOwner->mHub->NowNs() : 0);
        state = "ChainLinkSVG_LinkMode";
        break;
    case State::kLinked:
        colour = C_Azure;
        opacity = 1.f;
        state = "ChainLinkSVG_Linked";
        break;
    case State::kUnlinked:
        break;
    }
    // The SVG text is rebuilt on each draw with the state's colour baked into its fill.
    const std::string text = RootNoteLaws::ChainLinkSVG(colour);
    const ISVG svg = g.LoadSVG(RootNoteLaws::ChainLinkSVGName(state, colour).c_str(), text.c_str(),
                               static_cast<int>(text.size()), "px", 72.f);
    // A failed load draws nothing.
    if (!svg.IsValid()) return;
    const IBlend blend(EBlend::Default, opacity);
    DrawSVGScaledAndPositioned(g, mIconRect, svg, &blend, 1.f, 0.5f, 0.5f);
}

// ---------------------------------------------------------------- pad

RootNoteEditor::RootNoteEditor()
    : mOffsetField(-PelvonarOscillator::RootNote::kMaxOffsetCents,
                   PelvonarOscillator::RootNote::kMaxOffsetCents, 0.0, 0, 100)
{
}

RootNoteEditor::~RootNoteEditor() = default;

void RootNoteEditor::Construct(Hub* hub, const std::string& name, PelvonarOscillator* oscillator,
                               KeyBoard* keyboard, CurveEditor* pitchCurve, DataPixelBridge* keyboardBridge)
{
    mHub = hub;
    mOscillator = oscillator;
    mKeyBoard = keyboard;
    mPitchCurve = pitchCurve;
    mKeyBoardBridge = keyboardBridge;

    mPad.ConstructAndRegister(hub, name + ":Plane", -1, nullptr, nullptr, nullptr, false);
    mPad.DrawStyleEnabled = false;
    // Must follow the assignment of mPitchCurve above, which the linker reads to save the point
    // colour and hook the curve's press.
    mLinker.Construct(this);

    mOffsetField.ConstructAndRegister(hub, name + ":V_KeyOffSet", -1, nullptr, nullptr, nullptr, false);
    mOffsetField.RemoteFunctions();
    mOffsetField.Name = std::string(1, 'C');
    VarChanger& changer = mOffsetField.Changer;
    changer.Setup(-PelvonarOscillator::RootNote::kMaxOffsetCents,
                  PelvonarOscillator::RootNote::kMaxOffsetCents, 0.0, 0, 100);
    changer.Kind = VarChanger::kDouble;
    // The field edits the oscillator's stored offset itself.
    changer.DoubleTarget = &oscillator->mRootNote.Offset;
    // Held as a member because the changer keeps only its address, so it must live as long as
    // mOffsetField.
    mOffsetChanged = [this] { UpdateEnv(); };
    changer.ChangeFunc = &mOffsetChanged;
    RemoteFunctions();
}

void RootNoteEditor::Attach(IGraphics* g, int z)
{
    if (!g) return;
    mPad.Attach(g, z);
    // The field goes one layer above the pad, or to -1 when the pad's z is negative, and starts
    // hidden; OnIdle shows it when the pad expands.
    mOffsetField.Attach(g, z < 0 ? -1 : z + 1);
    mOffsetField.Hide(true);
    UpdateBounds();
}

void RootNoteEditor::Remove()
{
    mOffsetField.Detach();
    mPad.Detach();
}

void RootNoteEditor::Hide(bool hide)
{
    mPad.Hide(hide);
    // Showing the pad leaves the field hidden; OnIdle shows it again once the pad is expanded.
    if (hide) mOffsetField.Hide(true);
}

bool RootNoteEditor::OffsetIsEdited() const
{
    // While the field is held or typed in, OnIdle and MouseOut neither hide it nor collapse the
    // pad.
    return mOffsetField.MouseIsDown || mOffsetField.Changer.TextEntryOpen;
}

void RootNoteEditor::UpdateBounds()
{
    // The bounds follow the root pixel only while the device is selected.
    if (!mOscillator || !mOscillator->DeviceIsSelected()) return;
    const IRECT pad = GetPadRect(-1);
    // Runs at every idle step: a control is moved only when its place changed, since moving it
    // repaints it.
    mPad.Layout->Rect = pad;
    if (mPad.Control && mPad.Control->GetRECT() != pad) mPad.Control->SetTargetAndDrawRECTs(pad);

    const float w = pad.W(), h = pad.H();
    // The icon is 30% by 10% of the pad, near its right and top; the field is 50% by 15%, near its
    // right and bottom.
    mLinker.mIconRect = PlacedIn(pad, 0.3f * w, 0.1f * h, 0.8f, 0.2f);
    const IRECT field = PlacedIn(pad, 0.5f * w, 0.15f * h, 0.8f, 0.9f);
    mOffsetField.Layout->Rect = field;
    if (mOffsetField.Control && mOffsetField.Control->GetRECT() != field)
        mOffsetField.Control->SetTargetAndDrawRECTs(field);
}

void RootNoteEditor::OnIdle()
{
    UpdateBounds();
    // Hidden equal to mExpanded means the field's visibility disagrees with the expansion, so it
    // is set to match, except while it is being edited.
    if (!OffsetIsEdited() && mOffsetField.Hidden == mExpanded) mOffsetField.Hide(!mExpanded);
    mLinker.OnIdle();
    // Without a hub a default IMouseMod stands in; it has no button down, so nothing collapses.
    const IMouseMod& last = mHub ? mHub->LastMouseMod : IMouseMod();
    // A click elsewhere collapses the pad.
    if (mExpanded && !mPad.MouseIsOver && !OffsetIsEdited() && !mLinker.LinkModeOn() && (last.L || last.R))
    {
        mExpanded = false;
        UpdateBounds();
        mPad.RePaint(nullptr);
    }
}

IRECT RootNoteEditor::GetPadRect(int mode) const
{
    // Without a bridge the result is an empty rect.
    if (!mKeyBoardBridge) return {};
    const IRECT r = mKeyBoardBridge->GetRect();
    // Both sides come from the keyboard's width: a keyboard 50 px wide gives a pad 40 by 160.
    const float w = 0.8f * r.W();
    const float h = 3.2f * r.W();
    const float root = static_cast<float>(RootPixel());
    // An unplaced root (NaN) centres the pad on the keyboard.
    const float cy = std::isfinite(root) ? root : r.MH();
    IRECT pad(r.MW() - 0.5f * w, cy - 0.5f * h, r.MW() + 0.5f * w, cy + 0.5f * h);
    // Mode 0 is compact, 1 is expanded and -1 follows mExpanded; expansion widens the pad to the
    // right by mExpansionFactor and keeps the left edge.
    if (mode == 1 || (mode == -1 && mExpanded)) pad.R = pad.L + w * mExpansionFactor;
    return pad;
}

IRECT RootNoteEditor::UpArrowRect() const
{
    const IRECT pad = GetPadRect(0);
    // A full-width band, 10% of the compact pad's height, near its top: with a height of 160 the
    // band is 16 high and begins 3.6 below the top.
    return PlacedIn(pad, pad.W(), 0.1f * pad.H(), 0.f, 0.025f);
}

IRECT RootNoteEditor::DownArrowRect() const
{
    const IRECT pad = GetPadRect(0);
    // The same band near the bottom, ending 3.6 above it in that example.
    return PlacedIn(pad, pad.W(), 0.1f * pad.H(), 0.f, 0.975f);
}

bool RootNoteEditor::KeySnapOn() const
{
    const ChainWindow* window = mOscillator && mOscillator->mMain ? mOscillator->mMain->Window : nullptr;
    // No window counts as snap off.
    return window && window->KeySnapState != 0;
}

int RootNoteEditor::KeyCount() const
{
    // Falls back to PelvonarOscillator::kKeyCount when there is no keyboard or it has no keys.
    return mKeyBoard && !mKeyBoard->Keys.empty() ? static_cast<int>(mKeyBoard->Keys.size())
                                                 : PelvonarOscillator::kKeyCount;
}

double RootNoteEditor::RootY() const
{
    const BezierChain::SplinePoint* reference =
        RootNoteLaws::ReferencePoint(mOscillator->mPitchCurve, mOscillator->mRootNote.LinkedPoint);
    // NaN on an empty curve; RootPixel and RootNote pass it on, and Draw then stops.
    if (!reference) return std::nan("");
    return RootNoteLaws::RootY(reference->yperc, mOscillator->mRootNote.Offset, KeyCount());
}

double RootNoteEditor::RootNote() const
{
    return RootNoteLaws::RootNoteOfY(RootY(), mOscillator->KBStartNote, KeyCount());
}

double RootNoteEditor::RootPixel() const
{
    if (!mKeyBoardBridge || !mOscillator) return std::nan("");
    const double p0 = mKeyBoardBridge->DataStartPixel();
    const double pN = mKeyBoardBridge->DataEndPixel();
    // Maps the curve fraction linearly onto the keyboard's data pixels: yperc 0 is the start pixel
    // and 1 the end pixel.
    return p0 + RootY() * (pN - p0);
}

bool RootNoteEditor::FollowsOscillator(const PelvonarEQ& eq, const PelvonarOscillator& oscillator)
{
    // Only an equaliser whose parent is this oscillator follows its transpositions.
    return eq.GetParent() == &oscillator;
}

void RootNoteEditor::RenumberKeys(double startNote)
{
    if (!mKeyBoard) return;
    for (std::size_t i = 0; i < mKeyBoard->Keys.size(); ++i)
    {
        KeyBoard::Key& key = mKeyBoard->Keys[i];
        // Key i sounds i semitones above the start note; its colours and pressed state are cleared
        // as well.
        key.Note = static_cast<double>(i) + startNote;
        key.Color = kUnsetColor;
        key.PressedColor = kUnsetColor;
        key.Pressed = false;
    }
}

void RootNoteEditor::ApplyStartNote(double startNote)
{
    const double old = mOscillator->KBStartNote;
    RenumberKeys(startNote);
    mOscillator->KBStartNote = startNote;
    // Keys are renumbered even without a change. Only a real change, with a device manager
    // present, shifts the equalisers' bands, by the difference: going from 2 to 5 shifts them by
    // +3.
    if (startNote == old || !mOscillator->mDeviceManager) return;
    for (PelvonarEQ* eq : mOscillator->mDeviceManager->GetAllDevicesOfThisType<PelvonarEQ>())
        if (FollowsOscillator(*eq, *mOscillator)) eq->Bands().ShiftFreqs(startNote - old);
}

void RootNoteEditor::Pitch(double semitones)
{
    // Measured from mBaseStartNote, taken at the last press, not from the current start note.
    ApplyStartNote(RootNoteLaws::TransposedStartNote(mBaseStartNote, semitones, KeySnapOn()));
    UpdateEnv();
}

void RootNoteEditor::ResetPitch()
{
    const double old = mOscillator->KBStartNote;
    RenumberKeys(0.0);
    mOscillator->KBStartNote = 0.0;
    if (DeviceManager* chain = mOscillator->mDeviceManager)
    {
        bool moved = false;
        for (PelvonarEQ* eq : chain->GetAllDevicesOfThisType<PelvonarEQ>())
        {
            if (!FollowsOscillator(*eq, *mOscillator)) continue;
            // The equaliser's own keyboard is fixed at notes 0 to 131: its bands went along with
            // every transposition, so they go back by the oscillator's whole way.
            eq->Bands().ShiftFreqs(-old);
            moved = true;
        }
        // Unlike ApplyStartNote, this marks every device of the chain for update once any
        // equaliser's bands moved.
        if (moved)
            for (PelvonarDevice* device : chain->GetAllDevices())
                device->MarkNeedsUpdate();
    }
    UpdateEnv();
}

void RootNoteEditor::UpdateEnv()
{
    // Only visible planes are repainted; the oscillator's update function runs and mChanged is set
    // on every call.
    if (mPitchCurve && !mPitchCurve->CurvePlane.Hidden) mPitchCurve->RePaint();
    mOscillator->mNeedsUpdateFunc();
    mOscillator->mChanged = true;
    if (mKeyBoard && !mKeyBoard->KeyBoardPlane.Hidden) mKeyBoard->KeyBoardPlane.RePaint(nullptr);
}

void RootNoteEditor::UpdateHitFlags(float x, float y)
{
    // Up takes precedence, so at most one flag is set.
    mUpHit = InsideEdges(UpArrowRect(), x, y);
    mDownHit = !mUpHit && InsideEdges(DownArrowRect(), x, y);
}

// ---------------------------------------------------------------- events

void RootNoteEditor::RemoteFunctions()
{
    PlaneFuncs& f = mPad.RemoteFuncs;
    f.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r) { Draw(g, r); }));
    f.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { OnMouseDown(x, y); }));
    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            // A drag only calls mNeedsUpdateFunc; the full UpdateEnv, which also sets mChanged,
            // runs on release.
            if (mPressed || mMoved) UpdateEnv();
            mMoved = false;
            mPressed = false;
        }));
    f.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        { OnMouseDouble(x, y); }));
    f.MouseOverOnce.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            // Entering the pad expands it; OnIdle and MouseOut collapse it.
            mExpanded = true;
            UpdateBounds();
        }));
    f.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
        {
            if (p.MouseIsOver)
            {
                if (InsideEdges(p.Rect(), x, y) && mHub) mHub->SetToolTip(p.Rect(), kToolTip);
                if (mKeyBoard && !mKeyBoard->KeyBoardPlane.Hidden) mKeyBoard->KeyBoardPlane.RePaint(nullptr);
            }
            mPad.RePaint(nullptr);
        }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane& p, const IRECT&, float, float y, float, float, const IMouseMod& mod)
        { OnMouseDrag(p, y, mod); }));
    // Empty handlers: the layout is recomputed by UpdateBounds on idle and on draw.
    f.OnResize.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
    f.OnRescale.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
    f.MouseOut.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT&)
        {
            float x = 0.f, y = 0.f;
            g.GetMouseLocation(x, y);
            // Collapses only when the pointer has left the expanded rect, nothing is being edited,
            // link mode is off and the device is selected.
            if (!InsideEdges(GetPadRect(1), x, y) && !OffsetIsEdited() && !mLinker.LinkModeOn() &&
                mOscillator->DeviceIsSelected())
            {
                mExpanded = false;
                UpdateBounds();
                mPad.RePaint(nullptr);
            }
        }));
}

void RootNoteEditor::OnMouseDown(float x, float y)
{
    mPressed = true;
    // The start note at press time is the base for the arrow steps and for the whole drag.
    mBaseStartNote = mOscillator->KBStartNote;
    mMoved = false;
    UpdateHitFlags(x, y);
    // The link icon answers only while the pad is expanded, and a hit there skips the arrows.
    if (mExpanded && InsideEdges(mLinker.mIconRect, x, y))
    {
        mLinker.OnMouseDown();
        return;
    }
    if (mUpHit)
        Pitch(1.0);
    else if (mDownHit)
        Pitch(-1.0);
}

void RootNoteEditor::OnMouseDouble(float x, float y)
{
    UpdateHitFlags(x, y);
    if (mUpHit || mDownHit)
    {
        // A double-click on an arrow steps two semitones from the base; clearing mPressed stops a
        // following drag from acting.
        Pitch(mUpHit ? 2.0 : -2.0);
        mPressed = false;
    }
    else
        ResetPitch();
}

void RootNoteEditor::OnMouseDrag(Plane& p, float y, const IMouseMod& mod)
{
    // Acts only after a press on this pad that the plane counts as a drag.
    if (!mPressed || !p.DragStarted) return;
    mUpHit = mDownHit = false;
    mMoved = true;
    const bool snap = KeySnapOn();
    double span = 0.0;
    if (mKeyBoardBridge)
    {
        const IRECT r = mKeyBoardBridge->GetRect();
        const double along = std::fabs(mKeyBoardBridge->DataEndPixel() - mKeyBoardBridge->DataStartPixel());
        // The span is the larger of the data pixel distance and the bridge rect's height (when
        // Horizontal) or width, so a short data range cannot make the steps huge.
        span = std::max(along, static_cast<double>(mKeyBoardBridge->Horizontal ? r.H() : r.W()));
    }
    const double step =
        RootNoteLaws::DragStep(static_cast<double>(y) - p.MouseDownPos.y, KeyCount(), span, snap, mod.R);
    // With snap on, the base is rounded too, so a left-button drag stays on whole notes.
    const double base = snap ? RootNoteLaws::RoundHalfAway(mBaseStartNote) : mBaseStartNote;
    ApplyStartNote(std::clamp(base + step, RootNoteLaws::kMinStartNote, RootNoteLaws::kMaxStartNote));
    // Only the render update runs here; mChanged waits for the mouse-up.
    if (mPitchCurve && !mPitchCurve->CurvePlane.Hidden) mPitchCurve->RePaint();
    mOscillator->mNeedsUpdateFunc();
}

// ---------------------------------------------------------------- drawing

void RootNoteEditor::Draw(IGraphics& g, const IRECT&)
{
    UpdateBounds();
    const ChainWindow* window = mOscillator && mOscillator->mMain ? mOscillator->mMain->Window : nullptr;
    // Nothing is drawn while the options are shown or when the curve has fewer than two points.
    if ((window && window->OptionsShown) || !mOscillator || mOscillator->mPitchCurve.Points.size() < 2)
        return;
    const double rootPixel = RootPixel();
    if (!std::isfinite(rootPixel)) return;

    const IRECT compact = GetPadRect(0);
    const IRECT pad = GetPadRect(-1);
    // The corner radius comes from the compact pad, so it does not grow when the pad expands.
    const float radius = 0.1f * std::min(compact.W(), compact.H());
    const ZadrixColor& panel = PaletteColor(window, "Devices.OSC.Panel").Resolve();
    const IPattern fill = SetGradientRect(panel.Pattern(), pad, panel.Angle, true);
    const IRECT keys = mKeyBoard ? mKeyBoard->KeyBoardPlane.Rect() : mKeyBoardBridge->GetRect();
    const bool dragging = mPressed && mMoved;
    if (!dragging)
    {
        const IBlend blend(EBlend::Default, kPadOpacity);
        g.FillRoundRect(fill, pad, radius, &blend);
    }
    else if (mPad.Control)
    {
        // A clear slot over the keys at the root line shows which key the drag has reached.
        const float t = mHub && mHub->Master ? mHub->Master->GetTextSize() * 0.2f : 2.f;
        // t is half the slot: with a text size of 15, t is 3, leaving a 6 px slot.
        const float root = static_cast<float>(rootPixel);
        g.StartLayer(mPad.Control, pad);
        g.FillRoundRect(fill, IRECT(pad.L, pad.T, pad.R, std::max(pad.T, root - t)), radius);
        g.FillRoundRect(fill, IRECT(pad.L, std::min(pad.B, root + t), pad.R, pad.B), radius);
        // Beyond the keyboard's right edge, the expanded pad is filled at full height.
        if (keys.R < pad.R) g.FillRoundRect(fill, IRECT(keys.R, pad.T, pad.R, pad.B), radius);
        ILayerPtr layer = g.EndLayer();
        const IBlend blend(EBlend::Default, kPadOpacity);
        // Drawing through a layer gives all the pieces kPadOpacity together.
        g.DrawLayer(layer, &blend);
    }
    const float viewRight =
        mOscillator->mTimeBridge ? mOscillator->mTimeBridge->GetPixelViewRect(false).R : pad.R;
    // Texts and arrows use the compact rect, so they stay put when the pad expands.
    DrawRootNote2(g, compact, keys.L, viewRight, static_cast<float>(rootPixel));
    mLinker.Draw(g);
}

void RootNoteEditor::DrawRootNote2(IGraphics& g, const IRECT& pad, float keyboardLeft, float viewRight,
                                   float rootPixel)
{
    const ChainWindow* window = mOscillator->mMain ? mOscillator->mMain->Window : nullptr;
    const IColor ink = PaletteFirstColor(window, "Devices.OSC.RootNote");
    const IColor highlight = PaletteFirstColor(window, "Devices.OSC.RootNote.Highlight");
    float mx = -1.f, my = -1.f;
    g.GetMouseLocation(mx, my);

    // Arrows.
    const bool pressedStill = (mPad.MouseMod.L || mPad.MouseMod.R) && mPad.MouseIsDown && !mMoved;
    const IRECT up = UpArrowRect(), down = DownArrowRect();
    for (const auto& [zone, angle] : {std::pair{up, 0.f}, std::pair{down, 180.f}})
    {
        IRECT triangle = zone.GetCentredInside(0.8f * zone.W(), 0.9f * zone.H());
        if (pressedStill) triangle = triangle.GetScaledAboutCentre(0.9f);
        // Angle 0 points up for the top zone and 180 down for the bottom one; a hovered zone takes
        // the highlight colour.
        DrawTriangleInRectV2(g, triangle, InsideEdges(zone, mx, my) ? highlight : ink, nullptr, angle, 0.f);
    }

    // Root line.
    const IRECT padPlane = mPad.Rect();
    // The line shows while the pointer is in the pad between the arrows, or during a drag, and
    // runs from the keyboard's left edge to the time view's right edge.
    const bool between = InsideEdges(padPlane, mx, my) && my >= up.B && my <= down.T;
    if (between || (mPressed && mMoved))
    {
        const float width = mHub && mHub->Master ? mHub->Master->GetTextSize() * 0.1f : 1.f;
        IStrokeOptions options;
        options.mMiterLimit = 10.f;
        g.PathClear();
        g.PathMoveTo(keyboardLeft, rootPixel);
        g.PathLineTo(viewRight, rootPixel);
        g.PathStroke(highlight, width, options);
    }

    // Texts.
    const RootNoteLaws::PadTexts texts = RootNoteLaws::TextsOfRootNote(RootNote(), mOscillator->KBStartNote);
    const float h = pad.H();
    const IRECT nameBand(pad.L, pad.T + 0.15f * h, pad.R, pad.T + 0.30f * h);
    const IRECT centsBand(pad.L, pad.T + 0.30f * h, pad.R, pad.T + 0.45f * h);
    IText style(14.f, ink, "Roboto-Regular", EAlign::Center, EVAlign::Middle);
    // The size is fitted to the sample "D#1" in the name band, so names keep one size.
    style = GetTextStyleFitInRect(g, nameBand, "D#1", &style, 1.f);
    // With snap on and no cents text, the name alone sits in the cents band.
    if (KeySnapOn() && texts.Cents.empty())
        g.DrawText(style, texts.Name.c_str(), centsBand);
    else
    {
        g.DrawText(style, texts.Name.c_str(), nameBand);
        g.DrawText(style, texts.Cents.c_str(), centsBand);
    }
    // The transposition band mirrors the cents band about the root line: a root at 100 with the
    // cents band centred at 90 puts it at 110.
    const float mirrored = 2.f * rootPixel - centsBand.MH();
    const IRECT transposition(pad.L, mirrored - 0.5f * centsBand.H(), pad.R, mirrored + 0.5f * centsBand.H());
    IText small = GetTextStyleFitInRect(g, transposition, "+24.00", &style, 1.f);
    small.mSize *= 0.95f;
    // Text too small to read is skipped.
    if (small.mSize >= 1.f) g.DrawText(small, texts.Transposition.c_str(), transposition);

    // Root key.
    if (mKeyBoard && mKeyBoardBridge)
    {
        std::vector<double> notes(mKeyBoard->Keys.size());
        for (std::size_t i = 0; i < notes.size(); ++i)
        {
            // Every key's colours are reset on each draw, so only the current root key stays
            // marked.
            mKeyBoard->Keys[i].Color = kUnsetColor;
            mKeyBoard->Keys[i].PressedColor = kUnsetColor;
            notes[i] = mKeyBoard->Keys[i].Note;
        }
        const int key = RootNoteLaws::RootKeyIndex(static_cast<int>(notes.size()), mOscillator->KBStartNote,
                                                   notes.data(), mKeyBoardBridge->DataStartPixel(),
                                                   mKeyBoardBridge->DataEndPixel(), rootPixel);
        // Index 0 and misses return -1 and mark nothing.
        if (key >= 0) mKeyBoard->Keys[static_cast<std::size_t>(key)].Color = ink;
    }

    // The pad's own link mark while collapsed.
    if (!mExpanded && mLinker.ButtonState() == Linker::State::kLinked)
    {
        // The mark is drawn in the gap between the transposition band and the down arrow, half the
        // gap high and half the pad wide; a closed gap draws nothing.
        const float gapTop = transposition.B, gapBottom = down.T;
        if (gapBottom > gapTop)
        {
            const float gh = 0.5f * (gapBottom - gapTop), gw = 0.5f * padPlane.W();
            const float cx = padPlane.MW(), cy = 0.5f * (gapTop + gapBottom);
            const std::string text = RootNoteLaws::ChainLinkSVG(ink);
            const ISVG svg = g.LoadSVG(RootNoteLaws::ChainLinkSVGName("ChainLinkSVGPad", ink).c_str(),
                                       text.c_str(), static_cast<int>(text.size()), "px", 72.f);
            if (svg.IsValid())
                DrawSVGScaledAndPositioned(
                    g, IRECT(cx - 0.5f * gw, cy - 0.5f * gh, cx + 0.5f * gw, cy + 0.5f * gh), svg, nullptr,
                    1.f, 0.5f, 0.5f);
        }
    }
}

} // namespace ZADRIX
