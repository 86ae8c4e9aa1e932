/*
 * Builds a gallery page in which the editor's widgets run on sample values, then hands it to an
 * editor and shows or hides it as one. The constructor builds everything against the hub, so
 * planes, styles, ranges and callbacks exist before any editor. Attach later gives the same planes
 * to an IGraphics and reapplies the current Shown state. Show toggles one list of planes plus the
 * grid's floating label and the credits table, so a plane added in Build must also be added there
 * to follow the page. The Back button, slider and view callbacks capture this.
 */
#include "editor/widget_gallery.h"
#include "editor/page_look.h"

#include <cmath>
#include <numbers>

#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{
namespace
{

const IColor kPanel(255, 30, 32, 44);

// Rects are left, top, right, bottom in editor pixels; Back sits at the top right, 100 by 32.
constexpr IRECT kBackRect{1080, 12, 1180, 44};
constexpr IRECT kViewRect{80, 180, 840, 340};
// Same top and bottom as kViewRect (180 to 340), ending 6 pixels left of it, so the pitch keys
// line up with the view's height.
constexpr IRECT kPitchRect{30, 180, 74, 340};
constexpr IRECT kEqualiserRect{860, 180, 1180, 440};
// The bottom 40 pixels of kEqualiserRect, with the same left and right, so the keyboard lies
// inside the equaliser panel.
constexpr IRECT kEqualiserKeysRect{860, 400, 1180, 440};
constexpr IRECT kPianoRect{30, 360, 840, 430};
// Mini and full share their right and bottom edges (1180, 488), so opening the credits grows the
// panel up and to the left.
constexpr IRECT kCreditsMini{560, 452, 1180, 488};
constexpr IRECT kCreditsFull{480, 60, 1180, 488};

} // namespace

// Build runs here, so every widget is set up once per gallery and before any Attach.
WidgetGallery::WidgetGallery(Hub& hub) : GalleryHub(hub)
{
    Build();
}

