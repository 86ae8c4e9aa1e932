// The main window's fixed planes: the background with the logo, the per-frame overlay, the menu
// and options backgrounds and pages, the about page and the master-out block with its gain
// read-out and limiter toggle.
#include <algorithm>
#include <cmath>

#include "devices/chain/device_manager_editor.h"
#include "devices/chain/pelvonar_device.h"
#include "editor/main_window/callbacks.h"
#include "editor/main_window/master_out_text.h"
#include "editor/main_window/window_bounds.h"
#include "editor/main_window/window_layout.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "framework/shell/iplug_api_base.h"
#include "plugin/zadrix_pelvonar.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/image_manager.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{

using namespace MainWindowCallbacks;

// paint_overlay.cpp: the waveform from the overlay's cached layer.
void PaintOverlayWaveform(IGraphics& g, IControl& control, DataDrawer& drawer);

namespace
{

const IColor kClipWarning(255, 0xff, 0x6c, 0x00); // "#ff6c00"

// Keeps a layer's blend weight within 0 to 1; for example, 1.3 becomes 1 and -0.2 becomes 0.
float ClampedOpacity(float opacity)
{
    return std::clamp(opacity, 0.f, 1.f);
}

} // namespace

// ---------------------------------------------------------------- the window background

void ZadrixPelvonar::ConstructBackGround()
{
    Hub* hub = HubPtr.get();
    // The plane is built under the window's bounds, then immediately given the editor bounds.
    BackGroundPlane.ConstructAndRegister(hub, "BackGround", -1, nullptr, nullptr, PlugBounds(hub), true);
    BackGroundPlane.DrawStyleEnabled = false;
    BackGroundPlane.Layered = true;
    BackGroundPlane.AlwaysDirty = false;
    if (hub->ImageMan) BackGroundPlane.Style.Icon = hub->ImageMan->Load("zadrix_logo_240.png", true);
    BackGroundPlane.Layout->SetRect(EditorBounds(hub), true);
    // Placed at the front of the plane's own draw list, this resizes the plane to the whole
    // graphics area on every draw, so the background follows window resizes.
    BackGroundPlane.OwnFuncs.Draw.insert(
        BackGroundPlane.OwnFuncs.Draw.begin(),
        Draw(
            [](IGraphics& g, IControl&, Plane& p, const IRECT&)
            {
                p.Layout->SetRect(
                    IRECT(0.f, 0.f, static_cast<float>(g.Width()), static_cast<float>(g.Height())), true);
            }));
    // Once the background is filled, the logo is drawn and a repaint is requested, but only until
    // IsAttached becomes true.
    BackGroundPlane.RemoteFuncs.Draw.push_back(Draw(
        [this](IGraphics& g, IControl&, Plane& p, const IRECT& r)
        {
            DrawPlugBackGround(g, r, 1.f, 1.f);
            if (IsAttached) return;
            // Until the whole window is attached the background shows the logo.
            if (p.Style.Icon)
                p.Style.Icon->Draw(g, WindowLayout::BackgroundLogoRect(r), nullptr, 1.f, 0.5f, 0.5f, false);
            p.RePaint(nullptr);
        }));
}

// The fill is drawn into a layer and then composited with the given opacity. A saturation of
// exactly 1 skips the saturation adjustment.
void ZadrixPelvonar::DrawPlugBackGround(IGraphics& g, IRECT rect, float opacity, float saturation)
{
    g.StartLayer(nullptr, rect);
    ZadrixColor colour = Colors["Plug.BG"];
    colour = colour.Resolve();
    if (saturation != 1.f) colour = AdjustSaturation(colour, saturation, 1.f, 1.f);
    // Laid over the whole window, so that pieces drawn by other planes meet without seams.
    const IRECT window(0.f, 0.f, static_cast<float>(g.Width()), static_cast<float>(g.Height()));
    const IPattern pattern = SetGradientRect(colour.Pattern(), window, colour.Angle, false);
    g.PathRect(rect);
    g.PathFill(pattern);
    ILayerPtr layer = g.EndLayer();
    const IBlend blend(EBlend::Default, opacity);
    g.DrawLayer(layer, &blend);
}

