/*
 * Builds and runs the note envelope's overlay panel: a background plane over the whole editor, the
 * framed panel, the curve editor and four stage knobs, all wired through plane callbacks to the
 * shared NoteEnvelopeSync model. Construct must run before Attach, since it registers the planes
 * and installs the model's callbacks for knob changes and repaints, which the destructor clears
 * again. Clicks never open or close the panel directly: they set OpenRequested or CloseRequested,
 * and OnIdle attaches the seven planes or detaches them. Colour slots are linked to palette
 * members so they follow the theme, while the curve's colour is read again at every draw.
 */
#include "plugin/note_envelope_editor.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/ig_editor_delegate.h"
#include "framework/graphics/igraphics.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

namespace
{

// Each colour channel is multiplied by factor, truncated and clamped into 0..255, and alpha is
// kept. For example, R = 200 gives 255 at 1.5 (300 clamped) and 160 at 0.8.
IColor Scaled(const IColor& c, float factor)
{
    auto channel = [factor](int v) { return std::clamp(static_cast<int>(v * factor), 0, 255); };
    return IColor(c.A, channel(c.R), channel(c.G), channel(c.B));
}

// The colour a palette member stands for, its links followed; the member itself is left as it is.
IColor PaletteColor(const ZadrixColor& member)
{
    // Resolving a copy leaves the caller's member with its alias links untouched.
    ZadrixColor copy = member;
    return copy.Resolve().FirstColor();
}

// The slot follows the palette member from now on, whatever theme is loaded.
void LinkTo(ZadrixColor& slot, ZadrixColor& member)
{
    // Copying first gives the slot the member's present colour, and the alias then makes it follow
    // the member. The member must outlive the slot.
    slot = member;
    slot.Alias = &member;
}

// The rectangle is cut to the graphics' bounds. If it lies wholly outside, the result has no
// positive width or height, and callers test for that.
IRECT ClippedTo(const IRECT& r, const IGraphics& g)
{
    return IRECT(std::max(r.L, 0.f), std::max(r.T, 0.f), std::min(r.R, static_cast<float>(g.Width())),
                 std::min(r.B, static_cast<float>(g.Height())));
}

// The plane function lists hold shared pointers, so each handler is wrapped here.
template <class F> std::shared_ptr<F> Callback(F f)
{
    return std::make_shared<F>(std::move(f));
}

MouseFunc NoMouse()
{
    return [](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {};
}

DrawFunc NoDraw()
{
    return [](IGraphics&, IControl&, Plane&, const IRECT&) {};
}

// One row per stage. ConstructKnobs indexes kKnobRows by the stage constant, and IsTime rows get
// the millisecond transforms.
struct KnobRow
{
    const char* Suffix;
    const char* Unit;
    bool IsTime;
    const char* ToolTip;
};
// The order must be attack, decay, sustain, release to match kAttack..kRelease, because a row is
// picked by stage number.
constexpr KnobRow kKnobRows[] = {
    {":K_Attack", "ms", true,
     "Attack:<br>- Drag: Sets the time the note takes to rise<br>- Click the value: Enter a value<br>- "
     "Double-click: Resets the value"},
    {":K_Decay", "ms", true,
     "Decay:<br>- Drag: Sets the time the note takes to fall to the sustain level<br>- Click the value: "
     "Enter a value<br>- Double-click: Resets the value"},
    {":K_Sustain", "%", false,
     "Sustain:<br>- Drag: Sets the level the note holds while the key is down<br>- Click the value: Enter a "
     "value<br>- Double-click: Resets the value"},
    {":K_Release", "ms", true,
     "Release:<br>- Drag: Sets the time the note takes to fade after the key is let go<br>- Click the "
     "value: Enter a value<br>- Double-click: Resets the value"}};

} // namespace

// The percentage is clamped into 0..100 and shaped by the stage exponent: 100 gives maxMs, 0 gives
// 0, and 50 gives maxMs * 0.5^kStageTimeExponent.
double NoteEnvelope::PercentToMs(double percent, double maxMs)
{
    return maxMs * std::pow(std::clamp(percent / 100.0, 0.0, 1.0), kStageTimeExponent);
}

// This is the inverse of PercentToMs. A non-positive time or maximum gives 0, and a time above
// maxMs gives 100, so a typed value can never push the knob out of its range.
double NoteEnvelope::MsToPercent(double ms, double maxMs)
{
    if (ms <= 0.0 || maxMs <= 0.0) return 0.0;
    const double p = std::pow(ms / maxMs, 1.0 / kStageTimeExponent);
    return p > 1.0 ? 100.0 : 100.0 * p;
}

NoteEnvelope::NoteEnvelope(NoteEnvelopeSync& model, PaletteColors& colors)
    : Model(model), Colors(colors), EditorCurve(model.EditorCurve)
{
}

NoteEnvelope::~NoteEnvelope()
{
    // The model outlives the view: nothing of it may call back into this panel.
    Model.KnobChanged = nullptr;
    Model.RepaintSwitch = nullptr;
    Model.RepaintCurve = nullptr;
    // A pass-through function is put back rather than none, so the model's curve still has a
    // callable one once the panel is gone.
    Model.EditorCurve.RemoteMovePointEditFunc = [](BezierChain::SplinePoint* p) { return p; };
    // The switch is unlinked only if it still shows this panel.
    if (Switch && Switch->Envelope == this) Switch->Envelope = nullptr;
}

Knob& NoteEnvelope::KnobOf(int stage)
{
    // Any stage value other than the first three falls to the release knob.
    switch (stage)
    {
    case NoteEnvelopeSync::kAttack:
        return AttackKnob;
    case NoteEnvelopeSync::kDecay:
        return DecayKnob;
    case NoteEnvelopeSync::kSustain:
        return SustainKnob;
    default:
        return ReleaseKnob;
    }
}

float NoteEnvelope::TextSize() const
{
    // The curve's text size at scale 1. Line thickness and dash sizes are derived from it.
    return EditorCurve.TextSize(1.f);
}

void NoteEnvelope::Construct(Hub* hub, const std::string& name, PlaneStyle style)
{
    HubPtr = hub;
    // Without a hub, the model gets no host to send edits to.
    Model.Host = hub ? hub->EditorDelegate : nullptr;

    PanelPlane.ConstructAndRegister(hub, name + ":PL", -1, nullptr, nullptr, nullptr, false);
    // The panel's handlers are installed right after it is registered, before its style is set.
    RemoteFunctions();
    PanelPlane.Style = style;

    BackgroundPlane.ConstructAndRegister(hub, name + ":PL_BG", -1, nullptr, nullptr, nullptr, false);
    // The background plane only catches presses; it draws nothing.
    BackgroundPlane.DrawEnabled = false;
    // Closing is deferred to the next OnIdle, so the planes are not detached inside their own
    // mouse handler.
    BackgroundPlane.RemoteFuncs.MouseDown.push_back(Callback<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { CloseRequested = true; }));
    // On every resize the background plane is set back to the full editor area, so it keeps
    // covering it.
    BackgroundPlane.RemoteFuncs.OnResize.push_back(
        Callback<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&)
                           { BackgroundPlane.Layout->SetRect(EditorArea(HubPtr), true); }));

    ConstructCurve(name);
    ConstructKnobs(name);

    // The model reports a stage's position t in 0..1, and it is mapped onto the knob's range: with
    // Min 0 and Max 100, t = 0.25 gives 25.
    Model.KnobChanged = [this](int stage, double t)
    {
        Knob& knob = KnobOf(stage);
        knob.UpdateControlValue(knob.Binding.Min + (knob.Binding.Max - knob.Binding.Min) * t, false);
    };
    Model.RepaintSwitch = [this] { RepaintSwitch(); };
    // The curve is dimmed to kOffWeight while the envelope is requested off.
    Model.RepaintCurve = [this]
    {
        EditorCurve.CurvePlane.Style.Blend.mWeight = Model.IsOnRequested() ? kOnWeight : kOffWeight;
        EditorCurve.RePaint();
    };

    // The panel's colours follow the theme without any further call.
    LinkTo(PanelPlane.Style.BGColor, Colors["MasterOut.NoteEnv.BG"]);
    LinkTo(PanelPlane.Style.BorderColor, Colors["MasterOut.NoteEnv.Border"]);

    // The points take their places from the knobs, and the DSP its bends from the points.
    Model.SyncEveryPoint(true, true, false);
}

