#pragma once

#include <string>
#include <utility>

#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

// A colour as the editor draws it: a pattern (solid or a linear gradient of up
// to 16 stops) with the angle at which a gradient is laid over a rectangle, and
// an optional link to another colour that this one stands for.
class ZadrixColor : public IPattern
{
  public:
    // Links followed at most when a colour is resolved.
    static constexpr int kMaxAliasLinks = 101;
    static constexpr float kDefaultAngle = 45.f;

    ZadrixColor();
    ZadrixColor(const IColor& color);
    ZadrixColor(const std::string& name, const IPattern& pattern, const IBlend& blend, float angle);

    // A resolved colour links to itself; a copy must not keep pointing at the
    // source, which may be a temporary or an element of a vector that moves.
    // Most colours have no name: the styles copy thousands of colours, so an empty name is not
    // copied.
    ZadrixColor(const ZadrixColor& other)
        : IPattern(other), Alias(other.Alias == &other ? nullptr : other.Alias), Blend(other.Blend),
          Angle(other.Angle)
    {
        if (!other.Name.empty()) Name = other.Name;
    }
    ZadrixColor(ZadrixColor&& other) noexcept
        : IPattern(std::move(other)), Alias(other.Alias == &other ? nullptr : other.Alias),
          Blend(other.Blend), Angle(other.Angle)
    {
        if (!other.Name.empty()) Name = std::move(other.Name);
    }
    ZadrixColor& operator=(const ZadrixColor& other)
    {
        if (this == &other) return *this;
        IPattern::operator=(other);
        Alias = other.Alias == &other ? nullptr : other.Alias;
        if (!Name.empty() || !other.Name.empty()) Name = other.Name;
        Blend = other.Blend;
        Angle = other.Angle;
        return *this;
    }
    ZadrixColor& operator=(ZadrixColor&& other) noexcept
    {
        if (this == &other) return *this;
        IPattern::operator=(std::move(other));
        Alias = other.Alias == &other ? nullptr : other.Alias;
        if (!Name.empty() || !other.Name.empty()) Name = std::move(other.Name);
        Blend = other.Blend;
        Angle = other.Angle;
        return *this;
    }

    // Follows the alias links (bounded) and points this colour's link straight
    // at the colour reached, which is returned.
    ZadrixColor& Resolve();

    // Replaces the pattern of the colour this one resolves to.
    void SetIPattern(const IPattern& pattern);

    const IPattern& Pattern() const { return *this; }
    IColor FirstColor() const { return GetStop(0).mColor; }

    ZadrixColor* Alias = nullptr; // not owned; must outlive this colour
    std::string Name;
    IBlend Blend;
    float Angle = kDefaultAngle; // degrees; 0 runs left to right, 90 bottom to top
};

} // namespace ZADRIX
