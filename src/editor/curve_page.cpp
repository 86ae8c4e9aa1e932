/*
 * Builds and runs a full-editor page where a curve is edited over the oscillogram of a synthetic
 * kick, with a keyboard strip beside it and a draw adjuster that gates editing. The constructor
 * builds every plane, the drawer, the keyboard and the curve at once; Attach later hands the six
 * planes to the graphics context and then reapplies the adjuster and the visibility. The
 * adjuster's on or locked state is the one switch shared by its mouse handlers, Attach and
 * ApplyAdjuster: it sets the curve's blend weight and whether the curve takes the mouse. Show and
 * the Back button's mouse-up toggle all six planes together.
 */
#include "editor/curve_page.h"
#include "editor/page_look.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{
namespace
{

constexpr IRECT kBackRect{1080, 12, 1180, 44};
constexpr IRECT kCurveRect{80, 60, 1160, 440};
constexpr IRECT kKeysRect{30, 60, 74, 440};
constexpr IRECT kAdjusterRect{920, 14, 1060, 42};
constexpr double kSampleRate = 48000.0;

// A kick: a sine gliding down from 450 Hz to 50 Hz, fading out.
std::vector<double> MakeKick(int32_t samples)
{
    // Builds the kick sample by sample at kSampleRate, so Samples = 48000 spans one second.
    std::vector<double> kick(static_cast<size_t>(samples));
    double phase = 0.0;
    for (int32_t i = 0; i < samples; ++i)
    {
        const double t = i / kSampleRate;
        // The phase accumulates per sample, so the gliding frequency never jumps: 450 Hz at t = 0,
        // about 70 Hz at t = 0.1 s (exp(-3) ≈ 0.05), then toward 50 Hz.
        phase += 2.0 * std::numbers::pi * (50.0 + 400.0 * std::exp(-t * 30.0)) / kSampleRate;
        // The amplitude decays as exp(-4t), so it is about 0.018 at the end of the second.
        kick[static_cast<size_t>(i)] = std::sin(phase) * std::exp(-t * 4.0);
    }
    return kick;
}

TagSystem::Tag::Row Row(const std::string& text, const std::string& layout)
{
    // Builds a tag row with one shown text and its layout text.
    TagSystem::Tag::Row row;
    row.Texts = {text};
    row.LayoutTexts = {layout};
    return row;
}

} // namespace

CurvePage::CurvePage(Hub& hub, BezierChain& chain) : PageHub(hub), Chain(chain), Curve(chain)
{
    Build();
}

