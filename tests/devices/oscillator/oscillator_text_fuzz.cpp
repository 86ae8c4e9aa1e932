// Any byte string is a stored chain that may hold oscillators: reading it must never crash, hang or
// leak, what the chain then holds writes a text that reads back as itself, and the chain renders.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/chain/emptied_after_input.h"
#include "oscillator_fixture.h"

using namespace ZADRIX;

namespace
{
void Check(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One instance for the whole run, as the host keeps one: loads replace its chain. A short
    // record and tail: the render checks what a text can do to it, not its length.
    static test::OscillatorFixture* fixture = []
    {
        auto* f = new test::OscillatorFixture(64);
        f->main.mTailLength = 5;
        return f;
    }();
    DeviceManager& chain = fixture->main;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const test::EmptiedAfterInput emptied(chain);
    chain.StringToDevices(text, nullptr);
    const std::string written = chain.DevicesToString();
    const StorageProcessor::StorageItem root(written, "");
    chain.StringToDevices(written, FindDirectChild(root, "QX-Devices"));
    Check(chain.DevicesToString() == written);
    Check(chain.mProcessor.RenderSynchronously());
    return 0;
}
