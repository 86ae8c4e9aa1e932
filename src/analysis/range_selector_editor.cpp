// The range selector's panel: the waveform view with its start, end and move handles, and the play
// control with its buttons.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "analysis/analysis_host.h"
#include "analysis/analysis_icons.h"
#include "analysis/panel_mouse.h"
#include "analysis/range_selector.h"
#include "analysis/sample_to_devices.h"
#include "devices/chain/device_manager.h"
#include "devices/effect_common/effect_editor.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

namespace
{

// The shorter side of the 100 : 618.034 box fitted into the window: the handles' size unit.
float GoldenSide(const Hub* hub)
{
    // For example, a window whose fitted box is 1000 by 618 gives about 618; the handles'
    // half-width is capped at a quarter of this and the handle lines are drawn at a fortieth of
    // it.
    return ReferenceLength(EditorBounds(hub));
}

IRECT Shrunk(const IRECT& r)
{
    // Keeps 80% of each side about the centre: a 100-pixel-wide cell becomes 80 wide, 10 pixels in
    // from each edge.
    return r.GetScaledAboutCentre(0.8f);
}

// A rectangle that holds no point.
IRECT NoRect()
{
    // All four edges are the same, so width and height are zero; the draw's W() > 0 test skips it
    // as well.
    const float low = std::numeric_limits<float>::lowest();
    return IRECT(low, low, low, low);
}

IColor Brightened(IColor c, float factor)
{
    // Scales each colour channel and caps it at 255: with factor 1.5, 100 becomes 150 and 200
    // becomes 255. Alpha is kept as it is.
    auto up = [factor](int v) { return std::min(255, static_cast<int>(static_cast<float>(v) * factor)); };
    return IColor(c.A, up(c.R), up(c.G), up(c.B));
}

void ShowTip(Hub* hub, const IRECT& rect, const std::string& text)
{
    // Shows nothing when there is no hub or the hub has no tool-tip function.
    if (hub && hub->SetToolTip) hub->SetToolTip(rect, text);
}

} // namespace

// ---------------------------------------------------------------- construction

void RangeSelector::Construct(AnalysisHost* main, Hub* hub, const std::string& name)
{
    HubPtr = hub;
    Main = main;
    // Without a host there is no library, and the palette steps below are skipped, so the colours
    // keep the defaults set in the header.
    Library = main ? main->Samples() : nullptr;
    // The play control is built before the waveform plane and the panel. It reads Main and
    // PreviewPlayer from this selector, so Main must already be set here.
    Control.Construct(hub, name, this);
    if (PaletteColors* colors = main ? main->Colors() : nullptr)
    {
        WaveformColor.Alias = &(*colors)["UI.RangeSelector.Waveform"];
        // Both waveform colours follow the same palette entry.
        WaveformColor2.Alias = &(*colors)["UI.RangeSelector.Waveform"];
        RangeColor.Alias = &(*colors)["UI.RangeSelector.RangeRect"];
        WaveformBackground.Alias = &(*colors)["UI.RangeSelector.WaveformBG"];
    }
    ConstructWaveformPlane(name);

    PlaneStyle style = DefaultPlaneStyle();
    style.BorderOn = true;
    style.BorderWidth = 3.0f;
    if (PaletteColors* colors = main ? main->Colors() : nullptr)
    {
        style.BGColor.Alias = &(*colors)["UI.RangeSelector.Panel.BG"];
        style.BorderColor.Alias = &(*colors)["UI.RangeSelector.Panel.Border"];
    }
    // The panel is registered after its children's planes are built, and its remote functions are
    // filled in right after.
    Panel.ConstructAndRegister(hub, name, -1, nullptr, &style, nullptr, true);
    RemoteFunctions();
}

