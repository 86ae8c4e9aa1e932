// Any byte string handed to setState: refused or applied, never a crash, and
// whatever is accepted saves back to the same bytes up to the bypass word.
#include "plugin/pelvonar_rezi.h"

#include "host/host_objects.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No initialize(): no idle thread, so each input runs alone.
    ZADRIX::IPlugVST3* plug = ZADRIX::MakePlug();
    Steinberg::Vst::IComponent* component = plug;
    ZADRIX::Host::MemoryStream in(std::vector<uint8_t>(data, data + size));
    const Steinberg::tresult restored = component->setState(&in);
    ZADRIX::Host::MemoryStream out;
    if (component->getState(&out) != Steinberg::kResultOk) std::abort();
    if (restored == Steinberg::kResultOk)
    {
        // The text and the parameters come back as given (non-numbers and
        // out-of-range values are replaced, so compare only the text part).
        int32_t length = 0;
        std::memcpy(&length, data, 4);
        if (out.Bytes().size() < 4 + static_cast<size_t>(length) ||
            std::memcmp(out.Bytes().data(), data, 4 + static_cast<size_t>(length)) != 0)
            std::abort();
    }
    plug->release();
    return 0;
}
