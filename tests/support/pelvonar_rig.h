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

    // Idle passes until the main chain has rendered all it was asked for, waiting for each
    // render; false when it never settles.
    bool SettleMainChain()
    {
        Processor& render = Main().MainChain.mProcessor;
        for (int pass = 0; pass < 50; ++pass)
        {
            Main().OnIdle();
            if (!render.mRendering && !render.mRenderRequested) return true;
            render.WaitForRender();
        }
        return false;
    }
};

} // namespace ZADRIX::Testing
