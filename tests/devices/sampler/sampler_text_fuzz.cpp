// Stored chains with samplers from outside (host state, presets, pasted devices): any text loads
// without harm, writes itself back, and renders to finite samples; stored modifier values of any
// size cost only the samples the output holds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/chain/emptied_after_input.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/sampler/sampler_model.h"

namespace
{
constexpr std::size_t kMaxRenderedDevices = 12;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ZADRIX;
    using namespace ZADRIX::test;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The library holds one sample, whose id a text may name.
    static SampleLibrary library = []
    {
        SampleLibrary l;
        std::vector<double> left(300), right(300);
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            left[i] = std::sin(0.1 * static_cast<double>(i));
            right[i] = -0.5 * left[i];
        }
        l.AddSampleToLibrary("fuzz.wav", 44100, left, right);
        return l;
    }();
    // One instance for the whole run, as the host keeps one: loads replace its chain. A few
    // samples and no tail: the render checks what a text can do to it, not its length.
    static EffectChainBase* chain = []
    {
        auto* c = new EffectChainBase(8, 48000.0);
        c->main.mTailLength = 0;
        c->context.Samples = &library;
        c->main.RegisterDeviceType<PelvonarSampler>();
        return c;
    }();
    const EmptiedAfterInput emptied(chain->main);
    const StorageProcessor::StorageItem root(text, "");
    const StorageProcessor::StorageItem* devices = root.GetSIByTag("QX-Devices", false);
    chain->main.StringToDevices(text, devices && devices != &root ? devices : &root);
    (void)chain->main.DevicesToString();

    if (chain->main.GetAllDevices().size() > kMaxRenderedDevices) return 0;
    const Stereo out = chain->Render();
    if (!AllFinite(out.L) || !AllFinite(out.R)) std::abort();
    return 0;
}
