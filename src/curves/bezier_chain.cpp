#include "curves/bezier_chain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "curves/bezier_segment.h"
#include "curves/simplify_worker.h"
#include "foundation/interpolation.h"

namespace ZADRIX
{

namespace
{

// Clamps into 0..1 and lets a NaN through, as every clamp of the chain does.
double ClampUnit(double v) noexcept
{
    if (v < 0.0) return 0.0;
    if (v > 1.0) return 1.0;
    return v;
}

double Distance(Point a, Point b) noexcept
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The quadratic from start to end with the chain's relative control values, as the
// corner cache needs it: a solver and the two end points.
struct SegmentGeometry
{
    Point start;
    Point end;
    double bxp;
    double cy;

    double ValueAt(double x) const noexcept
    {
        return BezierSegment::Evaluate(start.x, start.y, end.x, end.y, bxp, cy, x);
    }
};

SegmentGeometry MakeSegment(const BezierChain::SplinePoint& from, const BezierChain::SplinePoint& to) noexcept
{
    return {{from.xperc, from.yperc},
            {to.xperc, to.yperc},
            from.bxp,
            BezierSegment::ControlY(from.yperc, to.yperc, from.byp)};
}

// The point of the segment at distance r from corner (one of its ends), found by
// bisecting x between the two ends.
Point PointAtDistance(const SegmentGeometry& segment, bool cornerIsStart, double r) noexcept
{
    const Point corner = cornerIsStart ? segment.start : segment.end;
    const Point far = cornerIsStart ? segment.end : segment.start;
    if (r < 1e-4) return corner;
    if (r >= Distance(corner, far) - 1e-4) return far;
    double cornerBound = corner.x;
    double farBound = far.x;
    for (int i = 0; i < 100; ++i)
    {
        const double xm = 0.5 * (cornerBound + farBound);
        const Point candidate{xm, segment.ValueAt(xm)};
        const double d = Distance(corner, candidate);
        if (std::fabs(d - r) < 1e-4) return candidate;
        if (d >= r)
            farBound = xm;
        else
            cornerBound = xm;
    }
    const double xm = 0.5 * (cornerBound + farBound);
    return {xm, segment.ValueAt(xm)};
}

void RefreshCorner(BezierChain::SplinePoint& p, const BezierChain::SplinePoint* left,
                   const BezierChain::SplinePoint* right)
{
    // A neighbour at (almost) the same x makes a vertical step; such a corner stays sharp.
    if (left && std::fabs(left->xperc - p.xperc) < 1e-5) left = nullptr;
    if (right && std::fabs(right->xperc - p.xperc) < 1e-5) right = nullptr;
    const Point corner{p.xperc, p.yperc};
    double r = p.smooth;
    if (left && right)
    {
        const SegmentGeometry in = MakeSegment(*left, p);
        const SegmentGeometry out = MakeSegment(p, *right);
        const double dl = Distance(in.start, corner) / 2.01;
        const double dr = Distance(corner, out.end) / 2.01;
        r = std::min({r, dl, dr});
        p.SmoothL = PointAtDistance(in, false, r);
        p.SmoothC1 = PointAtDistance(in, false, r - 0.001);
        p.SmoothR = PointAtDistance(out, true, r);
        p.SmoothC2 = PointAtDistance(out, true, r - 0.001);
        p.SmoothValid = true;
    }
    else if (left)
    {
        const SegmentGeometry in = MakeSegment(*left, p);
        r = std::min(r, Distance(in.start, corner) / 2.01);
        p.SmoothL = PointAtDistance(in, false, r);
        p.SmoothC1 = PointAtDistance(in, false, r - 0.001);
        p.SmoothR = p.SmoothC2 = corner;
        p.SmoothValid = false;
    }
    else if (right)
    {
        const SegmentGeometry out = MakeSegment(p, *right);
        r = std::min(r, Distance(corner, out.end) / 2.01);
        p.SmoothR = PointAtDistance(out, true, r);
        p.SmoothC2 = PointAtDistance(out, true, r - 0.001);
        p.SmoothL = p.SmoothC1 = corner;
        p.SmoothValid = false;
    }
    else
    {
        p.SmoothL = p.SmoothC1 = p.SmoothR = p.SmoothC2 = corner;
        p.SmoothValid = false;
    }
}

// A NaN x would make the order of the chain undefined; it reads as the start.
double SanitiseX(double x) noexcept
{
    return std::isnan(x) ? 0.0 : x;
}

bool AttributesEqual(const BezierChain::SplinePoint& a, const BezierChain::SplinePoint& b)
{
    if (a.strattri != b.strattri || a.dblattri.size() != b.dblattri.size()) return false;
    for (size_t i = 0; i < a.dblattri.size(); ++i)
        if (!(a.dblattri[i] == b.dblattri[i])) return false;
    return true;
}

// y at x in the segment that starts at index i (not the last), x lying in it.
inline double EvaluateFrom(const BezierChain::PointVector& v, int i, double x, bool useSmooth) noexcept
{
    const BezierChain::SplinePoint& p0 = *v[i];
    const BezierChain::SplinePoint& p1 = *v[i + 1];
    if (useSmooth)
    {
        if (!(p0.smooth == 0.0) && i > 0 && p0.SmoothValid && p0.xperc <= x && x <= p0.SmoothR.x)
            return BezierChain::CubicBezierTangentConnector({p0.xperc, p0.yperc}, p0.SmoothL, p0.SmoothC1,
                                                            p0.SmoothC2, p0.SmoothR, x);
        if (!(p1.smooth == 0.0) && p1.SmoothValid && p1.SmoothL.x <= x && x <= p1.xperc)
            return BezierChain::CubicBezierTangentConnector({p1.xperc, p1.yperc}, p1.SmoothL, p1.SmoothC1,
                                                            p1.SmoothC2, p1.SmoothR, x);
    }
    return BezierSegment::Evaluate(p0.xperc, p0.yperc, p1.xperc, p1.yperc, p0.bxp,
                                   BezierSegment::ControlY(p0.yperc, p1.yperc, p0.byp), x);
}

double SampleX(int i, double last) noexcept
{
    return static_cast<double>(i) / last;
}

// The first index in [lo, hi) whose sample x satisfies pred, or hi; pred must turn
// from false to true once as x grows (sample x never decreases with the index).
template <typename Pred> int FirstSampleWhere(int lo, int hi, double last, Pred pred) noexcept
{
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (pred(SampleX(mid, last)))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Kept out of line and out of the vectorised clones, so that corner samples are the
// very instructions a single evaluation runs and give its bits.
[[gnu::noinline]] double CornerValue(const BezierSegment::Corner& corner, double x) noexcept
{
    return ClampUnit(corner.ValueAt(x));
}

[[gnu::noinline]] double QuadraticValue(const BezierSegment::Quadratic& quadratic, double x) noexcept
{
    return ClampUnit(quadratic.ValueAt(x));
}

// A quadratic segment sampled at evenly spaced x, the work of the solver split into
// what depends only on the segment and a loop without branches or divisions. The
// fraction f of the span is a straight line in the sample index, so is the square
// root's argument b^2 + 4af; the loop follows the root that lies in the segment
// (for bxp in 0..1 it is always (s - b) / 2a, whichever sign a has).
struct QuadraticRun
{
    // Samples whose x has a smaller error than this (relative to the span) give values
    // within 1e-13 of the solver's; the quadratic's own slope sets how many qualify.
    static constexpr double kFractionError = 6e-16;
    static constexpr double kValueError = 1e-13;
    static constexpr double kRootError = 2.3e-16;

    double f0 = 0.0, df = 0.0;           // f of the first sample and its step
    double a = 0.0, b = 0.0, half = 0.0; // the solver's coefficients
    double a4 = 0.0, ib = 0.0;
    double A = 0.0, B = 0.0, y0 = 0.0; // y(t) = (A t + B) t + y0
    bool nearLinear = false;
    int exactHead = 0, exactTail = 0; // samples at each end left to the solver

    // False when the segment needs the solver for every sample: values that are not
    // finite, a control outside its span, or a curve so steep that a rounding step in x
    // moves y by more than the bound.
    bool Prepare(const BezierSegment::Quadratic& q, int first, int count, double last) noexcept
    {
        const double span = q.x1 - q.x0;
        const double bxp = 0.5 * q.b;
        if (!(span > 0.0) || !(bxp >= 0.0 && bxp <= 1.0) || !std::isfinite(q.y0) || !std::isfinite(q.y1) ||
            !std::isfinite(q.cy) || !std::isfinite(span) || count < 3)
            return false;
        f0 = (SampleX(first, last) - q.x0) / span;
        df = 1.0 / (last * span);
        a = q.a;
        b = q.b;
        half = q.half;
        a4 = 4.0 * a;
        ib = 1.0 / b;
        A = q.y0 - 2.0 * q.cy + q.y1;
        B = 2.0 * (q.cy - q.y0);
        y0 = q.y0;
        nearLinear = std::fabs(a) < 1e-10;
        // dy/df = (2At + B) / s with s = sqrt(b^2 + 4af) = dx/dt; an error e in f moves y
        // by at most slope * e / s, so samples need s above minS.
        const double slope = std::max(std::fabs(B), std::fabs(2.0 * A + B));
        const double minS = slope * (kFractionError / span + kFractionError) / kValueError;
        if (!std::isfinite(minS)) return false;
        exactHead = 1; // f = 0 and f = 1 take the end values exactly
        exactTail = 1;
        if (nearLinear) return b > minS;
        // Away from linear, the closed form's rounding of the root, half an ulp of s <= 2,
        // reaches y as slope * 2.2e-16 / 2|a|: nearly linear segments keep the solver.
        if (std::fabs(a) * 2.0 * kValueError < slope * kRootError) return false;
        // s^2 is linear in f: find where it drops below minS^2, widened by two samples.
        const double minD = minS * minS;
        const double limit = (minD - b * b) / a4; // f where s = minS
        const double j = (limit - f0) / df;
        if (a > 0.0)
        {
            if (j >= count) return false;
            if (j > 0.0) exactHead = std::max(exactHead, static_cast<int>(j) + 2);
        }
        else
        {
            if (j < 0.0) return false;
            if (j < count) exactTail = std::max(exactTail, count - static_cast<int>(j) + 1);
        }
        return exactHead + exactTail < count;
    }
};

// The branch-free middle of a run, built a second time for processors with AVX2 and
// fused multiply-add, where it runs four samples at a time. The clone's resolver runs
// while the program loads, before a thread sanitizer is ready, so sanitized thread
// builds keep the plain version.
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("default", "arch=x86-64-v3")))
#endif
void FillQuadraticRun(const QuadraticRun& q, double* data, int from, int to) noexcept
{
    const double f0 = q.f0, df = q.df, a = q.a, b = q.b, half = q.half, a4 = q.a4, ib = q.ib;
    const double A = q.A, B = q.B, y0 = q.y0;
    if (q.nearLinear)
    {
        for (int j = from; j < to; ++j)
        {
            const double f = f0 + static_cast<double>(j) * df;
            // One Newton step from f / b, as the solver takes it.
            const double t0 = f * ib;
            double t = t0 - ((a * t0 + b) * t0 - f) * ib;
            t = std::min(std::max(t, 0.0), 1.0);
            data[j] = std::min(std::max((A * t + B) * t + y0, 0.0), 1.0);
        }
        return;
    }
    for (int j = from; j < to; ++j)
    {
        const double f = f0 + static_cast<double>(j) * df;
        // The solver's own rounding of the argument, so that a rounding step of the root
        // (amplified by 1 / 2a) falls where it does in single evaluations.
        double D = std::fma(b, b, a4 * f);
        double t = (std::sqrt(std::max(D, 0.0)) - b) * half;
        t = std::min(std::max(t, 0.0), 1.0);
        data[j] = std::min(std::max((A * t + B) * t + y0, 0.0), 1.0);
    }
}

// One segment of a sorted chain set up for many evaluations: the same decisions as
// EvaluateFrom with smoothing on, with the per-segment work done once.
struct SegmentSampler
{
    double startX = 0.0, endX = 0.0;
    bool leftCorner = false, rightCorner = false;
    double leftCornerEnd = 0.0, rightCornerStart = 0.0;
    BezierSegment::Quadratic quadratic;
    BezierSegment::Corner left, right;

