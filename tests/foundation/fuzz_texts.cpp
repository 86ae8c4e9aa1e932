// Any text typed into a number, note or time entry, and every number such a
// text (or the raw bytes) gives, is read and written back without a crash or
// undefined behaviour; every finite note number has a note name.
#include "foundation/note_text.h"
#include "foundation/number_text.h"
#include "foundation/program_globals.h"
#include "foundation/time_text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ZADRIX;

// Every number any of the parsers can produce is gathered first and then fed to each formatter in
// the loop below, so a parse result that trips a formatter is found as well as a parser crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<double> numbers = StringToDoubleVector(text);
    double value = 0;
    // TryStringToDouble adds its value only when it reports success, so a failed parse never
    // contributes the initial 0.
    if (TryStringToDouble(text, value)) numbers.push_back(value);
    try
    {
        // Only these two standard exceptions are tolerated here; any other exception escapes and
        // counts as a failure.
        numbers.push_back(StringToDouble(text));
    }
    catch (const std::invalid_argument&)
    {
    }
    catch (const std::out_of_range&)
    {
    }
    numbers.push_back(PitchOffSetStringToDouble(text));
    numbers.push_back(StringToNoteNumber(text));
    if (size >= sizeof(double))
    {
        // Reading the first eight bytes as a double reaches NaN, infinities and denormals that
        // text parsing may never yield; memcpy avoids an unaligned or aliasing read.
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        numbers.push_back(raw);
    }
    (void)TextEntryIsMilliSeconds(text);
    (void)TextEntryIsHZ(text);
    (void)TextEntryIsNote(text);
    (void)DetectLocaleConvention(text);
    std::string sanitized = text;
    SanitizeLocaleNumbers(sanitized);
    (void)StringToDoubleVector(sanitized);

    for (const double x : numbers)
    {
        for (const int mode : {0, 1, 2})
            for (const bool wholeCents : {true, false})
                (void)NoteNumberToString(x, wholeCents, mode);
        const std::string name = NoteNumberToString(x, true, 0);
        // Finite must map to a non-empty name and non-finite to an empty one, so a NaN from the
        // raw bytes has to give "".
        if (std::isfinite(x) != !name.empty()) std::abort();
        if (!name.empty() && (name[0] < 'A' || name[0] > 'G')) std::abort();
        (void)PitchOffsetCentsToString(x);
        for (const ClockUnits largest : {Hours, Minutes, Seconds, Milliseconds})
            for (const bool skipZero : {false, true})
                (void)GetMillisecondsAsClockString(x, largest, Milliseconds, skipZero);
        (void)NumToString(x, 16, true);
        (void)NumToString(x, size % 40, false);
        (void)NumToHexString(x);
        for (const bool coarse : {false, true})
            (void)SampleLengthToBreakString(x, 22050.0, coarse);
    }
    return 0;
}
