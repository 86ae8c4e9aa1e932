// Any byte string, marked or not, comes out as well-formed UTF-8.
#include "foundation/text_utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// Strict check: the lead byte gives a length of 2 to 4, every following byte must be 10xxxxxx, and
// overlong forms, values above 0x10FFFF and surrogates fail.
bool IsWellFormedUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size())
    {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t length = 0;
        uint32_t cp = 0;
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0)
            length = 2, cp = b & 0x1F;
        else if ((b & 0xF0) == 0xE0)
            length = 3, cp = b & 0x0F;
        else if ((b & 0xF8) == 0xF0)
            length = 4, cp = b & 0x07;
        else
            return false;
        // A sequence cut short by the end of the string fails before any byte past the end is
        // read.
        if (i + length > s.size()) return false;
        for (size_t k = 1; k < length; ++k)
        {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        // Indexed by sequence length; for example C0 80 decodes to 0, below 0x80, so that overlong
        // encoding of NUL is rejected.
        static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string out = ZADRIX::ToUTF8(input);
    if (!IsWellFormedUtf8(out)) std::abort();
    // Normalising again changes nothing (a leading mark aside, which is dropped again).
    const std::string again = ZADRIX::ToUTF8(out);
    // rfind with position 0 tests only for a prefix, so an output that still begins with a byte
    // order mark is exempt from the comparison.
    if (out.rfind("\xEF\xBB\xBF", 0) != 0 && again != out) std::abort();
    return 0;
}
