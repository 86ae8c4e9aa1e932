// What the editors of the device chains read of the main window: its layer planes, the view port
// of each chain, a few options and edges, and the styles and icons the device frames borrow. The
// main window owns one and hands it to both chains through their DeviceContext.
#pragma once

#include "framework/graphics/igraphics_structs.h"
#include "theme/palette/palette.h"
#include "theme/zadrix_color.h"
#include "ui/image_manager.h"
#include "ui/plane_style.h"

namespace ZADRIX
{

class Plane;
class DataPixelBridge;
struct DeviceContext;

// The zoom-and-scroll view that shows one chain's sound: the planes and bridges its curve
// editors, oscillograms and work area are placed by.
struct ChainViewPort
{
    Plane* DataPlane = nullptr;             // the sound's area; its rectangle bounds the work area
    DataPixelBridge* DataBridge = nullptr;  // time axis, the one the chain's lanes follow
    Plane* ScalePlane = nullptr;            // the value scale beside the data
    DataPixelBridge* ScaleBridge = nullptr; // value axis
    bool ScaleFixed = false;                // the value axis shows its whole range
    bool ScaleInverted = false;             // values run upwards
    float MarginFraction = 0.f;             // where the data margin lies along the data axis
    float VerticalZoom = 1.f;               // the oscillograms' vertical zoom
    Plane* ViewPlane = nullptr;             // scrolls and zooms the view with the right button
};

struct ChainWindow
{
    PaletteColors* Colors = nullptr; // the main object's palette; null draws in plain defaults

    // Options of the options table.
    float UIScaling = 1.25f;           // "UI Scaling", 1 to 1.5
    bool AdvancedOscillograms = false; // "Advanced Device Oscillogram handling"
    bool OptionsShown = false;         // the options panel covers the controls
    bool ShowFreqLabels = true;        // "TAGS": value labels on the lanes' curves
    float LabelSize = 1.f;             // the size of those labels, 0.5 to 1.5

    // The labels' scale: the window's scaling times their own size.
    float TagScale() const { return UIScaling * LabelSize; }

    // Edges and states of the window, in editor pixels.
    bool SidePanelLocked = false;
    bool MenuSidePanelOpen = false; // the left menu side panel is pinned open
    float MenuSidePanelLeft = 0.f;  // the two stored edge positions of the menu side panel
    float MenuSidePanelRight = 0.f;
    float SidePanelRight = 0.f;      // right edge of an open side panel (its left edge while closed)
    IRECT SidePanelRect;             // the side panel beside the menu; zero width while closed
    float SidePanelWidthPerc = 2.2f; // width handed over by the device whose side panel is open
    float WorkAreaTop = 0.f;         // top edge of the work area
    IRECT MenuRect;                  // its width sets the device menus' border width
    int ChainViewSwitchState = 0;    // 0 shows the main chain, any other state the designer chain

    // The planes whose controls mark the window's drawing layers and panels.
    Plane* WorkAreaLayer = nullptr;            // "ZI_WORKAREA": devices are attached at its index
    Plane* SidePanelLayer = nullptr;           // "ZI_SIDEPANEL"
    Plane* MasterOutLayer = nullptr;           // "ZI_MASTEROUT": the device tables and colour rows
    Plane* DevicePanel = nullptr;              // "P:DevicePanel": the controls of the shown devices
    Plane* Limiter = nullptr;                  // "P:Limiter": its left edge bounds the device tables
    Plane* MainView = nullptr;                 // shows the oscillograms; repainted after they change
    Plane* ChainViewSwitch = nullptr;          // the button that switches between the two chains
    DataPixelBridge* KeyStripBridge = nullptr; // the note axis of the keyboard strip; null: none shown

    // The layers the pitch device's overlays are placed by, the keyboard strip beside the chain
    // view and its key-snap button's state (0: off).
    Plane* PaintLayer = nullptr;         // "SirPaintAlot": the grid goes just below it
    Plane* AboveWorkAreaLayer = nullptr; // "ZI_ABOVEWORKAREA": the handle goes at its index
    IRECT KeyBoardRect;
    int KeySnapState = 0;

    // What the device frames borrow.
    PlaneStyle DeviceButtonStyle = PlaneStyle(0.2f, IColor(0, 0, 0, 0), IBlend());
    PlaneStyle ControlsBackgroundStyle = PlaneStyle(0.1f, IColor(255, 24, 20, 64), IBlend());
    PlaneStyle CurveStyle = PlaneStyle(0.f, IColor(0, 0, 0, 0), IBlend());
    ImageManager::Image* CopyIcon = nullptr;
    ImageManager::Image* PasteIcon = nullptr;
    ZadrixColor PinOutline; // the pinned-device outline; MakePinOutline builds it once
};

// Two stops at 45 degrees over the design rectangle: from "#00cd24" to "#0000ff" moved towards
// its grey mean by 0.8, which is (17, 17, 221).
ZadrixColor MakePinOutline();

// The colour of a palette key (checked while compiling), or opaque black when there is no palette.
ZadrixColor& PaletteColor(const ChainWindow* window, PaletteKey key);
// Its first stop, following its alias links.
IColor PaletteFirstColor(const ChainWindow* window, PaletteKey key);

// Shows or hides the chain that the chain view switch points at, depending on the options panel.
void UpdateDeviceChainIsShown(DeviceContext& context);

} // namespace ZADRIX