// ---------------------------------------------------------------- the planes

void ZadrixPelvonar::SetupPlanes()
{
    Hub* hub = HubPtr.get();
    LayoutRect* window = PlugBounds(hub);
    ConstructBackGround();

    // Takes the background's rectangle and node as its parent, with all its drawing switched off.
    BackGround2Plane.ConstructAndRegister(hub, "BackGround2", -1, &BackGroundPlane.Rect(), nullptr,
                                          BackGroundPlane.Layout.get(), true);
    BackGround2Plane.DrawStyleEnabled = false;
    BackGround2Plane.DrawEnabled = false;
    BackGround2Plane.Layered = true;

    // The paint plane is always dirty, so it is redrawn every frame and Paint runs each time. It
    // ignores the mouse, so clicks pass through to the planes below.
    SirPaintAlotPlane.ConstructAndRegister(hub, "SirPaintAlot", -1, nullptr, nullptr, window, true);
    SirPaintAlotPlane.DrawStyleEnabled = false;
    SirPaintAlotPlane.AlwaysDirty = true;
    SirPaintAlotPlane.Layered = false;
    SirPaintAlotPlane.IgnoreMouse = true;
    SirPaintAlotPlane.RemoteFuncs.Draw.push_back(
        Draw([this](IGraphics& g, IControl& c, Plane& p, const IRECT&) { Paint(g, c, p); }));

    // A tint laid over the paint plane with an additive blend at 0.4, also ignoring the mouse.
    PlaneStyle blue(0.1f, IColor(255, 0, 0, 25), IBlend(EBlend::Add, 0.4f));
    BlueScreenPlane.ConstructAndRegister(hub, "P:BlueScreen", -1, nullptr, &blue,
                                         SirPaintAlotPlane.Layout.get(), true);
    BlueScreenPlane.IgnoreMouse = true;

    ShowMainMenuPlane.ConstructAndRegister(hub, "B:Show_MainMenu", -1, nullptr, nullptr, window, true);
    ShowMainMenuPlane.DrawStyleEnabled = false;

    // A copy of the menu style with its background colour linked to "Menu.Options.BG"; the plane's
    // own style drawing is off, and DrawMenuBackground paints it instead.
    PlaneStyle menuBG = MenuBGStyle;
    menuBG.BGColor.Alias = &Colors["Menu.Options.BG"];
    MenuAndOptionsBGPlane.ConstructAndRegister(hub, "Plane:MenuAndOptionsBG", -1, nullptr, &menuBG, window,
                                               true);
    MenuAndOptionsBGPlane.DrawStyleEnabled = false;
    MenuAndOptionsBGPlane.RemoteFuncs.Draw.push_back(
        Draw([this](IGraphics& g, IControl&, Plane& p, const IRECT& r) { DrawMenuBackground(g, p, r); }));

    // The three root planes are built with no parent node.
    for (Plane* root : {&MenuBorderPlane, &OptionsPlane, &OptionsClosePlane})
    {
        const char* name = root == &MenuBorderPlane ? "Plane:MenuBorder"
                           : root == &OptionsPlane  ? "Plane:Options"
                                                    : "Plane:OptionsClose";
        root->ConstructAndRegister(hub, name, -1, nullptr, nullptr, nullptr, true);
        root->DrawStyleEnabled = false;
    }
    // The options page and its close area start hidden; a mouse-down on the close area hides the
    // options again.
    OptionsPlane.Hide(true);
    OptionsClosePlane.Hide(true);
    OptionsClosePlane.RemoteFuncs.MouseDown.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { SetShowOptions(false); }));

    // Both option pages hang from the options plane and start hidden.
    OptionsPresetsPlane.ConstructAndRegister(hub, "Plane:OptionsPresets", -1, nullptr, nullptr,
                                             OptionsPlane.Layout.get(), true);
    OptionsConfigPlane.ConstructAndRegister(hub, "Plane:OptionsConfig", -1, nullptr, nullptr,
                                            OptionsPlane.Layout.get(), true);
    for (Plane* page : {&OptionsPresetsPlane, &OptionsConfigPlane})
    {
        page->DrawStyleEnabled = false;
        page->Hide(true);
    }

    // The about screen is a child of the config page, so it is only shown when that page is.
    AboutPlane.ConstructAndRegister(hub, "Plane:About", -1, nullptr, nullptr, OptionsConfigPlane.Layout.get(),
                                    true);
    AboutPlane.DrawStyleEnabled = false;
    if (hub->ImageMan) AboutPlane.Style.Icon = hub->ImageMan->Load("zadrix_plugin_about_screen.png", true);
    AboutPlane.RemoteFuncs.Draw.push_back(Draw(
        [](IGraphics& g, IControl&, Plane& p, const IRECT& r)
        {
            if (p.Style.Icon)
                p.Style.Icon->Draw(g, r, nullptr, p.MouseIsOver ? 1.f : 0.97f, 0.5f, 0.5f, false);
        }));
    // A click opens the maker's web page and then releases mouse capture; if no UI exists, nothing
    // happens.
    AboutPlane.RemoteFuncs.MouseDown.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            if (IGraphics* g = HubPtr->GetUI())
            {
                g->OpenURL(kMakerWebPage);
                g->ReleaseMouseCapture();
            }
        }));
    for (auto* list : {&AboutPlane.RemoteFuncs.MouseOver})
        list->push_back(Mouse([](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
                              { p.RePaint(nullptr); }));
    AboutPlane.RemoteFuncs.MouseOut.push_back(
        Draw([](IGraphics&, IControl&, Plane& p, const IRECT&) { p.RePaint(nullptr); }));

    GPhaseStartPlane.ConstructAndRegister(hub, "Plane:GPhaseStart", -1, nullptr, nullptr, window, true);
    // Double clicks on the global phase marker are handled as single clicks.
    GPhaseStartPlane.DblAsSingleClick = true;
    GPhaseStartPlane.DrawStyleEnabled = false;

    ConstructMasterOut();

    if (hub->ImageMan)
    {
        VSTLogo = hub->ImageMan->Load("vst_logo_steinberg.png", true);
        IPlugLogo = hub->ImageMan->Load("IPlug_logo.png", true);
    }
    // The velocity sign is drawn through a stored callback that forwards to DrawVelocitySign.
    DrawVeloSign = [this](IGraphics& g, const IRECT& r) { DrawVelocitySign(g, r); };
}

