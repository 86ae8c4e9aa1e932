// The view-setting buttons of the menu: the tag control (the size of the labels the devices draw on
// their curves, and whether they are drawn), the grid button with its "A" for automatic spacing,
// and the decibel button. Each draws its own icon, whose opacity shows whether its feature is on.
#include <algorithm>
#include <cmath>

#include "devices/chain/pelvonar_device.h"
#include "editor/main_window/callbacks.h"
#include "editor/main_window/view_buttons.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/note_text.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "ui/cursor_animation.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{

using namespace MainWindowCallbacks;

// Returns the first colour of the resolved "Menu.SVGIcons" entry, shared by every icon here.
IColor ZadrixPelvonar::IconColor()
{
    return Colors["Menu.SVGIcons"].Resolve().FirstColor();
}

// Only the main chain's oscillator devices are repainted.
void ZadrixPelvonar::RepaintOscillators()
{
    for (PelvonarDevice* device : MainChain.GetAllDevices())
        if (device->mType == PelvonarDevice::kOscillator) device->RePaint(nullptr);
}

// The variable drives Settings.LabelSize between 0.5 and 1.5. A drag changes the size live, a
// click without a drag shows or hides the labels, and a double click puts back the shown state
// saved before the last toggle.
void ZadrixPelvonar::SetupLabelAdjuster()
{
    Hub* hub = HubPtr.get();
    LabelAdjusterPlane.ConstructAndRegister(hub, "P_LabelAdjuster", -1, nullptr, &ButtonStyle,
                                            MenuBorderPlane.Layout.get(), true);
    Variable& v = LabelAdjusterVariable;
    v.ConstructAndRegister(hub, "V_LabelAdjuster", -1, nullptr, nullptr, LabelAdjusterPlane.Layout.get(),
                           true);
    v.RemoteFunctions();
    v.Changer.Kind = VarChanger::kDouble;
    v.Changer.DoubleTarget = &Settings.LabelSize;
    v.Changer.Setup(0.5, 1.5, 1.0, 3, 200);
    v.Changer.RoundOnDrag = false;
    v.Changer.FineDrag = false;
    // With click-to-type off, a click reaches the MouseUp toggle instead of opening a text entry.
    v.Changer.ClickToType = false;
    v.OwnFuncs.Draw.insert(v.OwnFuncs.Draw.begin(), Draw([this](IGraphics& g, IControl&, Plane& p,
                                                                const IRECT& r) { DrawTagIcon(g, p, r); }));
    v.RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&)
        {
            Settings.LabelSize = LabelAdjusterVariable.Changer.GetValue(true);
            ApplyViewSettings();
            RepaintOscillators();
        }));
    v.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            // The state before this click's toggle is kept, so MouseDouble can restore it.
            ShowFreqLabelsSaved = Settings.ShowFreqLabels;
            // A drag changes only the size, and only a click without a drag toggles the labels.
            if (!p.DragStarted) Settings.ShowFreqLabels = !Settings.ShowFreqLabels;
            ApplyViewSettings();
            RepaintOscillators();
            PublishInterfaceChange();
        }));
    v.RemoteFuncs.MouseDouble.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            Settings.ShowFreqLabels = ShowFreqLabelsSaved;
            ApplyViewSettings();
            RepaintOscillators();
            PublishInterfaceChange();
        }));
}

