#include "ui/plug_master.h"

#include <algorithm>

#include "ui/hub.h"

namespace ZADRIX
{

float ReferenceLength(const IRECT& editor)
{
    const double W = editor.W(), H = editor.H();
    double unit = W / 100.0;
    if (H < 618.034 * unit) unit = H / 618.034;
    return static_cast<float>(std::min(100.0 * unit, 618.034 * unit));
}

void ConstructOverlay(Plane& overlay, Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                      const PlaneStyle* style)
{
    LayoutRect* parent = hub && hub->Master ? &hub->Master->Node() : nullptr;
    overlay.ConstructAndRegister(hub, name, paramIdx, rect, style, parent, false);
    overlay.DrawStyleEnabled = false;
    overlay.AlwaysDirty = true;
}

PlugMaster::PlugMaster(Hub* hub, const std::string& name)
{
    MasterPlane.ConstructAndRegister(hub, name, -1, nullptr, nullptr, nullptr, true);
}

float PlugMaster::GetTextSize() const
{
    return ReferenceLength(MasterPlane.Rect()) * 0.25f;
}

} // namespace ZADRIX
