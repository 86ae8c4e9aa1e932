// The equaliser editor as a whole: construction, colours, attaching, layout, the fit of the gain
// range, the decibel scale and the repaint hooks.

#include "devices/equalizer/eq_editor.h"

#include <algorithm>
#include <cmath>

#include "theme/palette/palette.h"
#include "ui/hub.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

namespace
{
// Icon file per filter-type slot; Construct loads entry i into TypeIcons[i], so the two arrays
// share one index order.
constexpr const char* kTypeIconFiles[7] = {"eq_lowpass.svg", "eq_lowshelf.svg", "eq_bandpass.svg",
                                           "eq_bell.svg",    "eq_notch.svg",    "eq_highshelf.svg",
                                           "eq_highpass.svg"};
// The box whose shorter side gives the editor's text unit.
constexpr float kUnitBoxWidth = 100.f;
// TextUnit divides the editor's width and height by these two values and scales the smaller
// quotient back by kUnitBoxWidth.
constexpr float kUnitBoxHeight = 618.034f;

// Builds a colour from a hex code string through IColor::FromColorCodeStr; within this file only
// the Settings defaults use it.
ZadrixColor Hex(const char* hex)
{
    return ZadrixColor(IColor::FromColorCodeStr(hex));
}
} // namespace

// Defaults that hold until LinkColors ties each colour to a palette key; the three styles start
// from DefaultPlaneStyle, and Construct then adjusts the mute and panel styles.
EQGUI::Settings::Settings()
    : LineDefault(Hex("#00ff7f")), LineSelected(Hex("#00ff7f")), BandFillSelected(IColor(100, 255, 128, 0)),
      Background(IColor(255, 0, 12, 25)), MuteButtonBG(IColor(255, 223, 2, 86)),
      SpectrumButtonBG(IColor(255, 14, 9, 38)), SpectrumActive(COLOR_YELLOW),
      SpectrumInactive(IColor(255, 107, 106, 117)), FitViewBorder(COLOR_WHITE), FitViewBG(COLOR_GRAY),
      Point(COLOR_WHITE), BandFillDefault(Hex("#00ff7f")), AdjusterText(COLOR_WHITE),
      AdjusterHover(COLOR_GRAY), AdjusterActive(COLOR_ORANGE), TypeSelected(COLOR_WHITE),
      TypeNormal(COLOR_WHITE), MuteActive(COLOR_WHITE), PanelStyle(DefaultPlaneStyle()),
      MuteButtonStyle(DefaultPlaneStyle()), SpareStyle(DefaultPlaneStyle())
{
}

// The seven filter orders the panel offers, smallest first; a function-local static gives one
// shared array, built on first use.
const std::array<int, 7>& EQGUI::OrderSteps()
{
    static const std::array<int, 7> steps{1, 2, 4, 6, 8, 12, 16};
    return steps;
}

EQGUI::EQGUI()
{
    // Runs whenever the on state is reported: the frequency view plane is hidden while IsOn is
    // false, and the chain is flagged so OnIdle refreshes the view rect and keyboard. It
    // dereferences the frequency view plane, so Construct must have run first.
    IsOnFunc = [this]
    {
        FreqBridgePlane.BridgePlane->Hide(!IsOn);
        BandChain.UpdatePending = true;
    };
}

EQGUI::~EQGUI() = default;