    void Prepare(const BezierChain::PointVector& v, int i) noexcept
    {
        const BezierChain::SplinePoint& p0 = *v[i];
        const BezierChain::SplinePoint& p1 = *v[i + 1];
        startX = p0.xperc;
        endX = p1.xperc;
        leftCorner = !(p0.smooth == 0.0) && i > 0 && p0.SmoothValid;
        rightCorner = !(p1.smooth == 0.0) && p1.SmoothValid;
        leftCornerEnd = p0.SmoothR.x;
        rightCornerStart = p1.SmoothL.x;
        if (leftCorner)
            left =
                BezierSegment::Corner({p0.xperc, p0.yperc}, p0.SmoothL, p0.SmoothC1, p0.SmoothC2, p0.SmoothR);
        if (rightCorner)
            right =
                BezierSegment::Corner({p1.xperc, p1.yperc}, p1.SmoothL, p1.SmoothC1, p1.SmoothC2, p1.SmoothR);
        quadratic = BezierSegment::Quadratic(p0.xperc, p0.yperc, p1.xperc, p1.yperc, p0.bxp,
                                             BezierSegment::ControlY(p0.yperc, p1.yperc, p0.byp));
    }

    // Fills the samples i..end-1, every x of which lies in this segment, into data, which holds
    // the samples from `from` on. Corners keep the solver; the quadratic between them runs
    // through QuadraticRun.
    void Fill(double* data, int from, int i, int end, double last) const noexcept
    {
        if (leftCorner)
        {
            const int stop = FirstSampleWhere(i, end, last,
                                              [&](double x) { return !(startX <= x && x <= leftCornerEnd); });
            for (; i < stop; ++i)
                data[i - from] = CornerValue(left, SampleX(i, last));
        }
        int middleEnd = end;
        if (rightCorner)
            middleEnd =
                FirstSampleWhere(i, end, last, [&](double x) { return rightCornerStart <= x && x <= endX; });
        FillQuadratic(data + (i - from), i, middleEnd, last);
        for (i = middleEnd; i < end; ++i)
            data[i - from] = CornerValue(right, SampleX(i, last));
    }

