/*
 * Implements Variable, a plane that draws and edits one value through a VarChanger.
 * RemoteFunctions registers the draw and mouse handlers. Press and drag go to the changer, and
 * double click resets to the default. A release either reports a finished drag or lets the changer
 * open a text entry through AttachTextEntry. Most handlers first copy the hub of the plane the
 * event came through. DrawRow draws by kind: a plain fill for functions, a sliding toggle for
 * bools, and for other kinds a fill with a masked bar plus the name and value.
 */
#include "ui/tables/variable.h"

#include <algorithm>

#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/cursor_animation.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/text_entry_helper.h"

namespace ZADRIX
{

namespace
{

IPattern ResolvedPattern(const ZadrixColor& color)
{
    ZadrixColor copy = color;
    return copy.Resolve().Pattern();
}

IColor ResolvedFirstColor(const ZadrixColor& color)
{
    ZadrixColor copy = color;
    return copy.Resolve().FirstColor();
}

// True for the kinds from kBool through kDouble in enum order; only these get a post-change call
// after a reset or a drag.
bool IsValueKind(int32_t kind)
{
    return kind >= VarChanger::kBool && kind <= VarChanger::kDouble;
}

} // namespace

Variable::Variable() : Changer(mOwnChanger)
{
    // Only this constructor hooks UserInteractedFunc; with an outside changer the owner hears
    // edits itself.
    Changer.UserInteractedFunc = [this] { UserInteracted = true; };
}

Variable::Variable(VarChanger& changer) : Changer(changer) {}

// Delegates to the default constructor first, so the own changer and its callback are in place
// before Setup runs.
Variable::Variable(double min, double max, double defaultValue, int decimals, int fixedRangePixels)
    : Variable()
{
    Changer.Setup(min, max, defaultValue, decimals, fixedRangePixels);
}

Variable::~Variable()
{
    // An entry still open for this row must not report into it once it is gone.
    if (HubPtr && HubPtr->TextEntry && HubPtr->TextEntry->Owner == static_cast<void*>(this))
        HubPtr->TextEntry->OnDone = [](const char*) {};
}

void Variable::RemoteFunctions()
{
    // Placed first among the plane's own draw functions; each draw turns off the plane's style
    // drawing so that DrawRow alone paints the row.
    OwnFuncs.Draw.insert(OwnFuncs.Draw.begin(),
                         std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&)
                                                    { DrawStyleEnabled = false; }));
    RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawRow(g, r); }));

    RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            CopyHub(p);
            // A row that is not editable keeps its value: a press would
            // otherwise flip a bool or reset a number behind the owner's back.
            if (Editable)
            {
                Changer.OnMouseDown(HubPtr ? HubPtr->GetUI() : nullptr, x, y, mod);
                // When the press itself reset the value, the owner is told at once; Release then
                // skips its own report for that gesture.
                if (Changer.ResetByClick && IsValueKind(Changer.Kind))
                    Changer.CheckForPostChangeFuncCall(true);
            }
            RePaint(nullptr);
        }));
    RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, float dX, float dY, const IMouseMod& mod)
        {
            if (Editable) Changer.OnMouseDrag(x, y, dX, dY, mod);
            RePaint(nullptr);
        }));
    RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod& mod)
        {
            CopyHub(p);
            Release(p, x, y, mod);
            RePaint(nullptr);
        }));
    RemoteFuncs.MouseDouble.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            if (Editable && Changer.Kind != VarChanger::kText)
            {
                // Text rows are excluded; the others return to Changer.Default passed through
                // ValueOutTransformFunc.
                Changer.SetValue(Changer.ValueOutTransformFunc(Changer.Default), true);
                if (IsValueKind(Changer.Kind)) Changer.CheckForPostChangeFuncCall(true);
            }
            RePaint(nullptr);
        }));
    RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&) { CopyHub(p); }));
    RemoteFuncs.MouseOverOnce.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            CopyHub(p);
            const int32_t k = Changer.Kind;
            // Bool, function and text rows get no cursor arrows on hover.
            if (k == VarChanger::kBool || k == VarChanger::kFunction || k == VarChanger::kText) return;
            if (HubPtr && HubPtr->Cursor) HubPtr->Cursor->SetDrawArrows(Layout->Rect);
        }));
    RemoteFuncs.OnResize.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane& p, const IRECT&) { CopyHub(p); }));
    RemoteFuncs.MouseOut.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane& p, const IRECT&) { CopyHub(p); }));
}

void Variable::Release(Plane& p, float x, float y, const IMouseMod& mod)
{
    if (!Editable) return;
    if (p.DragStarted)
    {
        // A real drag changed the value: the owner hears of it like of any
        // other finished change (render, undo and change tracking rely on it).
        // A Control-click that was then dragged has already told the owner.
        const bool wasReset = Changer.ResetByClick;
        Changer.ResetByClick = false;
        if (!wasReset && IsValueKind(Changer.Kind)) Changer.CheckForPostChangeFuncCall(true);
        return;
    }
    // Without a drag, the release goes to the changer, which may call this opener; the opener
    // ignores the rectangle, text and style it is handed and uses the plane's own.
    VarChanger::OpenTextEntryFunc opener = [this](IRECT, std::string, IText*, std::function<void()>*)
    { AttachTextEntry(); };
    IRECT rect = Layout->Rect;
    Changer.OnMouseUp(x, y, mod, &opener, &rect, &Style.TextStyle, "");
}

void Variable::Attach(IGraphics* g, int z)
{
    Plane::Attach(g, z);
}