// The split e runs from 40 % of the width at perc 0 to 20 % at perc 1. The tag and the dot's strip
// are scaled together to fit r and shrunk to 70 %; e.g. a 100 by 50 rectangle at perc 1 gives e =
// 20, a tag of (28, 14, 100, 50) after the 90 % shrink, and a fitted box of (15, 7.5, 85, 42.5).
void ZadrixPelvonar::DrawTagIcon(IGraphics& g, Plane& p, const IRECT& r)
{
    // The icon is the variable's whole picture; RemoteStop[kDraw] is set for its remote draw
    // functions.
    p.RemoteStop[kDraw] = true;
    const float w = r.W(), h = r.H();
    const float perc = static_cast<float>(LabelAdjusterVariable.Changer.GetPerc());
    const float e = r.L + (0.2f + 0.2f * (1.f - perc)) * w;
    // The tag: a 2 : 1 box from the split to the right edge, as high as the height allows,
    // shrunk to 90 % about its bottom-right corner.
    float s = (r.R - e) / 161.8034f;
    // When the height cannot hold a tag that spans e to r.R, s is cut so the tag is exactly as
    // high as r, and it then ends short of r.R.
    if (h < 80.9017f * s) s = h / 80.9017f;
    IRECT tag(e, r.B - 80.9017f * s, e + 161.8034f * s, r.B);
    tag = IRECT(tag.R - 0.9f * tag.W(), tag.B - 0.9f * tag.H(), tag.R, tag.B);
    const IRECT dot(r.L, r.T, e, r.B);
    const IRECT u = tag.Union(dot);
    float k = u.W() > 0.f ? w / u.W() : 1.f;
    if (u.H() > 0.f && h < u.H() * k) k = h / u.H();
    // A union with no width or height keeps k at 1.
    if (!(u.W() > 0.f) || !(u.H() > 0.f)) k = 1.f;
    const IRECT fitted = IRECT(r.MW() - u.W() * k / 2.f, r.MH() - u.H() * k / 2.f, r.MW() + u.W() * k / 2.f,
                               r.MH() + u.H() * k / 2.f)
                             .GetScaledAboutCentre(0.7f);
    // The union's sides are floored at 1e-6 so map never divides by zero.
    const float uw = std::max(u.W(), 1e-6f), uh = std::max(u.H(), 1e-6f);
    auto map = [&](const IRECT& x)
    {
        return IRECT(fitted.L + (x.L - u.L) / uw * fitted.W(), fitted.T + (x.T - u.T) / uh * fitted.H(),
                     fitted.L + (x.R - u.L) / uw * fitted.W(), fitted.T + (x.B - u.T) / uh * fitted.H());
    };
    const IRECT mappedTag = map(tag), mappedDot = map(dot);
    // The icon is at full opacity while labels are shown and at 0.3 while they are hidden.
    const IBlend blend(EBlend::Default, Settings.ShowFreqLabels ? 1.f : 0.3f);
    const IColor colour = IconColor();
    IText text = TextStyleWhite;
    text.mFGColor = colour;
    DrawTextInsideRect(g, mappedTag, "TAGS", text, &blend, 0.8f);
    g.DrawRoundRect(colour, mappedTag, 0.2f * std::min(mappedTag.W(), mappedTag.H()), &blend,
                    0.05f * TextUnit(HubPtr.get(), 1.f));
    g.DrawCircle(colour, mappedDot.MW(), mappedDot.MH(), 0.5f * std::min(mappedDot.W(), mappedDot.H()),
                 &blend, 1.f);
}

