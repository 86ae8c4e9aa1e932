/*
 * Provides a rotary knob whose value lives in Value and is driven through a VarChanger binding.
 * Construct registers the plane, points the binding at Value and PostChangeFunc, and installs the
 * mouse and draw handlers. SetupKnob then sets the range and default, using Decimals from the
 * settings copied in Construct, so it must run after Construct. Drags and resets change Value
 * through the binding and end in ChangeStep. A release on the value text can open text entry
 * instead. Draw lays out a knob square and a text band, and renders the picture at four times its
 * size in a layer, which is then shrunk into place.
 */
#include "ui/widgets/knob.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{
namespace
{

constexpr float kSweep = 300.f;       // degrees of the arc
constexpr float kStartAngle = -150.f; // degrees clockwise from straight up
constexpr float kTextBand = 0.3f;     // share of the knob square left for the value text
constexpr float kLayerScale = 4.f;    // the picture is drawn this much larger, then shrunk

// The colour as a pattern laid over rect at its own angle.
IPattern FittedPattern(const ZadrixColor& color, const IRECT& rect)
{
    // Resolve is called on a local copy because the argument is const. The resulting gradient is
    // stretched over rect.
    ZadrixColor copy = color;
    const ZadrixColor& resolved = copy.Resolve();
    return SetGradientRect(resolved, rect, resolved.Angle, false);
}

IColor FirstColor(const ZadrixColor& color)
{
    ZadrixColor copy = color;
    return copy.Resolve().FirstColor();
}

IRECT CentredSquare(const IRECT& r)
{
    // For example, a 100 × 60 rect at (0, 0) gives the square (20, 0, 80, 60).
    const float m = std::min(r.W(), r.H());
    const float left = r.L + r.W() / 2.f - m / 2.f;
    const float top = r.T + r.H() / 2.f - m / 2.f;
    return IRECT(left, top, left + m, top + m);
}

} // namespace

Knob::Settings::Settings() : TextStyle(TextStyleWhite) {}

Knob::Knob() = default;

void Knob::Construct(Hub* hub, const std::string& name, int paramIdx, const Settings* settings,
                     const PlaneStyle* style, LayoutRect* parent, bool registerNode)
{
    KnobHub = hub;
    // The plane is registered without a rectangle.
    KnobPlane.ConstructAndRegister(hub, name, paramIdx, nullptr, style, parent, registerNode, false);
    Name = name;
    // Settings are copied only when given. The alignment below always overrides whatever alignment
    // they carried.
    if (settings) KnobSettings = *settings;
    ParamIdx = paramIdx;
    KnobSettings.TextStyle.mAlign = EAlign::Center;
    KnobSettings.TextStyle.mVAlign = EVAlign::Middle;

    Binding.Kind = VarChanger::kDouble;
    // The binding keeps pointers to Value and to PostChangeFunc, and the handlers capture this. So
    // the knob must stay at the same address after Construct.
    Binding.DoubleTarget = &Value;
    Binding.NotifyWhileDragging = true;
    PostChangeFunc = [this] { ChangeStep(); };
    // With NotifyWhileDragging set, ChangeStep runs during a drag as well as after it.
    Binding.ChangeFunc = &PostChangeFunc;

    KnobPlane.DrawStyleEnabled = false;
    // Each call appends another set of handlers, so RemoteFunctions is meant to run once, here.
    RemoteFunctions();
}

double Knob::SetupKnob(double min, double max, double defaultValue, int fixedRangePixels)
{
    // The binding's current transforms are passed back in unchanged.
    Binding.Setup(min, max, defaultValue, KnobSettings.Decimals, fixedRangePixels,
                  Binding.ValueInTransformFunc, Binding.ValueOutTransformFunc);
    Binding.DragRoundDecimals = KnobSettings.Decimals;
    // The return value is the default as the binding holds it after Setup.
    Value = Binding.Default;
    return Value;
}

double Knob::SnappedAndClamped(double x) const
{
    // A zero or non-finite step has no multiples: the value stays as it is.
    const double step = KnobSettings.Step;
    // This only snaps; callers clamp afterwards. For example, a step of 0.25 turns 1.13 into
    // round(4.52) × 0.25 = 1.25.
    if (KnobSettings.SnapToStep && step != 0.0 && std::isfinite(step)) x = std::round(x / step) * step;
    return x;
}

