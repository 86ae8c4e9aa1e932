/*
 * Rectangle helpers for layout and hit-testing: scaling, moving, union, overlap and rounded
 * comparison, a nine-cell hit map of a rect, and label placement that searches rings of angles
 * around a target. Widths and heights are taken in double and every result is narrowed to float
 * only once, in Make. RectMultiFlyingLabel drives FindOptimalLabelPosition once per target,
 * feeding each placed label back in as an obstacle for the next.
 */
#include "foundation/geometry.h"

#include <cmath>
#include <cstdint>

namespace ZADRIX
{

namespace
{
IRECT Make(double l, double t, double r, double b)
{
    return IRECT(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b));
}

// Taken in double so the difference of two large float edges loses no precision before it is used
// further.
double Width(const IRECT& r)
{
    return static_cast<double>(r.R) - r.L;
}

double Height(const IRECT& r)
{
    return static_cast<double>(r.B) - r.T;
}
} // namespace

// The anchor says where the size change goes: 0 keeps the left (top) edge, 0.5 the centre. For
// example, L 0, R 100, sx 0.5, ax 0.5 gives w 50 and l 25, so 25..75.
IRECT RectScale(const IRECT& r, double sx, double sy, double ax, double ay)
{
    const double w = Width(r) * sx;
    const double h = Height(r) * sy;
    const double l = r.L + (Width(r) - w) * ax;
    const double t = r.T + (Height(r) - h) * ay;
    return Make(l, t, l + w, t + h);
}

IRECT RectMove(const IRECT& r, double dx, double dy)
{
    return Make(r.L + dx, r.T + dy, r.R + dx, r.B + dy);
}

IRECT RectOutline(const IRECT& a, const IRECT& b)
{
    return IRECT(std::fmin(a.L, b.L), std::fmin(a.T, b.T), std::fmax(a.R, b.R), std::fmax(a.B, b.B));
}

// Puts the point at fraction ax of moved onto fraction fx of reference, keeping moved's size. For
// example, reference 0..100, moved 20 wide, fx 1, ax 1 gives 80..100, flush with the right edge.
IRECT RectMoveInRect(const IRECT& reference, const IRECT& moved, double fx, double fy, double ax, double ay)
{
    const double l = reference.L + Width(reference) * fx - Width(moved) * ax;
    const double t = reference.T + Height(reference) * fy - Height(moved) * ay;
    return Make(l, t, l + Width(moved), t + Height(moved));
}

bool RectsIntersect(const IRECT& a, const IRECT& b)
{
    // Equal rects count as intersecting even when they have no area. Otherwise the overlap must be
    // strict, so rects that only share an edge do not intersect.
    if (a.L == b.L && a.T == b.T && a.R == b.R && a.B == b.B) return true;
    return b.R > a.L && a.R > b.L && b.B > a.T && a.B > b.T;
}

bool CompareRects(const IRECT& a, const IRECT& b, int decimals)
{
    // With decimals 2, coordinates 1.004 and 1.001 both round to 1.00 and compare equal.
    const double scale = std::pow(10.0, decimals);
    auto rounded = [scale](float v) { return std::round(static_cast<double>(v) * scale) / scale; };
    return rounded(a.L) == rounded(b.L) && rounded(a.T) == rounded(b.T) && rounded(a.R) == rounded(b.R) &&
           rounded(a.B) == rounded(b.B);
}

IRECT RectGetRegionRect(const IRECT& r, float x, float y, float e, int32_t* region)
{
    auto answer = [region](int32_t n, IRECT rect)
    {
        if (region) *region = n;
        return rect;
    };
    // Outside the rect (edges inclusive) the region is 0 and the rect is none.
    if (x < r.L || x > r.R || y < r.T || y > r.B) return answer(0, IRECT::MakeNone());

    const float fx = static_cast<float>((static_cast<double>(x) - r.L) / Width(r));
    const float fy = static_cast<float>((static_cast<double>(y) - r.T) / Height(r));
    const double ew = Width(r) * e;
    const double eh = Height(r) * e;
    // e is a fraction of the size. With r 0..100 on both axes and e 0.1, x 95 gives fx 0.95 > 0.9,
    // so column 2. y 50 gives row 1, which is region 6 with cell 90..100 by 10..90.
    const int column = fx < e ? 0 : (fx > 1 - e ? 2 : 1);
    const int row = fy < e ? 0 : (fy > 1 - e ? 2 : 1);
    const double L = r.L, T = r.T, R = r.R, B = r.B;
    const double xs[3][2] = {{L, L + ew}, {L + ew, R - ew}, {R - ew, R}};
    const double ys[3][2] = {{T, T + eh}, {T + eh, B - eh}, {B - eh, B}};
    const IRECT cell = Make(xs[column][0], ys[row][0], xs[column][1], ys[row][1]);
    if (column == 1 && row == 1)
    {
        // The middle of a selection frame serves one gesture, the ring around it another.
        const IRECT inner = RectScale(cell, 0.66, 0.66, 0.5, 0.5);
        if (x >= inner.L && x <= inner.R && y >= inner.T && y <= inner.B) return answer(5, inner);
        return answer(10, cell);
    }
    // Edge cells are numbered row by row from 1 (top-left) to 9 (bottom-right). The middle cell is
    // split into 5 for its centred inner 66% and 10 for the ring around it.
    return answer(row * 3 + column + 1, cell);
}