    // base holds the samples from i on.
    void FillQuadratic(double* base, int i, int end, double last) const noexcept
    {
        QuadraticRun run;
        const int count = end - i;
        if (!run.Prepare(quadratic, i, count, last))
        {
            for (int j = 0; j < count; ++j)
                base[j] = QuadraticValue(quadratic, SampleX(i + j, last));
            return;
        }
        for (int j = 0; j < run.exactHead; ++j)
            base[j] = QuadraticValue(quadratic, SampleX(i + j, last));
        FillQuadraticRun(run, base, run.exactHead, count - run.exactTail);
        for (int j = count - run.exactTail; j < count; ++j)
            base[j] = QuadraticValue(quadratic, SampleX(i + j, last));
    }
};

bool SortedByX(const BezierChain::PointVector& v) noexcept
{
    for (size_t i = 1; i < v.size(); ++i)
        if (!(v[i - 1]->xperc <= v[i]->xperc)) return false;
    return true;
}

} // namespace

BezierChain::SplinePoint::SplinePoint(double x, double y, double bxp_, double byp_, bool fixedx_,
                                      bool fixedy_, bool deleteable_, std::vector<std::string> names,
                                      std::vector<double> values)
    : xperc(x), yperc(y), bxp(ClampUnit(bxp_)), byp(ClampUnit(byp_)), fixedx(fixedx_), fixedy(fixedy_),
      deleteable(deleteable_), strattri(std::move(names)), dblattri(std::move(values))
{
}

