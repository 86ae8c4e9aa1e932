#pragma once

#include "framework/graphics/igraphics_structs.h"

#include <cstdint>
#include <vector>

namespace ZADRIX
{

// A point, or fractions of a rectangle's width and height (0 = left or top,
// 1 = right or bottom).
struct PointF
{
    float x = 0.f;
    float y = 0.f;
};

struct LabelPlacementConfig
{
    float angleStep = 15.f;   // degrees between candidate directions
    float distanceStep = 0.f; // growth of the distance from one ring of candidates to the next
    float maxDistance = 0.f;  // the last ring
    PointF labelAnchor;       // the label's point, as fractions of its size, put on each candidate
};

// Scaled to (width x sx, height x sy) and placed inside r at fractions (ax, ay)
// of the room left over: 0.5, 0.5 scales about the centre.
IRECT RectScale(const IRECT& r, double sx, double sy, double ax, double ay);
IRECT RectMove(const IRECT& r, double dx, double dy);
// The smallest rectangle holding both.
IRECT RectOutline(const IRECT& a, const IRECT& b);
// A rectangle of moved's size whose point at fractions (ax, ay) lies on the
// reference's point at fractions (fx, fy).
IRECT RectMoveInRect(const IRECT& reference, const IRECT& moved, double fx, double fy, double ax, double ay);
// Equal, or overlapping with positive area (touching is not intersecting).
bool RectsIntersect(const IRECT& a, const IRECT& b);
// The four coordinates equal after rounding each to `decimals` places.
bool CompareRects(const IRECT& a, const IRECT& b, int decimals);

// Which of the handle regions of r the point lies in, with edge bands of
// fraction e: 1-3 the top row left to right, 4 and 6 the middle row's sides,
// 7-9 the bottom row, 5 the inner box of the centre, 10 the rest of the centre,
// 0 outside (then the rectangle returned is IRECT::MakeNone()). Returns that
// region's rectangle; region may be null.
IRECT RectGetRegionRect(const IRECT& r, float x, float y, float e, int32_t* region);

// The first place, turning alternately either side of the direction towards
// anchorPoint and moving outwards ring by ring, where the label lies wholly in
// area and clear of every obstacle grown by padding. All-zero when none.
IRECT FindOptimalLabelPosition(const IRECT& target, const IRECT& label, const std::vector<IRECT>& obstacles,
                               PointF anchorPoint, float startDistance, float padding,
                               const LabelPlacementConfig& config, const IRECT& area);

// One label per target, in target order, placed clear of the obstacles, of the
// labels placed before and of every target; targets without a free place get none.
std::vector<IRECT> RectMultiFlyingLabel(const IRECT& area, const IRECT& label,
                                        const std::vector<IRECT>& targets, float startDistance, float padding,
                                        PointF anchorFractions, PointF labelAnchor,
                                        const std::vector<IRECT>& obstacles);

} // namespace ZADRIX