void RangeSelector::ConstructWaveformPlane(const std::string& name)
{
    WaveformPlane.Construct(HubPtr, name + ":DPB", -1, nullptr, nullptr, nullptr, true, false);
    DataPixelBridge& bridge = WaveformBridge;
    bridge.Horizontal = true;
    // The bridge reads the frame count through this pointer, so a new FrameCount after a load
    // changes the data span without wiring the bridge again.
    bridge.DataSize = &FrameCount;
    bridge.StartMargin = 0.125f;
    bridge.EndMargin = 0.05f;
    // The left button draws ranges; the right one pans, the wheel zooms.
    bridge.LeftDrag = false;
    WaveformDrawer.HubPtr = HubPtr;
    WaveformDrawer.Bridge = &WaveformBridge;
    // The drawer keeps a raw pointer to the LoadedAudio held at this moment.
    WaveformDrawer.Source = Loaded.get();
    WaveformDrawer.IsOnFlag = &DrawerFlag;
    WaveformDrawer.Color.Alias = &WaveformColor;

    Plane& plane = *WaveformPlane.BridgePlane;
    plane.HasClipMask = true;
    plane.ClipMaskFunc = [this](IGraphics& g, const IRECT&)
    {
        const IRECT panel = Panel.Rect();
        // The mask is the panel padded by half a border measure, s, which is clamped to 1..3 and
        // scaled by the style. It is filled as a round rect whose corner is 5% of its shorter
        // side.
        const float s = std::clamp(std::min(panel.W(), panel.H()) * Panel.Style.BorderWidthLimit, 1.f, 3.f);
        const IRECT filled = panel.GetPadded(0.5f * s * Panel.Style.Scale);
        g.FillRoundRect(COLOR_BLACK, filled, 0.05f * std::min(filled.W(), filled.H()));
    };

    PlaneFuncs& own = plane.OwnFuncs;
    AddMouse(own.MouseOver,
             [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
             {
                 // Hovering decides what a later left press will do. The handles are tested in
                 // order start, end, move; a point that lies in none of them means the press will
                 // draw a new range.
                 DrawingNewRange = GrabbedStart = GrabbedEnd = GrabbedMove = false;
                 if (GetLeftAdjusterRect().Contains(x, y))
                     GrabbedStart = true;
                 else if (GetRightAdjusterRect().Contains(x, y))
                     GrabbedEnd = true;
                 else if (GetMoveAdjusterRect().Contains(x, y))
                     GrabbedMove = true;
                 else
                     DrawingNewRange = true;
                 const IRECT handle = GrabbedStart  ? GetLeftAdjusterRect()
                                      : GrabbedEnd  ? GetRightAdjusterRect()
                                      : GrabbedMove ? GetMoveAdjusterRect()
                                                    : p.Rect();
                 ShowTip(HubPtr, handle,
                         GrabbedStart ? "Drag: Moves the start of the range"
                         : GrabbedEnd ? "Drag: Moves the end of the range"
                         : GrabbedMove
                             ? "Drag: Moves the whole range"
                             : "Range:<br>- Drag: Selects a new range<br>- Double-click: Selects the "
                               "whole sample<br>- Right-drag: Moves and zooms the view");
                 // Repaints the strip too, since its length text and tips depend on the same
                 // state.
                 p.RePaint(nullptr);
                 Control.ControlPlane.RePaint(nullptr);
             });
    AddMouse(own.MouseDown,
             [this](IControl&, Plane&, const IRECT&, float x, float, const IMouseMod& mod)
             {
                 // Only a press of the left button alone acts here. The right button is left to
                 // the bridge for panning and zooming.
                 if (!mod.L || mod.R) return;
                 if (GrabbedStart || GrabbedEnd || GrabbedMove)
                     DrawingNewRange = false;
                 else
                 {
                     DrawingNewRange = true;
                     // A new range is anchored at the pressed frame; the drag then moves its end.
                     SelectionStart = PixelToFrame(x);
                 }
                 ClampSelection();
             });
    own.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float x, float, float dx, float, const IMouseMod& mod)
        {
            // The flag is set while the right button is held. DrawWaveform leaves it alone during
            // a right-drag on the waveform, and the release clears it.
            if (mod.R) DrawerFlag = true;
            if (!mod.L || mod.R) return;
            if (DrawingNewRange)
                SelectionEnd = PixelToFrame(x);
            else if (GrabbedStart)
                SelectionStart = PixelToFrame(x);
            else if (GrabbedEnd)
                SelectionEnd = PixelToFrame(x);
            else if (GrabbedMove)
            {
                // The drag's pixel step is turned into a frame step, and both ends move by it, so
                // the range keeps its length until the clamp stops it at a file edge.
                const double d = FrameCount > 0 ? WaveformBridge.PixelDistanceToDataDistance(dx) : 0.0;
                SelectionStart += d;
                SelectionEnd += d;
            }
            ClampSelection();
        }));
    AddMouse(own.MouseUp,
             [this](IControl&, Plane& p, const IRECT&, float x, float, const IMouseMod&)
             {
                 DrawerFlag = false;
                 // The release reports the buttons let go; the gesture is the press's.
                 const bool left = p.MouseMod.L && !p.MouseMod.R;
                 if (!left) return;
                 const bool gesture = DrawingNewRange || GrabbedStart || GrabbedEnd || GrabbedMove;
                 if (DrawingNewRange || GrabbedEnd)
                     SelectionEnd = PixelToFrame(x);
                 else if (GrabbedStart)
                     SelectionStart = PixelToFrame(x);
                 // The two ends are put in order, so a drag to the left still ends with Start
                 // below End: a start at 800 and an end at 200 become 200 and 800.
                 const double a = std::min(SelectionStart, SelectionEnd);
                 const double b = std::max(SelectionStart, SelectionEnd);
                 SelectionStart = a;
                 SelectionEnd = b;
                 ClampSelection();
                 DrawingNewRange = GrabbedStart = GrabbedEnd = false;
                 // An audition is cut only after a real gesture, not after a plain click.
                 if (gesture) SelectListen();
             });
    AddMouse(own.MouseDouble,
             [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod& mod)
             {
                 if (!mod.L) return;
                 // Selects the whole file, 0 to FrameCount, with no clamp or audition here.
                 SelectionStart = 0.0;
                 SelectionEnd = FrameCount;
             });
    own.Draw.push_back(std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&)
                                                  { DrawWaveform(g); }));
}

