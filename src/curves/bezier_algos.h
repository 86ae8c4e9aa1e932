#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "foundation/stop_check.h"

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
// to the interior points Q. A stop cuts the search short, asked every few thousand
// points of each pass over Q; the result is then meaningless and meant to be dropped.
template <typename T>
T FindControlPoint(const T& A, const T& B, const std::vector<T>& Q, const StopCheck& stop = {})
{
    std::vector<T> list;
    auto near = [](const T& p, const T& q)
    { return std::fabs(p.x - q.x) < 1e-10 && std::fabs(p.y - q.y) < 1e-10; };
    // The search for a near point grows with the points kept: asked by the comparisons made.
    std::size_t compared = 0, asked = 0;
    for (const T& q : Q)
    {
        if (compared >= asked)
        {
            if (stop()) return Detail::Mid(A, B);
            asked = compared + StopCheck::kInterval;
        }
        compared += list.size() + 1;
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
        if (stop.Raised()) return sum;
        for (size_t i = 0; i < list.size(); ++i)
        {
            // Each point costs a minimisation: a long list is asked within.
            if (i > 0 && stop(i)) return sum;
            const T& q = list[i];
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
            if (stop()) return C;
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
        if (stop()) return C;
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

// Fitted control points by (start, end) index of a point list. The control of a span
// does not depend on the tolerance, so fits of one list at several tolerances (the
// search for the largest useful one, each move of the slider) share them.
template <typename T> using FitCache = std::map<std::pair<size_t, size_t>, T>;

namespace Detail
{

// Which interior points decide whether a span fits: all of them when there are at
// most three (or the chord has no length), else the farthest above and below the
// chord and the one nearest its middle in x. None when every point lies on the chord.
struct TestedPoints
{
    bool onChord = false;
    bool all = false;
    size_t index[3] = {0, 0, 0};
    int count = 0;
};

template <typename T> TestedPoints SelectTestedPoints(const T& A, const T& B, const T* Q, size_t n)
{
    TestedPoints tested;
    const double chord = std::hypot(B.x - A.x, B.y - A.y);
    if (n <= 3 || chord < 1e-12)
    {
        tested.all = true;
        return tested;
    }
    size_t above = 0, below = n, middle = 0;
    double maxD = -INFINITY, minD = INFINITY, nearestMid = INFINITY;
    bool allOnChord = true;
    const double midX = 0.5 * (A.x + B.x);
    for (size_t i = 0; i < n; ++i)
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
    if (allOnChord)
    {
        tested.onChord = true;
        return tested;
    }
    const bool hasAbove = maxD > 0.0;
    if (hasAbove) tested.index[tested.count++] = above;
    if (below != n && !(hasAbove && below == above)) tested.index[tested.count++] = below;
    if (!(hasAbove && middle == above) && middle != below) tested.index[tested.count++] = middle;
    return tested;
}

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
    const TestedPoints tested = SelectTestedPoints(A, B, Q.data(), Q.size());
    if (tested.all) return std::all_of(Q.begin(), Q.end(), within);
    if (tested.onChord) return true;
    for (int k = 0; k < tested.count; ++k)
        if (!within(Q[tested.index[k]])) return false;
    return true;
}

// Whether a span is sure to fail whatever its control: a fitted control lies in the
// box of the span's ends, so the curve does too, and a tested point farther than tol
// from that box cannot lie within tol of the curve. Saves the fit of most long spans.
template <typename T>
bool CannotFit(const T& A, const T& B, const T* Q, size_t n, const TestedPoints& tested, double tol)
{
    if (tested.onChord) return false;
    const double left = std::min(A.x, B.x), right = std::max(A.x, B.x);
    const double bottom = std::min(A.y, B.y), top = std::max(A.y, B.y);
    // The margin covers rounding in the curve's evaluation, far below any tolerance.
    const double reach = tol + 1e-9;
    auto outOfReach = [&](const T& q)
    {
        const double dx = q.x < left ? left - q.x : (q.x > right ? q.x - right : 0.0);
        const double dy = q.y < bottom ? bottom - q.y : (q.y > top ? q.y - top : 0.0);
        return dx * dx + dy * dy > reach * reach;
    };
    if (tested.all)
    {
        for (size_t i = 0; i < n; ++i)
            if (outOfReach(Q[i])) return true;
        return false;
    }
    for (int k = 0; k < tested.count; ++k)
        if (outOfReach(Q[tested.index[k]])) return true;
    return false;
}

// The greedy fit of SimplifyToSections, handing each section to emit together with
// the index of its point in P; emit returns false to stop early.
template <typename T, typename Emit>
void EmitSections(const std::vector<T>& P, double tol, FitCache<T>* cache, const StopCheck& stop, Emit&& emit)
{
    const size_t n = P.size();
    if (n < 2)
    {
        for (size_t i = 0; i < n; ++i)
            if (!emit(BezierSection<T>{P[i], P[i]}, i)) return;
        return;
    }
    // A jump (almost no x, much y) is a corner that no segment may smooth over.
    std::vector<char> isBreak(n, 0);
    for (size_t i = 1; i < n; ++i)
        if (std::fabs(P[i].x - P[i - 1].x) < 0.001 && std::fabs(P[i].y - P[i - 1].y) > 0.1)
            isBreak[i - 1] = isBreak[i] = 1;

    std::vector<T> interior;
    auto controlOf = [&](size_t s, size_t e)
    {
        if (e == s + 1) return Mid(P[s], P[e]);
        if (cache)
        {
            const auto key = std::make_pair(s, e);
            auto it = cache->find(key);
            if (it == cache->end())
            {
                interior.assign(P.begin() + static_cast<std::ptrdiff_t>(s) + 1,
                                P.begin() + static_cast<std::ptrdiff_t>(e));
                it = cache->emplace(key, FindControlPoint(P[s], P[e], interior, stop)).first;
            }
            return it->second;
        }
        interior.assign(P.begin() + static_cast<std::ptrdiff_t>(s) + 1,
                        P.begin() + static_cast<std::ptrdiff_t>(e));
        return FindControlPoint(P[s], P[e], interior, stop);
    };

    size_t s = 0;
    if (!emit(BezierSection<T>{P[0], P[0]}, 0)) return;
    while (s < n - 1)
    {
        if (stop()) return;
        size_t e = s + 1;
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
            const size_t m = static_cast<size_t>(mid);
            const T* Q = P.data() + s + 1;
            const size_t count = m - s - 1;
            bool fits = true; // no interior points: the chord itself
            if (count > 0)
            {
                const TestedPoints tested = SelectTestedPoints(P[s], P[m], Q, count);
                if (tested.onChord)
                    fits = true;
                else if (CannotFit(P[s], P[m], Q, count, tested, tol))
                    fits = false;
                else
                {
                    const T control = controlOf(s, m);
                    interior.assign(Q, Q + count);
                    fits = LiesWithin(P[s], P[m], control, interior, tol);
                }
            }
            if (fits)
            {
                e = m;
                lo = mid + 1;
            }
            else
                hi = mid - 1;
        }
        // Only the chosen span's control is needed; a span accepted without its fit
        // (all points on the chord) gets it now.
        if (!emit(BezierSection<T>{P[e], controlOf(s, e)}, e)) return;
        s = e;
    }
    // The walk ends on the last point, so the fit is already closed by it.
}

template <typename T> bool Coincide(const T& a, const T& b, double eps)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

} // namespace Detail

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

// Greedy fit: from each start, the farthest end (found by bisection over the index)
// whose interior still lies within tol of one quadratic.
template <typename T>
std::vector<BezierSection<T>> SimplifyToSections(const std::vector<T>& P, double tol,
                                                 FitCache<T>* cache = nullptr, const StopCheck& stop = {})
{
    std::vector<BezierSection<T>> sections;
    Detail::EmitSections(P, tol, cache, stop,
                         [&](const BezierSection<T>& section, size_t)
                         {
                             sections.push_back(section);
                             return true;
                         });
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
        if (Detail::Coincide(sections[i].point, sections[i - 1].point, eps)) continue;
        result.push_back(sections[i]);
    }
    return result;
}

