// The main object's layout updates: the menu and its side panel, the options panel and its pages,
// the keyboard strip, the phase-start handle, the master-out block, and the refresh after a change
// of the view. The arithmetic is WindowLayout's; this places the planes by it.
#include <cmath>

#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/pelvonar_device.h"
#include "editor/main_window/window_bounds.h"
#include "editor/main_window/window_layout.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{

namespace
{

// Every placement in this file goes through here, handing the rectangle to the plane's layout
// node.
void SetNode(Plane& plane, const IRECT& r)
{
    plane.Layout->SetRect(r, true);
}

void RepaintUnlessSuppressed(Plane& plane)
{
    plane.RePaint(nullptr);
}

} // namespace

// The chain windows' edges are set first, and then each chain editor that exists re-reads them.
void ZadrixPelvonar::UpdateChainBounds()
{
    UpdateChainWindowEdges();
    for (DeviceManager* chain : {&MainChain, &WaveDesignerChain})
        if (chain->mEditor) chain->mEditor->UpdateBounds();
}

// WindowLayout derives the menu's rectangle from the current window bounds; the other rectangles
// here are measured from it.
void ZadrixPelvonar::UpdateMenuRect()
{
    MenuRect = WindowLayout::MenuRect(PlugBoundsArea(HubPtr.get()));
}

void ZadrixPelvonar::UpdateMenuSidePanelRect()
{
    const IRECT data = ChainViewPort.DataPlane.BridgePlane->Rect();
    const IRECT strip = ChainViewPort.ScalePlane.BridgePlane->Rect();
    const DataPixelBridge& scale = ChainViewPort.ScaleBridge;
    // The side panel's top lines up with where the scale strip's data starts. The strip's start
    // margin is a fraction of its width or height, depending on orientation.
    const float top = data.T + scale.StartMargin * (scale.Horizontal ? strip.W() : strip.H());
    MenuSidePanelRect =
        WindowLayout::MenuSidePanelRect(MenuRect, top, Settings.SidePanelOpen, LayoutFactors[3]);
    DataPixelBridge& bridge = ActiveViewPort->DataBridge;
    const IRECT area = ActiveViewPort->DataPlane.BridgePlane->Rect();
    // With the side panel placed, the active data bridge's start and end margins are recomputed
    // along its own axis, so the data starts past the menu and the panel.
    const WindowLayout::Margins m = WindowLayout::DataMargins(
        PlugBoundsArea(HubPtr.get()), MenuRect, MenuSidePanelRect, bridge.Horizontal ? area.W() : area.H());
    bridge.StartMargin = m.Start;
    bridge.EndMargin = m.End;
    // The range selector's panel starts at the side panel's right edge.
    RangeSelect.SetBounds();
}

// The order matters: the menu rectangle comes before everything measured from it, and the side
// panel before the options panel and the keyboard strip.
void ZadrixPelvonar::UpdateInterfaceRects()
{
    const IRECT W = PlugBoundsArea(HubPtr.get());
    UpdateMenuRect();
    WaveSwitch.UpdateBounds();
    SetNode(MenuBorderPlane, MenuRect);
    UpdateMenuSidePanelRect();
    // The options panel's top comes from the options button's top.
    const IRECT options = WindowLayout::OptionsRect(W, MenuRect, ShowOptionsButton.Rect().T);
    SetNode(OptionsPlane, options);
    UpdateSubMenuButtons();
    // The master-out block first: the area beside the options panel starts below it.
    UpdateGainAdjusterAndLimiterRect();
    // The click-away area right of the options panel starts under the master-out block and runs to
    // the window's right and bottom edges.
    SetNode(OptionsClosePlane, IRECT(options.R, LimiterPlane2.Rect().B, W.R, W.B));
    // While options show, the background covers the menu and the options panel; otherwise it
    // covers the menu alone.
    SetNode(MenuAndOptionsBGPlane, ShowOptions ? IRECT(W.L, W.T, options.R, W.B) : MenuRect);
    // The keyboard strip is placed only once its bridge plane exists.
    if (KeyboardBridgePlane.BridgePlane) SetNode(*KeyboardBridgePlane.BridgePlane, GetKeyBoardRect());

    // The edges are set again after the planes moved, and then each oscillator that has a frame
    // recomputes its bounds.
    UpdateChainWindowEdges();
    for (PelvonarDevice* device : MainChain.GetAllDevices())
        if (device->mType == PelvonarDevice::kOscillator && device->mFrame) device->mFrame->mUpdateBounds();
}

