#include "editor/main_window/z_indexes.h"

#include "editor/main_window/window_bounds.h"
#include "framework/graphics/igraphics.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

namespace
{

// A marker's control. The marker draws nothing, so although its plane is always dirty its
// control asks for no frame of its own: a marker covers the whole window, and asking would
// repaint all of it on every frame.
class MarkerControl final : public Plane::Graphics
{
  public:
    using Plane::Graphics::Graphics;
    bool IsDirty() override { return IControl::IsDirty(); }
    void Draw(IGraphics&) override {}
};

} // namespace

void zIndexes::ZIndex::Construct(Hub* hub, std::string name, IColor color, float number)
{
    HubPtr = hub;
    Name = name;
    Color = color;
    FlashOffset = number;
    ZPlane.ConstructAndRegister(hub, std::move(name), -1, nullptr, nullptr, nullptr, false, false);
    ZPlane.DrawStyleEnabled = false;
    ZPlane.AlwaysDirty = true;
    ZPlane.IgnoreMouse = true;
    if (ZPlane.Control) ZPlane.Control->SetIgnoreMouse(true);
    ZPlane.RemoteFuncs.OnResize.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics&, IControl&, Plane& p, const IRECT&)
        {
            if (LayoutRect* bounds = PlugBounds(HubPtr)) p.Layout->SetRect(bounds->Rect, true);
        }));
}

void zIndexes::ZIndex::Attach(IGraphics& g)
{
    ZPlane.Detach();
    auto* control = new MarkerControl(&ZPlane, ZPlane.Rect(), ZPlane.ParamIdx);
    ZPlane.Control = control;
    ZPlane.Layout->Control = control;
    g.AttachControl(control, kNoTag, "", -1);
}

int zIndexes::ZIndex::Position(const IGraphics& g) const
{
    return ControlPosition(g, ZPlane);
}

void zIndexes::Construct(Hub* hub)
{
    ZI_OPTIONS.Construct(hub, "ZI_OPTIONS", COLOR_BLUE, 0.f);
    ZI_MENU.Construct(hub, "ZI_MENU", COLOR_BLUE, 0.f);
    ZI_MASTEROUT.Construct(hub, "ZI_MASTEROUT", COLOR_YELLOW, 2.f);
    ZI_SIDEPANEL.Construct(hub, "ZI_SIDEPANEL", COLOR_WHITE, 4.f);
    ZI_ABOVEWORKAREA.Construct(hub, "ZI_ABOVEWORKAREA", IColor(255, 148, 0, 211), 6.f);
    ZI_WORKAREA.Construct(hub, "ZI_WORKAREA", COLOR_RED, 7.f);
    ZI_UNDERWORKAREA.Construct(hub, "ZI_UNDERWORKAREA", COLOR_GREEN, 8.f);
}

std::array<zIndexes::ZIndex*, zIndexes::kCount> zIndexes::BottomUp()
{
    return {&ZI_UNDERWORKAREA, &ZI_WORKAREA, &ZI_ABOVEWORKAREA, &ZI_SIDEPANEL,
            &ZI_MASTEROUT,     &ZI_MENU,     &ZI_OPTIONS};
}

int ControlPosition(const IGraphics& g, const Plane& plane)
{
    if (!plane.Control) return -1;
    for (int i = 0; i < g.NControls(); ++i)
        if (g.GetControl(i) == plane.Control) return i;
    return -1;
}

void AttachInto(IGraphics& g, Plane& plane, const zIndexes::ZIndex& layer)
{
    // Taken out first: an old control below the marker would shift it by one.
    plane.Detach();
    plane.Attach(&g, layer.Position(g));
}

} // namespace ZADRIX
