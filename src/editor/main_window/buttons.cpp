// The main window's buttons: the menu's pin strip, the options button and the options panel's
// tabs, the compare slots, play, key snap, export, undo and redo, the default-config pair, the
// work area's length fields and the length mode. The master-out controls and the view-setting
// buttons are built in their order from master_out.cpp and view_buttons.cpp.
#include <algorithm>
#include <cmath>

#include "devices/chain/device_manager_editor.h"
#include "editor/main_window/button_enable.h"
#include "editor/main_window/callbacks.h"
#include "editor/main_window/kick_export.h"
#include "editor/main_window/window_bounds.h"
#include "editor/main_window/window_layout.h"
#include "foundation/clipboard.h"
#include "foundation/drawing/image_drawing.h"
#include "foundation/program_globals.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "theme/color_functions.h"
#include "ui/hub.h"
#include "ui/image_manager.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

using namespace MainWindowCallbacks;

namespace
{

// Returns nullptr when there is no hub or no image manager. The style it is assigned to then
// simply has no icon.
ImageManager::Image* Image(Hub* hub, const char* name, bool bitmap)
{
    return hub && hub->ImageMan ? hub->ImageMan->Load(name, bitmap) : nullptr;
}

} // namespace

// The buttons are built in a fixed order. Each one is constructed into the menu, the options plane
// or the config plane, using the layouts those planes hold when this runs. Then its state looks
// and its mouse callbacks are set.
void ZadrixPelvonar::SetupButtons()
{
    Hub* hub = HubPtr.get();
    // These aliases are set on ButtonStyle before any button points at it. The copies made later
    // (compare, speaker, save and each history look) are taken after this, so they carry these
    // aliases too.
    ButtonStyle.BGColor.Alias = &Colors["Menu.MainButton.BG"];
    ButtonStyle.BorderColor.Alias = &Colors["Menu.MainButton.Border"];
    LayoutRect* menu = MenuBorderPlane.Layout.get();
    LayoutRect* options = OptionsPlane.Layout.get();

    // 1. The pin strip.
    MenuIsPinnedButton.Construct(hub, "B:MenuisPinned", -1, nullptr, &ButtonStyle, menu, true, false);
    // State 0 shows the unpinned icon and state 1 the pinned one. The loop gives both the same
    // scale and icon weight.
    for (int state : {0, 1})
    {
        PlaneStyle& look = MenuIsPinnedButton.StateStyles[static_cast<size_t>(state)];
        look.Icon = Image(hub, state == 0 ? "b_pin_off.svg" : "b_pin_on.svg", false);
        look.ContentScale = 0.7f;
        look.IconBlend.mWeight = 0.1f;
    }
    MenuIsPinnedButton.PressEffect = false;
    MenuIsPinnedButton.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            // The button has already changed its own state by the time MouseUp runs. The setting
            // is read from that state, and the state is then written back as a clean 0 or 1.
            Settings.MenuIsPinned = MenuIsPinnedButton.GetActiveState() != 0;
            MenuIsPinnedButton.SetActiveState(Settings.MenuIsPinned ? 1 : 0);
            DataPixelBridge& bridge = ActiveViewPort->DataBridge;
            const IRECT area = ActiveViewPort->DataPlane.BridgePlane->Rect();
            // The margins depend on whether the menu is pinned. They take the bridge plane's width
            // when the bridge is horizontal and its height otherwise. They are stored on the
            // bridge before PixelBridgeUpdate runs, so the update uses the new values.
            const WindowLayout::Margins m =
                WindowLayout::DataMargins(PlugBoundsArea(HubPtr.get()), MenuRect, MenuSidePanelRect,
                                          bridge.Horizontal ? area.W() : area.H());
            bridge.StartMargin = m.Start;
            bridge.EndMargin = m.End;
            UpdateDPBVirginity(true);
            PixelBridgeUpdate();
            PublishInterfaceChange();
        }));

    // 2. The scale strip's own button: it only keeps its node over the strip.
    ShowScaleButton.Construct(hub, "B:Show_Scale", -1, nullptr, nullptr, nullptr, true, false);
    // The button draws nothing of its own. It only refreshes the scale's rectangle when the mouse
    // first enters it.
    ShowScaleButton.DrawStyleEnabled = false;
    ShowScaleButton.RemoteFuncs.MouseOverOnce.push_back(
        Mouse([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
              { ActiveViewPort->UpdateScaleRect(); }));

    // 3. The options button with the logo.
    auto optionsLook =
        [&](Button& b, const char* name, LayoutRect* parent, const char* icon, bool bitmap, float scale)
    {
        // optionsLook captures by reference, which is fine only because it is called here, during
        // SetupButtons. The callbacks pushed after each call capture only this.
        b.Construct(hub, name, -1, nullptr, &ButtonStyle, parent, true, false);
        for (int state : {0, 1})
        {
            PlaneStyle& look = b.StateStyles[static_cast<size_t>(state)];
            look.Icon = Image(hub, icon, bitmap);
            look.ContentScale = scale;
        }
        b.StateStyles[1].BGColor = ZadrixColor("", ButtonGradient, IBlend(), 45.f);
        b.Layered = true;
        b.StateStyles[0].BGColor.Alias = &Colors["Menu.MainButton.BG"];
        b.StateStyles[1].BGColor.Alias = &Colors["Menu.MainButton.Active.BG"];
    };
    // The logo is a PNG, so it loads as a bitmap; the two tab icons below are SVGs and load with
    // bitmap false.
    optionsLook(ShowOptionsButton, "B:Show_ZadrixOptions", menu, "zadrix_logo_240.png", true, 0.7f);
    ShowOptionsButton.RemoteFuncs.MouseUp.push_back(
        Mouse([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
              { SetShowOptions(!ShowOptions); }));

    // 4., 5. The options panel's two pages.
    optionsLook(PresetsTabButton, "B:S:Presets", options, "b_preset.svg", false, 0.6f);
    PresetsTabButton.RemoteFuncs.MouseUp.push_back(
        Mouse([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
              { SetOptionsSubMenu(true); }));
    optionsLook(ConfigTabButton, "B:S:Config", options, "b_settings.svg", false, 0.6f);
    ConfigTabButton.RemoteFuncs.MouseUp.push_back(
        Mouse([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
              { SetOptionsSubMenu(false); }));

    // 6. The compare slots.
    PlaneStyle compare = ButtonStyle;
    compare.BorderColor = BaseStyle.BorderColor;
    compare.BorderWidth = 2.f;
    const IRECT compareRect(0.f, 0.f, 100.f, 100.f);
    ComparePanel.Construct(hub, "StateCompare", -1, &compareRect, &compare, menu,
                           InstrumentState::kCompareSlots, false, State.ComparePanel);
    // While a load waits for its render, the early return also skips UpdateUndoButtons. That needs
    // no refresh, because UpdateUndoButtons already disabled the panel for the pending state.
    ComparePanel.RemoteLoad = [this](int slot)
    {
        // A load still waiting for its render would be overtaken: the click is ignored.
        if (State.LoadRenderPending) return;
        State.SelectCompareSlot(slot);
        // The slot's views as the user left them; untouched ones fitted to the window as it is.
        if (FitLoadedViews(false))
        {
            State.WorkStateChanged = true;
            State.PublishStateCache(false);
        }
        UpdateUndoButtons();
    };
    ComparePanel.RemoteCopy = [this](int slot)
    {
        if (State.LoadRenderPending) return;
        State.CopyToCompareSlot(slot);
        UpdateUndoButtons();
    };

    // 7. Play.
    SpeakerButton.Construct(hub, "B:Speaker", -1, nullptr, nullptr, menu, true, false);
    PlaneStyle speaker = ButtonStyle;
    speaker.IconSVGFunc = &SVGStr_Speaker;
    speaker.IconColor.Alias = &Colors["Menu.SVGIcons"];
    speaker.IconSVGScale = 0.5f;
    SpeakerButton.StateStyles.assign(1, speaker);
    SpeakerButton.DblAsSingleClick = true;
    // Runs on press rather than release and only raises the engine's atomic retrigger flag.
    // DblAsSingleClick makes a quick second press retrigger too.
    SpeakerButton.RemoteFuncs.MouseDown.push_back(
        Mouse([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
              { Engine.RetriggerRequested.store(true); }));

    // 8. Where the devices of a chain lay out their controls.
    DevicePanel.ConstructAndRegister(hub, "P:DevicePanel", -1, nullptr, nullptr, menu, true);
    DevicePanel.DrawStyleEnabled = false;
    // The view keeps a raw pointer to this member, so the panel must outlive MainWindowView's use
    // of it.
    MainWindowView.DevicePanel = &DevicePanel;

    SetupVelocityControl();
    SetupLabelAdjuster();

    // 12. Key snap.
    KeySnapButton.Construct(hub, "B:KeySnap", -1, nullptr, &ButtonStyle, menu, true, false);
    for (PlaneStyle& look : KeySnapButton.StateStyles)
    {
        look.IconSVGFunc = &SVGStr_KeySnap;
        look.IconColor.Alias = &Colors["Menu.SVGIcons"];
        look.IconSVGScale = 0.7f;
    }
    // Only the off state's icon gets the lower weight of 0.3, so it reads dimmer than the on
    // state.
    KeySnapButton.StateStyles[0].IconBlend.mWeight = 0.3f;
    // The state is set from the saved setting before the callback exists, so the button opens
    // showing the stored key snap.
    KeySnapButton.SetActiveState(Settings.KeySnap ? 1 : 0);
    KeySnapButton.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            SetKeySnap(KeySnapButton.GetActiveState() != 0);
            PublishInterfaceChange();
        }));

    SetupExportButton();
    SetupGridButtons();
    SetupGraphStyles();
    SetupStrokeFill();
    SetupViewControl();
    SetupDecibelButton();

    // 20., 21. Undo and redo.
    auto history = [&](Button& b, const char* name, const char* icon, bool undo)
    {
        b.Construct(hub, name, -1, nullptr, &ButtonStyle, menu, true, false);
        PlaneStyle look = ButtonStyle;
        look.Icon = Image(hub, icon, false);
        look.ContentScale = 0.65f;
        b.StateStyles.assign(1, look);
        b.DblAsSingleClick = true;
        // The inner callback captures undo by value. It outlives this call of history, so a
        // reference capture would dangle.
        b.RemoteFuncs.MouseUp.push_back(Mouse(
            [this, undo](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
            {
                if (State.LoadRenderPending) return;
                // Undo or Redo reports whether a step was loaded. When none was, no views are
                // fitted and nothing is published.
                const bool loaded = undo ? State.Undo() : State.Redo();
                // A step keeps the views the user had; one recorded before the window fitted its
                // views (the first steps), or at another size, is fitted to the window.
                if (loaded && FitLoadedViews(false))
                {
                    State.WorkStateChanged = true;
                    State.PublishStateCache(true);
                }
                // Both refreshes run even when nothing was loaded, so the buttons always match
                // CanUndo and CanRedo after a click.
                UpdateUndoButtons();
                UpdateChainBounds();
            }));
    };
    history(UndoButton, "B:Undo", "b_undo.svg", true);
    history(RedoButton, "B:Redo", "b_redo.svg", false);

    // 22., 23. The default configuration.
    LayoutRect* config = OptionsConfigPlane.Layout.get();
    SaveGlobalButton.Construct(hub, "B:SaveGlobal", -1, nullptr, &ButtonStyle, config, true, false);
    PlaneStyle save = AltButtonStyle;
    save.BorderOn = true;
    save.BorderWidth = 0.5f;
    save.Text = "save as default config";
    save.TextFitScale = 0.7f;
    save.BGColor.Alias = &Colors["Options.ConfigBtn.BG"];
    save.BorderColor.Alias = &Colors["Options.ConfigBtn.Border"];
    save.TextColor.Alias = &Colors["Options.ConfigBtn.Text"];
    SaveGlobalButton.StateStyles.assign(1, save);
    SaveGlobalButton.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { State.SaveOptionFile(); }));
    // The button is constructed with the save look, then its only state look is replaced by a copy
    // that changes just the text and its fit scale.
    LoadGlobalButton.Construct(hub, "B:LoadGlobal", -1, nullptr, &save, config, true, false);
    PlaneStyle load = save;
    load.Text = "load default config";
    load.TextFitScale = 0.6f;
    LoadGlobalButton.StateStyles.assign(1, load);
    LoadGlobalButton.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            // The reset is only requested here; DetachForReset comes first, before that request is
            // made.
            PresetPage.DetachForReset();
            Request.Ask(ResetToInitPending);
        }));

    // 24. The work area's length fields, over the lengths the state keeps.
    ViewLoopSelector.Construct(2, hub, "ViewLoop", -1, nullptr, &ButtonStyle2, menu, true);
    ViewLoopSelector.PairPlane.DrawStyleEnabled = true;
    for (Plane* p : {&ViewLoopSelector.PairPlane, &ViewLoopSelector.Selectors[0]->SelectorPlane,
                     &ViewLoopSelector.Selectors[1]->SelectorPlane})
    {
        PlaneStyle& look = p->Style;
        look.BGColor.Alias = &Colors["Menu.VL.BG"];
        look.BorderColor.Alias = &Colors["Menu.VL.Border"];
        look.TextColor.Alias = &Colors["Menu.VL.Text"];
    }
    for (const auto& selector : ViewLoopSelector.Selectors)
        selector->TextColor.Alias = &Colors["Menu.VL.Text"];
    ViewLoopSelector.Bind(Settings.ViewLoop);
    if (SampleLengthSelector* active = ViewLoopSelector.ActiveSelector()) active->Changed = true;
    ViewLoopSelector.UpdateFunc = [this](SampleLengthSelector& selector)
    {
        // Compared as a number: a length no int holds (or not a number) is a change too, which the
        // record length's plan then refuses.
        if (std::ceil(selector.Length->Length) != static_cast<double>(MainChain.mRecordLength))
            Settings.ViewLoop.Changed = true;
    };

    // 25. The length mode: stretch the kick with a new length, or keep it.
    KeepLengthButton.Construct(hub, "B:KeepLength", -1, nullptr, &ButtonStyle, menu, true, false);
    // State 0 is stretch and state 1 is preserve, so KeepLength is true exactly when the button
    // shows "preserve".
    KeepLengthButton.StateStyles[0].Text = "stretch";
    KeepLengthButton.StateStyles[1].Text = "preserve";
    for (PlaneStyle& look : KeepLengthButton.StateStyles)
    {
        look.TextFitScale = 0.8f;
        look.ContentScale = 1.f;
    }
    KeepLengthButton.RemoteFuncs.MouseUp.push_back(Mouse(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
        {
            Settings.KeepLength = KeepLengthButton.GetActiveState() != 0;
            PublishInterfaceChange();
        }));
}