void Knob::ChangeStep()
{
    // Snapping and clamping here happen only with SnapToStep. Without it, Value is left as the
    // binding wrote it.
    if (KnobSettings.SnapToStep)
    {
        Value = SnappedAndClamped(Value);
        if (Value < Binding.Min)
            Value = Binding.Min;
        else if (Value > Binding.Max)
            Value = Binding.Max;
    }
    if (KnobSettings.OnChange) KnobSettings.OnChange(this);
    if (KnobPlane.Control) KnobPlane.RePaint(nullptr);
}

void Knob::UpdateControlValue(double x, bool callChange)
{
    // For example, with range 0 to 10 and a step of 1, an input of 10.6 snaps to 11 and is clamped
    // to 10.
    x = SnappedAndClamped(x);
    if (x < Binding.Min)
        x = Binding.Min;
    else if (x > Binding.Max)
        x = Binding.Max;
    // An unchanged value neither notifies nor repaints.
    if (x == Value) return;
    Value = x;
    Binding.SetValue(x, false);
    // Without a control, the value is stored but OnChange is never called, even when callChange is
    // set.
    if (!KnobPlane.Control) return;
    if (callChange && KnobSettings.OnChange) KnobSettings.OnChange(this);
    KnobPlane.RePaint(nullptr);
}

