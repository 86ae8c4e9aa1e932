/*
 * Shows and edits a sample length as text, in groups of selectors that share one value. A selector
 * draws its length's text and fades animated arrows in on hover. A vertical drag changes the
 * length in steps measured from the press, and a click without a drag opens a text entry; an edit
 * by either sets Changed and Edited and asks the hub for a request. The multi-selector owns the
 * selectors, binds them to a store's entries and active index, and makes a pressed selector
 * active. It copies the active length into the others and, on idle, passes each changed selector
 * to its update function.
 */
#include "editor/main_window/length_selector.h"

#include <cmath>
#include <numbers>

#include "foundation/drawing/text_drawing.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "state/instrument_settings.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/text_entry_helper.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{

namespace
{

// The arrows start as a single-cycle, non-looping animation begun now; SetLayout later replaces
// their values and timing.
std::unique_ptr<Animation> StoppedAnimation()
{
    auto a = std::make_unique<Animation>();
    a->StartMs = SystemNowMs();
    a->LoopMode = 0;
    a->MaxCycles = 1;
    a->DurationMs = 10000;
    return a;
}

// The triangle of an arrow in the four values (a rectangle): the half of its centred square
// that points the arrow's way, one and a half times as large.
void DrawArrow(IGraphics& g, const std::vector<double>& v, bool up, const IBlend& blend)
{
    // Fewer than four values draw nothing. A 20 by 20 box gives a 20-pixel square whose upper
    // half, 20 by 10, is scaled to 30 by 15 about its centre, with the apex on its top edge for an
    // up arrow.
    if (v.size() < 4) return;
    const IRECT box(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                    static_cast<float>(v[3]));
    const float s = std::min(box.W(), box.H());
    const IRECT square(box.MW() - s / 2.f, box.MH() - s / 2.f, box.MW() + s / 2.f, box.MH() + s / 2.f);
    const IRECT upper(square.L, square.T, square.R, square.T + s / 2.f);
    const IRECT lower(square.L, square.B - s / 2.f, square.R, square.B);
    const IRECT half = (up ? upper : lower).GetScaledAboutCentre(1.5f);
    const float apexY = up ? half.T : half.B;
    const float baseY = up ? half.B : half.T;
    g.DrawTriangle(COLOR_WHITE, half.MW(), apexY, half.L, baseY, half.R, baseY, &blend, 2.f);
}

} // namespace

// Length starts out pointing at the selector's OwnLength.
SampleLengthSelector::SampleLengthSelector() : Length(&OwnLength) {}

bool SampleLengthSelector::IsActive() const
{
    // A selector is active only as a member of a pair whose active selector is this one, so a lone
    // selector is never active.
    return Pair && Pair->ActiveSelector() == this;
}

double SampleLengthSelector::ConcertPitch() const
{
    return HubPtr && HubPtr->Globals ? HubPtr->Globals->ConcertPitch : 440.0;
}

void SampleLengthSelector::Construct(Hub* hub, std::string identifier, int index, const IRECT* rect,
                                     const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool)
{
    HubPtr = hub;
    // Handlers are registered once the plane exists; the arrows must exist before SetLayout, which
    // returns early without them.
    SelectorPlane.ConstructAndRegister(hub, std::move(identifier), index, rect, style, parent, registerNode);
    RemoteFunctions();
    SelectorPlane.Layered = true;
    SelectorPlane.AlwaysDirty = false;
    UpArrow = StoppedAnimation();
    DownArrow = StoppedAnimation();
    ArrowBlend = IBlend(EBlend::Add, 0.1f);
    SetLayout();
}

