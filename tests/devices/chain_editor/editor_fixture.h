// A device chain with its editor on a headless graphics context: the instance's hub, the
// window's layer planes and panels under their names, the chain view, and a test class for
// every device type.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../ui/headless_editor.h"
#include "../chain/chain_fixture.h"
#include "curves/data_pixel_bridge.h"
#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_frame_editor.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/device_types.h"
#include "plugin/engine/sync_engine.h"
#include "theme/palette/palette.h"
#include "ui/context_menu.h"
#include "ui/image_manager.h"
#include "ui/plane_graphics.h"
#include "ui/tool_tips.h"

namespace ZADRIX::test
{

// A device of any type: a generator gives a level of 1 on every sample, an effect halves what it
// receives. It records the weight its controls were last drawn at.
template <int N> class AnyDevice : public PelvonarDevice
{
  public:
    // The device type number this class stands for, which is simply the template argument.
    static constexpr int kDeviceType = N;

    // Decides generator or effect first, then builds the base device under the type's tag, handing
    // over this object and its render state, and only then installs the process step.
    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
    {
        // Only oscillator, wave designer and sampler count as generators; every other type number
        // is treated as an effect.
        mRender.mIsEffect = !(N == kOscillator || N == kWaveDesigner || N == kSampler);
        ConstructDevice(hub, std::string(FindDeviceType(N)->Tag), -1, nullptr, nullptr, nullptr, false, false,
                        static_cast<Type>(N), this, &mRender, main, manager);
        // Rewrites the output buffers in place: an effect halves each sample of both channels (0.8
        // becomes 0.4), a generator overwrites both with 1.0 whatever they held.
        mRender.ProcessThread = [this]
        {
            // Bounded by the left buffer only, so the right buffer must be at least as long as the
            // left.
            for (std::size_t i = 0; i < mRender.mOutL.size(); ++i)
            {
                if (mRender.mIsEffect)
                {
                    mRender.mOutL[i] *= 0.5;
                    mRender.mOutR[i] *= 0.5;
                }
                else
                    mRender.mOutL[i] = mRender.mOutR[i] = 1.0;
            }
        };
    }

    // The stored text carries the type number, so devices of different types store different
    // texts.
    std::string DeviceToString() override { return MakeStorageString("AnyDevice", NumToString(N)); }
    // Only records the weight, so tests can read back what the editor last asked for.
    void SetControlsDrawWeight(float weight) override { LastControlsWeight = weight; }

    // -1 means the controls have not been drawn at any weight yet.
    float LastControlsWeight = -1.f;
    DeviceDSP mRender;
};

// The sequence runs 0..count-1 while type numbers start at 1, hence N + 1; with a count of 3 this
// registers AnyDevice<1>, <2> and <3>, then the band split after them.
template <int... N> void RegisterAny(DeviceManager& chain, std::integer_sequence<int, N...>)
{
    (chain.RegisterDeviceType<AnyDevice<N + 1>>(), ...);
    // The band split keeps its bands as sub-chains of its row.
    chain.RegisterDeviceType<TestBandSplit>();
}

inline void RegisterEveryType(DeviceManager& chain)
{
    RegisterAny(chain, std::make_integer_sequence<int, kDeviceTypeCount>{});
}

// A plane that only marks a place in the control list or on the window.
inline void MakeMarker(Plane& plane, Hub& hub, const std::string& name, const IRECT& rect)
{
    // Registers the plane with the hub under the given name, at the given rectangle.
    plane.ConstructAndRegister(&hub, name, -1, &rect, nullptr, nullptr, false);
    // Markers draw no style and let mouse events pass, so they only reserve a place.
    plane.DrawStyleEnabled = false;
    plane.IgnoreMouse = true;
}

struct EditorFixture
{
    static constexpr double kRate = 48000.0;