void RangeSelector::RemoteFunctions()
{
    auto nothingMouse = []
    {
        return std::make_shared<MouseFunc>(
            [](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    };
    auto nothingDraw = []
    { return std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}); };
    PlaneFuncs& remote = Panel.RemoteFuncs;
    // Each remote list gets one entry that does nothing. Of the panel's remote functions, only
    // OnResize does any work, and it recomputes the layout.
    remote.Draw.push_back(nothingDraw());
    remote.MouseDown.push_back(nothingMouse());
    remote.MouseUp.push_back(nothingMouse());
    remote.MouseDouble.push_back(nothingMouse());
    remote.MouseOver.push_back(nothingMouse());
    remote.MouseOverOnce.push_back(nothingMouse());
    remote.MouseDrag.push_back(std::make_shared<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {}));
    remote.OnRescale.push_back(nothingDraw());
    remote.MouseOut.push_back(nothingDraw());
    remote.OnResize.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { SetBounds(); }));
}

// ---------------------------------------------------------------- geometry

void RangeSelector::SetBounds()
{
    // Nothing is laid out until the panel is on the window.
    if (!IsAttached()) return;
    const IRECT window = EditorBounds(HubPtr);
    const float golden = ReferenceLength(window);
    const float left = Main ? Main->MenuSidePanelRect().R : window.L;
    const float top = (Main ? Main->DeviceChainPanelRect().B : window.T) + 0.25f * golden;
    const IRECT area(left, top, window.R, window.B);
    float u = area.W() / 400.f;
    // Fits a 400 : 250 box into the area. For an 800 by 400 area, u starts at 2, but 500 is more
    // than 400, so u becomes 1.6 and the box is 640 by 400.
    if (area.H() < 250.f * u) u = area.H() / 250.f;
    const float w = 400.f * u, h = 250.f * u;
    // The box is centred across and placed a fifth of the way down the free height. The panel is
    // 80% of the box, placed the same way: 512 by 320, offset 64 across and 16 down in the example
    // above.
    const IRECT box(area.L + 0.5f * (area.W() - w), area.T + 0.2f * (area.H() - h),
                    area.L + 0.5f * (area.W() - w) + w, area.T + 0.2f * (area.H() - h) + h);
    const float pw = 0.8f * w, ph = 0.8f * h;
    const IRECT panel(box.L + 0.5f * (w - pw), box.T + 0.2f * (h - ph), box.L + 0.5f * (w - pw) + pw,
                      box.T + 0.2f * (h - ph) + ph);
    Panel.Layout->SetRect(panel, false);

    IRECT wave(panel.L, panel.T + 0.1f * panel.H(), panel.R, panel.T + 0.9f * panel.H());
    if (HubPtr && HubPtr->GetUI())
    {
        const float inset = std::max(
            0.5f, PlaneStyle::StrokeWidth(Panel.Style, EditorBounds(HubPtr).W(), EditorBounds(HubPtr).H()));
        // Moves the left edge by +inset and the right edge by -inset. The inset is the panel
        // style's stroke width for the window, at least 0.5.
        wave = wave.GetPadded(inset, 0.f, -inset, 0.f);
    }
    if (WaveformPlane.BridgePlane) WaveformPlane.BridgePlane->Layout->SetRect(wave, false);
    WaveformDrawer.Rect = wave;

    const float g = wave.T - panel.T;
    // The strip runs from the panel's top to the waveform's top, a tenth of the panel's height,
    // and is inset on each side by that same height.
    Control.ControlPlane.Layout->SetRect(IRECT(panel.L + g, panel.T, panel.R - g, wave.T), false);
    Control.UpdateBounds();
}

