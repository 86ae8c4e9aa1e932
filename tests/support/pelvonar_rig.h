// The instrument's plug-in class in the one plug-in rig.
#pragma once

#include "plugin/shell/pelvonar_rezi.h"
#include "support/plugin_rig.h"

namespace ZADRIX::Testing
{

struct PelvonarRig : PluginRig<PelvonarRezi>
{
    explicit PelvonarRig(Hosting hosting = Hosting::kHosted)
        : PluginRig(static_cast<PelvonarRezi*>(MakePlug()), hosting)
    {
    }
    ZadrixPelvonar& Main() { return *plug->GetMain(); }
};

} // namespace ZADRIX::Testing
