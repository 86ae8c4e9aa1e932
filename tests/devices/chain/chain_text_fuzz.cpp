// Any byte string is a stored chain: reading it must never crash, hang or leak, and whatever a
// chain then holds writes a text that reads back to the same chain.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chain_fixture.h"
#include "devices/chain/emptied_after_input.h"

using namespace ZADRIX;

namespace
{
void Check(bool ok)
{
    if (!ok) std::abort();
}

void Load(DeviceManager& chain, const std::string& text)
{
    const StorageProcessor::StorageItem root(text, "");
    chain.StringToDevices(text, FindDirectChild(root, "QX-Devices"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One instance for the whole run, as the host keeps one: loads replace its chains.
    // A few samples and no tail: the render here checks what a text can do to it, not its length.
    static test::ChainFixture* fixture = []
    {
        auto* f = new test::ChainFixture(8);
        f->main.mTailLength = 0;
        f->designer.mTailLength = 0;
        f->designer.SetRecordLength(8);
        return f;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first byte picks the chain, so both chain kinds see every input.
    DeviceManager& chain = size > 0 && (data[0] & 1) ? fixture->designer : fixture->main;

    const test::EmptiedAfterInput emptied(chain);
    chain.StringToDevices(text, nullptr);
    Check(chain.GetRenderedDevices().size() <= static_cast<std::size_t>(DeviceManager::kMaxDevices));
    const std::string written = chain.DevicesToString();
    Load(chain, written);
    Check(chain.DevicesToString() == written);
    Check(chain.mProcessor.RenderSynchronously());
    return 0;
}
