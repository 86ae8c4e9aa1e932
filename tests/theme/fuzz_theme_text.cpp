// Any byte string may arrive as a theme file or a pasted colour file: reading
// it must never crash or hang, and what was read must write and read back
// without change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "theme/color_manager.h"
#include "theme/color_theme.h"

using ZADRIX::ColorManager;
using ZADRIX::ZadrixColor;

namespace
{
void Check(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    ColorManager::Theme theme;
    theme.FromCode(text);
    for (const ColorManager::Theme::BaseData& base : theme.Bases)
        Check(base.Color.NStops() <= ZADRIX::IPattern::kMaxStops);
    // The first writing rounds every number to six digits (and a number that
    // rounds to a whole one gains its "." only once it is whole); from then on
    // writing and reading change nothing.
    ColorManager::Theme once;
    once.FromCode(theme.ToCode());
    Check(once.Bases.size() == theme.Bases.size());
    const std::string code = once.ToCode();
    ColorManager::Theme twice;
    twice.FromCode(code);
    Check(twice.ToCode() == code);

    // A colour without stops is written as its angle alone, which reads as
    // no colour at all; every other colour reads back to the same text.
    ZadrixColor color;
    if (ColorManager::DeserializeColor(text, color) && color.NStops() > 0)
    {
        const std::string written = ColorManager::SerializeColor(color);
        ZadrixColor reread;
        Check(ColorManager::DeserializeColor(written, reread));
        Check(ColorManager::SerializeColor(reread) == written);
    }
    return 0;
}
