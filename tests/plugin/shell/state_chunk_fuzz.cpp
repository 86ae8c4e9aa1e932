// Any byte string handed to setState is refused or applied, never a crash,
// and what the instrument saves afterwards is always a well-formed chunk that
// it accepts back.
#include "plugin/shell/pelvonar_rezi.h"

#include "host/host_objects.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
bool WellFormed(const std::vector<uint8_t>& chunk)
{
    int32_t length = -1;
    if (chunk.size() < 4) return false;
    std::memcpy(&length, chunk.data(), 4);
    return length >= 0 && chunk.size() == 4u + static_cast<size_t>(length) + 48u + 4u;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One instance for the whole run, as a host keeps one for every project it opens. No
    // initialize(): no idle thread, so each input runs alone.
    static ZADRIX::IPlugVST3* plug = ZADRIX::MakePlug();
    Steinberg::Vst::IComponent* component = plug;
    ZADRIX::Host::MemoryStream in(std::vector<uint8_t>(data, data + size));
    component->setState(&in);
    ZADRIX::Host::MemoryStream out;
    if (component->getState(&out) != Steinberg::kResultOk || !WellFormed(out.Bytes())) std::abort();
    ZADRIX::Host::MemoryStream again(out.Bytes());
    if (component->setState(&again) != Steinberg::kResultOk) std::abort();
    return 0;
}