// A drag on the grid button sets the spacing through GridScaleChanger and turns the grid on, while
// a click toggles the grid. A small "A" button inside it switches automatic scaling.
void ZadrixPelvonar::SetupGridButtons()
{
    Hub* hub = HubPtr.get();
    ShowGridButton.Construct(hub, "B:ShowGrid", -1, nullptr, &ButtonStyle, MenuBorderPlane.Layout.get(), true,
                             false);
    ShowGridButton.SetActiveState(Settings.ShowGrid ? 1 : 0);
    GridScaleChanger.Kind = VarChanger::kDouble;
    GridScaleChanger.DoubleTarget = &ChainViewPort.Grid.GridSpacing;
    GridScaleChanger.Setup(5.0, 1000.0, 10.0, 3, 300);
    // The stored spacing is clamped into the changer's 5 to 1000 range, so a stored value outside
    // it is brought in before the first draw.
    ChainViewPort.Grid.GridSpacing = std::clamp(ChainViewPort.Grid.GridSpacing, 5.0, 1000.0);
    PlaneFuncs& f = ShowGridButton.RemoteFuncs;
    f.MouseDown.push_back(
        Mouse([this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
              { GridScaleChanger.OnMouseDown(HubPtr->GetUI(), x, y, mod); }));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane& p, const IRECT&, float x, float y, float dX, float dY, const IMouseMod& mod)
        {
            // Movement before the drag threshold is passed is ignored; once the drag starts the
            // grid is shown and its lines are updated as the value moves.
            if (!p.DragStarted) return;
            GridScaleChanger.OnMouseDrag(x, y, dX, dY, mod);
            Settings.ShowGrid = true;
            UpdateGridLines(true);
        }));
    f.MouseUp.push_back(Mouse(
        [this](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            // A drag always leaves the grid on; a click toggles it.
            Settings.ShowGrid = p.DragStarted ? true : !Settings.ShowGrid;
            ActiveViewPort->Grid.GridSettings.Automatic = Settings.AutomaticScaling;
            UpdateGridAButton();
            UpdateGridLines(false);
            PixelBridgeUpdate();
            PublishInterfaceChange();
        }));
    f.MouseOverOnce.push_back(Mouse(
        [this](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            if (HubPtr->Cursor) HubPtr->Cursor->SetDrawArrows(p.Rect());
        }));
    f.Draw.push_back(Draw([this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawGridIcon(g, r); }));

    Button& a = GridAutomaticScalingButton;
    a.Construct(hub, "B:GridAutomaticScaling", -1, nullptr, nullptr, ShowGridButton.Layout.get(), true,
                false);
    // The "A" has two states with weights 0.1 and 1; UpdateGridAButton later replaces them with
    // weights that depend on whether the grid is shown.
    PlaneStyle look = OptionsStyle;
    look.Text = "A";
    look.BGOn = false;
    a.StateStyles.assign(2, look);
    a.StateStyles[0].Blend.mWeight = 0.1f;
    a.StateStyles[1].Blend.mWeight = 1.f;
    a.SetActiveState(Settings.AutomaticScaling ? 1 : 0);
    a.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            Settings.AutomaticScaling = GridAutomaticScalingButton.GetActiveState() != 0;
            ActiveViewPort->Grid.GridSettings.Automatic = Settings.AutomaticScaling;
            UpdateGridAButton();
            PublishInterfaceChange();
        }));
}

// Returns the opacities for the off and on states: 0.3 and 1 with the grid shown, 0.1 and 0.2 with
// it hidden, so the "A" dims along with the grid.
std::array<float, 2> GridAOpacities(bool gridShown)
{
    return gridShown ? std::array<float, 2>{0.3f, 1.f} : std::array<float, 2>{0.1f, 0.2f};
}

void ZadrixPelvonar::UpdateGridAButton()
{
    Button& a = GridAutomaticScalingButton;
    const std::array<float, 2> opacity = GridAOpacities(Settings.ShowGrid);
    // The loop stops at the shorter of the two sizes, so a button with fewer than two styles is
    // not overrun.
    for (size_t i = 0; i < a.StateStyles.size() && i < opacity.size(); ++i)
        a.StateStyles[i].Blend.mWeight = opacity[i];
    a.SetActiveState(Settings.AutomaticScaling ? 1 : 0);
    a.RePaint(nullptr);
}

// Maps perc linearly onto width/8 to width/3, clamped; e.g. width 24 at perc 0.5 gives 3 + 0.5 × 5
// = 5.5.
double GridIconSpacing(double perc, double width)
{
    const double lo = width / 8.0, hi = width / 3.0;
    return std::clamp(perc * (hi - lo) + lo, lo, hi);
}