void NoteEnvelope::ConstructCurve(const std::string& name)
{
    EditorCurve.Construct(HubPtr, name + ":BPC", -1, nullptr, nullptr, nullptr, false, false);
    Plane& plane = EditorCurve.CurvePlane;
    plane.DrawStyleEnabled = false;
    // Layered, with a clip mask that fills a rounded rectangle at the panel's radius, so the curve
    // never draws past the frame's corners.
    plane.Layered = true;
    // The curve follows the panel's rounded corners.
    plane.HasClipMask = true;
    plane.ClipMaskFunc = [this](IGraphics& g, const IRECT& r)
    { g.FillRoundRect(IPattern(COLOR_BLACK), r, PanelPlane.Style.RadiusFor(r)); };
    plane.Style.Blend.mWeight = Model.IsOnRequested() ? kOnWeight : kOffWeight;

    // The curve's colour is taken here and read again at each DrawCurve, so a later theme change
    // still reaches the points and lines.
    CurveColor = PaletteColor(Colors["MasterOut.NoteEnv.Curve"]);
    EditorCurve.Colors.PointColor = ZadrixColor(CurveColor);
    EditorCurve.Colors.LineColor = ZadrixColor(CurveColor);
    // The segment highlight is the curve colour brightened by 1.5, with each channel clamped at
    // 255.
    EditorCurve.Colors.SegmentHighlightColor = ZadrixColor(Scaled(CurveColor, 1.5f));

    // Under the curve: the sustain marker and the ON/OFF box.
    plane.OwnFuncs.Draw.push_back(
        Callback<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawCurve(g, r); }));
    // Over it: the switch's preview shows every change of the curve.
    plane.RemoteFuncs.Draw.push_back(
        Callback<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { RepaintSwitch(); }));
    // Releasing the mouse over the curve ends the gesture and may toggle ON/OFF if the release
    // falls inside the box.
    plane.RemoteFuncs.MouseUp.push_back(Callback<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&) { CurveMouseUp(x, y); }));
    // When the pointer leaves the curve, the model's gesture is ended too, so a drag that ends
    // outside is still closed.
    plane.RemoteFuncs.MouseOut.push_back(Callback<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&)
        {
            Model.EndGesture();
            RepaintSwitch();
        }));
    // Each point move on the model's curve passes through Model.OnPointMoved, and its result is
    // returned to the curve. The destructor replaces this function with a pass-through.
    Model.EditorCurve.RemoteMovePointEditFunc = [this](BezierChain::SplinePoint* p)
    { return Model.OnPointMoved(p); };
}