void ZadrixPelvonar::UpdateSubMenuButtons()
{
    const WindowLayout::OptionsTabs tabs =
        WindowLayout::OptionsTabRects(OptionsPlane.Rect(), ShowOptionsButton.Rect());
    SetNode(PresetsTabButton, tabs.Presets);
    SetNode(ConfigTabButton, tabs.Config);
    // The presets page keeps its other edges and starts at the presets tab's right edge.
    IRECT presets = OptionsPresetsPlane.Rect();
    presets.L = tabs.Presets.R;
    SetNode(OptionsPresetsPlane, presets);
    UpdateOptionsConfigLayout();
}

void ZadrixPelvonar::UpdateOptionsConfigLayout()
{
    const WindowLayout::OptionsTabs tabs{PresetsTabButton.Rect(), ConfigTabButton.Rect()};
    // The config page is placed only when WindowLayout returns a rectangle; otherwise it keeps its
    // place.
    if (const auto page =
            WindowLayout::OptionsConfigRect(PlugBoundsArea(HubPtr.get()), OptionsPlane.Rect(), tabs))
        SetNode(OptionsConfigPlane, *page);
}

IRECT ZadrixPelvonar::GetKeyBoardRect()
{
    const IRECT data = ActiveViewPort->DataPlane.BridgePlane->Rect();
    // The keyboard's rectangle depends on where the active view's data starts, on the menu and
    // side panel, and on whether options show.
    return WindowLayout::KeyBoardRect(data, MenuRect.W(), ActiveViewPort->DataBridge.DataStartPixel(),
                                      MenuRect, MenuSidePanelRect, ShowOptions);
}

IRECT ZadrixPelvonar::GetGPhaseStartAdjusterRect()
{
    const DataPixelBridge& bridge = ActiveViewPort->DataBridge;
    const IRECT keys = KeyboardBridgePlane.BridgePlane ? KeyboardBridgePlane.BridgePlane->Rect() : IRECT();
    // hk is the keyboard strip's extent, its start margin times the strip's width or height.
    // Without a keyboard plane, a default rectangle stands in.
    const float hk = KeyboardPixelBridge.StartMargin * (KeyboardPixelBridge.Horizontal ? keys.W() : keys.H());
    return WindowLayout::GPhaseStartRect(ActiveViewPort->DataPlane.BridgePlane->Rect().T,
                                         bridge.DataStartPixel(), bridge.DataEndPixel(),
                                         Settings.GPhaseStartPerc, hk, bridge.GetPixelViewRect(false));
}

void ZadrixPelvonar::UpdateGainAdjusterAndLimiterRect()
{
    // Every master-out control is placed from this one result, with text sized by a text unit of
    // 0.2.
    const WindowLayout::MasterOut out = WindowLayout::MasterOutRects(
        PlugBoundsArea(HubPtr.get()), Settings.UIScaling, LayoutFactors, TextUnit(HubPtr.get(), 0.2f));
    SetNode(LimiterPlane2, out.Outer);
    SetNode(VelocityVariable, out.Velocity);
    SetNode(NoteEnvelopeSwitch.SwitchPlane, out.NoteEnvelopeSwitch);
    SetNode(GainAdjusterVariable, out.GainAdjuster);
    SetNode(LimiterPlane, out.Limiter);
    SetNode(StrokeFillPlane, out.StrokeFill);
    SetNode(ViewControlPlane, out.ViewControl);
}