template <typename T>
std::vector<BezierSection<T>> SimplifyPointChain(const std::vector<T>& P, double tol,
                                                 FitCache<T>* cache = nullptr, const StopCheck& stop = {})
{
    if (P.size() < 3)
    {
        std::vector<BezierSection<T>> sections;
        for (const T& p : P)
            sections.push_back({p, p});
        return sections;
    }
    return RemoveDuplicatePoints(SimplifyToSections(P, tol, cache, stop), 1e-12);
}

// Whether SimplifyPointChain(P, tol, cache) gives fewer than three sections, that is
// whether the whole list fits one segment. Stops as soon as a second segment is
// certain, instead of fitting the rest of the list.
template <typename T>
bool FitsOneSegment(const std::vector<T>& P, double tol, FitCache<T>* cache = nullptr,
                    const StopCheck& stop = {})
{
    if (P.size() < 3) return true;
    constexpr double eps = 1e-12; // as SimplifyPointChain removes duplicates
    size_t kept = 0;
    bool havePrevious = false;
    T previous{};
    Detail::EmitSections(P, tol, cache, stop,
                         [&](const BezierSection<T>& section, size_t index)
                         {
                             if (!havePrevious || !Detail::Coincide(section.point, previous, eps)) ++kept;
                             previous = section.point;
                             havePrevious = true;
                             if (kept >= 3) return false;
                             if (kept == 2 && index + 1 < P.size())
                             {
                                 // More sections follow, ending on later points; unless one of
                                 // those coincides with this one, the next is kept too.
                                 const bool laterCoincides = std::any_of(
                                     P.begin() + static_cast<std::ptrdiff_t>(index) + 1, P.end(),
                                     [&](const T& q) { return Detail::Coincide(q, section.point, eps); });
                                 if (!laterCoincides)
                                 {
                                     kept = 3;
                                     return false;
                                 }
                             }
                             return true;
                         });
    return kept < 3;
}

} // namespace ZADRIX::BezierAlgos