IRECT RangeSelector::WaveformRect() const
{
    return WaveformPlane.BridgePlane ? WaveformPlane.BridgePlane->Rect() : IRECT();
}

double RangeSelector::FrameToPixel(double frame) const
{
    const IRECT r = WaveformRect();
    // PSP and PEP are fractions of the plane's width where frame 0 and frame FrameCount lie. With
    // L 0, width 1000, PSP 0.1 and PEP 0.9, frame 250 of 1000 lands at 100 + 0.25 * 800 = 300.
    const double xa = r.L + WaveformBridge.CurrentView.PSP * r.W();
    const double xb = r.L + WaveformBridge.CurrentView.PEP * r.W();
    // With no frames known, every frame maps to the view's start pixel.
    const double fraction = FrameCount > 0 ? frame / FrameCount : 0.0;
    return xa + fraction * (xb - xa);
}

double RangeSelector::PixelToFrame(double x) const
{
    const IRECT r = WaveformRect();
    const double xa = r.L + WaveformBridge.CurrentView.PSP * r.W();
    const double xb = r.L + WaveformBridge.CurrentView.PEP * r.W();
    // The inverse of FrameToPixel: pixel 300 in the example above gives 1000 * 200 / 800 = 250. It
    // returns 0 when there are no frames or the view has no width.
    if (FrameCount <= 0 || xb == xa) return 0.0;
    return FrameCount * (x - xa) / (xb - xa);
}

IRECT RangeSelector::GetRangeRect() const
{
    const IRECT r = WaveformRect();
    // Clipped to the plane's edges. A selection that spans every double, as it does before a load
    // is clamped, fills the whole width.
    const double a = std::max<double>(r.L, FrameToPixel(SelectionStart));
    const double b = std::min<double>(r.R, FrameToPixel(SelectionEnd));
    return IRECT(static_cast<float>(std::min(a, b)), r.T, static_cast<float>(std::max(a, b)), r.B);
}

namespace
{

struct Handles
{
    double xs, xe, m;
};

} // namespace

static Handles HandleGeometry(const RangeSelector& s)
{
    const double xs = s.FrameToPixel(s.SelectionStart);
    const double xe = s.FrameToPixel(s.SelectionEnd);
    // The half-width of each handle is a tenth of the range's pixel width, capped at a quarter of
    // the golden side. For a range from 300 to 500 with golden side 300, m = min(20, 75) = 20. The
    // handles then span 280..320 and 480..520, and the move area spans 320..480.
    const double m = std::min(0.1 * (xe - xs), 0.25 * GoldenSide(s.HubPtr));
    return {xs, xe, m};
}

