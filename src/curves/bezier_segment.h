#pragma once

#include <cmath>
#include <limits>

namespace ZADRIX::BezierSegment
{

// The absolute y of a segment's control point: byp 0 sits at the higher end, 1 at the lower.
inline double ControlY(double y0, double y1, double byp) noexcept
{
    const double ymax = y0 > y1 ? y0 : y1;
    const double ymin = y0 > y1 ? y1 : y0;
    return ymax + (ymin - ymax) * byp;
}

// The parameter t at which the segment's x reaches the fraction f of its x span, for
// the relative control x bxp. NaN when no root lies in the segment.
inline double SolveT(double f, double bxp) noexcept
{
    const double a = 1.0 - 2.0 * bxp;
    const double b = 2.0 * bxp;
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
        const double half = 0.5 / a;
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

// y at x on the quadratic from (x0, y0) to (x1, y1) with relative control x bxp and
// absolute control y cy.
inline double Evaluate(double x0, double y0, double x1, double y1, double bxp, double cy, double x) noexcept
{
    const double f = x0 != x1 ? (x - x0) / (x1 - x0) : 0.0;
    if (std::fabs(f) <= 1e-12) return y0;
    if (std::fabs(1.0 - f) <= 1e-12) return y1;
    const double t = SolveT(f, bxp);
    return ((y0 - 2.0 * cy + y1) * t + 2.0 * (cy - y0)) * t + y0;
}

} // namespace ZADRIX::BezierSegment
