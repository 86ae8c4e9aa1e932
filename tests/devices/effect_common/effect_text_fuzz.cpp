// Stored chains of effect devices from outside (host state, presets, pasted devices): any text
// loads without harm, and a chain of a few devices renders to finite samples.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/chain/emptied_after_input.h"
#include "devices/clipper/clipper_model.h"
#include "devices/disperser/disperser_model.h"
#include "devices/distortion/distortion_model.h"
#include "devices/effect_common/effect_fixture.h"
#include "devices/envelope/envelope_model.h"
#include "devices/pitch/pitch_model.h"
#include "devices/room/room_model.h"
#include "devices/saturator/saturator_model.h"
#include "devices/tool/tool_model.h"

namespace
{
// Renders cost time in proportion to the devices; a text of hundreds of them proves nothing more.
constexpr std::size_t kMaxRenderedDevices = 12;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ZADRIX;
    using namespace ZADRIX::test;
    // One instance for the whole run, as the host keeps one: loads replace its chain. A few
    // samples and no tail: the render checks what a text can do to it, not its length.
    static EffectChainBase* chain = []
    {
        auto* c = new EffectChainBase(8, 48000.0);
        c->main.mTailLength = 0;
        c->main.RegisterDeviceType<PelvonarClipper>();
        c->main.RegisterDeviceType<PelvonarDisperser>();
        c->main.RegisterDeviceType<PelvonarDistortion>();
        c->main.RegisterDeviceType<PelvonarEnvelope>();
        c->main.RegisterDeviceType<PelvonarPitch>();
        c->main.RegisterDeviceType<PelvonarRoom>();
        c->main.RegisterDeviceType<PelvonarSaturator>();
        c->main.RegisterDeviceType<PelvonarTool>();
        return c;
    }();
    const EmptiedAfterInput emptied(chain->main);
    const std::string text(reinterpret_cast<const char*>(data), size);

    const StorageProcessor::StorageItem root(text, "");
    const StorageProcessor::StorageItem* devices = root.GetSIByTag("QX-Devices", false);
    chain->main.StringToDevices(text, devices && devices != &root ? devices : &root);
    (void)chain->main.DevicesToString();

    if (chain->main.GetAllDevices().size() > kMaxRenderedDevices) return 0;
    if (chain->Source()) chain->Play(Sine(300.0, 48000.0, static_cast<std::size_t>(chain->Length()), 0.9));
    const Stereo out = chain->Render();
    if (!AllFinite(out.L) || !AllFinite(out.R)) std::abort();
    return 0;
}