IRECT RangeSelector::GetLeftAdjusterRect() const
{
    const IRECT r = WaveformRect();
    const Handles h = HandleGeometry(*this);
    // The end handles cover only the lower half of the waveform.
    return IRECT(static_cast<float>(h.xs - h.m), r.MH(), static_cast<float>(h.xs + h.m), r.B);
}

IRECT RangeSelector::GetRightAdjusterRect() const
{
    const IRECT r = WaveformRect();
    const Handles h = HandleGeometry(*this);
    return IRECT(static_cast<float>(h.xe - h.m), r.MH(), static_cast<float>(h.xe + h.m), r.B);
}

IRECT RangeSelector::GetMoveAdjusterRect() const
{
    const IRECT r = WaveformRect();
    const Handles h = HandleGeometry(*this);
    // The move area runs from half to 80% of the waveform's height, between the two handles.
    const IRECT move(static_cast<float>(h.xs + h.m), r.MH(), static_cast<float>(h.xe - h.m),
                     r.B - 0.2f * r.H());
    // A range that is empty or reversed gives zero or negative m, so the test fails and there is
    // no move area. For example, xe - xs = -50 gives m = -5, and -50 > -10 is false.
    if (!(h.xe - h.m > h.xs + h.m) || !(move.H() > 0.f)) return NoRect();
    return move;
}

// ---------------------------------------------------------------- drawing

void RangeSelector::DrawWaveform(IGraphics& g)
{
    // The paint state sets the drawer flag, except while the right button is held on the waveform;
    // then the flag set by the drag is kept.
    if (Main && !(WaveformPlane.BridgePlane && WaveformPlane.BridgePlane->MouseMod.R &&
                  WaveformPlane.BridgePlane->MouseIsDown))
        DrawerFlag = Main->PaintState() != 0;
    const IRECT wave = WaveformRect();
    g.FillRect(WaveformBackground.Resolve().Pattern(), wave);

    IBlend full(EBlend::Default, 1.f);
    WaveformDrawer.Rect = wave;
    WaveformDrawer.Color.Alias = &WaveformColor;
    // The whole waveform is drawn into a layer and then laid over the background at half opacity.
    g.StartLayer(nullptr, wave);
    WaveformDrawer.DrawDataV3(&g, wave, COLOR_WHITE, full, 1.f, true, false, -1.f);
    ILayerPtr layer = g.EndLayer();
    const IBlend half(EBlend::Default, 0.5f);
    if (layer) g.DrawLayer(layer, &half);

    // A refused file shows only its text: no range, no handles.
    if (!RefusedText.empty())
    {
        IText style = TextStyleWhite;
        style.mFGColor = Control.TextColor.Resolve().FirstColor();
        DrawTextInsideRect(g, wave.GetScaledAboutCentre(0.9f, 0.2f), RefusedText, style);
        return;
    }

    const IRECT range = GetRangeRect();
    g.FillRect(RangeColor.Resolve().Pattern(), range);
    if (range.W() > 0.f)
    {
        // The range is drawn again at full opacity in the view colour. It falls back to a fixed
        // teal when there is no host.
        ZadrixColor viewColor =
            Main ? Main->ViewPortWaveformColor(Manager) : ZadrixColor(IColor(128, 14, 180, 160));
        WaveformDrawer.Color.Alias = &viewColor;
        WaveformDrawer.DrawDataV3(&g, range, COLOR_WHITE, full, 1.f, true, false, -1.f);
        // viewColor is a local, so the alias is pointed back at the member before the local goes
        // out of scope.
        WaveformDrawer.Color.Alias = &WaveformColor;
    }

    const float thickness = 0.25f * 0.1f * GoldenSide(HubPtr);
    // Only the handle under the mouse is drawn: a vertical line through its centre.
    for (const auto& [grabbed, handle] :
         {std::pair{GrabbedStart, GetLeftAdjusterRect()}, std::pair{GrabbedEnd, GetRightAdjusterRect()}})
        if (grabbed)
            g.DrawLine(COLOR_WHITE, handle.MW(), handle.T, handle.MW(), handle.B, nullptr, thickness);
    const IRECT move = GetMoveAdjusterRect();
    if (GrabbedMove && move.W() > 0.f)
        g.DrawRoundRect(COLOR_WHITE, move, 0.2f * std::min(move.W(), move.H()), nullptr, thickness);
}

