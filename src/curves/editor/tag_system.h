#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"
#include "foundation/geometry.h"
#include "foundation/point.h"
#include "framework/graphics/igraphics_structs.h"
#include "ui/plane_style.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
class CurveEditor;

// The value labels of a curve editor: small boxes of text beside its points and
// beside the pointer. The owner supplies the texts through callbacks; the tag
// system lays the labels out clear of the points and of each other and draws them.
class TagSystem
{
  public:
    struct Tag
    {
        struct Row
        {
            std::vector<std::string> Texts; // left to right; at least one
            std::vector<IText> Styles;      // entry j styles text j; the rest use TextStyleWhite
            // Measured instead of Texts, so a label keeps its size while its values
            // change: empty, or as long as Texts.
            std::vector<std::string> LayoutTexts;
        };
        std::vector<Row> rows;
        float SizeFactor = 1.f; // of the font size
    };

    struct CallBacks
    {
        std::function<Tag(Point)> HoverTagFunc;  // the label at the pointer or the active point
        std::function<Tag(Point)> PointTagFunc;  // the label of the point drawn at that pixel
        std::function<bool()> ShowPointTagsFunc; // empty: shown
        std::function<bool()> ShowHoverTagFunc;  // empty: shown
    };

    // At 50 points or more no point gets a tag.
    static constexpr size_t kMaxTaggedPoints = 49;

    TagSystem();

    // The point-tag pass and/or the hover-tag pass over area.
    void DrawTags(IGraphics& g, const IRECT& area, bool pointTags, bool hoverTag);
    // Measures a label of these rows at label's top-left corner (padded by 0.15 of
    // the font size on each side) and, with draw, draws it kept inside area. Returns
    // the box before that move.
    IRECT DrawTag(IGraphics& g, const IRECT& area, const IRECT& label, float fontSize, PlaneStyle& style,
                  const std::vector<Tag::Row>& rows, bool useTexts, bool draw);
    // The nominal label size, 3.883 by 0.3883 label units.
    IRECT GetLabelRect() const;
    // Where the hover-tag pass draws over area (its label and leader), and the label of the active
    // point wherever the point-tag pass would draw it: all that follows the pointer. Empty: none.
    IRECT HoverArea(IGraphics& g, const IRECT& area);
    // Polls the two show callbacks; a changed answer repaints the curve.
    void OnIdle();

    Hub* HubPtr = nullptr;
    CurveEditor* Editor = nullptr; // the curve whose points are labelled; not owned
    PlaneStyle LabelStyle;
    PointF PreferredPosition{0.9f, 0.9f}; // fractions of the area labels are placed towards
    PointF LabelAnchor{0.0f, 1.0f};       // fractions of the label rectangle the placement positions
    float TextSizeFactor = 1.f;
    CallBacks callbacks;
    bool ShowPointTagsLast = true;
    bool ShowHoverTagLast = true;

  private:
    float Unit() const; // the label unit a

    // The hover label: the pixel it labels, its rows and size, whether a leader runs to it, and
    // the place found for it beside that pixel (all zero where none was found).
    struct HoverLabel
    {
        double x = 0.0, y = 0.0;
        bool leader = false;
        Tag tag;
        float fontSize = 0.f;
        IRECT flying;
        bool found = false; // the placement gave a place (which may still be all zero)
    };
    // False when the hover-tag pass draws nothing.
    bool PlaceHoverLabel(IGraphics& g, const IRECT& area, HoverLabel& out);

    // Point-tag placements, kept until the anchors, the area or the label change.
    struct PlacementCache
    {
        IRECT area;
        IRECT label;
        std::vector<IRECT> anchors;
        std::vector<IRECT> placed; // one per anchor; all zero where none was found
        float spacing = 0.f;
        bool valid = false;
        // Of the last point-tag pass: the point of each anchor, and the labels' font size.
        std::vector<const BezierChain::SplinePoint*> points;
        float fontSize = 0.f;
    } Placements;
};

// One placed label per target, in target order, each placed clear of the
// obstacles, of the labels placed before it and of every target. A target for
// which no place is found gets an all-zero rectangle, so labels stay paired with
// their targets.
std::vector<IRECT> PlaceLabelsPerTarget(const IRECT& area, const IRECT& label,
                                        const std::vector<IRECT>& targets, float startDistance, float padding,
                                        PointF anchorFractions, PointF labelAnchor,
                                        const std::vector<IRECT>& obstacles);

} // namespace ZADRIX
