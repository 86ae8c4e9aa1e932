// The main window's part of the main object's construction.
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/pelvonar_device.h"
#include "editor/main_window/window_bounds.h"
#include "framework/graphics/igraphics.h"
#include "plugin/zadrix_pelvonar.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

// Both view ports are built, and the wave designer's grid is hidden. The chain view port starts as
// ActiveViewPort, which PushGain, SendScaleSliderValue and Paint read, so this must run before any
// of them.
void ZadrixPelvonar::ConstructViewPorts()
{
    Hub* hub = HubPtr.get();
    ChainViewPort.Construct(hub, this);
    WaveDesignerViewPort.Construct(hub, this);
    WaveDesignerViewPort.HideGrid = true;
    WaveDesignerViewPort.ScaleBridge.InitView(false, false);
    ActiveViewPort = &ChainViewPort;
}

// First the keyboard strip's bridge is set up, then the planes and buttons are built. After that
// the main view is given pointers to the layers and planes they created. ApplyViewSettings comes
// last, after all of that wiring.
void ZadrixPelvonar::ConstructMainWindow()
{
    Hub* hub = HubPtr.get();

    // The note axis of the oscillators' keyboard strip beside the data.
    KeyboardBridgePlane.Construct(hub, "KeyboardPixelBridge", -1, nullptr, nullptr, PlugBounds(hub), true,
                                  false);
    // The bridge is vertical, with 5 % of its length kept free at each end.
    KeyboardPixelBridge.Horizontal = false;
    KeyboardPixelBridge.SnapBack = true;
    KeyboardPixelBridge.StartMargin = KeyboardPixelBridge.EndMargin = 0.05f;
    Plane& keys = *KeyboardBridgePlane.BridgePlane;
    // The strip ignores the mouse on both the plane and its control, so clicks reach what lies
    // beneath it.
    keys.IgnoreMouse = true;
    if (keys.Control) keys.Control->SetIgnoreMouse(true);
    // On each bridge update, the strip is moved to the keyboard rectangle first; then every
    // oscillator that has a frame recomputes its bounds against it. Oscillators without a frame
    // are skipped.
    KeyboardPixelBridge.Update = [this]
    {
        KeyboardBridgePlane.BridgePlane->Layout->SetRect(GetKeyBoardRect(), true);
        for (PelvonarDevice* device : MainChain.GetAllDevices())
            if (device->mType == PelvonarDevice::kOscillator && device->mFrame)
                device->mFrame->mUpdateBounds();
    };

    SetupPlanes();
    SetupButtons();
    MainWindowView.Colors = &Colors;
    MainWindowView.WorkAreaLayer = &Layers.ZI_WORKAREA.ZPlane;
    MainWindowView.SidePanelLayer = &Layers.ZI_SIDEPANEL.ZPlane;
    MainWindowView.MasterOutLayer = &Layers.ZI_MASTEROUT.ZPlane;
    MainWindowView.AboveWorkAreaLayer = &Layers.ZI_ABOVEWORKAREA.ZPlane;
    MainWindowView.PaintLayer = &SirPaintAlotPlane;
    MainWindowView.Limiter = &LimiterPlane2;
    // The main view is the chain view port's data plane, not the wave designer's.
    MainWindowView.MainView = ChainViewPort.DataPlane.BridgePlane.get();
    MainWindowView.KeyStripBridge = &KeyboardPixelBridge;
    MainWindowView.ChainViewSwitch = &WaveSwitch.SwitchButton;
    MainWindowView.PinOutline = MakePinOutline();
    ApplyViewSettings();
}

} // namespace ZADRIX

namespace ZADRIX
{

// The layers are attached from the bottom up before any plane is attached into them.
void ZadrixPelvonar::AttachMainWindow(IGraphics& g)
{
    g.EnableMouseOver(true);
    // With this flag set, the first PaintTick repaints the gain read-out and sends the scale
    // values again.
    ScaleUpdatePending = true;
    // The gain read-out starts from the current value of the gain parameter.
    GainAdjust = Parameters.Value(kParamGain);
    for (zIndexes::ZIndex* layer : Layers.BottomUp())
        layer->Attach(g);
    WaveDesignerViewPort.Attach(g, -1);
    ChainViewPort.Attach(g, -1);
    WaveDesignerViewPort.HideRequest = 1;
    AttachSirPaintAlot(g);
    AttachInto(g, *KeyboardBridgePlane.BridgePlane, Layers.ZI_WORKAREA);
    // The casts give the braced list a single element type, Plane*, so that it can be deduced.
    for (Plane* p :
         {&LimiterPlane2, static_cast<Plane*>(&GainAdjusterVariable), static_cast<Plane*>(&VelocityVariable),
          &LimiterPlane, &StrokeFillPlane, &ViewControlPlane, &NoteEnvelopeSwitch.SwitchPlane})
        AttachInto(g, *p, Layers.ZI_MASTEROUT);
    for (Plane* p : {&MenuAndOptionsBGPlane, &MenuBorderPlane, &OptionsClosePlane, &OptionsPlane, &AboutPlane,
                     static_cast<Plane*>(&SpeakerButton), static_cast<Plane*>(&KeySnapButton),
                     static_cast<Plane*>(&ShowGridButton), static_cast<Plane*>(&GridAutomaticScalingButton),
                     static_cast<Plane*>(&DecibelScaleButton), static_cast<Plane*>(&ShowOptionsButton),
                     static_cast<Plane*>(&PresetsTabButton), static_cast<Plane*>(&ConfigTabButton),
                     static_cast<Plane*>(&UndoButton), static_cast<Plane*>(&RedoButton),
                     static_cast<Plane*>(&ExportButton)})
        AttachInto(g, *p, Layers.ZI_MENU);
    // The compare panel attaches its own slot buttons in the menu's place in the draw order.
    ComparePanel.Attach(g);
    for (Plane* p : {&LabelAdjusterPlane, static_cast<Plane*>(&LabelAdjusterVariable), &DevicePanel})
        AttachInto(g, *p, Layers.ZI_MENU);
    ViewLoopSelector.Attach(g, -1);
    KeepLengthButton.Attach(&g, -1);
    AttachInto(g, *ChainViewPort.ScalePlane.BridgePlane, Layers.ZI_MENU);
    // IsAttached is set before SetShowOptions runs; once it is true, the background also stops
    // drawing the logo.
    IsAttached = true;
    SetShowOptions(false);
    ChainViewPort.DataBridge.InitView(true, false);
    WaveDesignerViewPort.DataBridge.InitView(true, false);
    UpdateUndoButtons();
    PixelBridgeUpdate();
}

} // namespace ZADRIX