// ---------------------------------------------------------------- the play control

void PlayControl::Construct(Hub* hub, const std::string& name, RangeSelector* selector)
{
    HubPtr = hub;
    Selector = selector;
    // Takes the selector's player pointer as it is at this call.
    PreviewPlayer = selector->PreviewPlayer;
    ControlPlane.ConstructAndRegister(hub, name + ":PL_PlayControl", -1, nullptr, nullptr, nullptr, true);
    ControlPlane.DrawStyleEnabled = false;
    CloseButton.Construct(hub, name + ":CloseButton", -1, nullptr, &ButtonConstructStyle, nullptr, true,
                          false);
    FinishButton.Construct(hub, name + ":FinishButton", -1, nullptr, &ButtonConstructStyle, nullptr, true,
                           false);
    AnalyseButton.Construct(hub, name + "B:SampleToDevices", -1, nullptr, &AnalyseStyle, nullptr, true,
                            false);

    AnalysisHost* main = selector->Main;
    PaletteColors* colors = main ? main->Colors() : nullptr;
    PlaneStyle standard = main ? main->ButtonStyle() : DefaultPlaneStyle();
    standard.TextFitScale = 0.8f;
    // The text is cleared for the finish and analyse buttons, which draw icons; close alone gets
    // the word "close", set just below.
    standard.Text.clear();
    PlaneStyle analyse = AnalyseStyle;
    analyse.Text.clear();
    if (colors)
    {
        standard.BGColor.Alias = &(*colors)["UI.RangeSelector.Button.BG"];
        standard.BorderColor.Alias = &(*colors)["UI.RangeSelector.Button.Border"];
        analyse.BGColor.Alias = &(*colors)["UI.RangeSelector.AnalyzeBG"];
        analyse.BorderColor.Alias = &(*colors)["UI.RangeSelector.Button.Border"];
        IconColor.Alias = &(*colors)["UI.RangeSelector.IconColor"];
        TextColor.Alias = &(*colors)["UI.RangeSelector.TextColor"];
    }
    CloseButton.StateStyles = {standard};
    FinishButton.StateStyles = {standard};
    AnalyseButton.StateStyles = {analyse};
    CloseButton.StateStyles[0].Text = "close";
    CloseButton.StateStyles[0].TextFitScale = 0.5f;

    // Each button's action runs on the release of the mouse over it.
    auto onUp = [](Button& button, std::function<void()> action)
    {
        AddMouse(button.RemoteFuncs.MouseUp,
                 [action = std::move(action)](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
                 { action(); });
    };
    onUp(CloseButton, [this] { Selector->RemoveRequested = true; });
    onUp(FinishButton, [this] { Selector->FinishRequested = true; });
    onUp(AnalyseButton,
         [this]
         {
             // The request is ignored while the host's options are shown. Otherwise it finishes
             // with an analysis to follow, and the finish and analysis themselves are served on
             // the idle step.
             if (Selector->Main && Selector->Main->OptionsShown()) return;
             Selector->AnalyseAfterFinish = true;
             Selector->FinishRequested = true;
             AnalyseButton.RePaint(nullptr);
         });
    auto tip = [hub](Button& button, std::string text)
    {
        AddMouse(button.RemoteFuncs.MouseOver,
                 [hub, text = std::move(text)](IControl&, Plane& p, const IRECT&, float, float,
                                               const IMouseMod&) { ShowTip(hub, p.Rect(), text); });
    };
    tip(CloseButton, "Closes the selection process");
    tip(FinishButton, "Finishes the selection process");
    tip(AnalyseButton,
        "Sample to Devices:<br>Analyzes the audio of this sampler and attempts to create a matching "
        "device chain that replicates the sound");
    FinishButton.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [](IGraphics& g, IControl&, Plane& p, const IRECT&)
        { DrawEmbeddedSVG(g, p.Rect(), AnalysisIcons::kFinishName, AnalysisIcons::kFinish, 0.5f); }));
    AnalyseButton.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane& p, const IRECT&)
        {
            const float scale = AnalyseButton.StateStyles.empty() ? 1.f : AnalyseButton.StateStyles[0].Scale;
            // While the analysis panel is open, the button shows the finish icon in place of the
            // sparkle.
            const bool analysing = Selector->Analysis && Selector->Analysis->PanelOpen;
            if (analysing)
                DrawEmbeddedSVG(g, p.Rect(), AnalysisIcons::kFinishName, AnalysisIcons::kFinish,
                                0.5f * scale);
            else
                DrawEmbeddedSVG(g, p.Rect(), AnalysisIcons::kSparkleName, AnalysisIcons::kSparkle,
                                0.7f * scale);
        }));

    ControlPlane.OwnFuncs.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { Draw(g); }));
    AddMouse(ControlPlane.OwnFuncs.MouseDown,
             [this](IControl&, Plane&, const IRECT&, float x, float y, const IMouseMod& mod)
             {
                 MouseDown(x, y);
                 // Every press in the strip is also passed to the sampler's options, with their
                 // rectangle, whenever a sampler is set.
                 if (Selector->Sampler) Selector->ForwardToSamplerOptions(OptionsRect, x, y, mod);
             });
    AddMouse(ControlPlane.RemoteFuncs.MouseOver,
             [this](IControl&, Plane& p, const IRECT&, float x, float y, const IMouseMod&)
             {
                 // Repaints on every move, since the play triangle brightens when hovered.
                 p.RePaint(nullptr);
                 if (PlayRect.Contains(x, y))
                     ShowTip(HubPtr, PlayRect, "Plays the range");
                 else if (LoopRect.Contains(x, y))
                     ShowTip(HubPtr, LoopRect, "Turns repeated playing on or off");
                 else if (const std::string options = Selector->SamplerOptionsToolTip();
                          OptionsRect.Contains(x, y) && !options.empty())
                     ShowTip(HubPtr, OptionsRect, options);
             });
    ControlPlane.RemoteFuncs.OnResize.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { UpdateBounds(); }));
}

