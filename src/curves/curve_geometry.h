#pragma once

#include <cstdint>
#include <vector>

#include "curves/bezier_chain.h"
#include "foundation/point.h"
#include "framework/graphics/igraphics_structs.h"

// Pure geometry of the curve editor: the logarithmic time warp, handle sizes from
// point distances, the targets of selection transforms, and the refits that keep a
// curve's shape when a point is removed or a segment is split. No pixels are read
// here; callers pass the pixel values they measured.
namespace ZADRIX::CurveGeometry
{

// Curve x to the fraction of the width where it is shown, spreading the start of
// the curve (0.1 lands near 0.455, 0.5 near 0.918), and back. Both keep 0 and 1.
double LogWarp(double x);
double LogUnwarp(double s);

// The smallest distance between two of the points (sorted by x in place), found
// by splitting into small tasks and merging neighbours through a strip half the
// classic width; never below the true minimum. The largest double for no pair.
double GetMinPointDistance(std::vector<Point>& points);

// The size factor of one handle from the distance to its nearest neighbour: half
// size closer than 2.55 r, growing to full size at 4 r, r the handle radius.
double IndividualSizeNorm(double nearestDistance, float r);

// The rectangle a drag of (dx, dy) since the press turns the start area into, for
// a press in region 1..9 of its frame (corners, edges, centre); an edge never
// passes the opposite edge closer than minSize. Other regions keep the area.
IRECT SelectionTargetRect(int region, const IRECT& initial, float dx, float dy, float minSize);

// p mapped from the span from0..from1 onto to0..to1 by the mean of its placements
// against either end. A span of zero width is widened by a millionth.
double MapAcross(double p, double from0, double from1, double to0, double to1);

// y at x on the segment from `from` to `to` with from's controls, without smoothing.
double SegmentValue(const BezierChain::SplinePoint& from, const BezierChain::SplinePoint& to, double x);

// count + 1 samples of the segment from `from` to `to` at x0 + k (x1 - x0) / count
// for k = firstK..count. None when a step would be 1e-9 or shorter.
std::vector<Point> SampleSegment(const BezierChain::SplinePoint& from, const BezierChain::SplinePoint& to,
                                 double x0, double x1, int firstK, int count = 8);

// The relative control values (bxp, byp) of the segment from a to b whose control
// is fitted to the samples, each clamped to 0..1. A coordinate in which a and b
// are equal gives 0.
void FitSegmentControl(Point a, Point b, const std::vector<Point>& samples, double& bxp, double& byp);

} // namespace ZADRIX::CurveGeometry