void EQGUI::Construct(Hub* hub, const std::string& name, const IRECT* rect, const PlaneStyle* style)
{
    Name = name;
    // The model is built first, because everything below is wired to its bridges and band chain.
    ConstructModel(hub);

    // The mute button's look takes the resolved colour itself, not a link to it.
    ZadrixColor mute = Settings.MuteButtonBG.Resolve();
    // LinkColors later re-links MuteButtonBG itself, but this copy in MuteButtonStyle keeps the
    // value resolved here, so palette changes do not reach the mute button.
    mute.Alias = nullptr;
    mute.Name.clear();
    mute.Angle = 45.f;
    Settings.MuteButtonStyle.BGColor = mute;
    Settings.PanelStyle.Radius = 0.1f;

    // Without a hub or image manager the icon pointers stay null; the fit-view drawing checks
    // FitViewIcon before use.
    if (hub && hub->ImageMan)
    {
        for (std::size_t i = 0; i < TypeIcons.size(); ++i)
            TypeIcons[i] = hub->ImageMan->Load(kTypeIconFiles[i], false);
        FitViewIcon = hub->ImageMan->Load("b_fitview.svg", false);
    }

    // The frequency view plane comes first because its layout node is the parent of every plane
    // built below, except the fit-view button, which hangs from the gain strip's layout.
    FreqBridgePlane.Construct(hub, name + ":DPB", -1, rect, style, nullptr, false, false);
    FreqBridge.StartMargin = FreqBridge.EndMargin = 0.f;
    FreqBridge.InitView(false, false);
    LayoutRect* frequencyNode = FreqBridgePlane.BridgePlane->Layout.get();

    ChainEditor.Construct(hub, name + ":BezierChain", -1, nullptr, nullptr, frequencyNode, false, false);
    Keys.Construct(hub, name + ":KeyBoard", -1, nullptr, nullptr, frequencyNode, false, false);

    GainBridgePlane.Construct(hub, name + ":GDPB", -1, nullptr, nullptr, frequencyNode, false, false);
    // The gain bridge is vertical and inverted, with zero margins for now; SetBounds sets its
    // margins again once the area is known.
    GainBridge.Horizontal = false;
    GainBridge.Inverted = true;
    GainBridge.StartMargin = GainBridge.EndMargin = 0.f;
    GainBridge.MinZoom = 0.01f;
    GainBridge.InitView(false, false);

    // Provisional scale values; UpdateDBScale recomputes Range, Center and Zoom from the views
    // once they have sizes.
    DBScale.Range = static_cast<float>(MaxDB);
    DBScale.Center = 0.5f;
    DBScale.Zoom = 1.f;

    ScalePlane.ConstructAndRegister(hub, name + "Plane:DecibelScale", -1, nullptr, nullptr, frequencyNode,
                                    false);
    // The scale and spectrum planes take no mouse input and draw no style of their own.
    ScalePlane.IgnoreMouse = true;
    ScalePlane.DrawStyleEnabled = false;

    SpectrumButton.Construct(hub, name + "B:Spectrum", -1, nullptr, nullptr, frequencyNode, false, false);
    // Two state styles; state 1 is the one the spectrum drawing treats as on, so the spectrum
    // starts shown.
    SpectrumButton.StateStyles.assign(2, DefaultPlaneStyle());
    SpectrumButton.SetActiveState(1);

    SpectrumPlane.ConstructAndRegister(hub, name + "Plane:Spectrum", -1, nullptr, nullptr, frequencyNode,
                                       false);
    SpectrumPlane.IgnoreMouse = true;
    SpectrumPlane.DrawStyleEnabled = false;

    FitViewPlane.ConstructAndRegister(hub, name + "Plane:FitView", -1, nullptr, nullptr,
                                      GainBridgePlane.BridgePlane->Layout.get(), false);
    FitViewPlane.DrawStyleEnabled = false;
    FitViewPlane.ToolTip = "Fits the gain view to the bands";
    Keys.KeyBoardPlane.ToolTip = "Keyboard:<br>- Click or drag over the keys: Moves the selected band to a "
                                 "key's frequency<br>- Right-drag: Moves and zooms the view";
    SpectrumButton.ToolTip = "Shows or hides the spectrum";
    GainBridgePlane.BridgePlane->ToolTip =
        "Gain Scale:<br>- Drag up or down: Moves the gain view<br>- Drag left or right: Zooms the "
        "gain<br>- Double-click: Fits the view to the bands";

    Keys.Bridge = &FreqBridge;
    Keys.KeyBoardSettings.Orientation = 180;

    BandChain.Bridge = &FreqBridge;
    BandChain.YRange[0] = 1.0;
    BandChain.YRange[1] = 0.0;
    // The bands are points without a line of their own: the editor draws their curves.
    BandChain.Settings.ShowLine = false;
    BandChain.Settings.VirtualMidPoints = false;
    BandChain.Settings.SmoothEnabled = false;
    BandChain.Settings.ContextMenuEnabled = false;
    BandChain.Settings.ShowAdjusters = false;
    // FixedEnds, together with the UpdateFunc hook set in InstallCallbacks, keeps the chain's two
    // end points as fixed anchors that cannot be deleted.
    BandChain.Settings.FixedEnds = true;
    // The chain hears the mouse only as the frequency view hands it over.
    ChainEditor.CurvePlane.IgnoreMouse = true;
    ChainEditor.CurvePlane.DrawStyleEnabled = false;

    // Callbacks go in before the range is set, so the bridges' update and init hooks already exist
    // when SetScaleMaxDB and FitView move the gain view.
    InstallCallbacks();
    SetScaleMaxDB(kInitialRangeDb);
    FitView(false);
}