BezierChain::BezierChain() = default;
// Stops and joins a running simplify worker before the points go.
BezierChain::~BezierChain() = default;

double BezierChain::GetYPercByXPerc(double x, const PointVector* points, bool useSmooth, IGraphics*) noexcept
{
    if (!points || points->empty()) return 0.0;
    const PointVector& v = *points;
    const int n = static_cast<int>(v.size());
    x = ClampUnit(x);
    if (x < v[0]->xperc) return v[0]->yperc;
    int i = 0;
    if (x >= v[n - 1]->xperc)
        i = n - 1;
    else
    {
        // The largest index whose x does not exceed x: among equal x the last one wins,
        // so a vertical step evaluates the segment that leaves it.
        int lo = 0;
        int hi = n - 1;
        while (lo <= hi)
        {
            const int mid = lo + (hi - lo) / 2;
            if (x >= v[mid]->xperc)
            {
                i = mid;
                lo = mid + 1;
            }
            else
                hi = mid - 1;
        }
    }
    if (i == n - 1) return v[i]->yperc;
    return EvaluateFrom(v, i, x, useSmooth);
}

double BezierChain::CubicBezierTangentConnector(Point P, Point L, Point C1, Point C2, Point R,
                                                double x) noexcept
{
    return BezierSegment::Corner(P, L, C1, C2, R).ValueAt(x);
}

