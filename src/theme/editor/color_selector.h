// The floating colour selector of the theme editor: edits one stop of one
// gradient in HSV with alpha through a saturation/value map, a hue strip,
// three value rows and a hexadecimal field. Every change is written into the
// gradient at once.
#pragma once

#include <memory>
#include <string>

#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/tables/variable.h"

namespace ZADRIX
{

struct Hub;
class ThemeEditorPanel;

class ColorSelectorPlane : public Plane
{
  public:
    // The parts of a selector of rect r.
    struct Parts
    {
        explicit Parts(const IRECT& r);
        IRECT Header, Close, HexRow, HexField, Swatch, Map, Hue, Bri, Sat, Alpha;
        float Unit; // 0.075 of the selector's width
    };

    ColorSelectorPlane() = default;
    ColorSelectorPlane(const ColorSelectorPlane&) = delete;
    ColorSelectorPlane& operator=(const ColorSelectorPlane&) = delete;

    void Construct(Hub* hub, ThemeEditorPanel* panel);
    // Attaches the selector, its map, the map's cursor and the hex field on top.
    void AttachPlane(IGraphics& g);
    void DetachPlanes();
    // Points the selector at a stop, reads its colour, places the selector the
    // first time it is shown and lays it out.
    void Init(std::shared_ptr<ZadrixColor> color, int stopIndex, const IRECT& anchor);
    void UpdateColor();
    void UpdateHue(float position);
    void SetupRemotes();
    // The edited stop exists (the gradient may have lost it, or be gone).
    bool HasValidStop() const;
    // The colour of the map, hue and value sliders with the current alpha.
    IColor CurrentColor() const;

    Hub* SelectorHub = nullptr;
    std::weak_ptr<ZadrixColor> EditedColor; // the model owns it; a reset may free it
    int StopIndex = -1;
    ThemeEditorPanel* Panel = nullptr;
    float MapX = 0.f; // saturation
    float MapY = 0.f; // 1 - value
    float Hue = 0.f;  // degrees
    bool MapDragging = false, HueDragging = false, SatDragging = false, BriDragging = false,
         AlphaDragging = false, Moving = false;
    bool Placed = false;
    Plane ColorMap;
    Plane MapCursor;
    int Alpha = 255;
    Variable HexField;
    std::string HexText = "#FFFFFF";
    std::function<void()> HexChanged;
    Variable SatVariable{-100.0, 100.0, 0.0, 0, 200};
    Variable BriVariable{-100.0, 100.0, 0.0, 0, 200};
    Variable AlphaVariable{0.0, 255.0, 255.0, 0, 200};
    double SatPercent = 0.0;
    double BriPercent = 0.0;
    double AlphaNumber = 255.0;
    std::function<void()> SatChanged, BriChanged, AlphaChanged;

  private:
    void Relayout();
    void RepaintAll();
    void AfterEdit(); // outputs recomputed, the base list redrawn
    void Draw(IGraphics& g, IControl& c, const IRECT& r);
    void DrawMap(IGraphics& g, const IRECT& r) const;
    void DrawCursor(IGraphics& g) const;
    void ReadColor(const IColor& color);
    void WriteStop(const IColor& color);
};

} // namespace ZADRIX