void ZadrixPelvonar::DrawGridIcon(IGraphics& g, const IRECT& r)
{
    // The "A" sits in the top-left corner of the grid button, on every draw.
    const IRECT grid = ShowGridButton.Rect();
    // The "A" is placed on every draw in the grid button's top-left corner, a quarter of its width
    // and a third of its height.
    const IRECT aRect(grid.L, grid.T, grid.L + 0.25f * grid.W(), grid.T + grid.H() / 3.f);
    GridAutomaticScalingButton.Layout->SetRect(aRect, true);
    const float w = r.W(), h = r.H();
    // The icon box is 80 % of r in each direction and centred; the lines fill its top half, and
    // the text fills the half below.
    const float ax0 = r.L + w / 2.f - 0.4f * w, ax1 = ax0 + 0.8f * w, aw = ax1 - ax0;
    const float at = r.T + h / 2.f - 0.4f * h, hh = 0.4f * h;
    const float cx = ax0 + aw / 2.f;
    const float v = static_cast<float>(GridIconSpacing(GridScaleChanger.GetPerc(), aw));
    const IBlend blend(EBlend::Default, Settings.ShowGrid ? 1.f : 0.1f);
    const IColor colour = IconColor();
    // A thick centre line is drawn, then thin lines at spacing v on both sides, mirrored about the
    // centre, until they pass ax0; a zero spacing draws only the centre line.
    g.DrawLine(colour, cx, at, cx, at + hh, &blend, 3.f);
    for (float x = cx - v; x > ax0 && v > 0.f; x -= v)
    {
        g.DrawLine(colour, 2.f * cx - x, at, 2.f * cx - x, at + hh, &blend, 1.f);
        // Only the left-side lines are checked against the "A", since it sits in the left corner;
        // a line under it starts at the "A"'s bottom so it does not cross the letter.
        const bool underA = x >= aRect.L && x <= aRect.R && at >= aRect.T && at <= aRect.B;
        g.DrawLine(colour, x, underA ? aRect.B : at, x, at + hh, &blend, 1.f);
    }
    const GridLines& chainGrid = ChainViewPort.Grid;
    // The text is the smallest break of the chain view port's grid, built from its numerator and
    // denominator.
    const Break smallest{chainGrid.GridNumerator, chainGrid.GridDenominator, false};
    IText text(12.f, colour, "Roboto-Regular", EAlign::Center, EVAlign::Middle);
    DrawTextInsideRect(g, IRECT(ax0, at + hh, ax1, at + 2.f * hh), BreakToString(smallest), text, &blend,
                       1.f);
}

void ZadrixPelvonar::SetupDecibelButton()
{
    Hub* hub = HubPtr.get();
    DecibelScaleButton.Construct(hub, "B:DecibelScale", -1, nullptr, &ButtonStyle,
                                 MenuBorderPlane.Layout.get(), true, false);
    DecibelScaleButton.SetActiveState(Settings.ShowScale ? 1 : 0);
    PlaneFuncs& f = DecibelScaleButton.RemoteFuncs;
    // MouseDown and MouseDrag are registered as no-ops; the button acts only on mouse up and
    // double click.
    f.MouseDown.push_back(Mouse([](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {}));
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {}));
    auto apply = [this](bool on)
    {
        Settings.ShowScale = on;
        SendScaleSliderValue();
        ActiveViewPort->UpdateDecibelScale();
        PublishInterfaceChange();
    };
    f.MouseUp.push_back(Mouse(
        [this, apply](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            ChainViewPort.Interacting = false;
            // A drag always shows the scale, a click toggles it, and a double click always shows
            // it.
            apply(p.DragStarted ? true : !Settings.ShowScale);
        }));
    f.MouseDouble.push_back(
        Mouse([apply](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { apply(true); }));
    f.Draw.push_back(
        Draw([this](IGraphics& g, IControl&, Plane&, const IRECT& r) { DrawDecibelIcon(g, r); }));
}

// Returns the centre line first, then one pair for each step of 0.1875 × height, the upper line
// before the lower, while the upper line stays below top. For example, top 0 and height 80 give
// 40, 25, 55, 10 and 70, and the next upper line at -5 ends the list.
std::vector<float> DecibelIconLines(float top, float height)
{
    const float cy = top + height / 2.f, d = 0.1875f * height;
    std::vector<float> lines{cy};
    for (float y = cy - d; y > top && d > 0.f; y -= d)
    {
        lines.push_back(y);
        lines.push_back(2.f * cy - y);
    }
    return lines;
}

void ZadrixPelvonar::DrawDecibelIcon(IGraphics& g, const IRECT& r)
{
    const float w = r.W(), h = r.H();
    const float ax0 = r.L + w / 2.f - 0.4f * w, ax1 = ax0 + 0.8f * w;
    const float at = r.T + h / 2.f - 0.4f * h, ah = 0.8f * h;
    // The centre line is inset by 20 % of the width on each side.
    float inset = 0.2f * (ax1 - ax0);
    const IBlend blend(EBlend::Default, Settings.ShowScale ? 1.f : 0.1f);
    const IColor colour = IconColor();
    const std::vector<float> lines = DecibelIconLines(at, ah);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Each pair further from the centre is slightly longer.
        if (i % 2 == 1) inset *= 0.95f;
        g.DrawLine(colour, ax0 + inset, lines[i], ax1 - inset, lines[i], &blend, 0.5f);
    }
}

} // namespace ZADRIX