void PlayControl::Attach(IGraphics* g, int z)
{
    if (!g) return;
    // A negative z attaches everything at -1. Otherwise the parts are stacked upward: with z = 5,
    // the strip is at 5, close at 6, finish at 7 and analyse at 8.
    auto at = [z](int k) { return z < 0 ? -1 : z + k; };
    ControlPlane.Attach(g, at(0));
    CloseButton.Attach(g, at(1));
    FinishButton.Attach(g, at(2));
    AnalyseButton.Attach(g, at(3));
}

void PlayControl::Remove()
{
    ControlPlane.Detach();
    CloseButton.Detach();
    FinishButton.Detach();
    AnalyseButton.Detach();
}

void PlayControl::UpdateBounds()
{
    const IRECT c = ControlPlane.Rect();
    const float w = c.W(), h = c.H();
    // The strip is cut across its width: play 0–5%, loop 5–10%, length text 10–25%, and the
    // sampler's options over the rest, inset 10% top and bottom.
    PlayRect = Shrunk(IRECT(c.L, c.T, c.L + 0.05f * w, c.B));
    LoopRect = Shrunk(IRECT(c.L + 0.05f * w, c.T, c.L + 0.1f * w, c.B));
    TextRect = Shrunk(IRECT(c.L + 0.1f * w, c.T, c.L + 0.25f * w, c.B));
    OptionsRect = Shrunk(IRECT(c.L + 0.25f * w, c.T + 0.1f * h, c.R, c.T + 0.9f * h));

    const IRECT wave = Selector->WaveformRect();
    const IRECT panel = Selector->Panel.Rect();
    // The three buttons lie below the waveform, in the middle half of the strip's width, a third
    // each. With w = 400, they span 100..167, 167..233 and 233..300 from the strip's left, before
    // shrinking.
    const float left = c.L + 0.25f * w, width = 0.5f * w;
    auto button = [&](float from, float to)
    { return Shrunk(IRECT(left + from * width, wave.B, left + to * width, panel.B)); };
    CloseButton.Layout->SetRect(button(0.f, 0.333f), false);
    AnalyseButton.Layout->SetRect(button(0.333f, 0.666f), false);
    FinishButton.Layout->SetRect(button(0.666f, 1.f), false);
}