// Opens the hub's text entry over the plane, using entry colours from the plane's style and
// Shades[2] as the frame; the completion callback passes the typed text to the changer and
// repaints.
void Variable::AttachTextEntry()
{
    Hub* hub = HubPtr;
    IText style = Style.TextStyle;
    style.mTextEntryBGColor = ResolvedFirstColor(Style.BGColor);
    style.mTextEntryFGColor = ResolvedFirstColor(Style.TextColor);
    const IPattern frame = ResolvedPattern(Style.Shades[2]);
    // -1 means the control's entry length is left as it is.
    if (MaxTextLength != -1 && Control) Control->SetTextEntryLength(MaxTextLength);
    if (hub && hub->TextEntry)
        hub->TextEntry->Create(
            this, Layout->Rect, Changer.GetString(), style,
            [this](const char* typed)
            {
                // A null result from the entry reaches the changer as an empty string.
                Changer.OnTextEntryCompletion(typed ? typed : "");
                RePaint(nullptr);
            },
            0.2f, 0.05f, frame);
    RePaint(nullptr);
}

// Shrinks the height to 90% and then to 80%, fits a 2:1 track and insets it, then takes one half
// of it as the knob. For rect 100x50: a is 100x45, c is 100x36, h is 36, t is 72x36, the inset is
// 2.25 and the track is 67.5x31.5. The knob is one half of the track, chosen by on and padded by 1
// pixel.
void Variable::ToggleGeometry(const IRECT& rect, bool on, IRECT& track, IRECT& knob)
{
    const IRECT a = rect.GetCentredInside(rect.W(), rect.H() * 0.9f);
    const IRECT c = a.GetCentredInside(a.W(), a.H() * 0.8f);
    // The largest 2 : 1 box centred in c.
    const float h = std::min(c.H(), c.W() * 0.5f);
    const IRECT t = c.GetCentredInside(h * 2.f, h);
    const float inset = 0.05f * std::min(a.W(), a.H());
    track = t.GetPadded(-inset);
    const IRECT half =
        on ? track.GetReducedFromLeft(track.W() * 0.5f) : track.GetReducedFromRight(track.W() * 0.5f);
    knob = half.GetPadded(1.f);
}

void Variable::DrawBooleanToggle(IGraphics& g, const IRECT& rect, bool on, const IColor& onColor,
                                 const IPattern& offPattern, const IColor& knobColor)
{
    IRECT track, knob;
    ToggleGeometry(rect, on, track, knob);
    const float r = 0.5f * std::min(track.W(), track.H());
    if (on)
        g.FillRoundRect(IPattern(onColor), track, r);
    else
        g.FillRoundRect(offPattern, track, r);
    // The knob radius is one larger than the track's, matching its 1-pixel padding.
    g.FillRoundRect(IPattern(knobColor), knob, r + 1.f);
}

void Variable::DrawRow(IGraphics& g, const IRECT& r)
{
    Hub* hub = HubPtr;
    // While this row's text entry is open, the row draws nothing beneath it.
    if (hub && hub->TextEntry && hub->TextEntry->Owner == static_cast<void*>(this)) return;

    const std::string value = Changer.GetString();
    // The value is fitted into the row on every draw and stored back in Style.TextStyle, so the
    // label below uses that size.
    Style.TextStyle = GetTextStyleFitInRect(g, r, value, &Style.TextStyle, 1.f);

    const float h = r.H();
    // The field is inset 5% of the height at top and bottom.
    const IRECT f(r.L, r.T + 0.05f * h, r.R, r.B - 0.05f * h);
    const float radius = 0.2f * std::min(f.W(), f.H());
    const IPattern bg = ResolvedPattern(Style.BGColor);

    switch (Changer.Kind)
    {
    case VarChanger::kFunction:
        g.FillRoundRect(bg, f, radius);
        break;
    case VarChanger::kBool:
        // Any nonzero percentage counts as on.
        DrawBooleanToggle(g, r, Changer.GetPerc() != 0.0, ResolvedFirstColor(Style.Shades[3]), bg,
                          ResolvedFirstColor(Style.Shades[1]));
        break;
    default:
    {
        g.FillRoundRect(bg, f, radius);
        const double p = Changer.GetPerc();
        // The bar covers the GetPerc fraction of the field's width, so 0.25 on a 200-wide field
        // gives 50.
        const IRECT bar(f.L, f.T, f.L + static_cast<float>(p) * f.W(), f.B);
        if (bar.W() > 0.f)
        {
            ZadrixColor shade = Style.Shades[2];
            ZadrixColor& resolved = shade.Resolve();
            // The bar and the field's rounded shape are drawn into two layers, then combined by
            // ClipLayerMask with the field shape as the mask.
            g.StartLayer(nullptr, r);
            g.FillRoundRect(SetGradientRect(resolved.Pattern(), bar, resolved.Angle, true), bar,
                            0.2f * std::min(bar.W(), bar.H()));
            ILayerPtr content = g.EndLayer();
            g.StartLayer(nullptr, r);
            g.FillRoundRect(IPattern(COLOR_BLACK), f, radius);
            ILayerPtr mask = g.EndLayer();
            ClipLayerMask(g, content, mask, nullptr, nullptr);
        }
        if (DrawText)
        {
            // ValueFirst picks "0.50 Gain" over "Gain 0.50".
            const std::string text = ValueFirst ? value + " " + Name : Name + " " + value;
            IText style = Style.TextStyle;
            style.mFGColor = ResolvedFirstColor(Style.TextColor);
            style.mAlign = EAlign::Center;
            DrawTextInsideRect(g, f, text, style, &Style.TextBlend, 0.7f);
        }
        break;
    }
    }
    if (DrawBorder) Style.DrawBorder(g, f);
}

} // namespace ZADRIX
