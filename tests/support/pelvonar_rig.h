// The instrument's plug-in class in the one plug-in rig.
#pragma once

#include "framework/graphics/igraphics.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "support/plugin_rig.h"

#include <memory>
#include <mutex>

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

// Opens the editor as a host does and attaches the whole main window at once, as the idle step
// does a moment after the background shows: the test does not wait for that moment.
inline std::unique_ptr<IGraphics> OpenMainWindow(PelvonarRig& rig)
{
    std::unique_ptr<IGraphics> g = rig.plug->OpenGraphics();
    ZadrixPelvonar& main = rig.Main();
    std::lock_guard<std::recursive_mutex> lock(main.Mutex);
    main.BackGroundAttachedAt -= main.AttachDelayMs * 1'000'000;
    main.Attach(*g);
    return g;
}

} // namespace ZADRIX::Testing