void WidgetGallery::Build()
{
    Hub* hub = &GalleryHub;
    const IRECT whole(0.f, 0.f, hub->EditorWidth(), hub->EditorHeight());
    PlaneStyle panel(0.f, kPanel, IBlend());
    panel.BGColor =
        GetGradient({{IColor(255, 34, 36, 54), 0.f}, {IColor(255, 14, 14, 22), 1.f}}, 90.f, whole);
    Background.ConstructAndRegister(hub, "P:Gallery", -1, &whole, &panel, nullptr, false);

    // Buttons: a two-look toggle, a three-state switch and a disabled one.
    Back.Construct(hub, "B:GalleryBack", -1, &kBackRect, nullptr, nullptr, false, false);
    // Both states get the same look, so the button looks the same whatever its state.
    Back.StateStyles.assign(2, PageButtonLook("Back", IColor(255, 70, 70, 96)));
    // Show(false) also hides Back itself, since Back is in Show's list.
    Back.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Show(false); }));

    const IRECT toggleRect(30, 20, 170, 54), switchRect(30, 64, 170, 98), disabledRect(30, 108, 170, 142);
    Toggle.Construct(hub, "B:Play", -1, &toggleRect, nullptr, nullptr, false, false);
    Toggle.StateStyles = {PageButtonLook("Play", IColor(255, 50, 110, 90)),
                          PageButtonLook("Stop", IColor(255, 170, 70, 50))};
    Switch.Construct(hub, "B:Slot", -1, &switchRect, nullptr, nullptr, false, false);
    Switch.StateStyles = {PageButtonLook("Slot A", IColor(255, 60, 80, 150)),
                          PageButtonLook("Slot B", IColor(255, 110, 60, 150)),
                          PageButtonLook("Slot C", IColor(255, 150, 60, 110))};
    Disabled.Enabled = false;
    Disabled.Construct(hub, "B:Disabled", -1, &disabledRect, nullptr, nullptr, false, false);
    Disabled.StateStyles.assign(2, PageButtonLook("Disabled", IColor(255, 200, 200, 210)));

    // Knobs: value text above, below, none, and one that snaps to steps of 5.
    Knob::Settings look;
    look.Unit = " %";
    look.BodyColor = ZadrixColor(IColor(255, 96, 100, 122));
    look.ArcColor = ZadrixColor(IColor(255, 255, 140, 30));
    const std::pair<Knob*, IRECT> knobs[] = {{&Attack, IRECT(190, 20, 290, 160)},
                                             {&Decay, IRECT(300, 20, 400, 160)},
                                             {&Sustain, IRECT(410, 40, 510, 140)},
                                             {&Steps, IRECT(520, 20, 620, 160)}};
    const char* names[] = {"K:Attack", "K:Decay", "K:Sustain", "K:Steps"};
    const double defaults[] = {10, 50, 80, 20};
    // Walks the parallel arrays above by index; they must keep the same length and order, since i
    // picks the knob, its name, its default and its text position.
    for (size_t i = 0; i < 4; ++i)
    {
        Knob::Settings s = look;
        // Decay (i 1) gets TextPosition 2, Sustain (i 2) gets 0, and Attack and Steps get 1.
        s.TextPosition = i == 1 ? 2 : (i == 2 ? 0 : 1);
        if (i == 3)
        {
            // With step 5 over 0 to 100 the Steps knob has 21 positions, and its default of 20
            // lies on one of them.
            s.SnapToStep = true;
            s.Step = 5.0;
            s.Decimals = 0;
            s.Unit = " st";
        }
        Knob& knob = *knobs[i].first;
        knob.Construct(hub, names[i], -1, &s, nullptr, nullptr, false);
        knob.SetupKnob(0.0, 100.0, defaults[i], 300);
        // The rect is set after Construct and SetupKnob, so it replaces any rect the plane was
        // given while being built.
        knob.KnobPlane.Layout->Rect = knobs[i].second;
    }

    // Sliders, shown all the time here.
    auto slider = [this, hub](SliderUI& s, const std::string& name, const IRECT& rect)
    {
        // Both sliders report into the one SliderValue field; each reads it only here, at build,
        // as its starting value.
        s.Construct(hub, name, IColor(255, 46, 52, 92), [this](double v) { SliderValue = v; });
        s.InitCallbacks();
        // A predicate that is always true; this is how these sliders stay visible without the
        // pointer over them.
        s.MouseOverFunc = [] { return true; };
        s.Value = SliderValue;
        s.Layout->Rect = rect;
    };
    slider(Horizontal, "W:CopiesSlider", IRECT(650, 40, 960, 62));
    slider(Vertical, "W:BSlider", IRECT(990, 20, 1012, 150));

    // The view: a decibel scale drawn by the view, the grid and its label over it.
    SetFullDataView(ViewBridge, kViewRect, &ViewSamples);
    PlaneStyle viewStyle(0.03f, IColor(255, 16, 16, 28), IBlend());
    View.ConstructAndRegister(hub, "ZI_VIEW", -1, &kViewRect, &viewStyle, nullptr, false);
    View.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawView(g, r); }));
    // The view repaints under a moving pointer; the floating label follows.
    View.RemoteFuncs.MouseOver.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { View.RePaint(nullptr); }));
    View.RemoteFuncs.MouseOut.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane&, const IRECT&) { View.RePaint(nullptr); }));
    ViewScale.ScaleHub = hub;
    ViewScale.Rect = kViewRect;
    ViewScale.LabelWidth = 70.f;
    ViewScale.LineWidth = 0.4f;
    ViewScale.LineBlend = IBlend(EBlend::Add, 0.4f);
    ViewScale.LabelBlend = IBlend(EBlend::Add, 1.f);
    // DrawView multiplies the wave's half height by this, so at 1 a peak of 1 reaches 90% of half
    // the view's height.
    ViewScale.Zoom = 1.f;

    Grid.Construct(&ViewBridge, &ViewOrigin, hub, "Plane:GridLines", -1, &kViewRect, nullptr, nullptr, false,
                   false);
    Grid.GridSettings.LabelHeight = 30.f;
    Grid.GridSettings.LineBlend = IBlend(EBlend::Default, 0.6f);
    Grid.GridSettings.LargestClockUnit = Minutes;
    Grid.GridSettings.SmallestClockUnit = Milliseconds;
    Grid.GridSettings.LabelColor = IColor(255, 0x8c, 0x86, 0xc8);
    Grid.FlyLabelPlane.Layout->Rect = kViewRect;
    // Calculate runs after every GridSettings field is set, so the first grid already uses these
    // labels, units and blends.
    Grid.Calculate(true);

    // The oscillator's keyboard: 132 keys up the side, zoomed onto C2 to C6.
    SetFullDataView(PitchBridge, kPitchRect, &PitchNotes);
    PitchBridge.Horizontal = false;
    // Maps notes 36 to 84 (48 notes) onto kPitchRect's bottom and top edges, 340 to 180, so higher
    // notes sit higher at about 3.3 pixels per note.
    PitchBridge.ShowDataFromToIn(36.0, 84.0, kPitchRect.B, kPitchRect.T, false, true);
    PitchKeys.Construct(hub, "KeyBoard", -1, &kPitchRect, nullptr, nullptr, false, false);
    // 132 keys, matching PitchNotes; key i carries note i, so the keys run 0 to 131 and only part
    // of them falls in the zoomed range.
    PitchKeys.Keys.resize(132);
    for (size_t i = 0; i < PitchKeys.Keys.size(); ++i)
        PitchKeys.Keys[i].Note = static_cast<double>(i);
    PitchKeys.Bridge = &PitchBridge;
    PitchKeys.KeyBoardSettings.LabelBackgroundColor = ZadrixColor(IColor(60, 15, 14, 44));

    // The equaliser: linear decibels, a keyboard along the bottom.
    PlaneStyle eqStyle(0.04f, IColor(255, 18, 20, 34), IBlend());
    Equaliser.ConstructAndRegister(hub, "P:Equaliser", -1, &kEqualiserRect, &eqStyle, nullptr, false);
    Equaliser.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawEqualiser(g, r); }));
    // Inset from the panel: 8 pixels below its top, 6 in from its right, ending 8 above the
    // keyboard strip, so the scale spans 188 to 392 and stays clear of the keys.
    EqualiserScale.Rect =
        IRECT(kEqualiserRect.L, kEqualiserRect.T + 8, kEqualiserRect.R - 6, kEqualiserKeysRect.T - 8);
    EqualiserScale.Range = 30.f;
    EqualiserScale.LabelWidth = 60.f;
    EqualiserScale.LineBlend = IBlend(EBlend::Default, 0.5f);
    SetFullDataView(EqualiserBridge, kEqualiserKeysRect, &EqualiserNotes);
    EqualiserKeys.Construct(hub, "Equaliser:KeyBoard", -1, &kEqualiserKeysRect, nullptr, nullptr, false,
                            false);
    EqualiserKeys.KeyBoardSettings.Orientation = 180;
    EqualiserKeys.Bridge = &EqualiserBridge;
    EqualiserKeys.KeyBoardSettings.LabelBackgroundColor = ZadrixColor(IColor(170, 15, 14, 44));

    // A piano of four octaves to press.
    PianoKeys.Construct(hub, "P:Piano", -1, &kPianoRect, nullptr, nullptr, false, false);
    PianoKeys.KeyBoardSettings.Orientation = 180;
    PianoKeys.KeyBoardSettings.LabelBackgroundColor = ZadrixColor(IColor(0, 0, 0, 0));
    PianoKeys.KeyBoardSettings.ActiveStyle.Shades[3] = ZadrixColor(IColor(255, 60, 56, 90));

    // Credits: a strip at the bottom, a large panel while it is open.
    PlaneStyle creditsLook(0.1f, IColor(255, 40, 42, 60), IBlend());
    Credits.Construct(hub, "LibCredits", -1, &kCreditsMini, &creditsLook, nullptr, false, false);
    Credits.MiniStyle = creditsLook;
    Credits.FullStyle = creditsLook;
    // Called with mini true or false; it moves the table's plane between the strip and the large
    // panel rect.
    Credits.Func_MiniModeSwitch = [this](bool mini)
    { Credits.Table.TablePlane.Layout->SetRect(mini ? kCreditsMini : kCreditsFull, true); };
    Credits.AddShippedCredits();
    PlaneStyle rowLook(0.1f, IColor(255, 80, 84, 120), IBlend());
    // Runs after AddShippedCredits so the row look reaches the shipped entries; credits added
    // later keep their own style.
    for (const auto& credit : Credits.Credits())
        credit->Style = rowLook;
}