IRECT FindOptimalLabelPosition(const IRECT& target, const IRECT& label, const std::vector<IRECT>& obstacles,
                               PointF anchorPoint, float startDistance, float padding,
                               const LabelPlacementConfig& config, const IRECT& area)
{
    const double cx = (static_cast<double>(target.L) + target.R) / 2;
    const double cy = (static_cast<double>(target.T) + target.B) / 2;
    const double angle0 = std::atan2(anchorPoint.y - cy, anchorPoint.x - cx);
    // An empty rect means no place. That is the answer when maxDistance is below startDistance or
    // NaN, or when angleStep gives fewer than one step.
    if (!(config.maxDistance >= startDistance)) return {};
    const double stepsExact = 360.0 / config.angleStep;
    if (!(stepsExact >= 1) || !std::isfinite(stepsExact)) return {};
    // Truncated: angleStep 15 gives 24 angles per ring.
    const int steps = static_cast<int>(stepsExact);
    // A step that does not move outwards would try the same ring for ever.
    const bool oneRing = !(config.distanceStep > 0);

    std::vector<IRECT> grown;
    grown.reserve(obstacles.size());
    for (const IRECT& o : obstacles)
        grown.push_back(Make(o.L - padding, o.T - padding, o.R + padding, o.B + padding));

    const double w = Width(label);
    const double h = Height(label);
    const double toRadians = static_cast<double>(static_cast<float>(M_PI) / 180.f);
    // Rings grow by distanceStep from startDistance until they pass maxDistance.
    for (int64_t ring = 0;; ++ring)
    {
        const double d = startDistance + ring * static_cast<double>(config.distanceStep);
        if (d > config.maxDistance || (oneRing && ring > 0)) break;
        for (int k = 0; k < steps; ++k)
        {
            // k = 0, 1, 2, 3, 4 gives a = 0, -1, 1, -2, 2, so angles fan out alternately on both
            // sides of the direction towards the anchor point.
            const int a = (k + 1) / 2 * (k % 2 == 1 ? -1 : 1);
            const double angle = angle0 + a * static_cast<double>(config.angleStep) * toRadians;
            const double px = cx + d * std::cos(angle);
            const double py = cy + d * std::sin(angle);
            const double l = px - w * config.labelAnchor.x;
            const double t = py - h * config.labelAnchor.y;
            const IRECT candidate = Make(l, t, l + w, t + h);
            // A candidate must lie wholly inside area.
            if (candidate.L < area.L || candidate.T < area.T || candidate.R > area.R || candidate.B > area.B)
                continue;
            bool clear = true;
            for (const IRECT& o : grown)
                if (RectsIntersect(candidate, o))
                {
                    clear = false;
                    break;
                }
            if (clear) return candidate;
        }
    }
    return {};
}

std::vector<IRECT> RectMultiFlyingLabel(const IRECT& area, const IRECT& label,
                                        const std::vector<IRECT>& targets, float startDistance, float padding,
                                        PointF anchorFractions, PointF labelAnchor,
                                        const std::vector<IRECT>& obstacles)
{
    LabelPlacementConfig config;
    config.angleStep = 15.f;
    // Rings step by a tenth of the start distance out to the area's diagonal.
    config.distanceStep = 0.1f * startDistance;
    config.maxDistance = static_cast<float>(std::hypot(Width(area), Height(area)));
    config.labelAnchor = labelAnchor;
    std::vector<IRECT> placed;
    // A start distance of 0.01 or less (step ≤ 0.001) or no targets gives no labels.
    if (!(config.distanceStep > 0.001f) || targets.empty()) return placed;

    const PointF anchor{static_cast<float>(area.L + Width(area) * anchorFractions.x),
                        static_cast<float>(area.T + Height(area) * anchorFractions.y)};
    std::vector<IRECT> avoid;
    for (const IRECT& target : targets)
    {
        // Each search avoids the obstacles, the labels already placed, and every target, its own
        // included.
        avoid = obstacles;
        avoid.insert(avoid.end(), placed.begin(), placed.end());
        avoid.insert(avoid.end(), targets.begin(), targets.end());
        const IRECT r =
            FindOptimalLabelPosition(target, label, avoid, anchor, startDistance, padding, config, area);
        // A target with no place adds nothing, so results line up with targets only when all of
        // them were placed.
        if (r.R - r.L > 0 && r.B - r.T > 0) placed.push_back(r);
    }
    return placed;
}

} // namespace ZADRIX
