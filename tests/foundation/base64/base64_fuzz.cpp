#include "foundation/base64/base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = ZADRIX::DecodeBase64(text);
    if (!decoded) return 0;
    // Bits below the padding may differ from the canonical text, but the length and the bytes
    // must survive a second round.
    const std::string again = ZADRIX::EncodeBase64(*decoded);
    if (again.size() != size) std::abort();
    const auto twice = ZADRIX::DecodeBase64(again);
    if (!twice || *twice != *decoded) std::abort();
    return 0;
}