// The corner radius is the inset d. Example: a 1000×600 window gives min(1000, 141.64) / 16.18 ≈
// 8.75. With options shown, the left, top and bottom edges move in by d and the right edge stays.
// An empty rectangle draws nothing. The content layer is then clipped by a rounded-rectangle mask.
void ZadrixPelvonar::DrawMenuBackground(IGraphics& g, Plane& plane, IRECT r)
{
    Hub* hub = HubPtr.get();
    PlaneStyle& style = plane.Style;
    style.RadiusRelative = false;
    style.Radius = TextUnit(hub, 0.3f);
    const IRECT W = PlugBoundsArea(hub);
    const float d = std::min(W.W(), 0.236068f * W.H()) / 16.18034f;
    if (ShowOptions) r = IRECT(r.L + d, r.T + d, r.R, r.B - d);
    if (!(r.W() > 0.f) || !(r.H() > 0.f)) return;
    g.StartLayer(nullptr, r);
    style.DrawStyle(g, r);
    // The menu's left edge darkens into the window.
    g.PathRect(r);
    g.PathFill(GetGradient({COLOR_BLACK, COLOR_TRANSPARENT, COLOR_TRANSPARENT}, 1.f, MenuRect));
    ILayerPtr content = g.EndLayer();
    g.StartLayer(nullptr, r);
    g.FillRoundRect(COLOR_BLACK, r, d);
    ILayerPtr mask = g.EndLayer();
    ClipLayerMask(g, content, mask, nullptr, nullptr);
}

