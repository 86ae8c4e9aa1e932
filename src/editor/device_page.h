// A page of the stand-in editor with a device chain: the device table at the top, the chain view
// below it and the selected device's controls on the right, laid out on planes that carry the
// names of the main window's layers and panels. Devices are added, reordered, switched, soloed,
// collapsed, deleted, copied and pasted on it as they will be in the main window. The chain
// belongs to the instance and outlives every opening of the editor.
#pragma once

#include <functional>
#include <memory>

#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "ui/plane.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

class IGraphics;
struct Hub;
struct PaletteColors;

class DevicePage
{
  public:
    DevicePage(Hub& hub, PaletteColors* colors);
    ~DevicePage();
    DevicePage(const DevicePage&) = delete;
    DevicePage& operator=(const DevicePage&) = delete;

    // Attaches the page's planes to the newly opened editor, hidden unless the page was shown.
    void Attach(IGraphics& g);
    // Takes the chain out of the editor that is closing.
    void Release();
    void Show(bool show);
    bool IsShown() const { return Shown; }
    // The chain's idle work: queued requests, renders, change tracking.
    void OnIdle();

    // Pressed by the page's "Back"; the scene's button opens the page.
    std::function<void(bool)> OnShow = [](bool) {};

  private:
    Hub& PageHub;
    IGraphics* Graphics = nullptr; // the editor the page is attached to
    bool Shown = false;

    ChainWindow Window;
    ChainViewPort ViewPort;
    DeviceContext Context;
    DataPixelBridge TimeBridge;
    Plane Background, ChainView, ChainScale, DevicePanel, Limiter, WorkArea, SidePanel, MasterOut, Hint;
    Button Back;

  public:
    // Last, so that its devices go before the window and planes they are laid out by.
    DeviceManager Chain;
};

} // namespace ZADRIX