void NoteEnvelope::ConstructKnobs(const std::string& name)
{
    for (int stage = NoteEnvelopeSync::kAttack; stage <= NoteEnvelopeSync::kRelease; ++stage)
    {
        const KnobRow& row = kKnobRows[stage];
        Knob& knob = KnobOf(stage);
        knob.Construct(HubPtr, name + row.Suffix, -1, nullptr, nullptr, nullptr, true);
        // Every knob works in percent, 0..100, with its default taken from the model's table, and
        // a drag of kKnobDragPixels covers the whole range.
        knob.SetupKnob(0.0, 100.0, NoteEnvelopeSync::kKnobDefaultPercent[static_cast<size_t>(stage)],
                       kKnobDragPixels);
        if (row.IsTime)
        {
            // Shown and typed in the stage time that the envelope plays for the percentage.
            auto maxMs = [this, stage]
            {
                const NoteEnvelopeDSP& dsp = Model.Dsp();
                return stage == NoteEnvelopeSync::kAttack  ? dsp.AttackMaxMs
                       : stage == NoteEnvelopeSync::kDecay ? dsp.DecayMaxMs
                                                           : dsp.ReleaseMaxMs;
            };
            knob.Binding.ValueOutTransformFunc = [maxMs](double v) { return PercentToMs(v, maxMs()); };
            knob.Binding.ValueInTransformFunc = [maxMs](double ms) { return MsToPercent(ms, maxMs()); };
        }
        knob.KnobSettings.TextPosition = 2;
        knob.KnobSettings.Unit = row.Unit;
        knob.KnobPlane.ToolTip = row.ToolTip;
        LinkTo(knob.KnobSettings.BodyColor, Colors["MasterOut.NoteEnv.Knob"]);
        LinkTo(knob.KnobSettings.PointerColor, Colors["MasterOut.NoteEnv.Knob.Indicator"]);
        LinkTo(knob.KnobSettings.ArcColor, Colors["MasterOut.NoteEnv.Knob.Arc"]);
        LinkTo(knob.KnobSettings.OutlineColor, Colors["MasterOut.NoteEnv.Knob.Brim"]);
        LinkTo(knob.KnobSettings.TextColor, Colors["MasterOut.NoteEnv.Knob.Text"]);

        // Each turn sends the knob's position to the model. The host is told only at mouse-up,
        // through RequestPublish.
        knob.KnobSettings.OnChange = [this, stage](Knob* k) { Model.OnKnobTurned(stage, k->Position()); };
        // The host gets the new state once the user lets go.
        knob.KnobPlane.RemoteFuncs.MouseUp.push_back(
            Callback<MouseFunc>([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                                { Model.RequestPublish(); }));
    }
}

void NoteEnvelope::RemoteFunctions()
{
    PlaneFuncs& f = PanelPlane.RemoteFuncs;
    // One callback object is shared by the resize and rescale lists, so both lay the panel out
    // again.
    auto bounds = Callback<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { UpdateBounds(); });
    f.OnResize.push_back(bounds);
    f.OnRescale.push_back(bounds);
    // The panel's draw and mouse handlers are installed empty; its look comes from its style and
    // its linked colours.
    f.Draw.push_back(Callback(NoDraw()));
    for (auto* list : {&f.MouseDown, &f.MouseUp, &f.MouseDouble, &f.MouseOver, &f.MouseOverOnce})
        list->push_back(Callback(NoMouse()));
    f.MouseDrag.push_back(Callback<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {}));
    f.MouseOut.push_back(Callback(NoDraw()));
}