void EQGUI::SetKeys(double lowNote, double highNote)
{
    SetKeyRange(lowNote, highNote);
    Keys.Keys.clear();
    // One key per step of 1.0 from lowNote up to and including highNote: 21 to 108 gives 88 keys,
    // and a lowNote above highNote leaves the list empty.
    for (double note = lowNote; note <= highNote; note += 1.0)
    {
        KeyBoard::Key key;
        key.Note = note;
        Keys.Keys.push_back(key);
    }
}

// Each colour is copied from its palette entry and then aliased to it; the aliases point into
// colors, so the palette must outlive the editor.
void EQGUI::LinkColors(PaletteColors& colors)
{
    struct Link
    {
        ZadrixColor EQGUI::Settings::*Member;
        PaletteKey Key;
    };
    static const Link kLinks[] = {
        {&Settings::LineDefault, "Devices.EQ.Line.Default"},
        {&Settings::LineSelected, "Devices.EQ.Line.Selected"},
        {&Settings::BandFillSelected, "Devices.EQ.BandFill.Selected"},
        {&Settings::Background, "Devices.EQ.Background"},
        {&Settings::MuteButtonBG, "Devices.EQ.MuteButton.BG"},
        {&Settings::SpectrumButtonBG, "Devices.EQ.SpectrumButton.BG"},
        {&Settings::SpectrumActive, "Devices.EQ.Spectrum.Active"},
        {&Settings::SpectrumInactive, "Devices.EQ.Spectrum.Inactive"},
        {&Settings::FitViewBorder, "Devices.EQ.FitView.Border"},
        {&Settings::FitViewBG, "Devices.EQ.FitView.BG"},
        {&Settings::Point, "Devices.EQ.Point"},
        {&Settings::BandFillDefault, "Devices.EQ.BandFill.Default"},
        {&Settings::AdjusterText, "Devices.EQ.Adjuster.Text"},
        {&Settings::AdjusterHover, "Devices.EQ.Adjuster.Hover"},
        {&Settings::AdjusterActive, "Devices.EQ.Adjuster.Active"},
        {&Settings::TypeSelected, "Devices.EQ.Type.Selected"},
        {&Settings::TypeNormal, "Devices.EQ.Type.Normal"},
        {&Settings::MuteActive, "Devices.EQ.Mute.Active"},
    };
    for (const Link& link : kLinks)
    {
        // The member pointer picks the Settings field; the assignment gives it the entry's current
        // value before the alias links it.
        ZadrixColor& member = Settings.*(link.Member);
        member = colors[link.Key];
        member.Alias = &colors[link.Key];
    }
    Settings.PanelStyle.BGColor.Alias = &colors["Devices.EQ.Panel.BG"];
    ChainEditor.Colors.PointColor.Alias = &colors["Devices.EQ.Point"];

    KeyBoard::Settings& keys = Keys.KeyBoardSettings;
    keys.LabelColor.Alias = &colors["Devices.EQ.KeyBoard.Label.Text"];
    keys.LabelBackgroundColor.Alias = &colors["Devices.EQ.KeyBoard.Overlay.BG"];
    // Shade slot 0 and the background both follow the white-key colour; slots 1 to 3 follow black,
    // pressed and background.
    auto shades = [](PlaneStyle& style, ZadrixColor& white, ZadrixColor& black, ZadrixColor& pressed,
                     ZadrixColor& background)
    {
        style.BGColor.Alias = &white;
        style.Shades[0].Alias = &white;
        style.Shades[1].Alias = &black;
        style.Shades[2].Alias = &pressed;
        style.Shades[3].Alias = &background;
    };
    shades(keys.ActiveStyle, colors["Devices.EQ.KeyBoard.Active.White"],
           colors["Devices.EQ.KeyBoard.Active.Black"], colors["Devices.EQ.KeyBoard.Active.Pressed"],
           colors["Devices.EQ.KeyBoard.Active.BG"]);
    shades(keys.InactiveStyle, colors["Devices.EQ.KeyBoard.Inactive.White"],
           colors["Devices.EQ.KeyBoard.Inactive.Black"], colors["Devices.EQ.KeyBoard.Inactive.Pressed"],
           colors["Devices.EQ.KeyBoard.Inactive.BG"]);
    // The scale's line colour is resolved once here and stored as a plain colour with no alias.
    DBScale.LineColor = colors["Devices.EQ.KeyBoard.Frequencies"].Resolve().FirstColor();
}

