#include "plugin/analysis_link.h"

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_manager_editor.h"
#include "plugin/zadrix_pelvonar.h"
#include "ui/hub.h"

namespace ZADRIX
{

namespace
{

// Where the side panel's pinned width ends, as a fraction of the editor's width, at factor 1.
constexpr float kSidePanelWidth = 0.25f;

} // namespace

ChainWindow* AnalysisLink::Window() const
{
    return Main.Devices.Window;
}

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
    const IRECT editor = EditorBounds(Main.HubPtr.get());
    const ChainWindow* window = Window();
    const float top = window ? window->WorkAreaTop : 0.f;
    const float left = window ? window->MenuSidePanelLeft : 0.f;
    return IRECT(left, top, left + kSidePanelWidth * WidthFactor * editor.W(), editor.B);
}

void AnalysisLink::SetMenuSidePanelWidthFactor(float factor)
{
    WidthFactor = factor;
}

void AnalysisLink::SetMenuSidePanel(bool pinned)
{
    if (ChainWindow* window = Window()) window->MenuSidePanelOpen = pinned;
}

int AnalysisLink::SidePanelAnchorIndex() const
{
    const ChainWindow* window = Window();
    IGraphics* g = Main.HubPtr ? Main.HubPtr->GetUI() : nullptr;
    return window && g ? DeviceManagerEditor::IndexOf(g, window->SidePanelLayer) : -1;
}

IRECT AnalysisLink::DeviceChainPanelRect() const
{
    const ChainWindow* window = Window();
    const IRECT editor = EditorBounds(Main.HubPtr.get());
    // The device table spans the window above the work area.
    return IRECT(editor.L, editor.T, editor.R, window ? window->WorkAreaTop : editor.T);
}

bool AnalysisLink::KeySnap() const
{
    const ChainWindow* window = Window();
    return window && window->KeySnapState != 0;
}

void AnalysisLink::SetKeySnap(bool on)
{
    if (ChainWindow* window = Window()) window->KeySnapState = on ? 1 : 0;
}

void AnalysisLink::PixelBridgeUpdate()
{
    if (const ChainWindow* window = Window(); window && window->MainView) window->MainView->RePaint(nullptr);
}

void AnalysisLink::RepaintGlobalPhaseStart()
{
    PixelBridgeUpdate();
}

bool AnalysisLink::OptionsShown() const
{
    const ChainWindow* window = Window();
    return window && window->OptionsShown;
}

uint8_t AnalysisLink::PaintState() const
{
    return 0;
}

ZadrixColor AnalysisLink::ViewPortWaveformColor(const DeviceManager*) const
{
    return ZadrixColor(IColor(128, 14, 180, 160));
}

PlaneStyle AnalysisLink::ButtonStyle() const
{
    const ChainWindow* window = Window();
    return window ? window->DeviceButtonStyle : DefaultPlaneStyle();
}

PlaneStyle AnalysisLink::SamplerStyle() const
{
    const ChainWindow* window = Window();
    return window ? window->ControlsBackgroundStyle : DefaultPlaneStyle();
}

PlaneStyle AnalysisLink::OptionsStyle() const
{
    return SamplerStyle();
}

} // namespace ZADRIX