void Knob::RemoteFunctions()
{
    PlaneFuncs& f = KnobPlane.RemoteFuncs;
    f.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT& r) { Draw(g, r); }));
    f.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl& c, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            // While text entry is open, mouse presses and drags do not reach the binding.
            if (Binding.TextEntryOpen) return;
            IGraphics* g = c.GetUI() ? c.GetUI() : (KnobHub ? KnobHub->GetUI() : nullptr);
            Binding.OnMouseDown(g, x, y, mod);
        }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float dX, float dY, const IMouseMod& mod)
        {
            if (!Binding.TextEntryOpen) Binding.OnMouseDrag(x, y, dX, dY, mod);
        }));
    f.MouseUp.push_back(std::make_shared<MouseFunc>([this](IControl&, Plane&, const IRECT&, float x, float y,
                                                           const IMouseMod& mod) { Release(x, y, mod); }));
    f.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Reset(); }));
    // One shared repaint handler serves both resize and rescale.
    auto repaint = std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&)
                                              { KnobPlane.RePaint(nullptr); });
    f.OnResize.push_back(repaint);
    f.OnRescale.push_back(repaint);
    // The wheel, hover, mouse-out and key handlers do nothing.
    f.MouseWheel.push_back(std::make_shared<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {}));
    auto nothing = []
    {
        return std::make_shared<MouseFunc>(
            [](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    };
    f.MouseOver.push_back(nothing());
    f.MouseOverOnce.push_back(nothing());
    f.MouseOut.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
    f.OnKeyDown.push_back(
        std::make_shared<KeyFunc>([](IGraphics&, IControl&, Plane&, float, float, const IKeyPress&) {}));
}

void Knob::Release(float x, float y, const IMouseMod& mod)
{
    // A release that follows a reset click only clears the flag and skips OnMouseUp.
    if (Binding.ResetByClick)
        Binding.ResetByClick = false;
    else
        Binding.OnMouseUp(x, y, mod, nullptr, nullptr, nullptr, "");

    // Typing is allowed only for value kinds other than bool and function, with no drag axis set,
    // dragging and click-to-type enabled, and no drag started on the plane.
    const bool mayType = Binding.Kind != VarChanger::kBool && Binding.Kind != VarChanger::kFunction &&
                         Binding.DragAxis == 0 && Binding.DragEnabled && Binding.ClickToType &&
                         !KnobPlane.DragStarted;
    // ValueTextRect is written by the last Draw, so the hit test matches what was last shown.
    if (mayType && ValueTextRect.ContainsEdges(x, y))
    {
        if (ValueTextRect.W() > 0.f && ValueTextRect.H() > 0.f)
        {
            KnobSettings.TextStyle.mTextEntryBGColor = FirstColor(KnobSettings.TextEntryBGColor);
            KnobSettings.TextStyle.mTextEntryFGColor = FirstColor(KnobSettings.TextEntryTextColor);
            Binding.AttachTextEntry(KnobHub, KnobPlane.Control, ValueTextRect, Binding.GetString(),
                                    &KnobSettings.TextStyle);
        }
        // A release on the text returns without ChangeStep, whether or not entry opened.
        return;
    }
    PostChangeFunc();
    Binding.UserInteractedFunc();
}

void Knob::Reset()
{
    // Text bindings ignore reset.
    if (Binding.Kind == VarChanger::kText) return;
    // The default passes through ValueOutTransformFunc before SetValue. For function bindings,
    // PostChangeFunc is then skipped.
    Binding.SetValue(Binding.ValueOutTransformFunc(Binding.Default), true);
    if (Binding.Kind != VarChanger::kFunction) PostChangeFunc();
    Binding.UserInteractedFunc();
}

double Knob::Position() const
{
    const double range = Binding.Max - Binding.Min;
    // An empty range or a NaN result yields 0. For example, range −10 to 10 with Value 5 gives 15
    // / 20 = 0.75.
    if (range == 0.0) return 0.0;
    const double p = (Value - Binding.Min) / range;
    return std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
}

std::string Knob::ValueText() const
{
    return Binding.GetString() + KnobSettings.Unit;
}

void Knob::Layout(const IRECT& plane, IRECT& knob, IRECT& valueText) const
{
    const IRECT s = CentredSquare(plane);
    const float m = s.W();
    const float band = kTextBand * m;
    // For example, a square of side 100 gives a band of 30. A TextHeight of 0.5 gives d = 15.
    const float d = band * KnobSettings.TextHeight;
    switch (KnobSettings.TextPosition)
    {
    // Text above: the knob takes T + 30 to T + 100, and the text T + 15 to T + 30, touching the
    // knob.
    case 1:
        knob = IRECT(s.L, s.T + band, s.L + m, s.T + m);
        valueText = IRECT(s.L, s.T + band - d, s.L + m, s.T + band);
        break;
    // Text below: the knob takes T to T + 70, and the text T + 70 to T + 85.
    case 2:
        knob = IRECT(s.L, s.T, s.L + m, s.T + m - band);
        valueText = IRECT(s.L, s.T + m - band, s.L + m, s.T + m - band + d);
        break;
    default:
        knob = s;
        valueText = IRECT::MakeNone();
        break;
    }
}

void Knob::Draw(IGraphics& g, const IRECT& rect)
{
    IRECT k;
    // This stores ValueTextRect in the member that Release uses for hit testing.
    Layout(rect, k, ValueTextRect);
    if (k.W() <= 0.f || k.H() <= 0.f) return;

    // The layer is anchored at the knob's top-left corner and scaled up by kLayerScale.
    // DrawFittedLayer shrinks it back into k.
    const IRECT q(k.L, k.T, k.L + kLayerScale * k.W(), k.T + kLayerScale * k.H());
    g.StartLayer(KnobPlane.Control, q);
    DrawPicture(g, q);
    ILayerPtr layer = g.EndLayer();
    g.DrawFittedLayer(layer, k, nullptr);

    if (KnobSettings.TextPosition == 0) return;
    IText& style = KnobSettings.TextStyle;
    // The text size is 80% of the text rect's height, but never below 6.
    style.mSize = std::max(6.f, 0.8f * ValueTextRect.H());
    style.mFGColor = FirstColor(KnobSettings.TextColor);
    DrawTextInsideRect(g, ValueTextRect, ValueText(), style, nullptr, 1.f, false, "", -DBL_MAX, DBL_MAX,
                       nullptr, false, nullptr);
}

void Knob::DrawPicture(IGraphics& g, const IRECT& q)
{
    const Settings& s = KnobSettings;
    const IRECT square = CentredSquare(q);
    const double side = square.W();
    const double cx = square.MW(), cy = square.MH();
    // For example, side 400 with RingWidth 0.2 gives a body of 320 and a ring of 40. An
    // ArcThinning of 0.5 then gives a thickness of 20.
    const double body = side * (1.0 - s.RingWidth);
    const IRECT inner(static_cast<float>(cx - body / 2.0), static_cast<float>(cy - body / 2.0),
                      static_cast<float>(cx + body / 2.0), static_cast<float>(cy + body / 2.0));
    const float d = inner.W();
    const float r = d / 2.f;
    const float ring = (static_cast<float>(side) - d) / 2.f;
    const float thickness = std::max(1.f, ring - ring * static_cast<float>(s.ArcThinning));
    const float p = static_cast<float>(Position());
    const float fcx = static_cast<float>(cx), fcy = static_cast<float>(cy);

    // The value arc, from -150 degrees clockwise over 300 x p.
    IStrokeOptions arcStroke;
    arcStroke.mMiterLimit = 10.f;
    arcStroke.mPreserve = false;
    arcStroke.mCapOption = ELineCap::Square;
    arcStroke.mJoinOption = ELineJoin::Miter;
    const IBlend normal(EBlend::Default, 1.f);
    g.PathClear();
    // The radius is half the side minus half the thickness, 190 in that example, so the stroke
    // sits within the ring. At p = 0.5 the arc ends at 0°.
    g.PathArc(fcx, fcy, static_cast<float>(side) / 2.f - thickness / 2.f, kStartAngle,
              kStartAngle + kSweep * p, EWinding::CW);
    g.PathStroke(FittedPattern(s.ArcColor, square), thickness, arcStroke, &normal);

    if (s.Image == "none")
    {
        if (s.Shadow)
        {
            // The layer is padded by twice the blur so the shadow is not cut off. Blur and offsets
            // scale with the body's diameter.
            g.StartLayer(nullptr, inner.GetPadded(2.f * s.ShadowBlur * d));
            g.PathClear();
            g.PathCircle(fcx, fcy, r);
            g.PathFill(FittedPattern(s.BodyColor, inner), IFillOptions(false));
            ILayerPtr shadowed = g.EndLayer();
            g.ApplyLayerDropShadow(shadowed,
                                   IShadow(IPattern(COLOR_BLACK), s.ShadowBlur * d, s.ShadowOffsetX * d,
                                           s.ShadowOffsetY * d, s.ShadowOpacity, true));
            g.DrawLayer(shadowed, nullptr);
        }
        else
        {
            g.PathClear();
            g.PathCircle(fcx, fcy, r);
            g.PathFill(FittedPattern(s.BodyColor, inner), IFillOptions(false));
        }
        if (s.OutlineWidth > 0.f)
        {
            // The outline width is OutlineWidth times the smaller of the radius and TextUnit(1).
            // It is stroked at r − w/2 so it lies inside the body's edge.
            const float w = s.OutlineWidth * std::min(r, TextUnit(KnobHub, 1.f));
            IStrokeOptions outline;
            outline.mMiterLimit = 10.f;
            outline.mCapOption = ELineCap::Butt;
            outline.mJoinOption = ELineJoin::Miter;
            g.PathClear();
            g.PathCircle(fcx, fcy, r - w / 2.f);
            g.PathStroke(FittedPattern(s.OutlineColor, inner), w, outline, nullptr);
        }
    }
    else
    {
        // The bitmap is loaded on the first draw and reused while valid.
        if (!KnobImage.IsValid()) KnobImage = g.LoadBitmap(s.Image.c_str(), 1, false);
        DrawBitmapScaledAndPositioned(g, inner, KnobImage, nullptr, 1.f, 0.5f, 0.5f, false);
    }

    // The pointer, drawn upright and turned to the arc's end.
    g.StartLayer(nullptr, inner);
    // The pointer is d/12 wide and spans 5% to 17.5% of d below the body's top, pointing straight
    // up before rotation.
    const IRECT pointer(fcx - d / 24.f, inner.T + 0.05f * d, fcx + d / 24.f, inner.T + 0.175f * d);
    g.PathClear();
    g.PathRoundRect(pointer, 0.2f * pointer.H());
    g.PathFill(FittedPattern(s.PointerColor, pointer), IFillOptions(false));
    ILayerPtr pointerLayer = g.EndLayer();
    // The turn matches the arc's end: −150° at p = 0 and 150° at p = 1.
    g.DrawRotatedLayer(pointerLayer, kSweep * p + kStartAngle);
}

} // namespace ZADRIX
