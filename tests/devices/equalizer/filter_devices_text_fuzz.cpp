// Any byte string is a stored chain holding equalisers, filters and multibands: reading it must
// never crash, hang or leak, what it reads must write a text that settles after one more read, and
// the chain must render.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/chain/emptied_after_input.h"
#include "devices/signal_chain_fixture.h"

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
    // One chain for the whole run; a short impulse at a low rate keeps each render (and the
    // equaliser's transform) small.
    static test::SignalChain* chain = []
    {
        auto* c = new test::SignalChain(test::Impulse(64, 10));
        c->processor.SetRate(4000.0);
        return c;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    DeviceManager& devices = chain->main;
    const test::EmptiedAfterInput emptied(devices);
    Load(devices, text);
    for (auto* eq : devices.GetAllDevicesOfThisType<PelvonarEQ>())
        eq->Bands().FitRange(eq->Bands().ChainRect);
    // A read band's values follow its position: the text settles after one more read.
    Load(devices, devices.DevicesToString());
    const std::string settled = devices.DevicesToString();
    Load(devices, settled);
    Check(devices.DevicesToString() == settled);
    Check(devices.mProcessor.RenderSynchronously());
    return 0;
}
