#include "editor/device_page.h"
#include "editor/page_look.h"

#include <utility>

#include "devices/chain/device_manager.h"
#include "devices/chain/device_manager_editor.h"
#include "devices/chain/kept_device.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"
#include "ui/image_manager.h"

namespace ZADRIX
{

namespace
{

// The chain view and the wave designer's view share this rect, and both time axes are laid over
// it, so the two views can take each other's place.
constexpr IRECT kChainViewRect{44, 100, 920, 490};
// The keys of an oscillator's pitch axis, beside the chain view.
constexpr IRECT kKeyStripRect{10, 100, 40, 490};
// An open side panel covers the window's left part, from under the device table down.
constexpr float kSidePanelRight = 430.f;
// The scale strip sits right of the views, 10 pixels wide and as tall as them.
constexpr IRECT kChainScaleRect{920, 100, 930, 490};
constexpr IRECT kDevicePanelRect{940, 100, 1190, 490};
constexpr IRECT kLimiterRect{1000, 4, 1190, 60};
constexpr IRECT kBackRect{1080, 14, 1180, 46};
constexpr IRECT kHintRect{20, 66, 920, 94};
constexpr IRECT kSwitchRect{940, 62, 1190, 96};
// The named layers get this empty rect. They only lend their names and their place in the control
// list; the window points at them.
constexpr IRECT kNowhere{};

// A type that has a class keeps it.
template <int... N> void RegisterKept(DeviceManager& chain, std::integer_sequence<int, N...>)
{
    ((chain.HasDeviceClass(N + 1) ? void() : chain.RegisterDeviceType<KeptDevice<N + 1>>()), ...);
}

} // namespace

DevicePage::DevicePage(Hub& hub, DeviceContext& context, PaletteColors* colors)
    : PageHub(hub), Context(context)
{
    const IRECT whole(0.f, 0.f, hub.EditorWidth(), hub.EditorHeight());
    // The page's own background runs over the editor's full size as read from the hub now. Its
    // gradient goes top to bottom (90°) from the lighter stop to the darker one.
    PlaneStyle panel(0.f, IColor(255, 22, 20, 44), IBlend());
    panel.BGColor =
        GetGradient({{IColor(255, 26, 24, 54), 0.f}, {IColor(255, 10, 10, 22), 1.f}}, 90.f, whole);
    Background.ConstructAndRegister(&hub, "P:DevicePage", -1, &whole, &panel, nullptr, false);

    PlaneStyle view(0.02f, IColor(255, 14, 14, 28), IBlend());
    // Both views start registered; ShowDesignerView hides whichever one is not in use.
    ChainView.ConstructAndRegister(&hub, "P:ChainView", -1, &kChainViewRect, &view, nullptr, false);
    ChainScale.ConstructAndRegister(&hub, "P:ChainScale", -1, &kChainScaleRect, nullptr, nullptr, false);
    // The scales are registered without a style, and drawing it is switched off, so only what is
    // drawn onto them shows.
    ChainScale.DrawStyleEnabled = false;
    PlaneStyle designerView(0.02f, IColor(255, 10, 18, 24), IBlend());
    DesignerView.ConstructAndRegister(&hub, "P:WaveDesignerView", -1, &kChainViewRect, &designerView, nullptr,
                                      false);
    DesignerScale.ConstructAndRegister(&hub, "P:WaveDesignerScale", -1, &kChainScaleRect, nullptr, nullptr,
                                       false);
    DesignerScale.DrawStyleEnabled = false;
    PlaneStyle devicePanel(0.04f, IColor(255, 18, 16, 40), IBlend());
    DevicePanel.ConstructAndRegister(&hub, "P:DevicePanel", -1, &kDevicePanelRect, &devicePanel, nullptr,
                                     false);
    Limiter.ConstructAndRegister(&hub, "P:Limiter", -1, &kLimiterRect, nullptr, nullptr, false);
    Limiter.DrawStyleEnabled = false;
    // These three draw nothing and ignore the mouse, so they never hide or catch input meant for
    // what lies under them. The file drop attaches the range selector right after MasterOut's
    // place in the control list.
    for (auto [plane, name] : {std::pair{&WorkArea, "ZI_WORKAREA"}, std::pair{&SidePanel, "ZI_SIDEPANEL"},
                               std::pair{&MasterOut, "ZI_MASTEROUT"}})
    {
        plane->ConstructAndRegister(&hub, name, -1, &kNowhere, nullptr, nullptr, false);
        plane->DrawStyleEnabled = false;
        plane->IgnoreMouse = true;
    }
    // A transparent plane that carries only text. The colour is set both in TextColor and in the
    // text style's foreground.
    PlaneStyle hint(0.f, IColor(0, 0, 0, 0), IBlend());
    hint.BGOn = false;
    hint.Text = "+ adds a device, a drag moves one; right-click above the tiles to delete them all";
    hint.TextColor = ZadrixColor(IColor(255, 150, 150, 180));
    hint.TextStyle.mFGColor = IColor(255, 150, 150, 180);
    Hint.ConstructAndRegister(&hub, "P:DevicePageHint", -1, &kHintRect, &hint, nullptr, false);
    // Clicks on the hint pass through to the chain view beneath.
    Hint.IgnoreMouse = true;

    Back.Construct(&hub, "B:DeviceBack", -1, &kBackRect, nullptr, nullptr, false, false);
    // Both button states get the same look. On release, the button hides the page through
    // Show(false).
    Back.StateStyles.assign(2, PageButtonLook("Back", IColor(255, 70, 70, 96)));
    Back.RemoteFuncs.MouseUp.push_back(std::make_shared<MouseFunc>(
        [this](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { Show(false); }));

    // The margins are zero and the rect is the chain view's, so data fills the view edge to edge.
    // InitView waits for ConstructEditors, after the chain has its editor.
    TimeAxis.Construct();
    TimeAxis.StartMargin = TimeAxis.EndMargin = 0.f;
    TimeAxis.SetRect(kChainViewRect);
    ViewPort.DataPlane = &ChainView;
    ViewPort.DataBridge = &TimeAxis;
    ViewPort.ScalePlane = &ChainScale;
    ViewPort.ScaleFixed = true;
    ViewPort.ViewPlane = &ChainView;
    DesignerTimeAxis.Construct();
    DesignerTimeAxis.StartMargin = DesignerTimeAxis.EndMargin = 0.f;
    DesignerTimeAxis.SetRect(kChainViewRect);
    DesignerViewPort.DataPlane = &DesignerView;
    DesignerViewPort.DataBridge = &DesignerTimeAxis;
    DesignerViewPort.ScalePlane = &DesignerScale;
    DesignerViewPort.ScaleFixed = true;
    DesignerViewPort.ViewPlane = &DesignerView;
    // The key strip is vertical and inverted. Unlike the time axes, it is started here because no
    // chain editor is involved.
    KeyStrip.Construct();
    KeyStrip.Horizontal = false;
    KeyStrip.Inverted = true;
    KeyStrip.StartMargin = KeyStrip.EndMargin = 0.f;
    KeyStrip.SetRect(kKeyStripRect);
    KeyStrip.InitView(false, false);
    Window.KeyStripBridge = &KeyStrip;
    Window.KeyBoardRect = kKeyStripRect;

    Window.Colors = colors;
    Window.WorkAreaLayer = &WorkArea;
    Window.SidePanelLayer = &SidePanel;
    Window.MasterOutLayer = &MasterOut;
    Window.DevicePanel = &DevicePanel;
    Window.Limiter = &Limiter;
    Window.MainView = &ChainView;
    Window.MenuSidePanelLeft = Window.MenuSidePanelRight = 10.f;
    Window.SidePanelRight = kSidePanelRight;
    Window.WorkAreaTop = kChainViewRect.T;
    // The menu's rect is 200 wide and spans the editor's full height.
    Window.MenuRect = IRECT(0.f, 0.f, 200.f, whole.H());
    Window.PinOutline = MakePinOutline();
    Window.DeviceButtonStyle.IconColor = ZadrixColor(kPageText);
    // Without an image manager, the copy and paste icons stay at the window's defaults.
    if (hub.ImageMan)
    {
        Window.CopyIcon = hub.ImageMan->Load("b_copy.svg", false);
        Window.PasteIcon = hub.ImageMan->Load("b_paste.svg", false);
    }
    // A null colours pointer leaves the controls background with no palette link.
    if (colors) Window.ControlsBackgroundStyle.BGColor.Alias = &(*colors)["Menu.DeviceControls.BG"];

    // From here the chains' context reads this page's window. The destructor sets this pointer
    // back to null.
    Context.Window = &Window;
}

// Call this once the chains exist and before any device is added. Each chain's editor is built for
// its own view port.
void DevicePage::ConstructEditors(DeviceManager& mainChain, DeviceManager& waveDesignerChain)
{
    Chain = &mainChain;
    DesignerChain = &waveDesignerChain;
    DeviceManagerEditor::ConstructFor(mainChain, &ViewPort);
    DeviceManagerEditor::ConstructFor(waveDesignerChain, &DesignerViewPort);
    // Until the device types exist, the menus offer the stand-ins that keep a type's stored
    // element, so that a chain of every type can be built, stored, copied and pasted.
    RegisterKept(mainChain, std::make_integer_sequence<int, kDeviceTypeCount>{});
    RegisterKept(waveDesignerChain, std::make_integer_sequence<int, kDeviceTypeCount>{});
    // The time axes start only now, once their chains have editors.
    TimeAxis.InitView(false, false);
    DesignerTimeAxis.InitView(false, false);
}

IRECT DevicePage::SwitchArea()
{
    return kSwitchRect;
}

// Before ConstructEditors this returns null, because Chain is still null. The designer chain is
// used only when the switch is on and the designer chain has been set.
DeviceManager* DevicePage::ShownChain() const
{
    return Window.ChainViewSwitchState != 0 && DesignerChain ? DesignerChain : Chain;
}

void DevicePage::AddPagePlanes(std::initializer_list<Plane*> planes)
{
    PagePlanes.insert(PagePlanes.end(), planes.begin(), planes.end());
}

void DevicePage::ShowDesignerView(bool designer)
{
    // While the page is hidden, all four planes hide. MainView follows the choice either way, so
    // it is already right when the page next shows.
    for (Plane* plane : {&ChainView, &ChainScale})
        plane->Hide(!Shown || designer);
    for (Plane* plane : {&DesignerView, &DesignerScale})
        plane->Hide(!Shown || !designer);
    Window.MainView = designer ? &DesignerView : &ChainView;
}

DevicePage::~DevicePage()
{
    // Release runs first, while the page's planes and editors still exist, so both chains' editors
    // come off the graphics before the pointers below are cleared.
    Release();
    // The chains outlive the page: they must not read its window or view any more.
    Context.Window = nullptr;
    if (Chain && Chain->mEditor) Chain->mEditor->ViewPort = nullptr;
    if (DesignerChain && DesignerChain->mEditor) DesignerChain->mEditor->ViewPort = nullptr;
}

// The page's own planes attach first, then the other owners' planes. Show(Shown) then reapplies
// hiding and attaches the shown chain's editor if the page is visible.
void DevicePage::Attach(IGraphics& g)
{
    Graphics = &g;
    for (Plane* plane :
         {&Background, &ChainView, &ChainScale, &DesignerView, &DesignerScale, &Hint, &DevicePanel, &WorkArea,
          &SidePanel, &Limiter, static_cast<Plane*>(&Back), &MasterOut})
        plane->Attach(&g, -1);
    for (Plane* plane : PagePlanes)
        plane->Attach(&g, -1);
    Show(Shown);
}

void DevicePage::Release()
{
    // Release does nothing when the page is not attached. It removes both chains' editors, not
    // only the shown one, so neither stays on a closing editor.
    if (!Graphics) return;
    for (DeviceManager* chain : {Chain, DesignerChain})
        if (chain && chain->mEditor) chain->mEditor->Remove(Graphics);
    for (Plane* plane : PagePlanes)
        plane->Detach();
    for (Plane* plane :
         {&Background, &ChainView, &ChainScale, &DesignerView, &DesignerScale, &Hint, &DevicePanel, &WorkArea,
          &SidePanel, &Limiter, static_cast<Plane*>(&Back), &MasterOut})
        plane->Detach();
    Graphics = nullptr;
}

void DevicePage::Show(bool show)
{
    // The chain views and scales are left out of this list; ShowDesignerView at the end hides or
    // shows them.
    Shown = show;
    for (Plane* plane : {&Background, &Hint, &DevicePanel, &WorkArea, &SidePanel, &Limiter,
                         static_cast<Plane*>(&Back), &MasterOut})
        plane->Hide(!show);
    // The switch's owner shows its planes on its next idle step.
    if (!show)
        for (Plane* plane : PagePlanes)
            plane->Hide(true);
    ShowDesignerView(Window.ChainViewSwitchState != 0);
    DeviceManager* shown = ShownChain();
    // Without graphics, a shown chain or that chain's editor, only the planes change.
    if (!Graphics || !shown || !shown->mEditor) return;
    if (show)
        shown->mEditor->Attach(Graphics);
    else
        shown->mEditor->Remove(Graphics);
}

} // namespace ZADRIX
