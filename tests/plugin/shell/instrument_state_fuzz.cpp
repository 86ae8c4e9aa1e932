// Any text handed over as the instrument's state, restored into one activated instance with its
// real devices, then a few samples of a note played: never a crash, a hang or a leak, the output
// stays finite, and the instance saves a well-formed chunk afterwards. One instance takes every
// input, as a host keeps one for every project it opens, so each input costs a restore only.
#include "plugin/shell/pelvonar_rezi.h"
#include "plugin/zadrix_pelvonar.h"

#include "host/plugin_instance.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using namespace ZADRIX;

void Check(bool ok)
{
    if (!ok) std::abort();
}

struct Instance
{
    Instance()
    {
        plug = static_cast<PelvonarRezi*>(MakePlug());
        std::string error;
        host = Host::PluginInstance::Adopt(static_cast<Steinberg::Vst::IComponent*>(plug), error);
        Check(host && host->Setup(48000.0, 64, false) && host->Activate());
    }
    PelvonarRezi* plug = nullptr;
    std::unique_ptr<Host::PluginInstance> host;
};

std::vector<uint8_t> Chunk(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(4);
    const auto length = static_cast<int32_t>(size);
    std::memcpy(bytes.data(), &length, 4);
    bytes.insert(bytes.end(), data, data + size);
    const double params[6] = {0.0, 100.0, 1.0, 50.0, 50.0, 30.0};
    const auto* p = reinterpret_cast<const uint8_t*>(params);
    bytes.insert(bytes.end(), p, p + sizeof params);
    bytes.insert(bytes.end(), 4, 0);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Instance instance;
    Host::PluginInstance& host = *instance.host;
    ZadrixPelvonar& main = *instance.plug->GetMain();

    Check(host.SetState(Chunk(data, size)) == Steinberg::kResultOk);
    {
        std::lock_guard<std::recursive_mutex> lock(main.Mutex);
        main.ApplyPendingState();
    }

    Host::EventList events;
    events.AddNoteOn(0, 0, 36, 1.0f);
    events.AddNoteOff(40, 0, 36, 0.0f);
    Check(host.Process(64, &events) == Steinberg::kResultOk);
    for (int c = 0; c < host.OutputChannels(); ++c)
        for (int i = 0; i < 64; ++i)
            Check(std::isfinite(host.Output(c, i)));

    std::vector<uint8_t> saved;
    Check(host.GetState(saved) == Steinberg::kResultOk);
    int32_t length = -1;
    Check(saved.size() >= 4);
    std::memcpy(&length, saved.data(), 4);
    Check(length >= 0 && saved.size() == 4u + static_cast<size_t>(length) + 48u + 4u);
    return 0;
}
