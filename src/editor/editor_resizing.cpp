// Editor resizing: the size limits, the deferred resize to a stored size, and the layout of the
// main window for every new size.
#include "editor/editor_resizing.h"

#include <algorithm>

#include "framework/graphics/igraphics.h"
#include "framework/x11/x11_display.h"
#include "plugin/zadrix_pelvonar.h"
#include "ui/context_menu.h"
#include "ui/cursor_animation.h"
#include "ui/hub.h"
#include "ui/notice.h"
#include "ui/plug_master.h"
#include "ui/tool_tips.h"

namespace ZADRIX
{

void DisplayLimits(int displayWidth, int displayHeight, float windowScale, int& limitWidth, int& limitHeight)
{
    const float s = windowScale > 0.f ? windowScale : 1.f;
    // Computed in single precision, as the rule asks.
    auto limit = [s](int side)
    {
        if (side <= 0) return 0;
        const float inUnits = static_cast<float>(static_cast<int>(static_cast<float>(side) / s));
        return static_cast<int>(inUnits * 0.95f);
    };
    limitWidth = limit(displayWidth);
    limitHeight = limit(displayHeight);
}

bool ConstrainEditorSize(int& width, int& height, int displayWidth, int displayHeight, float windowScale)
{
    int w = width, h = height;
    h = std::min(h, w);
    w = std::max(w, 600);
    h = std::max(h, 250);
    int limitW = 0, limitH = 0;
    DisplayLimits(displayWidth, displayHeight, windowScale, limitW, limitH);
    if (limitW > 0 && limitH > 0)
    {
        w = std::min(w, limitW);
        h = std::min(h, limitH);
    }
    if (w == width && h == height) return true;
    width = w;
    height = h;
    return false;
}

namespace
{
// The display the editor is limited to, in device pixels (the monitor holding the editor's
// window, else the main display), and the window's scale.
void CurrentDisplay(const Hub& hub, int& width, int& height, float& scale)
{
    const IGraphics* g = hub.GetUI();
    IGraphicsPlatform* platform = g ? g->GetPlatform() : nullptr;
    if (!platform || !platform->PlatformDisplaySize(width, height)) GetMainDisplaySize(width, height);
    scale = g ? g->GetPlatformWindowScale() : 1.f;
    if (!(scale > 0.f)) scale = 1.f;
}
} // namespace

bool ZadrixPelvonar::ConstrainEditorResize(int& width, int& height) const
{
    int displayW = 0, displayH = 0;
    float scale = 1.f;
    CurrentDisplay(*HubPtr, displayW, displayH, scale);
    return ConstrainEditorSize(width, height, displayW, displayH, scale);
}

bool ZadrixPelvonar::DeferredEditorResize()
{
    IGraphics* g = HubPtr->GetUI();
    if (!g || !BackGroundPlane.Control) return false;
    int w = HubPtr->EditorDelegate ? HubPtr->EditorDelegate->GetEditorWidth() : kEditorDesignWidth;
    int h = HubPtr->EditorDelegate ? HubPtr->EditorDelegate->GetEditorHeight() : kEditorDesignHeight;
    int displayW = 0, displayH = 0;
    float scale = 1.f;
    CurrentDisplay(*HubPtr, displayW, displayH, scale);
    int limitW = 0, limitH = 0;
    DisplayLimits(displayW, displayH, scale, limitW, limitH);
    if (limitW > 0 && limitH > 0)
    {
        w = std::min(w, limitW);
        h = std::min(h, limitH);
    }
    ConstrainEditorResize(w, h);
    g->Resize(w, h, 1.f, true);
    return true;
}

void ZadrixPelvonar::OnEditorResize(int width, int height, bool)
{
    IGraphics* g = HubPtr->GetUI();
    if (!g) return;
    // The editor delegate keeps the size (the state text's "PlugWindowSize"); every resize of the
    // graphics context has stored it there already.
    if (HubPtr->EditorDelegate && (HubPtr->EditorDelegate->GetEditorWidth() != width ||
                                   HubPtr->EditorDelegate->GetEditorHeight() != height))
        HubPtr->EditorDelegate->SetEditorSize(width, height);
    const IRECT bounds(0.f, 0.f, static_cast<float>(width), static_cast<float>(height));
    PlugMaster& master = *HubPtr->Master;
    master.Node().SetRect(bounds, true);
    master.PlugBoundsRect->SetRect(bounds, true);
    SetPlugBounds(master.PlugBoundsRect->Rect);
    // The scale strip's colour runs down the window's height.
    const IRECT& b = master.PlugBoundsRect->Rect;
    const IPattern strip = IPattern::CreateLinearGradient(
        b.MW(), b.T, b.MW(), b.B,
        {{WebColor("#007d8f"), 0.f}, {WebColor("#00fab8"), 0.5f}, {WebColor("#007d8f"), 1.f}});
    ChainViewPort.ScaleSliderColor = ZadrixColor("", strip, IBlend(), ZadrixColor::kDefaultAngle);
    WaveDesignerViewPort.ScaleSliderColor = ChainViewPort.ScaleSliderColor;
    State.WorkStateChanged = true;
    State.InterfaceChanged = true;
    State.SamplesChanged = true;
    State.SamplesCheckPending = true;
    State.PublishStateCache(false);
    State.LoadRenderPending = false;
}

void ZadrixPelvonar::SetPlugBounds(const IRECT& bounds)
{
    if (!ActiveViewPort || !ActiveViewPort->DataPlane.BridgePlane) return;
    DataPixelBridge& bridge = ActiveViewPort->DataBridge;
    // A view the user has not zoomed or moved follows the new size as a whole.
    const bool untouched = bridge.IsVirgin(kUntouchedViewTolerance);

    // The data view under the header, whose height grows with the interface's scaling.
    const float k = std::clamp(Settings.UIScaling * LayoutFactors[0], 1.f, 2.f);
    IRECT data = bounds;
    data.T += bounds.H() * LayoutFactors[1] * k;
    ActiveViewPort->DataPlane.BridgePlane->Layout->SetRect(data, true);
    PixelBridgeUpdate();
    UpdateGridLines(false);

    // The options panel between the menu and the master-out block.
    const IRECT W = HubPtr->Master->PlugBoundsRect->Rect;
    const float m = 0.024f * std::min(W.W(), W.H());
    const float left = std::min(W.L + 0.6f * W.W(), std::max(MenuRect.R, W.L + m));
    const float top = std::max(W.T + m, std::min(W.T + 0.25f * W.H(), ShowOptionsButton.Rect().T));
    const float right = std::max(W.R - 0.2f * W.W(), left);
    OptionsPlane.Layout->SetRect(IRECT(left, top, right, W.B - m), true);
    UpdateSubMenuButtons();
    OptionsClosePlane.Layout->SetRect(IRECT(right, LimiterPlane2.Rect().B, W.R, W.B), true);

    if (untouched) bridge.InitView(true, false);
}

void ZadrixPelvonar::PlugMasterReAttach()
{
    IGraphics* g = HubPtr->GetUI();
    if (!g) return;
    Hub& hub = *HubPtr;
    // The cursor's arrows show only while an animation runs: an idle overlay over the whole window
    // would repaint all of it on every frame.
    const bool arrows = hub.Cursor && hub.Cursor->Overlay.Control;
    if (hub.Notices) hub.Notices->Overlay.Detach();
    if (hub.Menu) hub.Menu->Overlay.Detach();
    if (hub.Cursor) hub.Cursor->Overlay.Detach();
    if (hub.Tips) hub.Tips->Overlay.Detach();
    // A notice stands above everything the window brought and below the menu, the cursor's arrows
    // and the tool tips, which the user brings up over it and which end the control list.
    if (hub.Notices) hub.Notices->Attach(g, -1);
    if (hub.Menu) hub.Menu->Attach(g, -1);
    if (arrows) hub.Cursor->Overlay.Attach(g, -1);
    if (hub.Tips) hub.Tips->Attach(g, -1);
}

} // namespace ZADRIX
