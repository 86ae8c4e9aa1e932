#include "theme/zadrix_color.h"

#include <utility>

namespace ZADRIX
{

ZadrixColor::ZadrixColor() : IPattern(IColor(255, 0, 0, 0)) {}

ZadrixColor::ZadrixColor(const IColor& color) : IPattern(color) {}

ZadrixColor::ZadrixColor(const std::string& name, const IPattern& pattern, const IBlend& blend, float angle)
    : IPattern(pattern), Name(name), Blend(blend), Angle(angle)
{
}

ZadrixColor::ZadrixColor(const ZadrixColor& other)
    : IPattern(other), Alias(other.Alias == &other ? nullptr : other.Alias), Name(other.Name),
      Blend(other.Blend), Angle(other.Angle)
{
}

ZadrixColor::ZadrixColor(ZadrixColor&& other) noexcept
    : IPattern(std::move(other)), Alias(other.Alias == &other ? nullptr : other.Alias),
      Name(std::move(other.Name)), Blend(other.Blend), Angle(other.Angle)
{
}

ZadrixColor& ZadrixColor::operator=(ZadrixColor&& other) noexcept
{
    if (this == &other) return *this;
    IPattern::operator=(std::move(other));
    Alias = other.Alias == &other ? nullptr : other.Alias;
    Name = std::move(other.Name);
    Blend = other.Blend;
    Angle = other.Angle;
    return *this;
}

ZadrixColor& ZadrixColor::operator=(const ZadrixColor& other)
{
    if (this == &other) return *this;
    IPattern::operator=(other);
    Alias = other.Alias == &other ? nullptr : other.Alias;
    Name = other.Name;
    Blend = other.Blend;
    Angle = other.Angle;
    return *this;
}

ZadrixColor& ZadrixColor::Resolve()
{
    ZadrixColor* reached = this;
    for (int links = 0; links < kMaxAliasLinks && reached->Alias; ++links)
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
