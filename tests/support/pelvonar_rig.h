// The instrument's plug-in class in the one plug-in rig, with what the tests of a whole instance
// share: a home folder of the test's own, idle passes until the main chain has rendered, and a
// note played through the audio path.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/shell/pelvonar_rezi.h"
#include "support/plugin_rig.h"
#include "support/temp_folder.h"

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

// HOME in a folder of the test's own: no options file of the user's decides the first sound.
struct OwnHome
{
    explicit OwnHome(const char* name) : folder(name)
    {
        setenv("HOME", folder.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    test::TempFolder folder;
};

// Idle passes until the main chain has nothing more to render, waiting for each render; false when
// it kept rendering.
inline bool SettleMainChain(ZadrixPelvonar& main)
{
    Processor& p = main.MainChain.mProcessor;
    for (int pass = 0; pass < 50; ++pass)
    {
        main.OnIdle();
        if (!p.mRendering && !p.mRenderRequested) return true;
        p.WaitForRender();
    }
    return false;
}

// n samples of the audio path's two outputs with a note at the first.
inline void PlayNote(ZadrixPelvonar& main, ITimeInfo& timeInfo, int n, std::vector<sample>& left,
                     std::vector<sample>& right)
{
    main.ProcessMidiMsg(IMidiMsg(0, 0x90, 36, 127));
    left.assign(static_cast<std::size_t>(n), 0.0);
    right.assign(static_cast<std::size_t>(n), 0.0);
    sample* outs[2] = {left.data(), right.data()};
    for (int i = 0; i < n; ++i)
    {
        main.UpdateSyncEngine(timeInfo, i, n);
        main.ProcessAudio(i, nullptr, outs, 2);
    }
}

} // namespace ZADRIX::Testing
