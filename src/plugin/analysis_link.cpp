#include "plugin/analysis_link.h"

#include "plugin/zadrix_pelvonar.h"
#include "ui/hub.h"

namespace ZADRIX
{

DeviceManager* AnalysisLink::MainChain()
{
    return &Main.MainChain;
}

SampleLibrary* AnalysisLink::Samples()
{
    return &Main.SampleStore;
}

PaletteColors* AnalysisLink::Colors()
{
    return &Main.Colors;
}

double AnalysisLink::WorkAreaLength() const
{
    return Main.Settings.ViewLoop.ActiveLength().Length;
}

void AnalysisLink::SetGlobalPhaseStart(double position, bool inverted)
{
    Main.Settings.GPhaseStartPerc = position;
    Main.Settings.GPhaseStartInverted = inverted;
}

void AnalysisLink::WaveTableChanged()
{
    Main.WaveSwitch.Reset();
    Main.WaveSwitch.UpdateBounds();
}

IRECT AnalysisLink::MenuSidePanelRect() const
{
    return Main.MenuSidePanelRect;
}

void AnalysisLink::SetMenuSidePanelWidthFactor(float factor)
{
    Main.LayoutFactors[3] = factor;
}

void AnalysisLink::SetMenuSidePanel(bool pinned)
{
    const bool shown = Main.MenuSidePanelRect.W() != 0.f;
    // While the analysis's settings fill the side panel, no device opens or closes it (the new
    // devices are selected and laid out beside it).
    Main.MainWindowView.SidePanelLocked = false;
    Main.SetMenuSidePanel(pinned);
    Main.MainWindowView.SidePanelLocked = pinned;
    // The views follow the data area's new left edge at once, as the window's own toggle does.
    if (shown != pinned) Main.PixelBridgeUpdate();
}

int AnalysisLink::SidePanelAnchorIndex() const
{
    IGraphics* g = Main.HubPtr ? Main.HubPtr->GetUI() : nullptr;
    return g ? Main.Layers.ZI_SIDEPANEL.Position(*g) : -1;
}

IRECT AnalysisLink::DeviceChainPanelRect() const
{
    const IRECT editor = EditorBounds(Main.HubPtr.get());
    // The device tables span the window above the work area.
    return IRECT(editor.L, editor.T, editor.R, Main.MainWindowView.WorkAreaTop);
}

bool AnalysisLink::KeySnap() const
{
    return Main.Settings.KeySnap;
}

void AnalysisLink::SetKeySnap(bool on)
{
    Main.SetKeySnap(on);
}

void AnalysisLink::PixelBridgeUpdate()
{
    Main.PixelBridgeUpdate();
}

void AnalysisLink::RepaintGlobalPhaseStart()
{
    Main.GPhaseStartPlane.RePaint(nullptr);
}

bool AnalysisLink::OptionsShown() const
{
    return Main.ShowOptions;
}

uint8_t AnalysisLink::PaintState() const
{
    return Main.PaintAreaFlag ? 1 : 0;
}

ZadrixColor AnalysisLink::ViewPortWaveformColor(const DeviceManager* chain) const
{
    const ViewPort& port = chain == &Main.WaveDesignerChain ? Main.WaveDesignerViewPort : Main.ChainViewPort;
    return port.Drawer.Color;
}

PlaneStyle AnalysisLink::ButtonStyle() const
{
    return Main.ButtonStyle;
}

PlaneStyle AnalysisLink::SamplerStyle() const
{
    return Main.SamplerStyle;
}

PlaneStyle AnalysisLink::OptionsStyle() const
{
    return Main.OptionsStyle;
}

} // namespace ZADRIX
