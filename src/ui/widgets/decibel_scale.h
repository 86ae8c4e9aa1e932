#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/igraphics_structs.h"
#include "ui/image_manager.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;

// What one step of a scale's drawing puts on screen: a line, a label, or both.
struct DecibelMark
{
    float Y = 0.f;
    float DB = 0.f;
    bool Line = false;
    std::string Label; // empty: no label
    IRECT TextBox;
    float SizeFactor = 1.f;
};

// Horizontal decibel lines with labels at their right over a rectangle, around
// a centre line: a level of d dB lies at the amplitude 10^(d / 20) from the
// centre, in units of half the height times Zoom, once above and once below.
// Lines every 2 dB, thinned where their labels would collide. Not a plane: the
// owner keeps it, sets its members and calls Draw from one of its planes.
class DecibelScale
{
  public:
    struct DBLine
    {
        float Y = 0.f;  // pixel row
        float DB = 0.f; // level
    };

    // Recomputes the lines and draws labels, lines or both.
    void Draw(IGraphics& g, bool labels, bool lines);
    void FillDBLines();
    // The first line farther than one label height from the centre.
    DBLine GetLowestDBLine(bool upper) const;
    void DrawLines(IGraphics& g, const std::vector<DBLine>& list, int index, int& lastLabelIndex,
                   bool drawLine, bool drawLabel);
    void DrawLabel(IGraphics& g, const IRECT& box, const std::string& text, const IBlend& blend,
                   float sizeFactor);
    // What Draw puts on screen, in drawing order, without drawing it.
    std::vector<DecibelMark> PlanMarks(bool labels, bool lines);

    float LabelHeight() const;
    IRECT LabelBox(float y) const;

    Hub* ScaleHub = nullptr; // gives the editor's text unit
    IColor LineColor = COLOR_GRAY;
    IColor ZeroLineColor = COLOR_WHITE;
    float LineWidth = 0.5f;     // factor of the line unit
    float ZeroLineWidth = 1.0f; // of the 0 dB line
    IText LabelStyle{20.f, COLOR_WHITE, "Roboto-Regular", EAlign::Near, EVAlign::Middle, 0.f};
    float LabelWidth = 200.f; // the label column, pixels; also sets the label height
    IBlend LineBlend{EBlend::Default, 1.f};
    IBlend ZeroBlend{EBlend::Default, 1.f};
    IBlend LabelBlend{EBlend::Default, 1.f};
    float Center = 0.5f; // of the height, from the top
    float Zoom = 2.0f;   // half the height x Zoom is amplitude 1
    IRECT Rect;
    ImageManager::Image* InfinityImage = nullptr; // not owned; after the centre's "-"
    std::vector<DBLine> UpperLines;
    int32_t UpperZeroIndex = 0;
    std::vector<DBLine> LowerLines;
    int32_t LowerZeroIndex = 0;

  private:
    DBLine LineAt(bool upper, int level) const;
    void Mark(const std::vector<DBLine>& list, int index, int& last, bool drawLine, bool drawLabel,
              std::vector<DecibelMark>& out) const;
    void Render(IGraphics& g, const DecibelMark& mark);
};

// A linear decibel axis around 0 dB at the centre line, for the equaliser:
// Range dB above and below at zoom 1, a step of 1, 3 or 6 dB from the zoom.
class DecibelScaleLinear
{
  public:
    using DBLine = DecibelScale::DBLine;

    void Draw(IGraphics& g, bool labels, bool lines);
    void FillDBLines();
    void DrawLines(IGraphics& g, const std::vector<DBLine>& list, int index, int& lastLabelIndex,
                   bool drawLine, bool drawLabel);
    std::vector<DecibelMark> PlanMarks();
    // Decibels between two lines for the current zoom.
    double Step() const;

    IColor LineColor = COLOR_GRAY;
    IColor ZeroLineColor = COLOR_WHITE;
    float LineWidth = 0.5f; // pixels
    float ZeroLineWidth = 1.0f;
    IText LabelStyle{20.f, COLOR_WHITE, "Roboto-Regular", EAlign::Near, EVAlign::Middle, 0.f};
    float LabelWidth = 200.f;
    IBlend LineBlend{EBlend::Default, 1.f};
    IBlend ZeroBlend{EBlend::Default, 1.f};
    float Center = 0.5f;
    float Zoom = 1.0f;  // multiplies Range
    float Range = 10.f; // dB over half the height at zoom 1
    IRECT Rect{0.f, 0.f, 100.f, 100.f};
    std::vector<DBLine> UpperLines;
    int32_t UpperZeroIndex = 0;
    std::vector<DBLine> LowerLines;
    int32_t LowerZeroIndex = 0;

  private:
    void Mark(const std::vector<DBLine>& list, int index, int& last, std::vector<DecibelMark>& out) const;
    void Render(IGraphics& g, const DecibelMark& mark);
    IRECT LabelBox(float y) const;
};

} // namespace ZADRIX