void CurvePage::Build()
{
    Hub* hub = &PageHub;
    const IRECT whole(0.f, 0.f, hub->EditorWidth(), hub->EditorHeight());
    PlaneStyle panel(0.f, IColor(255, 30, 32, 44), IBlend());
    // A vertical gradient over the whole editor, from the lighter colour at the start to the
    // darker at the end.
    panel.BGColor =
        GetGradient({{IColor(255, 34, 36, 54), 0.f}, {IColor(255, 14, 14, 22), 1.f}}, 90.f, whole);
    Background.ConstructAndRegister(hub, "P:CurvePage", -1, &whole, &panel, nullptr, false);

    Back.Construct(hub, "B:CurveBack", -1, &kBackRect, nullptr, nullptr, false, false);
    // Both button states get the same look.
    Back.StateStyles.assign(2, PageButtonLook("Back", IColor(255, 70, 70, 96)));
    Back.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Show(false); }));

    // The oscillogram under the curve.
    Kick = MakeKick(Samples);
    SetFullDataView(WaveBridge, kCurveRect, &Samples);
    PlaneStyle waveStyle(0.03f, IColor(255, 16, 16, 28), IBlend());
    Wave.ConstructAndRegister(hub, "P:CurveWave", -1, &kCurveRect, &waveStyle, nullptr, false);
    Drawer.HubPtr = hub;
    Drawer.Bridge = &WaveBridge;
    Drawer.Rect = kCurveRect;
    // The drawer watches its own Rect, which the draw callback below overwrites with the plane's
    // rectangle before each update.
    Drawer.WatchedRect = &Drawer.Rect;
    Drawer.Signal = &Kick;
    Drawer.IsOnFlag = &WaveOn;
    Drawer.Color = ZadrixColor(IColor(255, 84, 70, 150));
    // The cache is built from the kick before any draw, so the first paint has data.
    Drawer.BuildCacheV2(Kick);
    Wave.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl& c, Plane&, const IRECT& r)
        {
            Drawer.Rect = r;
            Drawer.UpdateManager();
            // The plane draws only when it was marked, so every draw is a repaint.
            Drawer.NeedsRepaint = true;
            Drawer.JustPaint(c, g);
        }));

    // Four octaves up the side; snapped points sit on their keys' centres.
    Keys.Construct(hub, "KeyBoard", -1, &kKeysRect, nullptr, nullptr, false, false);
    // Forty-eight keys, notes 36 to 83.
    Keys.Keys.resize(48);
    for (size_t i = 0; i < Keys.Keys.size(); ++i)
        Keys.Keys[i].Note = 36.0 + static_cast<double>(i);
    // Replaces the default 132 so the key bridge's data range is exactly the 48 keys.
    Notes = static_cast<int32_t>(Keys.Keys.size());
    SetFullDataView(KeyBridge, kKeysRect, &Notes);
    KeyBridge.Horizontal = false;
    KeyBridge.InitView(false, false);
    Keys.Bridge = &KeyBridge;

    // Only an empty chain gets the six default points, so a chain edited earlier keeps its shape.
    if (Chain.Points.empty())
    {
        const double shape[][4] = {{0.0, 0.95, 0.25, 0.85}, {0.1, 0.55, 0.4, 0.8},  {0.35, 0.35, 0.5, 0.7},
                                   {0.6, 0.3, 0.5, 0.5},    {0.85, 0.27, 0.5, 0.5}, {1.0, 0.26, 0.5, 0.5}};
        for (const auto& p : shape)
            Chain.AddPoint(p[0], p[1], p[2], p[3], false, false, true, {}, {}, false);
        // Repaired after all six points are added rather than after each one.
        Chain.RepairPointChain(true);
    }
    PlaneStyle curveStyle(0.03f, IColor(0, 0, 0, 0), IBlend());
    curveStyle.BGOn = false;
    Curve.Construct(hub, "Curve", -1, &kCurveRect, &curveStyle, nullptr, false, false);
    Curve.LinkedKeyBoard = &Keys;
    Chain.Settings.LogScaleSwitchable = true;
    Chain.Settings.SmoothLocked = false;
    Curve.Tags.callbacks.PointTagFunc = [this](Point p) {
        // Shows the point's height with two decimals.
        return TagSystem::Tag{{Row(NumToString(Curve.PYToPerc(p.y), 2, false), "0.00")}, 0.9f};
    };
    Curve.Tags.callbacks.HoverTagFunc = [this](Point p)
    {
        // The x fraction is scaled by 1000 and shown as milliseconds, so the curve's width reads
        // as the one-second kick: 0.25 shows "250 ms".
        const double x = Curve.PX2Perc(static_cast<float>(p.x));
        return TagSystem::Tag{{Row(NumToString(x * 1000.0, 0, false) + " ms", "0000 ms"),
                               Row(NumToString(Curve.PYToPerc(p.y), 3, false), "0.000")},
                              1.f};
    };

    // The adjuster switches editing on and off; its picture is a small curve.
    AdjusterPicture = [](IGraphics& g, const IRECT& r, const IBlend& blend)
    {
        // A negative pad shrinks the box by a fifth of the height on each side.
        const IRECT box = r.GetPadded(-0.2f * r.H());
        g.PathClear();
        g.PathMoveTo(box.L, box.T);
        // The control point sits near the bottom left, so the stroke drops from the top left and
        // flattens toward the bottom right.
        g.PathQuadraticBezierTo(box.L + 0.1f * box.W(), box.B, box.R, box.B - 0.2f * box.H());
        g.PathStroke(IPattern(COLOR_ORANGE), 2.f, IStrokeOptions(), &blend);
    };
    Adjuster.HubPtr = hub;
    Adjuster.DrawFuncA = &AdjusterPicture;
    Adjuster.OnWeight = 1.f;
    Adjuster.OffWeight = 0.35f;
    AdjusterPlane.ConstructAndRegister(hub, "P:CurveAdjuster", -1, &kAdjusterRect, nullptr, nullptr, false);
    AdjusterPlane.DrawStyleEnabled = false;
    AdjusterPlane.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
        {
            const float none = std::numeric_limits<float>::lowest();
            Adjuster.Draw(g, r, IRECT(none, none, none, none));
        }));
    AdjusterPlane.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        { Adjuster.MouseDown(x, y); }));
    AdjusterPlane.RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane& p, const IRECT&, float x, float y, float dx, float dy, const IMouseMod&)
        {
            Adjuster.MouseDrag(p, x, y, dx, dy);
            // Reapplied on every drag step, so the curve's weight and mouse gate follow the
            // adjuster live.
            ApplyAdjuster();
        }));
    AdjusterPlane.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod&)
        {
            Adjuster.MouseUp(x, y);
            // Applied only when the release toggled the adjuster; Toggled is cleared so the next
            // gesture starts fresh.
            if (Adjuster.Toggled) ApplyAdjuster();
            Adjuster.Toggled = false;
        }));
    // Before Attach the curve has no control yet, so this call only sets the plane's flags; Attach
    // calls it again.
    ApplyAdjuster();
}

void CurvePage::ApplyAdjuster()
{
    // A locked adjuster keeps editing on even when it is not switched on.
    const bool editing = Adjuster.IsOn || Adjuster.OnLocked;
    Curve.CurvePlane.Style.Blend.mWeight = editing ? Adjuster.OnWeight : Adjuster.OffWeight;
    Curve.CurvePlane.IgnoreMouse = !editing;
    // The control exists only once the curve plane is attached; until then the plane's own flag
    // carries the setting.
    if (Curve.CurvePlane.Control) Curve.CurvePlane.Control->SetIgnoreMouse(!editing);
    // Switched off mid-gesture, a simplification keeps what it showed.
    if (!editing && Chain.SimplifyActive) Chain.EndSimplify(false);
    Curve.RePaint();
    AdjusterPlane.RePaint(nullptr);
}

void CurvePage::Attach(IGraphics& g)
{
    Background.Attach(&g, -1);
    Back.Attach(&g, -1);
    Wave.Attach(&g, -1);
    Keys.KeyBoardPlane.Attach(&g, -1);
    Curve.CurvePlane.Attach(&g, -1);
    AdjusterPlane.Attach(&g, -1);
    // Reapplied so the now existing control gets the mouse setting.
    ApplyAdjuster();
    // Restores the page's visibility, hidden unless it was already shown.
    Show(Shown);
}

void CurvePage::Show(bool show)
{
    Shown = show;
    for (Plane* p : {&Background, static_cast<Plane*>(&Back), &Wave, &Keys.KeyBoardPlane, &Curve.CurvePlane,
                     &AdjusterPlane})
        p->Hide(!show);
    // Hiding the page ends a running simplify gesture so it does not continue while hidden.
    if (!show && Chain.SimplifyActive) Chain.EndSimplify(true);
}

void CurvePage::OnIdle()
{
    Curve.OnIdle();
}

} // namespace ZADRIX