// ---------------------------------------------------------------- attaching

std::array<Plane*, EQGUI::kPlaneCount> EQGUI::Planes()
{
    // Order matters: Attach gives the k-th entry depth z + k, so the scale plane gets z and the
    // spectrum button z + 7. The bridge entries may be null, and Attach and Remove skip nulls.
    return {&ScalePlane,
            &SpectrumPlane,
            &ChainEditor.CurvePlane,
            FreqBridgePlane.BridgePlane.get(),
            GainBridgePlane.BridgePlane.get(),
            &Keys.KeyBoardPlane,
            &FitViewPlane,
            &SpectrumButton};
}

void EQGUI::Attach(IGraphics* g, int z)
{
    const std::array<Plane*, kPlaneCount> planes = Planes();
    for (int k = 0; k < kPlaneCount; ++k)
        if (planes[static_cast<std::size_t>(k)])
            planes[static_cast<std::size_t>(k)]->Attach(g, std::max(z + k, -1));
    FitView(false);
}

void EQGUI::Remove(IGraphics*)
{
    for (Plane* plane : Planes())
        if (plane) plane->Detach();
}

// ---------------------------------------------------------------- layout

float EQGUI::TextUnit(float factor) const
{
    // With a hub master, the master's text size sets the unit. Otherwise the editor bounds set it:
    // 800 by 600 gives min(8, about 0.97) times 25, about 24.3, times factor.
    if (HubPtr && HubPtr->Master) return HubPtr->Master->GetTextSize() * factor;
    const IRECT r = EditorBounds(HubPtr);
    return std::min(r.W() / kUnitBoxWidth, r.H() / kUnitBoxHeight) * kUnitBoxWidth * 0.25f * factor;
}

IRECT EQGUI::FrequencyPlaneRect() const
{
    return FreqBridgePlane.BridgePlane ? FreqBridgePlane.BridgePlane->Rect() : IRECT();
}

IRECT EQGUI::ChainPlaneRect() const
{
    return ChainEditor.CurvePlane.Rect();
}

void EQGUI::RefreshViewRect()
{
    // The frequency bridge supplies the left and right edges of the data view and the gain bridge
    // its top and bottom.
    const IRECT frequency = FreqBridge.GetPixelViewRect(true);
    const IRECT gain = GainBridge.GetPixelViewRect(true);
    ViewRect = IRECT(frequency.L, gain.T, frequency.R, gain.B);
}

