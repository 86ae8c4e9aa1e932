// The instrument's plug-in class in the one plug-in rig, with what the tests of a whole instance
// share: idle passes until the main chain has rendered, a note played through the audio path and
// the main window opened at once.
#pragma once

#include "framework/graphics/igraphics.h"
#include "plugin/shell/pelvonar_rezi.h"
#include "support/plugin_rig.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace ZADRIX::Testing
{

struct PelvonarRig : PluginRig<PelvonarRezi>
{
    explicit PelvonarRig(Hosting hosting = Hosting::kHosted)
        : PluginRig(static_cast<PelvonarRezi*>(MakePlug()), hosting)
    {
    }
    ZadrixPelvonar& Main() { return *plug->GetMain(); }

    // Idle passes until every load asked for is applied and the chains have rendered all they were
    // asked for, waiting for each render; false when they never settle. A pass may take a load
    // without asking for its render yet (a restore that came before the first pass waits for the
    // next), and the main chain holds its render back while the wave designer's chain renders.
    bool SettleMainChain()
    {
        for (int pass = 0; pass < 50; ++pass)
        {
            Main().OnIdle();
            {
                // The instance's idle thread may run a pass of its own meanwhile.
                std::lock_guard<std::recursive_mutex> lock(Main().Mutex);
                if (Main().LoadsSettled()) return true;
            }
            Main().WaitForRenders();
        }
        return false;
    }
};

// The first sample at which two renders differ; -1 when they are the same.
inline long FirstDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    const auto [at, _] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return at == a.end() && a.size() == b.size() ? -1 : static_cast<long>(at - a.begin());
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