// ---------------------------------------------------------------- the master-out block

void ZadrixPelvonar::ConstructMasterOut()
{
    // Builds the master-out panel with two children: the gain read-out and the limiter toggle.
    Hub* hub = HubPtr.get();
    // The outer panel first: the gain read-out and the limiter toggle hang below it.
    PlaneStyle outer = AltButtonStyle;
    outer.BGColor.Alias = &Colors["MasterOut.Limiter.BG"];
    outer.BorderColor.Alias = &Colors["MasterOut.Limiter.Border"];
    outer.TextColor.Alias = &Colors["MasterOut.Gain.Color"];
    outer.Radius = 0.2f;
    outer.RadiusRelative = true;
    LimiterPlane2.ConstructAndRegister(hub, "P:Limiter", -1, nullptr, &outer, PlugBounds(hub), true);
    // Draws a copy of the style whose background becomes a 90° gradient and whose border becomes a
    // 180° gradient over r. The plane's own style is left unchanged. The toggle is repainted along
    // with the panel.
    LimiterPlane2.OwnFuncs.Draw.insert(
        LimiterPlane2.OwnFuncs.Draw.begin(),
        Draw(
            [this](IGraphics& g, IControl&, Plane& p, const IRECT& r)
            {
                LimiterPlane.RePaint(nullptr);
                p.RemoteStop[kDraw] = true;
                PlaneStyle look = p.Style;
                const ZadrixColor bg = look.BGColor.Resolve();
                const ZadrixColor border = look.BorderColor.Resolve();
                look.BGColor = ZadrixColor("", SetGradientRect(bg, r, 90.f, false), bg.Blend, 90.f);
                look.BorderColor =
                    ZadrixColor("", SetGradientRect(border, r, 180.f, false), border.Blend, 180.f);
                look.DrawStyle(g, r);
            }));

    // The gain variable edits GainAdjust directly as a double. Its -20 and 10 are the same bounds
    // that PushGain maps onto 0 to 1.
    Variable& gain = GainAdjusterVariable;
    gain.ConstructAndRegister(hub, "Variable:GainAdjuster", -1, nullptr, nullptr, LimiterPlane2.Layout.get(),
                              true);
    gain.RemoteFunctions();
    gain.Changer.Kind = VarChanger::kDouble;
    gain.Changer.DoubleTarget = &GainAdjust;
    gain.Changer.Setup(-20.0, 10.0, 0.0, 2, 300);
    gain.Changer.NotifyWhileDragging = true;
    GainChangedFunc = [this] { PushGain(); };
    gain.Changer.ChangeFunc = &GainChangedFunc;
    gain.Changer.ValueToStringFunc = [](double v) { return NumToString(v, 2, false) + " dB"; };
    gain.Style.BGColor.Alias = &Colors["MasterOut.Gain.BG"];
    gain.Style.TextColor.Alias = &Colors["MasterOut.Gain.Color"];
    gain.OwnFuncs.Draw.insert(
        gain.OwnFuncs.Draw.begin(),
        Draw([this](IGraphics& g, IControl&, Plane& p, const IRECT& r) { DrawGainReadOut(g, p, r); }));
    // Each drag step sends the gain at once; a mouse-up sends it again only if a drag happened, so
    // a plain click sends nothing.
    gain.RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&)
        { PushGain(); }));
    gain.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&)
        {
            if (p.DragStarted) PushGain();
        }));

    PlaneStyle toggle = DefaultPlaneStyle();
    toggle.Text = "AUTO";
    toggle.ContentScale = 0.6f;
    toggle.BGColor.Alias = &Colors["MasterOut.Gain.Color"];
    toggle.TextColor.Alias = &Colors["MasterOut.Gain.Color"];
    LimiterPlane.ConstructAndRegister(hub, "P:Limiter", -1, nullptr, &toggle, LimiterPlane2.Layout.get(),
                                      true);
    LimiterPlane.DrawStyleEnabled = false;
    LimiterPlane.OwnFuncs.Draw.insert(
        LimiterPlane.OwnFuncs.Draw.begin(),
        Draw([this](IGraphics& g, IControl&, Plane& p, const IRECT& r) { DrawLimiterToggle(g, p, r); }));
    // Clicking flips the limiter and then refreshes everything that depends on it: the gain
    // read-out, the scale slider and decibel scale, every data drawer, and the processor. Finally
    // it publishes the interface change.
    LimiterPlane.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            Engine.Limiter.store(!Engine.Limiter.load());
            GainAdjusterVariable.RePaint(nullptr);
            SendScaleSliderValue();
            ActiveViewPort->UpdateDecibelScale();
            if (MainChain.mEditor) MainChain.mEditor->UpdateAllDataDrawers();
            MainChain.mProcessor.UpdateKick();
            PublishInterfaceChange();
        }));
    LimiterPlane.RemoteFuncs.MouseOver.push_back(
        Mouse([](IControl&, Plane& p, const IRECT&, float, float, const IMouseMod&) { p.RePaint(nullptr); }));
}