void WidgetGallery::DrawView(IGraphics& g, const IRECT& r)
{
    // A decaying kick-like wave across the view, under the scale's lines and labels.
    ViewScale.Draw(g, false, true);
    const float mid = r.MH();
    const float half = r.H() / 2.f * ViewScale.Zoom;
    g.PathClear();
    // 401 points, t from 0 to 1 in steps of 1/400, spread from r.L across the full width.
    for (int i = 0; i <= 400; ++i)
    {
        const double t = i / 400.0; // seconds
        // The frequency is the phase's rate over 2π, 45 + 240·e^(-30t) Hz: about 285 Hz at t 0,
        // about 57 Hz at t 0.1; the envelope e^(-5t) is about 0.37 at t 0.2.
        const double phase = 2.0 * std::numbers::pi * (45.0 * t + 8.0 * (1.0 - std::exp(-t * 30.0)));
        const double y = std::exp(-t * 5.0) * std::sin(phase);
        const float x = r.L + static_cast<float>(t) * r.W();
        // Positive samples go up from the middle line.
        const float py = mid - static_cast<float>(y) * half * 0.9f;
        if (i == 0)
            g.PathMoveTo(x, py);
        else
            g.PathLineTo(x, py);
    }
    g.PathStroke(IPattern(IColor(255, 90, 200, 190)), 1.5f);
    // The scale's second pass comes after the stroke, so what it draws in this pass lies over the
    // wave.
    ViewScale.Draw(g, true, false);
}