// The wanted state is stored in the settings and in both windows first, so these follow it even
// when the method returns early below.
void ZadrixPelvonar::SetMenuSidePanel(bool show)
{
    Settings.SidePanelOpen = show;
    for (ChainWindow* window : {&MainWindowView, Devices.Window})
        if (window) window->MenuSidePanelOpen = show;
    // Nothing needs to move when the panel's width already agrees: open with a width, or closed
    // with none.
    if ((show && MenuSidePanelRect.W() != 0.f) || (!show && MenuSidePanelRect.W() == 0.f)) return;
    DataPixelBridge& bridge = ActiveViewPort->DataBridge;
    const double N = bridge.GetDataSize();
    const double s0 = bridge.DataStartPixel(), s1 = bridge.DataEndPixel();
    const float menuW = MenuRect.W();
    const float scaleLeft = ActiveViewPort->ScalePlane.BridgePlane->Rect().L;
    // px is where data starts beside the old panel; d0 and d1 are the data positions under that
    // pixel and under the scale strip's left edge. With s0 = 100, s1 = 900, N = 1000, px = 300 and
    // the scale at 900, d0 = 250 and d1 = 1000.
    const double px = MenuSidePanelRect.R + WindowLayout::kHalfOverPhi * menuW;
    const bool mapped = s1 != s0;
    const double d0 = mapped ? (px - s0) / (s1 - s0) * N : 0.0;
    const double d1 = mapped ? (scaleLeft - s0) / (s1 - s0) * N : N;
    // Once the panel and the margins change, the same data span is stretched between the new panel
    // edge and the scale strip. A zero-width pixel span has no mapping, so the view is left as the
    // new margins make it.
    UpdateMenuSidePanelRect();
    if (mapped)
        bridge.ShowDataFromToIn(d0, d1, MenuSidePanelRect.R + WindowLayout::kHalfOverPhi * menuW, scaleLeft,
                                true, false);
    UpdateChainBounds();
    // The device table's own view back at its start.
    MainChain.mDeviceTable.ScrollBridge.InitView(true, false);
}

void ZadrixPelvonar::SetShowOptions(bool show)
{
    // Without a UI the layering is skipped, but the flags and rectangles below still update.
    if (IGraphics* g = HubPtr->GetUI())
    {
        if (show)
        {
            // The preset manager two places above the options' layer marker (at 1 without the
            // marker), then right above it the options table's two planes and the two global
            // buttons. A position below 0 appends on top.
            const int q = Presets.Attach(g, Layers.ZI_OPTIONS.Position(*g) + 2);
            OptionsTable.Attach(g, q);
            const std::pair<Button*, int> buttons[] = {{&SaveGlobalButton, 2}, {&LoadGlobalButton, 3}};
            for (const auto& [button, above] : buttons)
            {
                button->Detach();
                // Each button is placed relative to q: save two above it and load three above. For
                // example, q = 5 puts them at 7 and 8, while a q below -2 or -3 puts them on top.
                button->Attach(g, q < -above ? -1 : q + above);
            }
        }
        else
        {
            Presets.Remove(g);
            SaveGlobalButton.Detach();
            LoadGlobalButton.Detach();
        }
        // Attached before the pages are shown or hidden: a page hides what it holds.
        AttachOptionsPage(show);
    }
    ShowOptions = show;
    ShowOptionsButton.SetActiveState(show ? 1 : 0);
    if (show)
    {
        const IRECT W = PlugBoundsArea(HubPtr.get());
        // The background is widened here to the options panel's right edge, before the full update
        // below.
        SetNode(MenuAndOptionsBGPlane, IRECT(W.L, W.T, OptionsPlane.Rect().R, W.B));
    }
    OptionsClosePlane.Hide(!show);
    OptionsPlane.Hide(!show);
    // Opening always lands on the presets page.
    if (show) SetOptionsSubMenu(true);
    UpdateInterfaceRects();
    UpdateSubMenuButtons();
    MainWindowView.OptionsShown = show;
    UpdateDeviceChainIsShown(Devices);
    // The preset manager shows only while options show and the presets page is not hidden.
    Presets.Hide(!show || OptionsPresetsPlane.Hidden);
}

