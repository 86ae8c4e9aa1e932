/*
 * Builds the plane that spans the whole editor and the overlays under it, and sizes text by the
 * editor. Construct registers the plane, adds the PlugBounds child node, sizes both nodes to the
 * editor and turns the plane's own drawing off. Attach then puts the plane's control and a
 * mouse-blind listener into the graphics, and the listener forwards resizes and rescales to
 * EditorResizeFunc.
 */
#include "ui/plug_master.h"

#include <algorithm>

#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/layout_manager.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

float ReferenceLength(const IRECT& editor)
{
    const double W = editor.W(), H = editor.H();
    double unit = W / 100.0;
    // The unit is one hundredth of the width unless the height is the tighter side, and the result
    // is 100 units. A 1000 x 800 editor gives a unit of 800 / 618.034 ≈ 1.294 and a length of
    // about 129.4.
    if (H < 618.034 * unit) unit = H / 618.034;
    return std::min(static_cast<float>(100.0 * unit), static_cast<float>(618.034 * unit));
}

void ConstructOverlay(Plane& overlay, Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                      const PlaneStyle* style)
{
    LayoutRect* parent = hub && hub->Master ? &hub->Master->Node() : nullptr;
    overlay.ConstructAndRegister(hub, name, paramIdx, rect, style, parent, false);
    overlay.DrawStyleEnabled = false;
    overlay.AlwaysDirty = true;
}

PlugMaster::PlugBoundsListener::PlugBoundsListener(Hub* hub) : IControl(IRECT(0, 0, 1, 1)), ListenerHub(hub)
{
    // Ignoring the mouse keeps this 1 x 1 control from taking clicks meant for the planes.
    SetIgnoreMouse(true);
}

void PlugMaster::PlugBoundsListener::Notify()
{
    if (ListenerHub && ListenerHub->Master && ListenerHub->Master->EditorResizeFunc)
        ListenerHub->Master->EditorResizeFunc();
}

void PlugMaster::PlugBoundsListener::OnRescale()
{
    Notify();
}

void PlugMaster::PlugBoundsListener::OnResize()
{
    Notify();
}

PlugMaster::PlugMaster(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                       const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved)
{
    Construct(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
}

void PlugMaster::Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                           const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved)
{
    HubPtr = hub;
    MasterPlane.ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    MasterPlane.Layout->AddChildLayoutRect(PlugBoundsRect, true);
    if (hub && hub->LayoutMan) hub->LayoutMan->LoadFor(*PlugBoundsRect);
    RemoteFunctions();
    // The size comes from the first source present: the live UI times its draw scale, then the
    // hub's editor size, then the design size.
    int width = kEditorDesignWidth, height = kEditorDesignHeight;
    if (IGraphics* g = hub ? hub->GetUI() : nullptr)
    {
        width = static_cast<int>(static_cast<float>(g->Width()) * g->GetDrawScale());
        height = static_cast<int>(static_cast<float>(g->Height()) * g->GetDrawScale());
    }
    else if (hub)
    {
        width = static_cast<int>(hub->EditorWidth());
        height = static_cast<int>(hub->EditorHeight());
    }
    const IRECT bounds(0.f, 0.f, static_cast<float>(width), static_cast<float>(height));
    MasterPlane.Layout->SetRect(bounds, true);
    PlugBoundsRect->Name = name + ":PlugBounds";
    PlugBoundsRect->SetRect(bounds, true);
    MasterPlane.Layered = false;
    MasterPlane.DrawEnabled = false;
    MasterPlane.DrawStyleEnabled = false;
}

void PlugMaster::Attach(IGraphics& g, int z)
{
    MasterPlane.Attach(&g, z);
    g.AttachControl(new PlugBoundsListener(HubPtr), kNoTag, "", -1);
}

float PlugMaster::GetTextSize(float size) const
{
    // A reference length of 129.4 gives about 32.35 for size 1.
    return size * 0.25f * ReferenceLength(PlugBoundsRect->Rect);
}

} // namespace ZADRIX