void NoteEnvelope::UpdateBounds()
{
    // This does nothing while the panel is closed. The flag stops nested calls, since the panel's
    // own resize handlers call UpdateBounds.
    if (!PanelPlane.Control || InUpdateBounds) return;
    InUpdateBounds = true;
    const IRECT e = EditorArea(HubPtr);
    BackgroundPlane.Layout->SetRect(e, true);
    // The centre quarter of the editor.
    const IRECT panel(e.L + 0.25f * e.W(), e.T + 0.25f * e.H(), e.L + 0.75f * e.W(), e.T + 0.75f * e.H());
    PanelPlane.Layout->SetRect(panel, true);
    const float w = panel.W(), h = panel.H();
    // The curve takes 90 % of the panel's width, centred, and the top 80 % of its height. With the
    // panel above, it runs 220..580 by 150..390.
    const IRECT curve(panel.MW() - 0.45f * w, panel.T, panel.MW() + 0.45f * w, panel.T + 0.8f * h);
    EditorCurve.CurvePlane.Layout->SetRect(curve, true);
    for (int stage = NoteEnvelopeSync::kAttack; stage <= NoteEnvelopeSync::kRelease; ++stage)
    {
        // The knobs sit side by side in quarters of the bottom 20 %. With the panel above, stage 2
        // (sustain) runs 400..500 by 390..450.
        const float left = panel.L + 0.25f * w * static_cast<float>(stage);
        KnobOf(stage).KnobPlane.Layout->SetRect(IRECT(left, panel.T + 0.8f * h, left + 0.25f * w, panel.B),
                                                true);
    }
    InUpdateBounds = false;
}

void NoteEnvelope::Attach(IGraphics* g, int z)
{
    // Without graphics, nothing is attached.
    if (!g) return;
    Plane* planes[] = {&BackgroundPlane,      &PanelPlane,          &EditorCurve.CurvePlane,
                       &AttackKnob.KnobPlane, &DecayKnob.KnobPlane, &SustainKnob.KnobPlane,
                       &ReleaseKnob.KnobPlane};
    for (int k = 0; k < 7; ++k)
    {
        // The sum is taken in long long so that z near INT_MIN or INT_MAX cannot overflow. Any
        // negative position becomes -1 (appended), which is how OnIdle's INT_MIN appends all seven
        // planes.
        const long long position = static_cast<long long>(z) + k;
        planes[k]->Attach(g, position < 0 ? -1 : static_cast<int>(position));
        // The background plane gets its rectangle right after its own attach, before the other
        // planes are attached over it.
        if (k == 0) BackgroundPlane.Layout->SetRect(EditorArea(HubPtr), true);
    }
    UpdateBounds();
    // Whatever changed while the panel was closed, it opens with knobs and points that agree.
    Model.SyncEveryPoint(true, true, false);
}

void NoteEnvelope::Remove_OnIdle(IGraphics*)
{
    BackgroundPlane.Detach();
    PanelPlane.Detach();
    // A simplify still running on the model's curve is ended before the curve's plane is detached.
    if (Model.EditorCurve.SimplifyActive) Model.EditorCurve.EndSimplify(false);
    if (EditorCurve.ToleranceVariable) EditorCurve.ToleranceVariable->Detach();
    EditorCurve.CurvePlane.Detach();
    for (int stage = NoteEnvelopeSync::kAttack; stage <= NoteEnvelopeSync::kRelease; ++stage)
        KnobOf(stage).KnobPlane.Detach();
}