    // The record length goes to the main chain only; the wave designer's chain keeps its own.
    explicit EditorFixture(int recordLength = 1000)
    {
        Hub& hub = editor.hub;
        // The sync engine gets its processor before the hub is pointed at it.
        sync.SetProcessor(&processor);
        hub.Sync = &sync;
        hub.Menu = std::make_unique<ContextMenu>(&hub, "ContextMenu");
        hub.Tips = std::make_unique<ToolTips>(&hub, "ToolTips");
        hub.ImageMan = std::make_unique<ImageManager>();
        // Tooltips are captured into tipRect and tipText instead of being drawn, so tests can read
        // the last one requested.
        hub.SetToolTip = [this](const IRECT& r, const std::string& text)
        {
            tipRect = r;
            tipText = text;
        };

        // Chain view spans x 10..930, its scale 930..940 and the device panel starts at 940; the
        // work area, side panel and master-out layers get empty rectangles.
        MakeMarker(devicePanel, hub, "P:DevicePanel", IRECT(940.f, 70.f, 1190.f, 490.f));
        MakeMarker(limiter, hub, "P:Limiter", IRECT(900.f, 4.f, 1190.f, 60.f));
        MakeMarker(workArea, hub, "ZI_WORKAREA", IRECT());
        MakeMarker(sidePanel, hub, "ZI_SIDEPANEL", IRECT());
        MakeMarker(masterOut, hub, "ZI_MASTEROUT", IRECT());
        MakeMarker(dataPlane, hub, "P:ChainView", IRECT(10.f, 70.f, 930.f, 490.f));
        MakeMarker(scalePlane, hub, "P:ChainScale", IRECT(930.f, 70.f, 940.f, 490.f));
        MakeMarker(viewPlane, hub, "P:ChainViewPort", IRECT(10.f, 70.f, 930.f, 490.f));
        // With both margins zero the main view's data-to-pixel mapping covers the chain view
        // plane's full width.
        mainView.Construct();
        mainView.StartMargin = mainView.EndMargin = 0.f;
        mainView.SetRect(dataPlane.Rect());
        viewPort.DataPlane = &dataPlane;
        viewPort.DataBridge = &mainView;
        viewPort.ScalePlane = &scalePlane;
        viewPort.ScaleFixed = true;
        viewPort.ViewPlane = &viewPlane;

        window.Colors = &colors;
        window.WorkAreaLayer = &workArea;
        window.SidePanelLayer = &sidePanel;
        window.MasterOutLayer = &masterOut;
        window.DevicePanel = &devicePanel;
        window.Limiter = &limiter;
        window.WorkAreaTop = 70.f;
        window.MenuRect = IRECT(0.f, 0.f, 200.f, 500.f);
        window.PinOutline = MakePinOutline();

        // The context must be filled before either chain is constructed, since both chains are
        // handed its address.
        context.MainChain = &main;
        context.WaveDesignerChain = &designer;
        context.Window = &window;
        // The main chain is built with the last flag false and the wave designer's chain with it
        // true; both editors share the one viewport.
        main.Construct(&hub, &context, &mainView, DefaultPlaneStyle(), false);
        DeviceManagerEditor::ConstructFor(main, &viewPort);
        designer.Construct(&hub, &context, &designerView, DefaultPlaneStyle(), true);
        DeviceManagerEditor::ConstructFor(designer, &viewPort);
        // Device types are registered only after each chain and its editor exist.
        RegisterEveryType(main);
        RegisterEveryType(designer);
        main.SetRecordLength(recordLength);
        // The view is initialised after the record length is set.
        mainView.InitView(false, false);
    }

    ~EditorFixture()
    {
        // Runs before any member is destroyed, so both chains' process threads stop while every
        // plane and view they use still exists.
        designer.TerminateProcessThread();
        main.TerminateProcessThread();
    }

    // Opens the editor and attaches the window's markers and the main chain, as the window would.
    IGraphics& Open()
    {
        // Markers are attached before the chain editor and the menu; the view plane is left
        // unattached.
        IGraphics& g = editor.Open();
        for (Plane* plane :
             {&dataPlane, &scalePlane, &devicePanel, &workArea, &sidePanel, &masterOut, &limiter})
            plane->Attach(&g, -1);
        main.mEditor->Attach(&g);
        editor.hub.Menu->Attach(&g, -1);
        // Lays out at once so tests can use rectangles straight after opening.
        Layout();
        return g;
    }