void BezierChain::UpdateSmoothPoints(const SplinePoint* point, PointVector* points, const StopCheck& stop)
{
    if (!points || points->empty()) return;
    PointVector& v = *points;
    const size_t n = v.size();
    auto refresh = [&](size_t i)
    { RefreshCorner(*v[i], i > 0 ? v[i - 1].get() : nullptr, i + 1 < n ? v[i + 1].get() : nullptr); };
    if (point)
    {
        const auto it = std::find_if(v.begin(), v.end(), [point](const auto& p) { return p.get() == point; });
        if (it == v.end()) return;
        refresh(static_cast<size_t>(it - v.begin()));
        return;
    }
    for (size_t i = 0; i < n; ++i)
    {
        if (stop(i)) return;
        refresh(i);
    }
}

void BezierChain::GetBezierData(std::vector<double>* out, int N, PointVector* points)
{
    GetBezierDataRange(out, N, 0, std::max(N, 0), points);
}

void BezierChain::GetBezierDataRange(std::vector<double>* out, long long N, long long first, int count,
                                     PointVector* points)
{
    if (!out) return;
    // A negative count would ask for an enormous buffer; the range stays inside the N samples.
    first = std::max(first, 0LL);
    const long long to = std::min(first + std::max(count, 0), std::max(N, 0LL));
    out->resize(static_cast<size_t>(std::max(to - first, 0LL)));
    if (!points || points->empty() || to <= first) return;
    UpdateSmoothPoints(nullptr, points);
    double* data = out->data();
    if (N == 1)
    {
        data[0] = ClampUnit(GetYPercByXPerc(0.0, points, true));
        return;
    }
    const double last = static_cast<double>(N - 1);
    const PointVector& v = *points;
    if (!SortedByX(v) || N > std::numeric_limits<int>::max())
    {
        for (long long i = first; i < to; ++i)
            data[i - first] = ClampUnit(GetYPercByXPerc(static_cast<double>(i) / last, points, true));
        return;
    }
    // x only grows, so each segment takes the run of samples up to its end: on sorted
    // points that is the segment a bisection would find (the largest index whose x does
    // not exceed x), and the segment is set up once for its whole run.
    const int from = static_cast<int>(first);
    const int end = static_cast<int>(to);
    const int n = static_cast<int>(v.size());
    const double firstX = v[0]->xperc;
    int i = from;
    for (; i < end && static_cast<double>(i) / last < firstX; ++i)
        data[i - from] = ClampUnit(v[0]->yperc);
    SegmentSampler sampler;
    for (int segment = 0; segment + 1 < n && i < end; ++segment)
    {
        const double segmentEnd = v[segment + 1]->xperc;
        const int runEnd =
            FirstSampleWhere(i, end, last, [segmentEnd](double x) { return !(x < segmentEnd); });
        if (runEnd == i) continue; // a vertical step (or a segment before the range): no sample inside
        sampler.Prepare(v, segment);
        sampler.Fill(data, from, i, runEnd, last);
        i = runEnd;
    }
    for (; i < end; ++i)
        data[i - from] = ClampUnit(v[n - 1]->yperc);
}

void BezierChain::SortAndRefresh(const StopCheck& stop)
{
    // Points of equal x (a vertical step) keep their order. A chain in order (most are: a fit
    // comes sorted, a repair sorts twice) is left as it is.
    if (!SortedByX(Points)) Points = SortVector(Points, true);
    UpdateSmoothPoints(nullptr, &Points, stop);
}