void EQGUI::SetBounds(const IRECT& area, int keyboardHeight, int scaleWidth)
{
    // Sizes are stored even when the view plane is missing, so UpdateDBScale and SetScaleMaxDB
    // still see them later.
    ScaleWidth = scaleWidth;
    KeyboardHeight = keyboardHeight;
    if (!FreqBridgePlane.BridgePlane) return;
    FreqBridgePlane.BridgePlane->Layout->SetRect(area, false);

    // The data leaves the scale strip on the right free.
    FreqBridge.StartMargin = 0.f;
    // A 40-pixel scale in an 800-pixel area gives an end margin of 0.05; a zero-width area gives
    // no margin rather than a division by zero.
    FreqBridge.EndMargin = area.W() > 0.f ? static_cast<float>(scaleWidth) / area.W() : 0.f;
    // The view is reset when untouched, or when its Z is below the share the margins leave: with
    // margins 0 and 0.05, any Z under 0.95.
    if (FreqBridge.IsVirgin(0.1f) ||
        FreqBridge.CurrentView.Z < 1.0 - FreqBridge.StartMargin - FreqBridge.EndMargin)
        FreqBridge.InitView(false, false);
    RefreshViewRect();

    const IRECT visible = FreqBridge.GetPixelViewRect(false);
    const float keyboardTop = area.B - static_cast<float>(keyboardHeight);
    // The keyboard spans the visible data columns and the bottom keyboardHeight pixels of the
    // area.
    Keys.KeyBoardPlane.Layout->SetRect(IRECT(visible.L, keyboardTop, visible.R, area.B), false);

    // The fit-view button: a tall box in the strip above the keyboard, the button its upper part.
    const IRECT strip = GainBridgePlane.BridgePlane->Rect();
    const float s = TextUnit(1.f);
    if (s > 0.f && strip.W() > 0.f)
    {
        const float height = std::max(keyboardTop - strip.T, 0.f);
        // k picks the largest box of width s·k and height 2s·k that fits both the strip width and
        // the height above the keyboard: s 10, width 40 and height 60 give k 3, a 30 by 60 box.
        const float k = height > 0.f ? std::min(strip.W() / s, height / (2.f * s)) : 1.f;
        const float w = s * k, h = 2.f * s * k;
        const IRECT box(strip.MW() - w / 2.f, strip.T + (height - h) / 2.f, strip.MW() + w / 2.f,
                        strip.T + (height + h) / 2.f);
        const float bw = 0.6f * box.W(), bh = 0.8f * box.H();
        const float ax = box.L + 0.8f * box.W(), ay = box.T + 0.5f * box.H();
        // The button is 60% of the box wide and 80% high, with its right edge at 92% of the box
        // width: in the 30 by 60 box it spans 9.6 to 27.6 across and 6 to 54 down.
        FitViewPlane.Layout->SetRect(IRECT(ax - 0.8f * bw, ay - 0.5f * bh, ax + 0.2f * bw, ay + 0.5f * bh),
                                     false);
    }

    // The strip starts where the data ends, but never so far right that it would leave the area.
    const float stripLeft =
        std::min(area.R - static_cast<float>(scaleWidth), static_cast<float>(FreqBridge.DataEndPixel()));
    GainBridgePlane.BridgePlane->Layout->SetRect(
        IRECT(stripLeft, area.T, stripLeft + static_cast<float>(scaleWidth), area.B), false);
    // The keyboard at the bottom is left out of the gain view.
    const float stripHeight = area.H();
    // A 60-pixel keyboard in a 600-pixel area gives a start margin of 0.1, which keeps the gain
    // data out of the keyboard's rows.
    GainBridge.StartMargin = stripHeight > 0.f ? static_cast<float>(keyboardHeight) / stripHeight : 0.f;
    GainBridge.EndMargin = 0.f;

    // The spectrum button fills the corner to the right of the data end, level with the keyboard.
    SpectrumButton.Layout->SetRect(
        IRECT(static_cast<float>(FreqBridge.DataEndPixel()), keyboardTop, area.R, area.B), false);

    // The scale follows the new geometry before the fit, since FitView reads the scale through
    // TopLevel.
    UpdateDBScale();
    if (AutoFit) FitView(false);
    for (Plane* plane : {&Keys.KeyBoardPlane, &ScalePlane, GainBridgePlane.BridgePlane.get(), &SpectrumPlane,
                         &ChainEditor.CurvePlane})
        RePaintPlane(*plane);
    RePaintSpectrum();
}

