#include "theme/zadrix_color.h"

namespace ZADRIX
{

ZadrixColor::ZadrixColor() : IPattern(IColor(255, 0, 0, 0)) {}

ZadrixColor::ZadrixColor(const IColor& color) : IPattern(color) {}

ZadrixColor::ZadrixColor(const std::string& name, const IPattern& pattern, const IBlend& blend, float angle)
    : IPattern(pattern), Name(name), Blend(blend), Angle(angle)
{
}

ZadrixColor& ZadrixColor::Resolve()
{
    ZadrixColor* reached = this;
    // A colour linked to itself ends the walk where it is: no need to take its link again.
    for (int links = 0; links < kMaxAliasLinks && reached->Alias && reached->Alias != reached; ++links)
        reached = reached->Alias;
    if (Alias != reached) Alias = reached;
    return *reached;
}

void ZadrixColor::SetIPattern(const IPattern& pattern)
{
    ZadrixColor& target = Resolve();
    static_cast<IPattern&>(target) = pattern;
}

} // namespace ZADRIX