double BezierChain::KeySnapY(double y, double lowestNote, double highestNote) noexcept
{
    const double lo = lowestNote;
    const double m = 1.0 + highestNote - lowestNote;
    double k = std::round(y * m + lo - 0.5); // halves away from zero
    k = std::clamp(k, std::min(lowestNote, highestNote), std::max(lowestNote, highestNote));
    const double fraction = m != 0.0 ? (k - lo) / m : 0.0;
    return fraction + 0.5 / std::fabs(m);
}

bool BezierChain::HasSnapKeys() const
{
    double first = 0.0, last = 0.0;
    return SnapKeys && SnapKeys->NoteRange(first, last);
}

double BezierChain::SnapToLinkedKeys(double y) const
{
    double first = 0.0, last = 0.0;
    if (!SnapKeys || !SnapKeys->NoteRange(first, last)) return y;
    return KeySnapY(y, first, last);
}

void BezierChain::AddHighLight(const std::string& id, SplinePoint* point, const IColor& color)
{
    const int at = HighLightIsThere(id);
    if (at < 0)
        HighLights.push_back({color, point, id});
    else
    {
        HighLights[static_cast<size_t>(at)].point = point;
        HighLights[static_cast<size_t>(at)].color = color;
    }
}

int BezierChain::HighLightIsThere(const std::string& id) const
{
    for (size_t i = 0; i < HighLights.size(); ++i)
        if (HighLights[i].id == id) return static_cast<int>(i);
    return -1;
}

void BezierChain::DeleteHighLightByID(const std::string& id)
{
    const int at = HighLightIsThere(id);
    if (at >= 0) HighLights.erase(HighLights.begin() + at);
}