// Maps -20..+10 dB onto 0..1; for example, -5 dB gives 15/30 = 0.5, and values outside the range
// are clamped. Without an API, no parameter is sent, but the UI still refreshes.
void ZadrixPelvonar::PushGain()
{
    const double normalised = std::clamp((GainAdjust + 20.0) / 30.0, 0.0, 1.0);
    if (API) API->SendParameterValueFromUI(kParamGain, normalised);
    GainAdjusterVariable.RePaint(nullptr);
    SendScaleSliderValue();
    ActiveViewPort->UpdateDecibelScale();
    LimiterPlane2.RePaint(nullptr);
}

// Rounds to two decimals before formatting, so 1.234 is shown as "1.23 dB".
std::string GainReadOutText(double gainDb)
{
    const double v = std::round(gainDb * 100.0) / 100.0;
    return NumToString(v, 2, false) + " dB";
}

// The peak after gain is computed in dB. Example: gain 6 dB and render peak 0.6 give 1.995 × 0.6 ≈
// 1.197, which is about 1.56 dB, so with the limiter off it counts as hot. A zero peak is raised
// to 1e-16 (-320 dB) so log10 is never taken of zero. With the limiter on, the text is always
// "AUTO" and never hot.
std::string LimiterText(bool limiter, double gainDb, double renderPeak, bool* hot)
{
    double p = std::pow(10.0, gainDb / 20.0) * std::max(renderPeak, 0.0);
    if (p == 0.0) p = 1e-16;
    const double peak = 20.0 * std::log10(p);
    if (hot) *hot = !limiter && peak > 0.0;
    if (limiter) return "AUTO";
    return NumToString(static_cast<float>(peak), 2, false);
}

// The percentage is truncated rather than rounded, so 45.9 shows "45%", and anything that
// truncates to "0%" shows "OFF".
std::string VelocityText(double percent)
{
    const std::string text = NumToString(std::trunc(percent), 0, false) + "%";
    return text == "0%" ? "OFF" : text;
}

// The read-out is drawn in its own layer at the overlay opacity. The text is left out while the
// text-entry box is open, so the two never overlap.
void ZadrixPelvonar::DrawGainReadOut(IGraphics& g, Plane& p, const IRECT& r)
{
    g.StartLayer(nullptr, r);
    p.RemoteStop[kDraw] = true;
    const IColor colour = Resolved(Colors["MasterOut.Gain.Color"]);
    if (!GainAdjusterVariable.Changer.TextEntryOpen)
    {
        IText style(12.f, colour, "Roboto-Regular", EAlign::Center, EVAlign::Middle);
        DrawTextInsideRect(g, r, GainReadOutText(GainAdjust), style, nullptr, 1.f);
    }
    LimiterPlane.RePaint(nullptr);
    ILayerPtr layer = g.EndLayer();
    const IBlend blend(EBlend::Default, ClampedOpacity(OverlayOpacity));
    g.DrawLayer(layer, &blend);
}