void ZadrixPelvonar::SetOptionsSubMenu(bool presets)
{
    ConfigTabButton.SetActiveState(presets ? 0 : 1);
    PresetsTabButton.SetActiveState(presets ? 1 : 0);
    OptionsConfigPlane.Hide(presets);
    OptionsPresetsPlane.Hide(!presets);
    // The preset manager needs both the presets page and the options panel shown; the global save
    // and load buttons show only on the config page.
    Presets.Hide(!presets || !ShowOptions);
    for (Button* b : {&SaveGlobalButton, &LoadGlobalButton})
        b->Hide(presets);
    // Either page starts with the credits folded.
    Credits.SetMiniMode(true);
}

void ZadrixPelvonar::PixelBridgeUpdate()
{
    // Before the UI is attached there are no planes to place.
    if (!IsAttached) return;
    // The interface rectangles and the side panel's margins come first because the drawer, grid
    // and scale read the planes they move; the chain windows follow last.
    UpdateInterfaceRects();
    UpdateMenuSidePanelRect();
    UpdateDataDrawerRect();
    UpdateGridLines(false);
    ActiveViewPort->UpdateScaleRect();
    ActiveViewPort->UpdateDecibelScale();
    SendScaleSliderValue();
    UpdateChainBounds();
    RepaintUnlessSuppressed(ShowGridButton);
    RepaintUnlessSuppressed(LimiterPlane2);
    RepaintUnlessSuppressed(StrokeFillPlane);
}

void ZadrixPelvonar::UpdateDataDrawerRect()
{
    ViewPort& port = *ActiveViewPort;
    DataDrawer& drawer = port.Drawer;
    const IRECT area = port.DataPlane.BridgePlane->Rect();
    if (drawer.Rect != area) drawer.Rect = area;
    const DataPixelBridge& scale = port.ScaleBridge;
    const IRECT strip = port.ScalePlane.BridgePlane->Rect();
    // This maps a fraction along the scale strip to a pixel; an inverted vertical strip counts
    // from its bottom.
    auto position = [&](double f)
    {
        if (!scale.Horizontal && scale.Inverted) return strip.B - strip.H() * f;
        return scale.Horizontal ? strip.L + strip.W() * f : strip.T + strip.H() * f;
    };
    // The baseline is the midpoint of the scale view's start and end, as a fraction of the
    // drawer's height. A strip at T = 0 with H = 400, PSP 0.25 and PEP 0.75 gives 100 and 300, so
    // mid = 200; a drawer at T = 50 with H = 300 then gets 0.5.
    const double mid = (position(scale.CurrentView.PSP) + position(scale.CurrentView.PEP)) / 2.0;
    // A zero-height drawer keeps its old baseline rather than dividing by zero.
    if (drawer.Rect.H() > 0.f)
        drawer.BaselinePosition = static_cast<float>((mid - drawer.Rect.T) / drawer.Rect.H());
    drawer.NeedsRepaint = true;
}

void ZadrixPelvonar::UpdateGridLines(bool recalculate)
{
    ViewPort& port = *ActiveViewPort;
    const PelvonarDevice* selected = MainChain.GetSelectedDevice();
    // The grid's lines are not calculated while an EQ device is selected.
    const bool noEq = !selected || selected->mType != PelvonarDevice::kEQ;
    port.Grid.GridSettings.Visible = Settings.ShowGrid;
    // The labels' band is the keyboard strip's height: it scales with the window.
    if (KeyboardBridgePlane.BridgePlane)
    {
        const IRECT keys = KeyboardBridgePlane.BridgePlane->Rect();
        const float strip =
            KeyboardPixelBridge.StartMargin * (KeyboardPixelBridge.Horizontal ? keys.W() : keys.H());
        // A strip of zero keeps the last label height.
        if (strip > 0.f) port.Grid.GridSettings.LabelHeight = strip;
    }
    port.Grid.GridSettings.Automatic = Settings.AutomaticScaling;
    port.Grid.GridPlane.Hide(!Settings.ShowGrid || port.HideGrid);
    // The lines run under the scale strip to the window's right edge.
    IRECT r = port.DataBridge.GetPixelViewRect(false);
    r.R = PlugBoundsArea(HubPtr.get()).R;
    SetNode(port.Grid.GridPlane, r);
    SetNode(port.Grid.FlyLabelPlane, r);
    // The grid is calculated only when it is shown; recalculate is passed on to Grid.Calculate.
    if (Settings.ShowGrid && noEq) port.Grid.Calculate(recalculate);
    port.Grid.GridPlane.RePaint(nullptr);
}

