// The main window's part of the idle step: what the state, the options and the devices changed
// reaches the window's views and buttons, and the host's parameters the controls that show them.
#include <cmath>

#include "editor/main_window/button_enable.h"
#include "plugin/zadrix_pelvonar.h"

namespace ZADRIX
{

bool ZadrixPelvonar::ViewSettings::operator==(const ViewSettings& o) const
{
    return ShowFreqLabels == o.ShowFreqLabels && LabelSize == o.LabelSize && UIScaling == o.UIScaling &&
           AdvancedOscViews == o.AdvancedOscViews && KeySnap == o.KeySnap && ShowGrid == o.ShowGrid &&
           AutomaticScaling == o.AutomaticScaling && ShowScale == o.ShowScale &&
           MenuIsPinned == o.MenuIsPinned && KeepLength == o.KeepLength && InvertZoom == o.InvertZoom &&
           MouseWheelZoom == o.MouseWheelZoom && MouseWheelZoomSpeed == o.MouseWheelZoomSpeed &&
           GridNumerator == o.GridNumerator && GridDenominator == o.GridDenominator;
}

ZadrixPelvonar::ViewSettings ZadrixPelvonar::CurrentViewSettings() const
{
    const InstrumentSettings& s = Settings;
    return {s.ShowFreqLabels,
            s.LabelSize,
            s.UIScaling,
            s.AdvancedOscViews,
            s.KeySnap,
            s.ShowGrid,
            s.AutomaticScaling,
            s.ShowScale,
            s.MenuIsPinned,
            s.KeepLength,
            s.InvertZoom,
            s.MouseWheelZoom,
            s.MouseWheelZoomSpeed,
            s.GridSize.numerator,
            s.GridSize.denominator};
}

void ZadrixPelvonar::ApplyViewSettings()
{
    const ViewSettings now = CurrentViewSettings();
    // The window the chains' editors read, and this one's own view of them.
    for (ChainWindow* window : {&MainWindowView, Devices.Window})
    {
        if (!window) continue;
        window->ShowFreqLabels = now.ShowFreqLabels;
        window->LabelSize = static_cast<float>(now.LabelSize);
        window->UIScaling = now.UIScaling;
        window->AdvancedOscillograms = now.AdvancedOscViews;
        window->KeySnapState = now.KeySnap ? 1 : 0;
    }

    KeySnapButton.SetActiveState(now.KeySnap ? 1 : 0);
    ShowGridButton.SetActiveState(now.ShowGrid ? 1 : 0);
    DecibelScaleButton.SetActiveState(now.ShowScale ? 1 : 0);
    MenuIsPinnedButton.SetActiveState(now.MenuIsPinned ? 1 : 0);
    KeepLengthButton.SetActiveState(now.KeepLength ? 1 : 0);
    UpdateGridAButton();
    for (ViewPort* port : {&ChainViewPort, &WaveDesignerViewPort})
        port->Grid.GridSettings.Automatic = now.AutomaticScaling;
    // A loaded state's zoom options reach the views and the equalisers as a row's change does.
    ApplyZoomOptions();
    // A loaded grid length replaces the chain view's; the grid's own choice is stored back below.
    if (now.GridNumerator > 0.0 && now.GridDenominator > 0.0 &&
        (now.GridNumerator != AppliedViewSettings.GridNumerator ||
         now.GridDenominator != AppliedViewSettings.GridDenominator))
    {
        ChainViewPort.Grid.GridNumerator = now.GridNumerator;
        ChainViewPort.Grid.GridDenominator = now.GridDenominator;
    }
    AppliedViewSettings = now;
    LabelAdjusterVariable.RePaint(nullptr);
    DecibelScaleButton.RePaint(nullptr);
    ShowGridButton.RePaint(nullptr);
    RepaintOscillators();
    if (IsAttached)
    {
        ActiveViewPort->UpdateDecibelScale();
        UpdateGridLines(false);
    }
}

void ZadrixPelvonar::ShowDesignerView(bool designer)
{
    ActiveViewPort = designer ? &WaveDesignerViewPort : &ChainViewPort;
    ChainViewPort.HideRequest = designer ? 1 : 0;
    WaveDesignerViewPort.HideRequest = designer ? 0 : 1;
    MainWindowView.MainView = ActiveViewPort->DataPlane.BridgePlane.get();
}

void ZadrixPelvonar::MainWindowOnIdle()
{
    // The view ports' show and hide requests (the wave designer's switch, the window's attachment).
    for (ViewPort* port : {&WaveDesignerViewPort, &ChainViewPort})
        if (port->HideRequest != -1)
        {
            port->Hide_OnIdle(port->HideRequest != 0);
            port->HideRequest = -1;
        }

    // The grid's own choice of length is what the state stores.
    const GridLines& grid = ChainViewPort.Grid;
    if (grid.GridNumerator > 0.0 && grid.GridDenominator > 0.0 &&
        (grid.GridNumerator != Settings.GridSize.numerator ||
         grid.GridDenominator != Settings.GridSize.denominator) &&
        AppliedViewSettings.GridNumerator == Settings.GridSize.numerator &&
        AppliedViewSettings.GridDenominator == Settings.GridSize.denominator)
    {
        Settings.GridSize = {grid.GridNumerator, grid.GridDenominator, false};
        AppliedViewSettings.GridNumerator = grid.GridNumerator;
        AppliedViewSettings.GridDenominator = grid.GridDenominator;
    }
    if (!(CurrentViewSettings() == AppliedViewSettings)) ApplyViewSettings();

    // The menu's side panel: a load closes it; a device opens or closes it through the window it reads.
    const bool shown = MenuSidePanelRect.W() != 0.f;
    bool wanted = shown;
    if (Settings.SidePanelOpen != shown)
        wanted = Settings.SidePanelOpen;
    else if (Devices.Window && Devices.Window->MenuSidePanelOpen != shown)
    {
        wanted = Devices.Window->MenuSidePanelOpen;
        LayoutFactors[3] = Devices.Window->SidePanelWidthPerc;
    }
    if (wanted != shown)
    {
        SetMenuSidePanel(wanted);
        PixelBridgeUpdate();
    }

    // The controls show the host's values unless a drag edits them.
    const double gain = Parameters.Value(kParamGain);
    if (!GainAdjusterVariable.MouseIsDown && gain != GainAdjust)
    {
        GainAdjust = gain;
        GainAdjusterVariable.RePaint(nullptr);
        LimiterPlane.RePaint(nullptr);
        ScaleUpdatePending = true;
    }
    const double velocity = Parameters.VelocitySensitivityPercent.load();
    if (!VelocityVariable.MouseIsDown && velocity != VelocitySensitivity)
    {
        VelocitySensitivity = velocity;
        VelocityVariable.RePaint(nullptr);
    }
    UpdateUndoButtons();
}

} // namespace ZADRIX