void NoteEnvelope::OnIdle()
{
    // Requests are served only while an editor exists; otherwise the flags stay set until one
    // does.
    if (IGraphics* g = HubPtr ? HubPtr->GetUI() : nullptr)
    {
        if (OpenRequested)
        {
            // An open request is cleared even when the panel is already open. If both flags are
            // set, the panel opens and is then closed in the same pass.
            if (!PanelPlane.Control) Attach(g, INT_MIN);
            OpenRequested = false;
        }
        if (CloseRequested)
        {
            CloseRequested = false;
            if (PanelPlane.Control) Remove_OnIdle(g);
        }
    }
    // The curve's idle work runs on every call, with or without an editor.
    EditorCurve.OnIdle();
}

void NoteEnvelope::RepaintSwitch()
{
    if (Switch) Switch->SwitchPlane.RePaint(nullptr);
}

void NoteEnvelope::DrawCurve(IGraphics& g, const IRECT& r)
{
    // The colours are read again at every draw, so the theme is followed by the curve, the marker
    // and the box.
    CurveColor = PaletteColor(Colors["MasterOut.NoteEnv.Curve"]);
    EditorCurve.Colors.PointColor = ZadrixColor(CurveColor);
    EditorCurve.Colors.LineColor = ZadrixColor(CurveColor);
    EditorCurve.Colors.SegmentHighlightColor = ZadrixColor(Scaled(CurveColor, 1.5f));

    const bool on = Model.IsOnRequested();
    EditorCurve.CurvePlane.Style.Blend.mWeight = on ? kOnWeight : kOffWeight;

    const float s = TextSize();
    // The sustain marker is a dotted vertical line at the sustain point's x share, over the middle
    // 80 % of the height. It is skipped when the model has no sustain point.
    if (const BezierChain::SplinePoint* sustain = Model.StagePoint(NoteEnvelopeSync::kSustain))
    {
        const float x = r.L + r.W() * static_cast<float>(sustain->xperc);
        g.DrawDottedLine(IPattern(Scaled(CurveColor, 0.8f)), x, r.T + 0.1f * r.H(), x, r.B - 0.1f * r.H(),
                         nullptr, 0.05f * s, 0.4f * s);
    }

    // The box is inset from the top-right by 9 % of the height and is 10 % of the width and
    // height. For a 400 x 240 curve it is 40 x 24, placed 21.6 from the right and top edges.
    const float right = r.R - 0.09f * r.H();
    const float top = r.T + 0.09f * r.H();
    SwitchRect = IRECT(right - 0.1f * r.W(), top, right, top + 0.1f * r.H());
    // SwitchRect keeps the box's last place, and CurveMouseUp hit-tests against it.
    DrawOnSwitch(g, on, on ? "ON" : "OFF", nullptr);
}

void NoteEnvelope::DrawOnSwitch(IGraphics& g, bool on, const std::string& text, const IRECT* rect)
{
    const IRECT b = rect ? *rect : SwitchRect;
    // An empty box, or one whose size is not a number, draws nothing; the negated comparison also
    // catches NaN. So does a box lying wholly outside the graphics.
    if (!(b.W() > 0.f) || !(b.H() > 0.f)) return;
    const IRECT area = ClippedTo(b, g);
    if (!(area.W() > 0.f) || !(area.H() > 0.f)) return;
    // The box and its text are drawn into a layer over the visible area, then blended at the on or
    // off weight, so both dim together.
    g.StartLayer(nullptr, area);
    // The corner radius is 20 % of the box's shorter side.
    g.FillRoundRect(IPattern(CurveColor), b, 0.2f * std::min(b.W(), b.H()));
    IText style(14.f, DEFAULT_TEXT_FGCOLOR, "Roboto-Regular", EAlign::Center, EVAlign::Middle);
    style.mFGColor = PaletteColor(Colors["MasterOut.NoteEnv.SwitchText"]);
    DrawTextInsideRect(g, b, text, style, nullptr, 1.f, false, "", -DBL_MAX, DBL_MAX, nullptr, false,
                       nullptr);
    ILayerPtr layer = g.EndLayer();
    const IBlend blend(EBlend::Default, on ? kOnWeight : kOffWeight);
    g.DrawLayer(layer, &blend);
}

void NoteEnvelope::CurveMouseUp(float x, float y)
{
    // The gesture is ended, and the state is marked changed and published on every release over
    // the curve, whether or not the box was hit.
    Model.EndGesture();
    if (SwitchRect.ContainsEdges(x, y)) SetOnOff(!Model.IsOnRequested());
    RepaintSwitch();
    Model.MarkStateChanged();
    Model.RequestPublish();
}

} // namespace ZADRIX