// The toggle's rectangles are refreshed first. A negative peak is treated as zero. The fill turns
// to the clip warning colour when hot. The corner radius is 0.1618 of the shorter side, for
// example 3.24 for a 40×20 rectangle.
void ZadrixPelvonar::DrawLimiterToggle(IGraphics& g, Plane& p, const IRECT& r)
{
    g.StartLayer(nullptr, r);
    UpdateGainAdjusterAndLimiterRect();
    p.RemoteStop[kDraw] = true;
    bool hot = false;
    const double peak = MainChain.mProcessor.mPeak > 0.0 ? MainChain.mProcessor.mPeak : 0.0;
    const std::string text = LimiterText(Engine.Limiter.load(), GainAdjust, peak, &hot);
    const IColor fill = hot ? kClipWarning : Resolved(Colors["MasterOut.Gain.Color"]);
    g.FillRoundRect(fill, r, std::min(r.W(), r.H()) * 0.1618034f);
    IText style(12.f, PanelIColor, "Roboto-Regular", EAlign::Center, EVAlign::Middle);
    DrawTextInsideRect(g, r, text, style, nullptr, 0.9f);
    ILayerPtr layer = g.EndLayer();
    const IBlend blend(EBlend::Default, ClampedOpacity(OverlayOpacity));
    g.DrawLayer(layer, &blend);
}

// Fits a 100×300 box inside r. Example: r of 50×300 gives s = 0.5 and a 50×150 box. The circle's
// diameter is the smaller of the box's width and a third of its height (50 against 49.95). A line
// runs from the circle's bottom down to r's bottom.
void ZadrixPelvonar::DrawVelocitySign(IGraphics& g, const IRECT& r)
{
    const IColor colour = Resolved(VelocityVariable.Style.TextColor);
    const float s = std::min(r.W() / 100.f, r.H() / 300.f);
    const IRECT box(r.MW() - 50.f * s, r.MH() - 150.f * s, r.MW() + 50.f * s, r.MH() + 150.f * s);
    const float third = 0.333f * box.H();
    const float side = std::min(box.W(), third);
    const IRECT square(box.MW() - side / 2.f, box.T, box.MW() + side / 2.f, box.T + side);
    g.DrawCircle(colour, square.MW(), square.MH(), side / 2.f, nullptr, 1.f);
    g.DrawLine(colour, square.MW(), square.B, square.MW(), r.B, nullptr, 1.f);
}

// ---------------------------------------------------------------- the per-frame overlay

void ZadrixPelvonar::PaintTick(IGraphics& g)
{
    // The flag is cleared before the work is done, so the scale refresh that AttachMainWindow
    // asked for runs only once.
    if (ScaleUpdatePending)
    {
        ScaleUpdatePending = false;
        GainAdjusterVariable.RePaint(nullptr);
        SendScaleSliderValue();
        ActiveViewPort->UpdateDecibelScale();
    }
    // A new render's waveform: its cache once, here, rather than at each draw.
    ::ZADRIX::Processor& render = MainChain.mProcessor;
    // The processor's flag is consumed here. OverlayGeneration is increased so that anything keyed
    // on it sees a new render.
    if (render.mDrawAudioChanged)
    {
        render.mDrawAudioChanged = false;
        ChainViewPort.Streams = &render.mDrawAudio;
        ChainViewPort.Drawer.Signal = &render.mDrawAudio;
        ChainViewPort.Drawer.BuildCacheV2(render.mDrawAudio);
        ++OverlayGeneration;
    }
    if (SirPaintAlotPlane.Control)
    {
        // The resizing state reaches the view port only when it changes, not on every tick.
        PaintAreaFlag = g.GetResizingInProcess();
        if (PaintAreaFlag != PaintAreaFlagSeen)
        {
            PaintAreaFlagSeen = PaintAreaFlag;
            ActiveViewPort->Interacting = PaintAreaFlag;
        }
    }
}

