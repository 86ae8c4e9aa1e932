#include "ui/plug_master.h"

#include <algorithm>

namespace ZADRIX
{

float ReferenceLength(const IRECT& editor)
{
    const double W = editor.W(), H = editor.H();
    double unit = W / 100.0;
    if (H < 618.034 * unit) unit = H / 618.034;
    return static_cast<float>(std::min(100.0 * unit, 618.034 * unit));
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
