// Stored wave designer chains and grab texts from outside (host state, presets, pasted devices): any
// text loads without harm, the grab's handles stay in order, and the chain renders finitely.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/chain/chain_renderer.h"
#include "devices/chain/emptied_after_input.h"
#include "devices/wave_select/wave_designer_fixture.h"

namespace
{
bool Ordered(const ZADRIX::PelvonarWaveSelector::WaveGrab& g)
{
    return 0.0 <= g.WaveStart && g.WaveStart <= g.WaveEnd && g.WaveEnd <= 1.0 &&
           g.WaveStart <= g.WaveBlendStart && g.WaveBlendStart <= g.WaveBlendEnd &&
           g.WaveBlendEnd <= g.WaveEnd && g.Wave.WaveBlend >= 0.0 && g.Wave.WaveBlend <= 0.5;
}

bool Finite(const std::vector<double>& v)
{
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ZADRIX;
    using namespace ZADRIX::test;
    const std::string text(reinterpret_cast<const char*>(data), size);

    PelvonarWaveSelector::WaveGrab grab;
    grab.StringToWaveGrab(text);
    if (!Ordered(grab)) std::abort();

    // One instance for the whole run, as the host keeps one: a load replaces its designer chain.
    // A short record and no tail: the render checks what a text can do to it, not its length.
    static DesignerChain* chain = []
    {
        auto* c = new DesignerChain;
        c->designer.SetRecordLength(64);
        c->designer.mTailLength = 0;
        return c;
    }();
    const StorageProcessor::StorageItem root(text, "");
    const StorageProcessor::StorageItem* devices = root.GetSIByTag("QX-Devices", false);
    if (!devices || devices == &root) return 0;
    const EmptiedAfterInput emptied(chain->designer);
    chain->designer.StringToDevices(text, devices);
    (void)chain->designer.DevicesToString();
    for (PelvonarWaveSelector* select : chain->designer.GetAllDevicesOfThisType<PelvonarWaveSelector>())
        if (!Ordered(select->mGrab)) std::abort();
    // Renders cost time in proportion to the devices; a text of many proves nothing more.
    if (chain->designer.GetAllDevices().size() > 6) return 0;
    chain->RenderDesigner();
    for (PelvonarWaveSelector* select : chain->designer.GetAllDevicesOfThisType<PelvonarWaveSelector>())
        if (!Finite(select->mCutCycle) || !Finite(select->mRender->display)) std::abort();
    for (PelvonarWaveDesigner* design : chain->designer.GetAllDevicesOfThisType<PelvonarWaveDesigner>())
    {
        std::vector<double> L, R;
        ChainProcessor::RenderDeviceAlone(*design->mRender, L, R);
        if (!Finite(L) || !Finite(R)) std::abort();
    }
    return 0;
}
