// Handle sizes from point distances: the whole editor's PointSize from the closest
// pair, and each handle's own factor from its nearest neighbour.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "curves/curve_geometry.h"
#include "curves/data_pixel_bridge.h"
#include "curves/editor/curve_editor.h"

namespace ZADRIX
{

// PointSize follows the closest pair of points: a quarter of their pixel distance, divided by the
// base size and by one text unit, clamped to 0.5..1. With a base of 1, a text unit of 20 px and a
// closest distance of 60 px, the ratio is 0.75.
void CurveEditor::SetPointSizeAutomatic()
{
    auto& s = Chain.Settings;
    if (!s.AutoPointSize) return;
    const double dist = GetMinSplinePointDistance(Chain.Points);
    const float ratio = static_cast<float>(static_cast<float>(dist * 0.25 / s.PointSizeBase) / TextSize(1.f));
    s.PointSize = s.PointSizeBase * std::clamp(ratio, 0.5f, 1.0f);
}

double CurveEditor::GetMinSplinePointDistance(const PointVector& points) const
{
    std::vector<Point> pixels;
    pixels.reserve(points.size());
    // Fixed end points are left out of the measurement, just as they are left out of hit-testing.
    const size_t skip = Chain.Settings.FixedEnds ? 1 : 0;
    for (size_t i = skip; i + skip < points.size(); ++i)
        pixels.push_back(PixelOf(points[i].get()));
    return CurveGeometry::GetMinPointDistance(pixels);
}

// Caches a size factor for each point from its nearest neighbour in pixels. The work is redone
// only when the handle radius or any point's position or identity, in order, has changed since the
// last run.
void CurveEditor::RefreshSizeFactors() const
{
    SizeFactorCache& cache = SizeFactors;
    const float r = HandleRadius();
    if (r == cache.r && cache.positions.size() == Chain.Points.size())
    {
        bool same = true;
        for (size_t i = 0; i < Chain.Points.size() && same; ++i)
        {
            const Point px = PixelOf(Chain.Points[i].get());
            const auto& [point, x, y] = cache.positions[i];
            same = point == Chain.Points[i].get() && x == px.x && y == px.y;
        }
        if (same) return;
    }
    std::vector<std::tuple<const SplinePoint*, double, double>> positions;
    positions.reserve(Chain.Points.size());
    for (const auto& p : Chain.Points)
    {
        const Point px = PixelOf(p.get());
        positions.emplace_back(p.get(), px.x, px.y);
    }

    // Nearest neighbours by a sweep over x: a candidate farther away in x than the
    // best distance so far cannot be nearer.
    std::vector<size_t> order(positions.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return std::get<1>(positions[a]) < std::get<1>(positions[b]); });
    cache.factors.clear();
    for (size_t k = 0; k < order.size(); ++k)
    {
        const auto& [point, x, y] = positions[order[k]];
        double best = DBL_MAX;
        for (size_t j = k + 1; j < order.size(); ++j)
        {
            const auto& [q, qx, qy] = positions[order[j]];
            // Points are sorted by x, so once the x gap alone exceeds the best distance, no later
            // candidate can be nearer.
            if (qx - x > best) break;
            best = std::min(best, std::hypot(qx - x, qy - y));
        }
        // The j-- > 0 form counts an unsigned index down to 0 without wrapping around.
        for (size_t j = k; j-- > 0;)
        {
            const auto& [q, qx, qy] = positions[order[j]];
            if (x - qx > best) break;
            best = std::min(best, std::hypot(qx - x, qy - y));
        }
        // A lone point has no neighbour and is passed DBL_MAX as its distance.
        cache.factors[point] = CurveGeometry::IndividualSizeNorm(best, r);
    }
    cache.positions = std::move(positions);
    cache.r = r;
}

double CurveEditor::GetIndividualAutomaticSizeNorm(const SplinePoint* p) const
{
    RefreshSizeFactors();
    const auto found = SizeFactors.factors.find(p);
    if (found != SizeFactors.factors.end()) return found->second;
    // A point outside the chain (the insertion point) is measured against all points.
    const Point at = PixelOf(p);
    double best = DBL_MAX;
    for (const auto& [q, qx, qy] : SizeFactors.positions)
        if (q != p) best = std::min(best, std::hypot(qx - at.x, qy - at.y));
    return CurveGeometry::IndividualSizeNorm(best, HandleRadius());
}

} // namespace ZADRIX