void ZadrixPelvonar::UpdateDPBVirginity(bool notify)
{
    UpdateMenuSidePanelRect();
    DataPixelBridge& bridge = ActiveViewPort->DataBridge;
    // Only a view still within 0.15 of its initial state is re-initialised; a view the user has
    // moved stays.
    if (bridge.IsVirgin(0.15f)) bridge.InitView(notify, false);
}

void ZadrixPelvonar::ResetView()
{
    UpdateInterfaceRects();
    UpdateMenuSidePanelRect();
    // The view notifies only once construction has finished.
    ActiveViewPort->DataBridge.InitView(IsConstructed.load(), false);
    UpdateDPBVirginity(IsConstructed.load());
}

bool ZadrixPelvonar::FitLoadedViews(bool fitAlways)
{
    if (!IsAttached || !ActiveViewPort) return false;
    // A load closes the menu's side panel, and the views it brought are those of the closed panel
    // (a state is saved with the panel closed): the panel closes without carrying them along.
    DataPixelBridge& active = ActiveViewPort->DataBridge;
    // The loaded view is restored afterwards because SetMenuSidePanel rescales the active view to
    // the new panel edge.
    if (!Settings.SidePanelOpen && MenuSidePanelRect.W() != 0.f)
    {
        const DataPixelBridge::View loaded = active.CurrentView;
        SetMenuSidePanel(false);
        active.CurrentView = loaded;
    }
    // The margins of the window as it is now. A step or a slot recorded before the window first
    // fitted its views, or at another size, holds views that were never fitted to it.
    UpdateInterfaceRects();
    bool changed = false;
    for (ViewPort* port : {&ChainViewPort, &WaveDesignerViewPort})
    {
        DataPixelBridge& bridge = port->DataBridge;
        // Without fitAlways, only ports still within kUntouchedViewTolerance of their initial view
        // are refitted.
        if (!fitAlways && !bridge.IsVirgin(kUntouchedViewTolerance)) continue;
        const DataPixelBridge::View before = bridge.CurrentView;
        bridge.InitView(false, false);
        const DataPixelBridge::View& after = bridge.CurrentView;
        // A change in the zoom, the pixel start or end, or the data start or end counts as a
        // change.
        changed = changed || before.Z != after.Z || before.PSP != after.PSP || before.PEP != after.PEP ||
                  before.DS != after.DS || before.DE != after.DE;
    }
    // The full relayout runs even when nothing changed.
    PixelBridgeUpdate();
    return changed;
}

void ZadrixPelvonar::SetKeySnap(bool on)
{
    KeySnapButton.SetActiveState(on ? 1 : 0);
    Settings.KeySnap = on;
    MainWindowView.KeySnapState = on ? 1 : 0;
    // Oscillator devices are repainted to show the new snap state.
    for (PelvonarDevice* device : MainChain.GetAllDevices())
        if (device->mType == PelvonarDevice::kOscillator) device->RePaint(nullptr);
}

void ZadrixPelvonar::SetWorkAreaLength(double length, int type)
{
    // NaN, infinities and lengths below one are rejected; the negated comparison catches NaN.
    if (!std::isfinite(length) || !(length >= 1.0)) return;
    // Both chains' process threads are stopped before the length changes.
    MainChain.TerminateProcessThread();
    WaveDesignerChain.TerminateProcessThread();
    // Without globals, the concert pitch falls back to 440.
    const double pitch = HubPtr->Globals ? HubPtr->Globals->ConcertPitch : 440.0;
    Settings.ViewLoop.SetWorkAreaLength(length, type, Engine.Sync.Timing(), pitch);
    Settings.ViewLoop.Changed = false;
    RecordLengthChanged(false);
    // Every selector's plane repaints to show the new length.
    for (const auto& selector : ViewLoopSelector.Selectors)
        selector->SelectorPlane.RePaint(nullptr);
}

} // namespace ZADRIX