BezierChain::PointVector::iterator BezierChain::SafeErase(PointVector::iterator position)
{
    SplinePoint* p = position->get();
    for (SplinePoint** ref :
         {&ActivePoint, &LastActivePoint, &AreaPoint, &LeftBoundaryPoint, &RightBoundaryPoint})
        if (*ref == p) *ref = nullptr;
    for (size_t i = 0; i < MultiSelection.size();)
    {
        if (MultiSelection[i] == p)
        {
            MultiSelection.erase(MultiSelection.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < SelectionCopies.size())
                SelectionCopies.erase(SelectionCopies.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
    Companions.erase(std::remove(Companions.begin(), Companions.end(), p), Companions.end());
    const auto highlight = std::find_if(HighLights.begin(), HighLights.end(),
                                        [p](const HighLighPoint& h) { return h.point == p; });
    if (highlight != HighLights.end()) HighLights.erase(highlight);
    return Points.erase(position);
}

void BezierChain::EraseWhere(const std::function<bool(const SplinePoint&)>& erase)
{
    std::vector<const SplinePoint*> gone;
    for (const auto& p : Points)
        if (erase(*p)) gone.push_back(p.get());
    if (gone.empty()) return;
    std::sort(gone.begin(), gone.end());
    const auto isGone = [&gone](const SplinePoint* p)
    { return std::binary_search(gone.begin(), gone.end(), p); };
    for (SplinePoint** ref :
         {&ActivePoint, &LastActivePoint, &AreaPoint, &LeftBoundaryPoint, &RightBoundaryPoint})
        if (isGone(*ref)) *ref = nullptr;
    // Selection copies run beside the selection, index for index; copies past its end stay.
    std::vector<SplinePoint*> selection;
    std::vector<SplinePoint> copies;
    for (size_t i = 0; i < MultiSelection.size(); ++i)
    {
        if (isGone(MultiSelection[i])) continue;
        selection.push_back(MultiSelection[i]);
        if (i < SelectionCopies.size()) copies.push_back(std::move(SelectionCopies[i]));
    }
    for (size_t i = MultiSelection.size(); i < SelectionCopies.size(); ++i)
        copies.push_back(std::move(SelectionCopies[i]));
    MultiSelection = std::move(selection);
    SelectionCopies = std::move(copies);
    Companions.erase(std::remove_if(Companions.begin(), Companions.end(), isGone), Companions.end());
    HighLights.erase(std::remove_if(HighLights.begin(), HighLights.end(),
                                    [&isGone](const HighLighPoint& h) { return isGone(h.point); }),
                     HighLights.end());
    Points.erase(std::remove_if(Points.begin(), Points.end(),
                                [&isGone](const std::shared_ptr<SplinePoint>& p) { return isGone(p.get()); }),
                 Points.end());
}

void BezierChain::RepairPointChain(bool force, const StopCheck& stop)
{
    if (!Settings.RepairRequested && !force) return;
    SortAndRefresh(stop);
    if (stop.Raised()) return;

    // Of two neighbours that (nearly) coincide one goes: the later one, unless only the earlier
    // one may be deleted. The survivor meets the next point in turn, so a run of coinciding
    // points leaves one; decided in one pass and erased together.
    {
        std::vector<const SplinePoint*> survivors;
        std::vector<const SplinePoint*> dropped;
        for (std::size_t i = 0; i < Points.size(); ++i)
        {
            if (stop(i)) return;
            const SplinePoint& b = *Points[i];
            if (!survivors.empty())
            {
                const SplinePoint& a = *survivors.back();
                if (std::fabs(b.xperc - a.xperc) < 0.001 && std::fabs(b.yperc - a.yperc) < 0.001)
                {
                    if (a.deleteable && !b.deleteable)
                    {
                        dropped.push_back(&a);
                        survivors.back() = &b;
                    }
                    else
                        dropped.push_back(&b);
                    continue;
                }
            }
            survivors.push_back(&b);
        }
        std::sort(dropped.begin(), dropped.end());
        EraseWhere([&dropped](const SplinePoint& p)
                   { return std::binary_search(dropped.begin(), dropped.end(), &p); });
    }

    double startY = -1.0;
    double endY = -1.0;
    for (auto& p : Points)
    {
        p->fixedx = false;
        p->fixedy = false;
        p->deleteable = true;
    }
    for (size_t i = 0; i < Points.size();)
    {
        SplinePoint& p = *Points[i];
        p.bxp = ClampUnit(p.bxp);
        p.byp = ClampUnit(p.byp);
        if (p.xperc < 0.0)
        {
            if (i + 1 < Points.size() && Points[i + 1]->xperc >= 0.0)
                startY = GetYPercByXPerc(0.0, &Points, true);
            SafeErase(Points.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (p.xperc > 1.0)
        {
            if (i > 0 && Points[i - 1]->xperc <= 1.0) endY = GetYPercByXPerc(1.0, &Points, true);
            while (Points.size() > i)
                SafeErase(Points.end() - 1);
            break;
        }
        ++i;
    }
    SortAndRefresh(stop);
    if (stop.Raised()) return;

    if (Points.empty())
        Points.push_back(
            std::make_shared<SplinePoint>(0.0, startY == -1.0 ? 0.5 : startY, 0.5, 0.5, false, false, true));
    else if (Points.front()->xperc > 0.0)
    {
        if (Points.front()->xperc < 1e-7)
            Points.front()->xperc = 0.0;
        else
        {
            const double y = startY == -1.0 ? Points.front()->yperc : startY;
            Points.insert(Points.begin(),
                          std::make_shared<SplinePoint>(0.0, y, 0.5, 0.5, false, false, true));
        }
    }
    if (Points.back()->xperc < 1.0)
    {
        if (Points.back()->xperc > 0.9999999)
            Points.back()->xperc = 1.0;
        else
        {
            const double y = endY == -1.0 ? Points.back()->yperc : endY;
            Points.push_back(std::make_shared<SplinePoint>(1.0, y, 0.5, 0.5, false, false, true));
        }
    }
    for (SplinePoint* end : {Points.front().get(), Points.back().get()})
    {
        end->deleteable = false;
        end->fixedx = true;
        end->fixedy = false;
    }
    UpdateSmoothPoints(nullptr, &Points, stop);
}

BezierChain::SplinePoint* BezierChain::AddPoint(const SplinePoint& point, bool notify, bool skipSort)
{
    auto added = std::make_shared<SplinePoint>(point);
    added->xperc = SanitiseX(added->xperc);
    Points.push_back(added);
    if (notify) RemoteAddPointEditFunc(added.get());
    ActivePoint = LastActivePoint = added.get();
    if (!skipSort)
    {
        SortAndRefresh();
        UpdatePending = true;
    }
    return added.get();
}

BezierChain::SplinePoint* BezierChain::AddPoint(double x, double y, double bxp, double byp, bool fixedx,
                                                bool fixedy, bool deleteable, std::vector<std::string> names,
                                                std::vector<double> values, bool sort)
{
    if (Settings.KeySnap) y = SnapToLinkedKeys(y);
    auto added = std::make_shared<SplinePoint>(SanitiseX(ClampUnit(x)), ClampUnit(y), bxp, byp, fixedx,
                                               fixedy, deleteable, std::move(names), std::move(values));
    Points.push_back(added);
    SplinePoint* result = RemoteAddPointEditFunc(added.get());
    ActivePoint = LastActivePoint = result;
    if (sort)
    {
        SortAndRefresh();
        UpdatePending = true;
    }
    return result;
}

void BezierChain::SetFixedStartAndEndPoint(bool startFixedX, bool startFixedY, bool endFixedX, bool endFixedY,
                                           bool fixedEnds)
{
    Settings.FixedEnds = fixedEnds;
    AddPoint(0.0, 0.5, 0.5, 0.5, startFixedX, startFixedY, false, {}, {}, true);
    AddPoint(1.0, 0.5, 0.5, 0.5, endFixedX, endFixedY, false, {}, {}, true);
    SortAndRefresh();
    UpdatePending = true;
}

BezierChain::PointVector BezierChain::GetPointChainCopy() const
{
    PointVector copy;
    copy.reserve(Points.size());
    for (const auto& p : Points)
        if (!p->transient) copy.push_back(std::make_shared<SplinePoint>(*p));
    return copy;
}

void BezierChain::CopyTo(BezierChain* target) const
{
    if (!target || target == this) return;
    target->ActivePoint = nullptr;
    target->AreaPoint = nullptr;
    target->MultiSelection.clear();
    target->SelectionCopies.clear();
    target->MouseAction = kNoAction;
    while (!target->Points.empty())
        target->SafeErase(target->Points.end() - 1);
    target->Settings = Settings;
    for (const auto& p : Points)
    {
        auto copy = std::make_shared<SplinePoint>(*p);
        copy->userdata = nullptr;
        target->Points.push_back(std::move(copy));
    }
}

bool BezierChain::PointChainsAreEqual(const PointVector* other) const
{
    if (!other) return false;
    // Render copies leave transient points out, so the live side does too; otherwise
    // a chain holding one would never match its own copy.
    size_t j = 0;
    for (const auto& live : Points)
    {
        if (live->transient) continue;
        if (j >= other->size()) return false;
        const SplinePoint& a = *live;
        const SplinePoint& b = *(*other)[j++];
        // smooth shapes the rendered curve as much as the position does.
        if (!(a.xperc == b.xperc) || !(a.yperc == b.yperc) || !(a.bxp == b.bxp) || !(a.byp == b.byp) ||
            !(a.smooth == b.smooth) || a.fixedx != b.fixedx || a.fixedy != b.fixedy ||
            a.deleteable != b.deleteable || a.userdata != b.userdata || !AttributesEqual(a, b))
            return false;
    }
    return j == other->size();
}

void BezierChain::Update(bool now)
{
    if (!now)
    {
        UpdatePending = true;
        return;
    }
    SortAndRefresh();
    UpdateFunc();
}

void BezierChain::OnIdle()
{
    if (UpdatePending)
    {
        Update(true);
        UpdatePending = false;
    }
    if (SimplifyApplyPending && SimplifyActive)
    {
        SimplifyApplyPending = false;
        ApplySimplify();
    }
    // A fit in place is the gesture's edit: the owner asks for its render.
    if (SimplifyActive && TakeSimplifyResult()) EditedFunc();
    if (SimplifyHeld && !SimplifyApplyPending && (!Simplifier || Simplifier->Settled())) LetGoOfSimplify();
}

void BezierChain::SettleMultiSelection()
{
    if (MultiSelection.empty())
    {
        SelectionCopies.clear();
        MouseAction = kNoAction;
        return;
    }
    if (MultiSelection.size() == 1)
    {
        ActivePoint = LastActivePoint = MultiSelection.front();
        MouseAction = kOverActivePoint;
        MultiSelection.clear();
        SelectionCopies.clear();
        return;
    }
    SelectionCopies.clear();
    for (const SplinePoint* p : MultiSelection)
        SelectionCopies.push_back(*p);
}

} // namespace ZADRIX