void SampleLengthSelector::RemoteFunctions()
{
    PlaneFuncs& f = SelectorPlane.RemoteFuncs;
    // Each handler forwards to a member through a captured this, so the selector must outlive its
    // plane's function lists.
    f.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r) { Draw(g, r); }));
    f.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { MouseDown(); }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod& mod)
        { MouseDrag(mod); }));
    f.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT& r, float, float, const IMouseMod&) { MouseUp(r); }));
    // When the pointer first comes over, the plane starts repainting every frame while the arrows
    // animate, until Draw sees the up arrow stopped.
    f.MouseOverOnce.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT& r, float, float, const IMouseMod&)
        {
            if (HubPtr && HubPtr->Cursor) HubPtr->Cursor->SetDrawArrows(r);
            p.AlwaysDirty = true;
            ArrowsShowing = true;
        }));
    f.OnResize.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { SetLayout(); }));
    auto nothing = []
    {
        return std::make_shared<MouseFunc>(
            [](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    };
    f.MouseDouble.push_back(nothing());
    f.MouseOver.push_back(nothing());
    f.MouseOut.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
}

void SampleLengthSelector::SetLayout()
{
    if (!UpArrow || !DownArrow) return;
    const IRECT r = SelectorPlane.Rect();
    // The plane is split into fifths across and quarters down, and the arrows take the middle
    // fifth. The fifth value is the blend weight, fading from 0.2 to 0 as the up arrow rises a
    // quarter. For a 100 by 80 rect, f = 20 and d = 20, so the up arrow moves from T+18..T+38 to
    // T..T+20.
    const float f = r.W() / 5.f, d = r.H() / 4.f;
    auto values = [](std::initializer_list<float> v) { return std::vector<double>(v.begin(), v.end()); };
    UpArrow->From = values({r.L + 2.f * f, r.T + d - 2.f, r.L + 3.f * f, r.T + 2.f * d - 2.f, 0.2f});
    UpArrow->To = values({r.L + 2.f * f, r.T, r.L + 3.f * f, r.T + d, 0.f});
    UpArrow->DurationMs = 400;
    UpArrow->LoopMode = 1;
    UpArrow->MaxCycles = 2;
    *DownArrow = *UpArrow;
    DownArrow->From = values({r.L + 2.f * f, r.T + 2.f * d + 2.f, r.L + 3.f * f, r.T + 3.f * d + 2.f});
    DownArrow->To = values({r.L + 2.f * f, r.T + 3.f * d, r.L + 3.f * f, r.T + 4.f * d});
}

IRECT SampleLengthSelector::ShrunkForText(const IRECT& r) const
{
    const PlaneStyle& style = SelectorPlane.Style;
    // The rect is inset by the radius over pi plus the border, with the border clamped between 1
    // and side times its limit (at least 1). A relative radius of 0.2 on a side of 40 gives 8, so
    // with a border of 2 the inset is about 4.55 on each side.
    const float side = std::min(r.W(), r.H());
    const float radius = style.RadiusRelative ? style.Radius * side : style.Radius;
    const float border = std::clamp(style.BorderWidth, 1.f, std::max(1.f, side * style.BorderWidthLimit));
    return r.GetPadded(-(radius / std::numbers::pi_v<float> + border));
}

void SampleLengthSelector::Draw(IGraphics& g, const IRECT& r)
{
    PlaneStyle& style = SelectorPlane.Style;
    const bool typing = HubPtr && HubPtr->TextEntry && HubPtr->TextEntry->Owner == &SelectorPlane;
    // While its own text is being typed, the plane fills its background and skips drawing its
    // text.
    if (typing) g.FillRect(style.BGColor.Resolve().FirstColor(), r);

    const std::vector<double> up = UpArrow ? UpArrow->GetValues() : std::vector<double>{};
    // Once the up arrow's animation stops, the constant repainting ends until the next hover.
    if (UpArrow && !UpArrow->Running && ArrowsShowing)
    {
        SelectorPlane.AlwaysDirty = false;
        ArrowsShowing = false;
    }
    // Arrows show only under the pointer and while the up arrow's weight, shared by both arrows,
    // is above zero.
    if (SelectorPlane.MouseIsOver && up.size() > 4)
    {
        ArrowBlend.mWeight = static_cast<float>(up[4]);
        if (ArrowBlend.mWeight > 0.f)
        {
            DrawArrow(g, up, true, ArrowBlend);
            DrawArrow(g, DownArrow->GetValues(), false, ArrowBlend);
        }
    }

    // TextRect is stored for MouseUp's text entry.
    TextRect = ShrunkForText(r);
    if (!typing)
    {
        IText text = style.TextStyle;
        // The active selector uses the style's text colour; the others use TextColor.
        if (IsActive())
            DrawTextInsideRect(g, TextRect, Length->Text, text);
        else
        {
            text.mFGColor = TextColor.Resolve().FirstColor();
            const IBlend blend(EBlend::Default, 1.f);
            DrawTextInsideRect(g, TextRect, Length->Text, text, &blend);
        }
    }
    if (IsActive())
    {
        // The active selector's border is drawn at width 1, and that width is written into the
        // style.
        style.BorderWidth = 1.f;
        style.DrawBorder(g, SelectorPlane.Rect());
    }
}

void SampleLengthSelector::MouseDown()
{
    DragSteps = 0;
    DragStartLength = *Length;
    // One text unit in pixels makes a step; a unit below one pixel makes StepPixels zero, and
    // MouseDrag then ignores drags.
    StepPixels = static_cast<int>(TextUnit(HubPtr, 1.f));
}

void SampleLengthSelector::MouseDrag(const IMouseMod& mod)
{
    if (!SelectorPlane.DragStarted || StepPixels <= 0) return;
    // Every step starts again from the length at the press: the result depends only on how far
    // the pointer is from where it was pressed.
    const float dy = SelectorPlane.MousePos.y - SelectorPlane.MouseDownPos.y;
    // The steps are rounded: with 12 pixels a step, dragging 30 up gives -2.5, rounded to -3. The
    // sign of dy picks the direction handed to EditValue.
    DragSteps = static_cast<int>(std::round(dy / static_cast<float>(StepPixels)));
    *Length = DragStartLength;
    Length->EditValue(dy < 0.f, DragSteps, mod, HubTiming(HubPtr), ConcertPitch());
}

void SampleLengthSelector::MouseUp(const IRECT& r)
{
    // A press that became a drag ends here, and only one that moved at least a step sets Edited.
    // Without a drag, the click opens text entry.
    if (SelectorPlane.DragStarted)
    {
        Changed = true;
        if (DragSteps != 0) Edited = true;
        // The next idle step renders at the new length; an offline block waits for it.
        if (HubPtr && HubPtr->Request) Asked.Join(HubPtr->Request->Ask());
        return;
    }
    if (!HubPtr || !HubPtr->TextEntry) return;
    TextRect = ShrunkForText(r);
    PlaneStyle& style = SelectorPlane.Style;
    // The entry's colours come from the plane's background and the selector's text colour.
    style.TextStyle.mTextEntryBGColor = style.BGColor.Resolve().FirstColor();
    style.TextStyle.mTextEntryFGColor = TextColor.Resolve().FirstColor();
    HubPtr->TextEntry->Create(
        &SelectorPlane, TextRect, Length->Text, style.TextStyle,
        [this](const char* text) { TextEntered(text); }, 0.2f, 0.05f, IPattern(COLOR_TRANSPARENT));
}

void SampleLengthSelector::TextEntered(const char* text)
{
    // Null text and text read as a different input type than the length's current one are ignored.
    // Only a changed sample length counts as an edit.
    if (text && Length->GetInputType(text) == Length->Type)
    {
        const double before = Length->Length;
        Length->Text = text;
        Length->UpdateStringAndSampleLength(HubTiming(HubPtr), ConcertPitch());
        if (Length->Length != before)
        {
            Changed = true;
            Edited = true;
            if (HubPtr && HubPtr->Request) Asked.Join(HubPtr->Request->Ask());
        }
    }
    // The plane repaints whether or not the text was accepted, so a rejected entry shows the old
    // text again.
    SelectorPlane.RePaint(nullptr);
}

// ---------------------------------------------------------------- the pair

MultiSampleLengthSelector::~MultiSampleLengthSelector()
{
    // The selectors are cleared before UpdateFunc, since each selector's update function calls
    // back into this pair.
    Selectors.clear();
    UpdateFunc = nullptr;
}

void MultiSampleLengthSelector::Construct(int n, Hub* hub, std::string identifier, int index,
                                          const IRECT* rect, const PlaneStyle* style, LayoutRect* parent,
                                          bool registerNode, bool)
{
    HubPtr = hub;
    PairPlane.ConstructAndRegister(hub, identifier, index, rect, style, parent, registerNode);
    RemoteFunctions();
    // A negative n gives no selectors.
    Selectors.resize(static_cast<size_t>(std::max(n, 0)));
    for (size_t i = 0; i < Selectors.size(); ++i)
    {
        auto selector = std::make_shared<SampleLengthSelector>();
        Selectors[i] = selector;
        selector->Pair = this;
        // Each selector is named after the pair plus ':SLS' and its index, such as ':SLS0', and is
        // laid out under the pair's plane.
        selector->Construct(hub, identifier + ":SLS" + NumToString(static_cast<int>(i), 0), -1, nullptr,
                            style, PairPlane.Layout.get(), true);
        selector->SelectorPlane.Style = PairPlane.Style;
        selector->SelectorPlane.DrawStyleEnabled = false;
        auto activate =
            std::make_shared<MouseFunc>([this, s = selector.get()](IControl&, Plane&, const IRECT&, float,
                                                                   float, const IMouseMod&) { Activate(s); });
        PlaneFuncs& own = selector->SelectorPlane.OwnFuncs;
        // The activation handler goes at the front of the selector's own press and release lists,
        // so the pressed selector is active before its own handling runs.
        own.MouseDown.insert(own.MouseDown.begin(), activate);
        own.MouseUp.insert(own.MouseUp.begin(), activate);
        // A selector's change goes through the pair, which copies it to the others and calls the
        // pair's UpdateFunc.
        selector->UpdateFunc = [this](SampleLengthSelector&) { UpdatePair(); };
    }
    // Without a store, the first selector starts active.
    if (!Selectors.empty()) OwnActive = Selectors.front().get();
}

void MultiSampleLengthSelector::RemoteFunctions()
{
    PlaneFuncs& f = PairPlane.RemoteFuncs;
    auto nothing = []
    {
        return std::make_shared<MouseFunc>(
            [](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    };
    // The pair's plane draws nothing and takes input without acting on it; its selectors do the
    // work.
    f.Draw.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
    f.MouseDown.push_back(nothing());
    f.MouseUp.push_back(nothing());
    f.MouseDouble.push_back(nothing());
    f.MouseOver.push_back(nothing());
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {}));
}

void MultiSampleLengthSelector::Bind(ViewLoopLengths& store)
{
    Store = &store;
    // Only as many selectors are bound as both sides have.
    for (size_t i = 0; i < Selectors.size() && i < store.Selectors.size(); ++i)
        Selectors[i]->Bind(store.Selectors[i]);
}

int MultiSampleLengthSelector::IndexOf(const SampleLengthSelector* selector) const
{
    for (size_t i = 0; i < Selectors.size(); ++i)
        if (Selectors[i].get() == selector) return static_cast<int>(i);
    return -1;
}

SampleLengthSelector* MultiSampleLengthSelector::ActiveSelector() const
{
    // When bound to a store, the active selector is the one at the store's index, and an index out
    // of range gives none.
    if (!Store) return OwnActive;
    const int i = Store->Active;
    return i >= 0 && i < static_cast<int>(Selectors.size()) ? Selectors[static_cast<size_t>(i)].get()
                                                            : nullptr;
}

void MultiSampleLengthSelector::SetActiveSelector(SampleLengthSelector* selector)
{
    const int i = IndexOf(selector);
    // A selector outside this pair changes nothing.
    if (i < 0) return;
    OwnActive = selector;
    if (Store) Store->Active = i;
}

void MultiSampleLengthSelector::Activate(SampleLengthSelector* selector)
{
    SetActiveSelector(selector);
    for (const auto& s : Selectors)
        s->SelectorPlane.RePaint(nullptr);
}

void MultiSampleLengthSelector::UpdatePair()
{
    SampleLengthSelector* active = ActiveSelector();
    if (!active) return;
    const double pitch = HubPtr && HubPtr->Globals ? HubPtr->Globals->ConcertPitch : 440.0;
    const HostTiming timing = HubTiming(HubPtr);
    for (const auto& s : Selectors)
    {
        if (s.get() == active) continue;
        // Each other selector takes the active sample length and re-derives its text in its own
        // type, so all show one length in their own units.
        s->Length->Length = active->Length->Length;
        s->Length->UpdateString(s->Length->Type, timing, pitch);
        s->SelectorPlane.RePaint(nullptr);
    }
    // UpdateFunc must be set, since it is called without a check.
    UpdateFunc(*active);
}

void MultiSampleLengthSelector::ReadTexts()
{
    const double pitch = HubPtr && HubPtr->Globals ? HubPtr->Globals->ConcertPitch : 440.0;
    const HostTiming timing = HubTiming(HubPtr);
    // Every sample length is re-read from its text with the current timing and pitch.
    for (const auto& s : Selectors)
        s->Length->UpdateStringAndSampleLength(timing, pitch);
}

void MultiSampleLengthSelector::OnIdle(bool timingChanged)
{
    const double pitch = HubPtr && HubPtr->Globals ? HubPtr->Globals->ConcertPitch : 440.0;
    const HostTiming timing = HubTiming(HubPtr);
    for (const auto& s : Selectors)
    {
        // A timing change re-derives every length from its text and marks it changed, so each one
        // is passed on below.
        if (timingChanged)
        {
            s->Length->UpdateStringAndSampleLength(timing, pitch);
            s->Changed = true;
        }
        if (!s->Changed) continue;
        s->UpdateFunc(*s);
        s->Changed = false;
    }
}

// Returns whether any selector was edited since the last call, and clears every flag.
bool MultiSampleLengthSelector::TakeEdited()
{
    bool edited = false;
    for (const auto& s : Selectors)
    {
        edited |= s->Edited;
        s->Edited = false;
    }
    return edited;
}

void MultiSampleLengthSelector::Attach(IGraphics& g, int position)
{
    // All the planes go at the same position, and a negative position becomes -1.
    const int z = position >= 0 ? position : -1;
    PairPlane.Attach(&g, z);
    for (const auto& s : Selectors)
        s->SelectorPlane.Attach(&g, z);
}

} // namespace ZADRIX
