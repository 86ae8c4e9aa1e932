/*
 * Small geometry helpers for the layout and overlay code: a rectangle comparison at two-decimal
 * precision, a search for a spot beside a pointer where a label fits, and a random refresh period
 * for planes during a drag-resize.
 */
#include "ui/geometry_bridge.h"

#include <cmath>
#include <random>

namespace ZADRIX
{

bool RectsEqualTo2Decimals(const IRECT& a, const IRECT& b)
{
    // Each edge is scaled by 100, rounded to the nearest integer in double precision and scaled
    // back, so 10.004 and 10.001 both become 10.00 and compare equal, while 10.004 and 10.006
    // become 10.00 and 10.01 and differ.
    auto r = [](float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; };
    return r(a.L) == r(b.L) && r(a.T) == r(b.T) && r(a.R) == r(b.R) && r(a.B) == r(b.B);
}

std::vector<IRECT> PlaceLabelNear(const IRECT& area, const IRECT& label, const IRECT& anchor,
                                  float startDistance, float padding)
{
    const float w = label.W(), h = label.H();
    const IRECT inner = area.GetPadded(-padding);
    // Beside the pointer first (right, then left), below before above.
    const float offsets[4][2] = {{1.f, 1.f}, {-1.f, 1.f}, {1.f, -1.f}, {-1.f, -1.f}};
    for (const auto& o : offsets)
    {
        // The label's near edge sits startDistance from the anchor's centre horizontally but only
        // half of it vertically; example: anchor centre (100, 50), label 40 by 20, startDistance
        // 10 gives the first candidate (110, 55, 150, 75).
        const float cx = anchor.MW() + o[0] * (startDistance + w / 2.f);
        const float cy = anchor.MH() + o[1] * (startDistance / 2.f + h / 2.f);
        const IRECT candidate(cx - w / 2.f, cy - h / 2.f, cx + w / 2.f, cy + h / 2.f);
        // The first candidate lying wholly inside the area shrunk by padding wins, so the result
        // holds at most one rectangle.
        if (candidate.L >= inner.L && candidate.T >= inner.T && candidate.R <= inner.R &&
            candidate.B <= inner.B)
            return {candidate};
    }
    return {};
}

double ResizeRefreshPeriodMs()
{
    // One engine per thread, seeded once from random_device, so callers on different threads never
    // share generator state.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(100.0, 300.0)(engine);
}

} // namespace ZADRIX
