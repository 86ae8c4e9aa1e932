#include "devices/samples/sample_library.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Sample library texts arrive inside host state and presets: any of them may be damaged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    ZADRIX::SampleLibrary::GetSanitizer().MigrateStorage(text);
    ZADRIX::SampleLibrary library;
    library.MaxSeconds = 20;
    const ZADRIX::StorageProcessor::StorageItem root(text, "");
    library.StringToLibrary(root, text, false);
    const auto stored = library.Samples; // range copies append to the library
    for (const auto& sample : stored)
    {
        sample->UpdateCache(48000);
        library.DuplicateSampleWithDifferentRange(sample.get(), 1, 100);
    }
    library.LibraryToString();
    return 0;
}
