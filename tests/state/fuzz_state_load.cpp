// Any byte string handed over as a host's state, a preset or a compare slot: the load never
// crashes, raises or leaks, and the instance stays usable: what it saves afterwards loads again
// to the same text.
#include "state_rig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Check(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZADRIX;
    using namespace ZADRIX::test;
    // One instance for every input, as a host keeps it for every project it opens.
    static StateRig rig;
    rig.samples.Samples.clear();
    rig.plug.Log.clear();
    rig.plug.Changed.clear();
    const std::string text(reinterpret_cast<const char*>(data), size);

    rig.state.LoadHostState(text, true);
    rig.state.LoadState(text, kWholeLoad, InstrumentState::LoadTiming::Now, false);
    rig.state.RenderFinished();
    rig.state.Undo();

    // What the instance saves now loads back to the same elements. (A work-area length may move to
    // the nearest length its field can show, so its text is left out of the comparison.)
    const std::string saved = rig.Whole();
    rig.state.LoadState(saved, kWholeLoad, InstrumentState::LoadTiming::Now, false);
    const std::string again = rig.Whole();
    const Item a(saved, ""), b(again, "");
    Check(a.children.size() == 40 && b.children.size() == a.children.size());
    for (size_t i = 0; i < a.children.size(); ++i)
    {
        Check(a.children[i]->tag == b.children[i]->tag);
        if (a.children[i]->tag != "<ViewLoopLength>")
            Check(a.children[i]->GetValue(saved, false, false) ==
                  b.children[i]->GetValue(again, false, false));
    }

    rig.state.LoadHostState(rig.state.PublishedText(), true);
    Check(!rig.state.PublishedText().empty());
    return 0;
}
