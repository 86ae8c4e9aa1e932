#pragma once

#include <array>
#include <string>

#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/image_manager.h"

namespace ZADRIX
{

class IGraphics;

// An icon given as SVG text generated in a colour; the text stays valid until
// the same function is called again.
using SVGTextFunc = const char* (*)(IColor);

// How a plane looks: background, border, corner radius, icon, text, scale and
// opacity. A value type; it owns its strings and colours, not the icon image
// nor what the colours' links point at.
struct PlaneStyle
{
    PlaneStyle(float radius, const IColor& bgColor, const IBlend& bgBlend);

    // Draw with the paint of `other` (or this style) in the shape of this one.
    void DrawStyle(IGraphics& g, const IRECT& rect, PlaneStyle* other = nullptr);
    void DrawBG(IGraphics& g, const IRECT& rect, PlaneStyle* other = nullptr);
    void DrawBorder(IGraphics& g, const IRECT& rect, PlaneStyle* other = nullptr);
    // Inside this rectangle content clears the rounded corners (and the border).
    IRECT GetRadiusAndBorderPaddedRect(const IRECT& rect, PlaneStyle* other, bool withBorder) const;
    void ShadeAdditionalColors();

    // Numbers behind the drawing, exposed so they can be checked.
    float RadiusFor(const IRECT& rect) const;
    // Border width bounded to the rectangle, used for placing the border path.
    float BoundedBorderWidth(const IRECT& rect, const PlaneStyle& paint) const;
    // Stroke width in pixels in an editor of the given size.
    static float StrokeWidth(const PlaneStyle& paint, float editorWidth, float editorHeight);

    IBlend Blend;
    float Scale = 1.f;
    bool BGOn = true;
    ZadrixColor BGColor;
    bool BGGradientFitsRect = true;
    IBlend BGBlend;
    float Radius = 0.1f;
    bool RadiusRelative = true;
    bool BorderOn = false;
    float BorderWidthLimit = 0.1f;
    float BorderInset = -1.f;
    ZadrixColor BorderColor{IColor(255, 255, 127, 0)};
    bool BorderGradientFitsRect = true;
    IBlend BorderBlend;
    float BorderWidth = 1.f;
    bool BorderWidthRelative = true; // thousandths of the editor's reference length
    IStrokeOptions BorderStroke;
    float ContentScale = 1.f;
    std::string Text;
    IText TextStyle;
    float TextFitScale = 1.f;
    bool TextStackRows = false;
    std::string TextSeparator;
    ZadrixColor TextColor{IColor(255, 240, 240, 240)};
    ZadrixColor ExtraColor1{IColor(255, 0, 0, 0)}; // carried for users; not drawn here
    ZadrixColor ExtraColor2{IColor(255, 0, 0, 0)};
    IBlend TextBlend;
    ImageManager::Image* Icon = nullptr; // not owned
    float IconScale = 1.f;
    bool IconStretch = false;
    float IconAlignY = 0.5f;
    float IconAlignX = 0.5f;
    IBlend IconBlend;
    SVGTextFunc IconSVGFunc = nullptr;
    ZadrixColor IconColor{IColor(255, 0, 0, 0)};
    float IconSVGScale = 1.f;
    std::array<ZadrixColor, 4> Shades; // background x 0.5, 0.75, 1.5, 2.0
    bool Enabled = true;

  private:
    // Every style starts as a copy of one built once, the default style, with the fields the
    // constructor takes set afterwards: a copy costs less than building the colours again.
    struct DefaultTag
    {
    };
    explicit PlaneStyle(DefaultTag);
    static const PlaneStyle& Default();
};

} // namespace ZADRIX