void WidgetGallery::DrawEqualiser(IGraphics& g, const IRECT&)
{
    EqualiserScale.Draw(g, true, true);
}

void WidgetGallery::Attach(IGraphics& g)
{
    // Attach only hands the planes to g; the Show(Shown) call at the end decides visibility, so a
    // reopened editor gets the page in its last state.
    Background.Attach(&g, -1);
    View.Attach(&g, -1);
    Grid.GridPlane.Attach(&g, -1);
    Grid.FlyLabelPlane.Attach(&g, -1);
    // The label is unhidden here and hidden again by Show when the page is not shown.
    Grid.FlyLabelPlane.Hide(false);
    for (Button* b : {&Toggle, &Switch, &Disabled, &Back})
        b->Attach(&g, -1);
    for (Knob* k : {&Attack, &Decay, &Sustain, &Steps})
        k->KnobPlane.Attach(&g, -1);
    Horizontal.Attach(&g, -1);
    Vertical.Attach(&g, -1);
    PitchKeys.KeyBoardPlane.Attach(&g, -1);
    Equaliser.Attach(&g, -1);
    EqualiserKeys.KeyBoardPlane.Attach(&g, -1);
    PianoKeys.KeyBoardPlane.Attach(&g, -1);
    Credits.Table.Attach(&g, -1);
    Show(Shown);
}

void WidgetGallery::Show(bool show)
{
    Shown = show;
    // The casts give every element the type Plane*, which the braced list needs to form one
    // std::initializer_list.
    for (Plane* p :
         {static_cast<Plane*>(&Background), static_cast<Plane*>(&View), &Grid.GridPlane,
          static_cast<Plane*>(&Toggle), static_cast<Plane*>(&Switch), static_cast<Plane*>(&Disabled),
          static_cast<Plane*>(&Back), &Attack.KnobPlane, &Decay.KnobPlane, &Sustain.KnobPlane,
          &Steps.KnobPlane, static_cast<Plane*>(&Horizontal), static_cast<Plane*>(&Vertical),
          &PitchKeys.KeyBoardPlane, &Equaliser, &EqualiserKeys.KeyBoardPlane, &PianoKeys.KeyBoardPlane})
        p->Hide(!show);
    // These two are outside the list above and have to be toggled on their own.
    Grid.FlyLabelPlane.Hide(!show);
    Credits.Table.Hide(!show);
    // Each showing puts the credits back into the small strip, even if they were left open.
    if (show) Credits.SetMiniMode(true);
}

} // namespace ZADRIX
