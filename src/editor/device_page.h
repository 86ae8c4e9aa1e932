// A page of the stand-in editor with the instrument's device chain: the device table at the top,
// the chain view below it and the selected device's controls on the right, laid out on planes
// that carry the names of the main window's layers and panels. Until the main window exists it
// is what the chains' editors read of the window. Devices are added, reordered, switched, soloed,
// collapsed, deleted, copied and pasted on it as they will be in the main window. The page lives
// as long as the instance; the chains are the main object's.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "ui/plane.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

class IGraphics;
class DeviceManager;
struct Hub;
struct PaletteColors;

class DevicePage
{
  public:
    // Points the chains' context at the page's window; the main chain is then constructed with
    // TimeAxis as its view's time axis, and ConstructEditors gives both chains their editors.
    DevicePage(Hub& hub, DeviceContext& context, PaletteColors* colors);
    ~DevicePage();
    DevicePage(const DevicePage&) = delete;
    DevicePage& operator=(const DevicePage&) = delete;

    // Attaches the page's planes to the newly opened editor, hidden unless the page was shown.
    void Attach(IGraphics& g);
    // Takes the chain out of the editor that is closing.
    void Release();
    // Shown by the owner's page button, hidden by the page's own "Back".
    void Show(bool show);
    bool IsShown() const { return Shown; }
    // The editor the page is attached to while it is shown; null otherwise.
    IGraphics* ShownGraphics() const { return Shown ? Graphics : nullptr; }
    // Shows the wave designer's view in place of the main chain's, or back.
    void ShowDesignerView(bool designer);
    // Planes of other owners that sit on the page: attached, released and hidden with it (their
    // owner shows them while the page is shown).
    void AddPagePlanes(std::initializer_list<Plane*> planes);
    // Where the wave designer's switch sits on the page.
    static IRECT SwitchArea();
    // Gives both chains their editors, before any device is added to them.
    void ConstructEditors(DeviceManager& mainChain, DeviceManager& waveDesignerChain);

  private:
    Hub& PageHub;
    IGraphics* Graphics = nullptr; // the editor the page is attached to
    bool Shown = false;

    // The chain the window shows: the designer's while its view is on show.
    DeviceManager* ShownChain() const;

    DeviceContext& Context;                 // the main object's
    DeviceManager* Chain = nullptr;         // the main chain, shown on the page
    DeviceManager* DesignerChain = nullptr; // the wave designer's, shown in its place while it is open
    ChainWindow Window;
    ChainViewPort ViewPort;
    ChainViewPort DesignerViewPort;
    Plane Background, ChainView, ChainScale, DesignerView, DesignerScale, DevicePanel, Limiter, WorkArea,
        SidePanel, MasterOut, Hint;
    Button Back;
    std::vector<Plane*> PagePlanes;

  public:
    DataPixelBridge TimeAxis;         // the main chain's view's time axis
    DataPixelBridge DesignerTimeAxis; // the wave designer's view's time axis
    DataPixelBridge KeyStrip;         // the note axis of the keys beside it
};

} // namespace ZADRIX