    // Lays the table and every device out and draws a frame, so that every tile knows its rectangles.
    void Layout()
    {
        // Bounds first, then the table's row rectangles, which the device layout below reads.
        main.mEditor->UpdateBounds();
        main.mDeviceTable.UpdateVarRects();
        // With a graphics context the drawn frame places every tile; without one each device's
        // editor frame is updated straight from its row rectangle, and devices with no row are
        // skipped.
        if (editor.graphics)
        {
            editor.G().SetAllControlsDirty();
            editor.Frame();
        }
        else
            for (PelvonarDevice* device : main.GetAllDevices())
                if (const VarTable::VarPtr row = main.GetVariableByDevice(device))
                    device->EditorFrame()->UpdatGUIVariables(row->Rect);
    }

    template <int N> AnyDevice<N>* Add(PelvonarDevice* parent = nullptr, DeviceManager* chain = nullptr)
    {
        // Defaults to the main chain; a null parent adds at the top level.
        DeviceManager& target = chain ? *chain : main;
        // AddDevice returns the base pointer, so it is cast back to the concrete test type.
        return static_cast<AnyDevice<N>*>(target.AddDevice<AnyDevice<N>>(-1, parent, false));
    }

    // Runs idle steps until a request has been answered by a settled hand-over.
    bool Settle(DeviceManager& target)
    {
        // Remembers any hand-over seen during the steps, even if a later step settles nothing.
        bool handedOver = false;
        for (int step = 0; step < 100; ++step)
        {
            target.OnIdle();
            const Processor::Outcome outcome = target.mProcessor.Process();
            handedOver = handedOver || outcome.HandedOver;
            // A settled outcome ends the wait at once with success.
            if (outcome.Settled) return true;
            // Nothing requested and nothing rendering means no answer will come, so the result is
            // just whether a hand-over happened.
            if (!target.mProcessor.mRenderRequested && !target.mProcessor.mRendering) return handedOver;
            target.mProcessor.WaitForRender();
        }
        // After 100 steps without settling, the result again falls back to whether any hand-over
        // was seen.
        return handedOver;
    }

    // The plane owning each control of the graphics context, in drawing order (bottom first).
    std::vector<const Plane*> ControlOwners()
    {
        std::vector<const Plane*> owners;
        IGraphics& g = editor.G();
        // One entry per control, with nullptr for controls that are not plane graphics, so indices
        // match the context's control indices.
        for (int i = 0; i < g.NControls(); ++i)
            if (auto* control = dynamic_cast<Plane::Graphics*>(g.GetControl(i)))
                owners.push_back(control->OwnerPlane);
            else
                owners.push_back(nullptr);
        return owners;
    }

    int IndexOf(const Plane& plane) { return DeviceManagerEditor::IndexOf(editor.graphics.get(), &plane); }

    // The device must have a row in the main chain's table; otherwise this dereferences a null
    // row.
    IRECT RowRect(PelvonarDevice* device) { return main.GetVariableByDevice(device)->Rect; }

    HeadlessEditor editor;
    RateProcessor processor{kRate};
    SyncEngine sync;
    PaletteColors colors;
    ChainWindow window;
    Plane devicePanel, limiter, workArea, sidePanel, masterOut, dataPlane, scalePlane, viewPlane;
    DataPixelBridge mainView, designerView;
    ChainViewPort viewPort;
    DeviceContext context;
    DeviceManager main, designer;
    IRECT tipRect;
    std::string tipText;
};

inline IMouseMod Left()
{
    // IMouseMod's leading flags are left, right and shift, so these give a left click, a right
    // click and a shift-left click.
    return IMouseMod(true);
}
inline IMouseMod Right()
{
    return IMouseMod(false, true);
}
inline IMouseMod ShiftLeft()
{
    return IMouseMod(true, false, true);
}

} // namespace ZADRIX::test
