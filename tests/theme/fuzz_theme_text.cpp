// Any byte string may arrive as a theme file or a pasted colour file: reading
// it must never crash or hang, and what was read must write and read back to
// the same text.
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
    const std::string code = theme.ToCode();
    ColorManager::Theme again;
    again.FromCode(code);
    Check(again.Bases.size() == theme.Bases.size());
    Check(again.ToCode() == code);

    ZadrixColor color;
    if (ColorManager::DeserializeColor(text, color))
    {
        const std::string written = ColorManager::SerializeColor(color);
        ZadrixColor reread;
        Check(ColorManager::DeserializeColor(written, reread));
        Check(ColorManager::SerializeColor(reread) == written);
    }
    return 0;
}