void EQGUI::UpdateDBScale()
{
    // Center is the gain view's midline as a share of the plane height, and Zoom is the plane
    // height over the view height: plane 0 to 600 and view 0 to 540 give Center 0.45 and Zoom
    // about 1.11. Zero heights leave both unchanged.
    const IRECT plane = FrequencyPlaneRect();
    DBScale.Rect = plane;
    DBScale.Range = static_cast<float>(MaxDB);
    DBScale.LabelWidth = static_cast<float>(ScaleWidth);
    const IRECT gain = GainBridge.GetPixelViewRect(true);
    const float span = gain.B - gain.T;
    if (plane.H() > 0.f && span > 0.f)
    {
        DBScale.Center = ((gain.T + gain.B) / 2.f - plane.T) / plane.H();
        DBScale.Zoom = plane.H() / span;
    }
    ScalePlane.Layout->SetRect(plane, false);
    // The chain plane takes the frequency plane's width and the gain view's height.
    ChainRect = IRECT(plane.L, gain.T, plane.R, gain.B);
    ChainEditor.CurvePlane.Layout->SetRect(ChainRect, false);
    RePaintPlane(ScalePlane);
}

double EQGUI::RowOfLevel(double db) const
{
    const double H = DBScale.Rect.H();
    const double z = DBScale.Rect.T + DBScale.Center * H;
    const double R = static_cast<double>(DBScale.Zoom) * DBScale.Range;
    if (R == 0.0) return z;
    // Both branches give z − (H/2)·db/R, with z the zero line and R the level at half a plane
    // height. With H 600, Center 0.45, Zoom about 1.11 and Range 7, z is 270 and R about 7.78, so
    // 7 dB lands on row 0. A zero R puts every level on the zero line.
    return db > 0.0 ? z - H / 2.0 * (db / R) : z + H / 2.0 * (-db / R);
}

double EQGUI::LevelAtRow(double row) const
{
    const double H = DBScale.Rect.H();
    const double z = DBScale.Rect.T + DBScale.Center * H;
    const double R = static_cast<double>(DBScale.Zoom) * DBScale.Range;
    if (H == 0.0) return 0.0;
    // This is the inverse of RowOfLevel: in the same setup row 0 gives (270 − 0) / 300 · 7.78,
    // about 7 dB. A zero-height scale reads 0.
    return static_cast<float>((z - row) / (H / 2.0) * R);
}

double EQGUI::TopLevel() const
{
    // FitView compares a fitted range with this level to decide whether an onlyGrow fit must widen
    // the view.
    return LevelAtRow(FrequencyPlaneRect().T);
}

double EQGUI::FrequencyAtColumn(float x) const
{
    return FrequencyOfX(PX2Perc(x));
}

void EQGUI::SetScaleMaxDB(double db)
{
    // The gain view is reset first, so the mapping starts from its initial view; the scale is
    // refreshed again afterwards to follow the new view.
    GainBridge.InitView(false, false);
    UpdateDBScale();
    const IRECT plane = FrequencyPlaneRect();
    const double N = GainBridge.GetDataSize();
    // +-db across the part of the strip above the keyboard, 0 dB in its middle.
    const double bottom = plane.B - KeyboardHeight;
    // Levels −db and +db, as data positions, are placed at the bottom of the rows above the
    // keyboard and at the plane top: with db 7, the span from −7 to +7 dB fills exactly those
    // rows.
    GainBridge.ShowDataFromToIn(YOfLevel(-db) * N, YOfLevel(db) * N, bottom, plane.T, false, true);
    UpdateDBScale();
    RePaintPlane(ScalePlane);
}