void ZadrixPelvonar::SetupExportButton()
{
    Hub* hub = HubPtr.get();
    ExportButton.Construct(hub, "B:Export", -1, nullptr, &ButtonStyle, MenuBorderPlane.Layout.get(), true,
                           false);
    PlaneStyle& icon = ExportButton.StateStyles[0];
    icon.IconSVGFunc = &SVGStr_Export;
    icon.IconColor.Alias = &Colors["Menu.SVGIcons"];
    icon.IconSVGScale = 0.7f;
    PlaneStyle& message = ExportButton.StateStyles[1];
    message.Text = ".wav copied</br>to clipboard";
    message.TextSeparator = "</br>";
    message.TextStackRows = true;
    message.ContentScale = 0.7f;
    ExportButton.SetActiveState(0);
    // The press renders the kick into a file of its own: the clipboard and a drag offer that file,
    // and the message shows only when it was written.
    ExportButton.OwnFuncs.MouseDown.insert(
        ExportButton.OwnFuncs.MouseDown.begin(),
        Mouse(
            [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
            {
                // Both are reset before the export, so a failed export leaves an empty path and
                // the button back on its icon.
                ExportDragging = false;
                ExportedKick.clear();
                // The limiter is read from its atomic once, at the moment of the press.
                if (auto path = ExportKick(MainChain, Engine.Limiter.load(), GainAdjust))
                {
                    ExportedKick = *path;
                    CopyToClipBoard(ExportedKick);
                }
                ExportButton.SetActiveState(ExportedKick.empty() ? 0 : 1);
            }));
    ExportButton.RemoteFuncs.MouseDrag.push_back(std::make_shared<DragFunc>(
        [this](IControl&, Plane& p, const IRECT&, float, float, float, float, const IMouseMod&)
        {
            // At most one external drag starts per press, and none after a failed export.
            if (ExportDragging || ExportedKick.empty()) return;
            // The drag must travel 0.7 of the button's height first. For a 20 high button that is
            // 14, so a small wobble while clicking does not start a drag.
            if (p.DragDistance < 0.7f * p.Rect().H()) return;
            ExportDragging = true;
            // With no UI, no drag starts, but ExportDragging still blocks further attempts until
            // the next press.
            if (IGraphics* g = HubPtr->GetUI())
                g->InitiateExternalFileDragDrop(ExportedKick.c_str(), p.Rect());
            ExportButton.SetActiveState(0);
            ExportButton.RePaint(nullptr);
        }));
    ExportButton.RemoteFuncs.MouseUp.push_back(
        Mouse([this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&)
              { ExportButton.SetActiveState(0); }));
}

// Called after every load, undo, redo and slot copy. Since SetButtonEnabled returns early when
// nothing changes, calling it often does not repaint without need.
void ZadrixPelvonar::UpdateUndoButtons()
{
    // A load still waiting for its render takes no clicks; the buttons show it.
    const bool free = !State.LoadRenderPending;
    SetButtonEnabled(UndoButton, free && State.CanUndo());
    SetButtonEnabled(RedoButton, free && State.CanRedo());
    ComparePanel.SetEnabled(free);
}

} // namespace ZADRIX
