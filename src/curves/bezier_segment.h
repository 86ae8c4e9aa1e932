#pragma once

#include <cmath>
#include <limits>

#include "foundation/point.h"

// The two kinds of curve a chain is evaluated on, each split into a set-up that
// depends only on the curve and a per-x evaluation, so that sampling N values sets a
// curve up once. Single evaluations use the same two steps.
namespace ZADRIX::BezierSegment
{

// The absolute y of a segment's control point: byp 0 sits at the higher end, 1 at the lower.
inline double ControlY(double y0, double y1, double byp) noexcept
{
    const double ymax = y0 > y1 ? y0 : y1;
    const double ymin = y0 > y1 ? y1 : y0;
    return ymax + (ymin - ymax) * byp;
}

// The quadratic from (x0, y0) to (x1, y1) with relative control x bxp and absolute control y cy.
struct Quadratic
{
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0, cy = 0.0;
    double a = 0.0, b = 0.0, half = 0.0; // x(t) as a fraction of the span is a t^2 + b t

    Quadratic() = default;
    Quadratic(double x0_, double y0_, double x1_, double y1_, double bxp, double cy_) noexcept
        : x0(x0_), y0(y0_), x1(x1_), y1(y1_), cy(cy_), a(1.0 - 2.0 * bxp), b(2.0 * bxp), half(0.5 / a)
    {
    }

    // The parameter at which x reaches the fraction f of the span; NaN when no root
    // lies in the segment.
    double SolveT(double f) const noexcept
    {
        double t;
        if (std::fabs(a) < 1e-10)
        {
            // Near-linear x: the closed form would divide by almost zero.
            t = f / b;
            const double slope = std::fma(2.0 * a, t, b);
            if (std::fabs(slope) > 1e-16) t -= std::fma(std::fma(a, t, b), t, -f) / slope;
        }
        else
        {
            const double D = std::fma(b, b, 4.0 * a * f);
            if (D < -1e-12) return std::numeric_limits<double>::quiet_NaN();
            const double s = std::sqrt(D > 0.0 ? D : 0.0);
            const double t1 = (s - b) * half;
            const double t2 = (-b - s) * half;
            const bool ok1 = t1 >= -1e-7 && t1 <= 1.0000001;
            const bool ok2 = t2 >= -1e-7 && t2 <= 1.0000001;
            if (ok1 && ok2)
                t = std::fabs(t2 - 0.5) < std::fabs(t1 - 0.5) ? t2 : t1;
            else if (ok1)
                t = t1;
            else if (ok2)
                t = t2;
            else
                return std::numeric_limits<double>::quiet_NaN();
        }
        if (!(t >= -1e-7 && t <= 1.0000001)) return std::numeric_limits<double>::quiet_NaN();
        return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    }

    double ValueAt(double x) const noexcept
    {
        const double f = x0 != x1 ? (x - x0) / (x1 - x0) : 0.0;
        if (std::fabs(f) <= 1e-12) return y0;
        if (std::fabs(1.0 - f) <= 1e-12) return y1;
        const double t = SolveT(f);
        return ((y0 - 2.0 * cy + y1) * t + 2.0 * (cy - y0)) * t + y0;
    }
};

inline double Evaluate(double x0, double y0, double x1, double y1, double bxp, double cy, double x) noexcept
{
    return Quadratic(x0, y0, x1, y1, bxp, cy).ValueAt(x);
}

// The rounded corner at P: a cubic Hermite curve from L to R whose tangents follow the
// cached directions C1 - L and C2 - R, each twice as long as the way from the corner to
// its cache point, so the connector hugs the corner like a fillet.
struct Corner
{
    double Lx = 0.0, Ly = 0.0;
    double t0x = 0.0, t0y = 0.0; // tangent at L
    double dx = 0.0;             // R.x - L.x
    double bx2 = 0.0, bx3 = 0.0, by2 = 0.0, by3 = 0.0;

    Corner() = default;
    Corner(Point P, Point L, Point C1, Point C2, Point R) noexcept : Lx(L.x), Ly(L.y)
    {
        double t1x = 0.0;
        double t1y = 0.0;
        const double len0 = std::hypot(C1.x - L.x, C1.y - L.y);
        if (len0 > 1e-9)
        {
            const double length = 2.0 * std::hypot(P.x - C1.x, P.y - C1.y);
            t0x = (C1.x - L.x) / len0 * length;
            t0y = (C1.y - L.y) / len0 * length;
        }
        const double len1 = std::hypot(C2.x - R.x, C2.y - R.y);
        if (len1 > 1e-9)
        {
            const double length = 2.0 * std::hypot(P.x - C2.x, P.y - C2.y);
            t1x = (C2.x - R.x) / len1 * length;
            t1y = (C2.y - R.y) / len1 * length;
        }
        dx = R.x - L.x;
        const double dy = R.y - L.y;
        bx2 = 3.0 * dx + t1x - 2.0 * t0x;
        bx3 = t0x - t1x - 2.0 * dx;
        by2 = 3.0 * dy + t1y - 2.0 * t0y;
        by3 = t0y - t1y - 2.0 * dy;
    }

    double ValueAt(double x) const noexcept
    {
        double s = std::fabs(dx) > 1e-9 ? (x - Lx) / dx : 0.5;
        s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
        for (int step = 0; step < 10; ++step)
        {
            const double X = Lx + t0x * s + bx2 * s * s + bx3 * s * s * s;
            const double dX = t0x + 2.0 * bx2 * s + 3.0 * bx3 * s * s;
            if (std::fabs(X - x) < 1e-7 || std::fabs(dX) < 1e-9) break;
            s -= (X - x) / dX;
            s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
        }
        return Ly + t0y * s + by2 * s * s + by3 * s * s * s;
    }
};

} // namespace ZADRIX::BezierSegment