void EQGUI::FitView(bool onlyGrow)
{
    // With AutoFit off, a range the user dragged stays, and nothing is refitted or hidden.
    if (!AutoFit) return;
    const double range = FitRange(ChainPlaneRect());
    // onlyGrow refits only when the fitted range exceeds the level now at the top, so the view
    // widens but never narrows: a fit of 5 dB leaves a 7 dB view alone, while 9 dB replaces it.
    if (!onlyGrow || range > TopLevel()) SetScaleMaxDB(range);
    HideFitView(true);
}

void EQGUI::HideFitView(bool hide)
{
    FitViewPlane.Hide(hide);
    RePaintPlane(FitViewPlane);
}

// ---------------------------------------------------------------- idle, activity, repaints

void EQGUI::OnIdle()
{
    // The flag is read before the idle calls run, so the decision below reflects the state on
    // entry.
    const bool changed = BandChain.UpdatePending;
    ChainEditor.OnIdle();
    FreqBridge.OnIdle();
    GainBridge.OnIdle();
    if (!changed) return;
    RefreshViewRect();
    RePaintPlane(Keys.KeyBoardPlane);
    if (KeepAmpMap) UpdateAmpMap();
}

void EQGUI::SetActive_(bool active, float weight, bool)
{
    FreqBridgePlane.BridgePlane->SetActive(active, weight, true);
    GainBridgePlane.BridgePlane->SetActive(active, weight, true);
    if (BandChain.SimplifyActive && !active) BandChain.EndSimplify(false);
    BandChain.MouseAction = BezierChain::kNoAction;
    // The chain counts as active only at full alpha, and the active point is dropped only when the
    // state actually flips.
    const bool wasActive = ChainEditor.CurvePlane.Alpha == 1.f;
    ChainEditor.CurvePlane.SetActive(active, weight, true);
    if (active != wasActive) BandChain.ActivePoint = nullptr;
    // Kept true after SetActive, so the chain still hears the mouse only through the frequency
    // view.
    ChainEditor.CurvePlane.IgnoreMouse = true;
    RePaintPlane(ChainEditor.CurvePlane);
    SpectrumPlane.SetActive(active, weight, true);
    // The scale always takes weight 0, whatever weight the other planes get.
    ScalePlane.SetActive(active, 0.f, true);
    Keys.KeyBoardSettings.Active = active;
    for (KeyBoard::Key& key : Keys.Keys)
        key.Pressed = false;
    RePaintPlane(Keys.KeyBoardPlane);
    SpectrumButton.Hide(!active);
    // The fit button shows only while active and with AutoFit off, which is the state after the
    // user drags the scale.
    HideFitView(!active || AutoFit);
}

void EQGUI::RePaintPlane(Plane& plane)
{
    plane.RePaint(nullptr);
}

void EQGUI::RePaint()
{
    // Pressed keys are cleared before the full repaint, so no key stays highlighted from an
    // earlier press.
    for (KeyBoard::Key& key : Keys.Keys)
        key.Pressed = false;
    RePaintPlane(Keys.KeyBoardPlane);
    if (FreqBridgePlane.BridgePlane) RePaintPlane(*FreqBridgePlane.BridgePlane);
    RePaintPlane(ChainEditor.CurvePlane);
    RePaintSpectrum();
    if (GainBridgePlane.BridgePlane) RePaintPlane(*GainBridgePlane.BridgePlane);
    RePaintPlane(ScalePlane);
}

void EQGUI::RePaintBandViews()
{
    RePaintPlane(Keys.KeyBoardPlane);
    if (FreqBridgePlane.BridgePlane) RePaintPlane(*FreqBridgePlane.BridgePlane);
}

void EQGUI::RePaintSpectrum()
{
    const IRECT plane = FrequencyPlaneRect();
    // The spectrum plane spans the visible data columns and the full height of the frequency
    // plane; the chain's repaint hook calls this, so the spectrum plane is realigned on each chain
    // repaint.
    const IRECT visible = FreqBridge.GetPixelViewRect(false);
    SpectrumPlane.Layout->SetRect(IRECT(visible.L, plane.T, visible.R, plane.B), false);
    RePaintPlane(SpectrumPlane);
}

} // namespace ZADRIX
