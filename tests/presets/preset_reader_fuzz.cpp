// Any byte string as a stored preset or a work-preset record: the header reader, the browser's
// column reader, the load's reading of a whole document and the work preset's restore never crash,
// raise or leak, and a restored work preset stores the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "presets/preset_attributes.h"
#include "presets/preset_document.h"
#include "presets/work_preset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZADRIX;
    constexpr HostTiming kTiming{48000.0, 24000.0}; // 120 beats per minute at 48 kHz
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const char* element : {"PresetVersion", "PresetAuthor", "PresetTags", "PresetDate"})
        (void)PresetHeaderValue(nullptr, text, element);
    (void)TakePresetDocumentApart(text);
    const StorageProcessor::StorageItem head(text, "ViewLoopLength");
    (void)PresetHeaderValue(&head, text, "PresetTags");
    SampleLengthMod ms;
    ms.Type = SampleLengthMod::kMilliseconds;
    (void)LengthAndNoteAttributes(head, text, {ms, SampleLengthMod()}, kTiming, 440.0);
    (void)DateSortKey(text);
    (void)DigitKey(text);
    (void)LengthSortValue(text, kTiming, 440.0);

    WorkPreset work(nullptr);
    work.StringToWorkPreset(text);
    const std::string stored = work.WorkPresetToString();
    WorkPreset again(nullptr);
    again.StringToWorkPreset(stored);
    if (again.WorkPresetToString() != stored) std::abort();
    return 0;
}