void PlayControl::Draw(IGraphics& g)
{
    // The layout is recomputed on each draw, so the rectangles the mouse tests follow the current
    // size.
    UpdateBounds();
    // The loop icon is fully opaque while repeat is on and at 30% when it is off.
    const IBlend loop(EBlend::Default, PreviewPlayer && PreviewPlayer->AutoRepeat.load() ? 1.f : 0.3f);
    const ISVG loopIcon = LoadEmbeddedSVG(g, AnalysisIcons::kLoopName, AnalysisIcons::kLoop);
    if (loopIcon.IsValid()) DrawSVGScaledAndPositioned(g, LoopRect, loopIcon, &loop, 1.f, 0.5f, 0.5f);

    const bool over = HubPtr && PlayRect.Contains(HubPtr->LastMouseX, HubPtr->LastMouseY);
    const IColor icon = IconColor.Resolve().FirstColor();
    // The triangle shrinks from 60% to 50% of its cell while it is pressed.
    const IRECT box = PlayRect.GetScaledAboutCentre(over && ControlPlane.MouseIsDown ? 0.5f : 0.6f);
    const float side = std::min(box.W(), box.H());
    DrawTriangleInRectV2(g, box.GetCentredInside(side), IPattern(over ? Brightened(icon, 1.5f) : icon),
                         nullptr, 90.f, 0.f);

    const double ms = Selector->SelectionMs();
    // The work area's length is divided by the frames per millisecond at the host's rate: 44100 at
    // 44.1 kHz gives 1000 ms. With no host it is 0, so any selection longer than 0 ms is
    // brightened.
    const double area =
        Selector->Main ? Selector->Main->WorkAreaLength() / (Selector->HostRate() / 1000.0) : 0.0;
    IText style = TextStyleWhite;
    const IColor text = TextColor.Resolve().FirstColor();
    style.mFGColor = ms > area ? Brightened(text, 1.5f) : text;
    DrawTextInsideRect(g, TextRect, LengthText(), style);
    if (Selector->Sampler) Selector->DrawSamplerOptions(g, OptionsRect);
}

std::string PlayControl::LengthText() const
{
    const double ms = Selector->SelectionMs();
    // A selection is clamped to the file when its load is taken; before that it may span every
    // double, which would read "inf ms", or belong to the file shown before.
    if (Selector->LoadRunning || !Selector->RefusedText.empty() || !std::isfinite(ms)) return {};
    return NumToString(ms, 3, false) + " ms";
}

void PlayControl::MouseDown(float x, float y)
{
    // Every press in the strip starts a new audition cut first, before the hit tests below.
    Selector->SelectListen();
    if (!PreviewPlayer) return;
    // Repeat is toggled with a separate load and store on the atomic.
    if (LoopRect.Contains(x, y)) PreviewPlayer->AutoRepeat = !PreviewPlayer->AutoRepeat.load();
    if (PlayRect.Contains(x, y)) PreviewPlayer->PlayRequested = true;
}

void RangeSelector::RepaintAll()
{
    Control.ControlPlane.RePaint(nullptr);
    Panel.RePaint(nullptr);
    if (WaveformPlane.BridgePlane) WaveformPlane.BridgePlane->RePaint(nullptr);
}

void RangeSelector::ResetView()
{
    // Resets the waveform bridge's view.
    WaveformBridge.InitView(true, false);
}

} // namespace ZADRIX