// The overlay waveform is drawn only when the master adjuster is on; envelope mode is the opposite
// of ModeA.
void ZadrixPelvonar::Paint(IGraphics& g, IControl& control, Plane&)
{
    const DrawAdjusterModel& master = Settings.DrawAdjusterMaster;
    if (master.IsOn)
    {
        DataDrawer& drawer = ActiveViewPort->Drawer;
        drawer.EnvelopeMode = !master.ModeA;
        drawer.CurrentWeight = master.OnWeight;
        drawer.OnWeight = master.OnWeight;
        PaintOverlayWaveform(g, control, drawer);
    }
    if (Settings.UseGlobalPhase && !GPhaseStartPlane.Hidden)
    {
        const IRECT area = ActiveViewPort->DataPlane.BridgePlane->Rect();
        const DataPixelBridge& bridge = ActiveViewPort->DataBridge;
        // Example: with area L = 100 and width 800, PSP 0.1 and PEP 0.6 give 180 to 580, and
        // GPhaseStartPerc 0.25 puts the line at x = 280.
        const double start = area.L + area.W() * bridge.CurrentView.PSP;
        const double end = area.L + area.W() * bridge.CurrentView.PEP;
        const float x = static_cast<float>(start + (end - start) * Settings.GPhaseStartPerc);
        // The line is fully opaque while the marker is hovered and at weight 0.1 otherwise. It
        // runs from the marker's bottom to the bottom of the scale's view.
        const IBlend blend(EBlend::Default, GPhaseStartPlane.MouseIsOver ? 1.f : 0.1f);
        g.DrawLine(COLOR_YELLOW, x, GPhaseStartPlane.Rect().B, x,
                   ActiveViewPort->ScaleBridge.GetPixelViewRect(false).B, &blend, 1.f);
    }
}

// Right-button drags are passed to the active data plane, which marks the view as interacting and
// updates the bridge. Any other drag only repaints the oscillators.
void ZadrixPelvonar::MouseDragPassThrough(IControl& control, Plane&, const IRECT& rect, float x, float y,
                                          float dX, float dY, const IMouseMod& mod)
{
    if (mod.R)
    {
        Plane& data = *ActiveViewPort->DataPlane.BridgePlane;
        data.MouseDrag(control, data, rect, x, y, dX, dY, mod);
        ActiveViewPort->Interacting = true;
        PixelBridgeUpdate();
        return;
    }
    for (PelvonarDevice* device : MainChain.GetAllDevices())
        if (device->mType == PelvonarDevice::kOscillator) device->RePaint(nullptr);
}

// With the limiter on, the first switch state active and a peak above 1e-9, the slider is divided
// by the peak; for example, s = 1 and peak 0.5 give 2. The decibel factor takes the gain back out:
// at 6 dB it is s / 1.995.
void ZadrixPelvonar::SendScaleSliderValue()
{
    ViewPort& port = *ActiveViewPort;
    const double s = port.AmplitudeScale();
    const double peak = MainChain.mProcessor.mPeak;
    double slider = s;
    if (Engine.Limiter.load() && WaveSwitch.SwitchButton.GetActiveState() == 0 && peak > 1e-9)
        slider = s / peak;
    port.ScaleSliderValue = static_cast<float>(slider);
    port.DecibelScaleFactor = static_cast<float>(s / std::pow(10.0, GainAdjust / 20.0));
    port.Drawer.Gain = port.ScaleSliderValue;
    port.ChainView.VerticalZoom = port.ScaleSliderValue;
    port.DBScale.Zoom = port.DecibelScaleFactor;
    // The decibel lines are repainted only when they are visible.
    if (!port.DecibelLinesPlane.Hidden) port.DecibelLinesPlane.RePaint(nullptr);
}

void ZadrixPelvonar::PublishInterfaceChange()
{
    // Publishing is skipped while any load is in progress, so a nested load cannot publish
    // half-loaded state.
    if (State.LoadingDepth != 0) return;
    State.InterfaceChanged = true;
    State.PublishStateCache(true);
}

} // namespace ZADRIX
