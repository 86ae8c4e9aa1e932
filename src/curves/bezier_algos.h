#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

// Fitting quadratic Bezier segments to point lists: curve simplification, the refit of
// a control point when a point is inserted or deleted, and the sample analysis.
// Templated on any 2-D point type with double members x and y.
namespace ZADRIX::BezierAlgos
{

template <typename T> struct BezierSection
{
    T point;   // a point of the fitted curve
    T control; // control of the segment ending at point; equals point in the first section
};

namespace Detail
{

template <typename T> T Mid(const T& a, const T& b)
{
    T m = a;
    m.x = 0.5 * (a.x + b.x);
    m.y = 0.5 * (a.y + b.y);
    return m;
}

template <typename T> T Make(double x, double y)
{
    T p{};
    p.x = x;
    p.y = y;
    return p;
}

// Bez(t) = (1 - t)^2 A + 2 (1 - t) t C + t^2 B
template <typename T> void Bez(const T& A, const T& C, const T& B, double t, double& x, double& y)
{
    const double u = 1.0 - t;
    x = u * u * A.x + 2.0 * u * t * C.x + t * t * B.x;
    y = u * u * A.y + 2.0 * u * t * C.y + t * t * B.y;
}

constexpr double kGolden = 0.3819660112501051;

// Golden-section minimisation: the bracket shrinks towards the interior point with the
// smaller cost (on equal costs the lower end moves up), reusing one cost per step.
template <typename F> double GoldenMinimum(const F& f, double a, double b, double tolerance, int count)
{
    double c = a + kGolden * (b - a);
    double d = b - kGolden * (b - a);
    double fc = f(c);
    double fd = f(d);
    for (int i = 0; i < count && b - a > tolerance; ++i)
    {
        if (fc < fd)
        {
            b = d;
            d = c;
            fd = fc;
            c = a + kGolden * (b - a);
            fc = f(c);
        }
        else
        {
            a = c;
            c = d;
            fc = fd;
            d = b - kGolden * (b - a);
            fd = f(d);
        }
    }
    return 0.5 * (a + b);
}

} // namespace Detail

// The parameter of the point of the quadratic (A, C, B) nearest to q.
template <typename T> double FindNearestT(const T& A, const T& C, const T& B, const T& q)
{
    auto cost = [&](double t)
    {
        double x, y;
        Detail::Bez(A, C, B, t, x, y);
        return (x - q.x) * (x - q.x) + (y - q.y) * (y - q.y);
    };
    // A coarse bracket first, since the squared distance may have two minima; Newton
    // then polishes the one found.
    double t = Detail::GoldenMinimum(cost, 0.0, 1.0, 1e-10, 50);
    const double ddx = 2.0 * (A.x - 2.0 * C.x + B.x);
    const double ddy = 2.0 * (A.y - 2.0 * C.y + B.y);
    for (int i = 0; i < 10; ++i)
    {
        double x, y;
        Detail::Bez(A, C, B, t, x, y);
        const double Dx = x - q.x;
        const double Dy = y - q.y;
        const double dx = 2.0 * (1.0 - t) * (C.x - A.x) + 2.0 * t * (B.x - C.x);
        const double dy = 2.0 * (1.0 - t) * (C.y - A.y) + 2.0 * t * (B.y - C.y);
        const double denom = dx * dx + dy * dy + Dx * ddx + Dy * ddy;
        if (std::fabs(2.0 * denom) < 1e-16) break;
        const double step = (Dx * dx + Dy * dy) / denom;
        t = std::clamp(t - step, 0.0, 1.0);
        if (std::fabs(step) < 1e-12) break;
    }
    return t;
}

// Golden-section minimisation of f on [a, b]; the midpoint of the final bracket.
inline double GoldenSectionSearch(const std::function<double(double)>& f, double a, double b,
                                  double tolerance, int count)
{
    return Detail::GoldenMinimum(f, a, b, tolerance, count);
}

// The control point that makes the quadratic from A to B pass closest (least squares)
// to the interior points Q.
template <typename T> T FindControlPoint(const T& A, const T& B, const std::vector<T>& Q)
{
    std::vector<T> list;
    auto near = [](const T& p, const T& q)
    { return std::fabs(p.x - q.x) < 1e-10 && std::fabs(p.y - q.y) < 1e-10; };
    for (const T& q : Q)
    {
        if (near(q, A) || near(q, B)) continue;
        if (std::any_of(list.begin(), list.end(), [&](const T& l) { return near(l, q); })) continue;
        list.push_back(q);
    }
    if (list.empty()) return Detail::Mid(A, B);

    const double boxL = std::min(A.x, B.x);
    const double boxR = std::max(A.x, B.x);
    const double boxB = std::min(A.y, B.y);
    const double boxT = std::max(A.y, B.y);
    const double S = std::max(boxR - boxL + 1e-9, boxT - boxB + 1e-9);
    auto clampBox = [&](T c)
    {
        c.x = std::clamp(c.x, boxL, boxR);
        c.y = std::clamp(c.y, boxB, boxT);
        return c;
    };

    // First guess: the curve through the point nearest the chord's middle in x.
    const double spanX = B.x - A.x;
    const bool noSpan = std::fabs(spanX) <= 1e-12;
    auto key = [&](const T& q) { return noSpan ? 0.0 : std::fabs((q.x - A.x) / spanX - 0.5); };
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    const T& q0 = list.front();
    const double o = noSpan ? 0.5 : std::clamp((q0.x - A.x) / spanX, 0.1, 0.9);
    const double w = 2.0 * o * (1.0 - o);
    T C = Detail::Mid(A, B);
    if (std::fabs(w) >= 1e-12)
    {
        C.x = (q0.x - (1.0 - o) * (1.0 - o) * A.x - o * o * B.x) / w;
        C.y = (q0.y - (1.0 - o) * (1.0 - o) * A.y - o * o * B.y) / w;
    }
    C = clampBox(C);

    auto error = [&](const T& c)
    {
        double sum = 0.0;
        for (const T& q : list)
        {
            double x, y;
            Detail::Bez(A, c, B, FindNearestT(A, c, B, q), x, y);
            sum += (x - q.x) * (x - q.x) + (y - q.y) * (y - q.y);
        }
        return sum;
    };

    double best = error(C);
    for (double divisor : {4.0, 8.0, 16.0, 32.0, 64.0})
    {
        const double step = S / divisor;
        for (int pass = 0; pass < 50; ++pass)
        {
            bool improved = false;
            for (int k = 0; k < 4; ++k)
            {
                T candidate = C;
                if (k < 2)
                    candidate.x += k == 0 ? -step : step;
                else
                    candidate.y += k == 2 ? -step : step;
                candidate = clampBox(candidate);
                const double e = error(candidate);
                if (e < best)
                {
                    best = e;
                    C = candidate;
                    improved = true;
                }
            }
            if (!improved) break;
        }
    }

    for (double factor : {0.125, 0.0625, 0.03125})
    {
        const double half = factor * S;
        C.x = Detail::GoldenMinimum(
            [&](double x)
            {
                T c = C;
                c.x = x;
                return error(c);
            },
            std::max(C.x - half, boxL), std::min(C.x + half, boxR), 1e-12, 40);
        C.y = Detail::GoldenMinimum(
            [&](double y)
            {
                T c = C;
                c.y = y;
                return error(c);
            },
            std::max(C.y - half, boxB), std::min(C.y + half, boxT), 1e-12, 40);
    }
    return C;
}

namespace Detail
{
template <typename T>
bool LiesWithin(const T& A, const T& B, const T& C, const std::vector<T>& Q, double tol);
}

// Fitted control points by (start, end) index of a point list. The control of a span
// does not depend on the tolerance, so fits of one list at several tolerances (the
// search for the largest useful one, each move of the slider) share them.
template <typename T> using FitCache = std::map<std::pair<size_t, size_t>, T>;

// Whether one quadratic from A to B passes within tol of the interior points Q;
// its control point goes to out.
template <typename T>
bool PointsLieOnCurve(const T& A, const T& B, const std::vector<T>& Q, double tol, T* out)
{
    if (Q.empty())
    {
        if (out) *out = Detail::Mid(A, B);
        return true;
    }
    const T C = FindControlPoint(A, B, Q);
    if (out) *out = C;
    return Detail::LiesWithin(A, B, C, Q, tol);
}

namespace Detail
{
// The tests of PointsLieOnCurve for a control point already found.
template <typename T> bool LiesWithin(const T& A, const T& B, const T& C, const std::vector<T>& Q, double tol)
{
    const bool outside = C.x < std::min(A.x, B.x) - 1e-9 || C.x > std::max(A.x, B.x) + 1e-9 ||
                         C.y < std::min(A.y, B.y) - 1e-9 || C.y > std::max(A.y, B.y) + 1e-9;
    if (outside && std::fabs(B.y - A.y) >= tol) return false;
    auto within = [&](const T& q)
    {
        double x, y;
        Detail::Bez(A, C, B, FindNearestT(A, C, B, q), x, y);
        return (x - q.x) * (x - q.x) + (y - q.y) * (y - q.y) <= tol * tol;
    };
    const double chord = std::hypot(B.x - A.x, B.y - A.y);
    if (Q.size() <= 3 || chord < 1e-12) return std::all_of(Q.begin(), Q.end(), within);

    // Many points: the chord distances tell which few could be farthest from the curve.
    size_t above = 0, below = Q.size(), middle = 0;
    double maxD = -INFINITY, minD = INFINITY, nearestMid = INFINITY;
    bool allOnChord = true;
    const double midX = 0.5 * (A.x + B.x);
    for (size_t i = 0; i < Q.size(); ++i)
    {
        const T& q = Q[i];
        const double d = (q.x * (B.y - A.y) - q.y * (B.x - A.x) + (A.y * B.x - B.y * A.x)) / chord;
        if (!(d > -1e-6 && d < 1e-6)) allOnChord = false;
        if (d > maxD)
        {
            maxD = d;
            above = i;
        }
        if (d < 0.0 && d < minD)
        {
            minD = d;
            below = i;
        }
        const double m = std::fabs(q.x - midX);
        if (m < nearestMid)
        {
            nearestMid = m;
            middle = i;
        }
    }
    if (allOnChord) return true;
    const bool hasAbove = maxD > 0.0;
    if (hasAbove && !within(Q[above])) return false;
    if (below != Q.size() && !(hasAbove && below == above) && !within(Q[below])) return false;
    if (!(hasAbove && middle == above) && middle != below && !within(Q[middle])) return false;
    return true;
}
} // namespace Detail

// Greedy fit: from each start, the farthest end (found by bisection over the index)
// whose interior still lies within tol of one quadratic.
template <typename T>
std::vector<BezierSection<T>> SimplifyToSections(const std::vector<T>& P, double tol,
                                                 FitCache<T>* cache = nullptr)
{
    const size_t n = P.size();
    std::vector<BezierSection<T>> sections;
    if (n < 2)
    {
        for (const T& p : P)
            sections.push_back({p, p});
        return sections;
    }
    // A jump (almost no x, much y) is a corner that no segment may smooth over.
    std::vector<char> isBreak(n, 0);
    for (size_t i = 1; i < n; ++i)
        if (std::fabs(P[i].x - P[i - 1].x) < 0.001 && std::fabs(P[i].y - P[i - 1].y) > 0.1)
            isBreak[i - 1] = isBreak[i] = 1;

    size_t s = 0;
    sections.push_back({P[0], P[0]});
    std::vector<T> interior;
    while (s < n - 1)
    {
        size_t e = s + 1;
        T control = Detail::Mid(P[s], P[s + 1]);
        long lo = static_cast<long>(s) + 1;
        long hi = static_cast<long>(n) - 1;
        while (hi >= lo)
        {
            const long mid = lo + (hi - lo) / 2;
            bool crossesBreak = false;
            for (long k = static_cast<long>(s) + 1; k < mid; ++k)
                if (isBreak[k])
                {
                    crossesBreak = true;
                    break;
                }
            if (crossesBreak)
            {
                hi = mid - 1;
                continue;
            }
            interior.assign(P.begin() + static_cast<std::ptrdiff_t>(s) + 1, P.begin() + mid);
            T found{};
            bool fits;
            if (cache && !interior.empty())
            {
                const auto key = std::make_pair(s, static_cast<size_t>(mid));
                auto it = cache->find(key);
                if (it == cache->end())
                    it = cache->emplace(key, FindControlPoint(P[s], P[mid], interior)).first;
                found = it->second;
                fits = Detail::LiesWithin(P[s], P[mid], found, interior, tol);
            }
            else
                fits = PointsLieOnCurve(P[s], P[mid], interior, tol, &found);
            if (fits)
            {
                e = static_cast<size_t>(mid);
                control = found;
                lo = mid + 1;
            }
            else
                hi = mid - 1;
        }
        sections.push_back({P[e], control});
        s = e;
    }
    const T& last = P.back();
    if (!(sections.back().point.x == last.x && sections.back().point.y == last.y))
        sections.push_back({last, last});
    return sections;
}

template <typename T>
std::vector<BezierSection<T>> RemoveDuplicatePoints(const std::vector<BezierSection<T>>& sections, double eps)
{
    std::vector<BezierSection<T>> result;
    if (sections.empty()) return result;
    result.push_back(sections.front());
    for (size_t i = 1; i < sections.size(); ++i)
    {
        const T& prev = sections[i - 1].point;
        const T& cur = sections[i].point;
        if (std::fabs(cur.x - prev.x) < eps && std::fabs(cur.y - prev.y) < eps) continue;
        result.push_back(sections[i]);
    }
    return result;
}

template <typename T>
std::vector<BezierSection<T>> SimplifyPointChain(const std::vector<T>& P, double tol,
                                                 FitCache<T>* cache = nullptr)
{
    if (P.size() < 3)
    {
        std::vector<BezierSection<T>> sections;
        for (const T& p : P)
            sections.push_back({p, p});
        return sections;
    }
    return RemoveDuplicatePoints(SimplifyToSections(P, tol, cache), 1e-12);
}

} // namespace ZADRIX::BezierAlgos
