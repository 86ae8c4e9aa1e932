// The frame of the picture of one device chain: the time axis its devices map samples to pixels
// by, a vertical amplitude zoom in a narrow strip at the right edge, the time grid, the rendered
// kick as a waveform behind everything and the decibel scale, with their planes wired to the main
// window's layout updates. The main object has two: the main chain's and the wave designer's.
#pragma once

#include <string>
#include <vector>

#include "curves/data_pixel_bridge.h"
#include "curves/editor/data_drawer.h"
#include "devices/chain/chain_window_editor.h"
#include "foundation/storage.h"
#include "ui/data_pixel_bridge_plane.h"
#include "ui/plane.h"
#include "ui/widgets/decibel_scale.h"
#include "ui/widgets/grid_lines.h"

namespace ZADRIX
{

class IGraphics;
class ZadrixPelvonar;
struct Hub;
struct StoredViewPort;

class ViewPort
{
  public:
    // The two views are the ones the state stores (their one store); the view port draws and
    // edits them.
    explicit ViewPort(StoredViewPort& views);
    ViewPort(const ViewPort&) = delete;
    ViewPort& operator=(const ViewPort&) = delete;

    void Construct(Hub* hub, ZadrixPelvonar* main);
    // The data area, the grid's two planes and the decibel lines into the window's bottom layer.
    void Attach(IGraphics& g, int position);
    // The idle step's show or hide, asked for through HideRequest.
    void Hide_OnIdle(bool hide);
    // The scale strip over the data area's end margin, and what hangs on it.
    void UpdateScaleRect();
    void UpdateDecibelScale();
    void RePaint();

    std::string ViewPortToString() const;
    // A missing view leaves its bridge as it was; nobody is notified.
    void StringToViewPort(const StorageProcessor::StorageItem& item, const std::string& text);

    // Where the data start the view's margins allow when a grab ends: a view released with empty
    // space before the data or after them slides back, keeping its zoom.
    static void CorrectViewOnRelease(DataPixelBridge::View& view, double startMargin, double endMargin);

    Hub* HubPtr = nullptr;
    ZadrixPelvonar* Main = nullptr;
    int HideRequest = -1;     // for the idle step: -1 nothing, 0 show, anything else hide
    bool HideGrid = false;    // the grid stays hidden while the view port is shown
    bool Interacting = false; // the view is dragged or the editor resized; the drawer watches it
    DataPixelBridge& DataBridge;
    DataPixelBridge& ScaleBridge;
    DataPixelBridgePlane DataPlane{DataBridge};   // "DataPixelBridge": the data area
    DataPixelBridgePlane ScalePlane{ScaleBridge}; // "ScalePixelBridge": the scale strip
    GridLines Grid;
    DataDrawer Drawer;
    // The rendered signal the drawer draws: the chain's (its render fills it).
    const std::vector<double>* Streams = nullptr;
    DecibelScale DBScale;
    Plane DecibelLinesPlane; // "Plane:DecibelScale:Lines"
    // The amplitude scale of the view, the drawer's scale (the waveform's gain) and the decibel
    // scale's, which follows the output gain.
    float ScaleSliderValue = 1.f;
    float DecibelScaleFactor = 1.f;
    ZadrixColor ScaleSliderColor;
    // What the chain's devices read of the view port.
    ::ZADRIX::ChainViewPort ChainView;

    // The amplitude scale the scale strip's zoom sets: 1 in its initial view.
    double AmplitudeScale() const;

  private:
    bool ShowScale() const;
    int WaveSwitchState() const;
    int SelectedDeviceType() const;
    void DrawScaleStrip(IGraphics& g, const IRECT& r);
    void DrawDecibelLines(IGraphics& g);
    void InstallDataCallbacks();
    void InstallScaleCallbacks();

    StoredViewPort& Views;
    bool DrawerEnabled = true;
};

} // namespace ZADRIX
