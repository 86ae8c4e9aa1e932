// Any bytes standing as the options file, which every new instance reads: the read refuses or
// loads it, never crashes, raises or leaks, and the instance saves a text that loads again.
#include "state_rig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZADRIX;
    using namespace ZADRIX::test;
    // One home and one instance for every input: the file is written anew each time.
    static TempHome home;
    static StateRig rig;
    static const std::filesystem::path file = [&]
    {
        const std::filesystem::path path = home.Documents() / "Zadrix" / "Pelvonar.Zadrix";
        std::filesystem::create_directories(path.parent_path());
        rig.state.OptionsFile.SetFilePath("Zadrix", "Pelvonar.Zadrix");
        return path;
    }();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    rig.samples.Samples.clear();
    rig.state.LoadDefaultConfig();
    const std::string saved = rig.Whole();
    rig.state.LoadState(saved, kWholeLoad, InstrumentState::LoadTiming::Now, false);
    if (rig.Whole().empty()) std::abort();
    return 0;
}
