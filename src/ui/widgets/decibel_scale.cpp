/*
 * Plans and draws horizontal level lines and their labels in a column at the right of Rect,
 * mirrored above and below a centre row at Center of its height. The logarithmic scale puts level
 * L at E·10^(L/20) from the centre in 2 dB steps; the linear one puts value d at E·d/K. Each
 * PlanMarks call refills both lists with FillDBLines. WalkRuns then visits each list from its zero
 * index, and Mark keeps a label only when its box misses the last label kept in that run, else
 * only its line. Render draws the kept marks, and Draw also labels the centre row.
 */
#include "ui/widgets/decibel_scale.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/drawing/text_drawing.h"
#include "foundation/geometry.h"
#include "foundation/number_text.h"
#include "framework/graphics/igraphics.h"
#include "ui/widgets/text_unit.h"

namespace ZADRIX
{
namespace
{

constexpr double kLabelAspect = 2.588854381999832; // label column width : label height
// Bounds every fill loop, so a list holds about a thousand lines at most, whatever the zoom.
constexpr int kMaxLines = 1000;
// The 0 label is drawn 10% larger than the others.
constexpr float kZeroSizeFactor = 1.1f;

// Equal, or overlapping strictly on both axes.
bool Collide(const IRECT& a, const IRECT& b)
{
    // Boxes that only touch do not collide, so labels exactly one height apart all stay; equal
    // boxes collide even when empty.
    return a == b || (a.L < b.R && b.L < a.R && a.T < b.B && b.T < a.B);
}

bool Inside(const IRECT& inner, const IRECT& outer)
{
    return inner.L >= outer.L && inner.R <= outer.R && inner.T >= outer.T && inner.B <= outer.B;
}

IRECT TextBoxOf(const IRECT& label)
{
    // Drops the box's left tenth: a box 50 wide yields text from 5 in.
    return IRECT(label.L + label.W() / 10.f, label.T, label.R, label.B);
}

// The index clamped into the list (0 for an empty list or a negative index).
int ClampIndex(int i, size_t size)
{
    if (size == 0 || i < 0) return 0;
    return std::min(i, static_cast<int>(size) - 1);
}

int ZeroIndexOf(const std::vector<DecibelScale::DBLine>& lines)
{
    // An exact 0 wins; failing that, the first line of smallest magnitude, so {-3, 1, -1} gives 1;
    // an empty list gives 0.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].DB == 0.f) return static_cast<int>(i);
    size_t best = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        if (std::fabs(lines[i].DB) < std::fabs(lines[best].DB)) best = i;
    return static_cast<int>(best);
}

// The two runs of one list: from the zero index toward the centre, then outward.
template <class MarkFunc> void WalkRuns(size_t size, int zeroIndex, MarkFunc mark)
{
    // last starts at the run's first index, so that line meets no collision test and anchors the
    // run; the outward run below starts the same way.
    int last = ClampIndex(zeroIndex, size);
    for (int i = ClampIndex(zeroIndex, size); i >= 0 && size > 0; --i)
        mark(i, last);
    last = ClampIndex(zeroIndex + 1, size);
    for (int i = zeroIndex + 1; i >= 0 && i < static_cast<int>(size); ++i)
        mark(i, last);
}

} // namespace

// ------------------------------------------------------------------ DecibelScale

float DecibelScale::LabelHeight() const
{
    return static_cast<float>(LabelWidth / kLabelAspect);
}

IRECT DecibelScale::LabelBox(float y) const
{
    const float h = LabelHeight();
    return IRECT(Rect.R - LabelWidth, y - h / 2.f, Rect.R - LabelWidth + 0.9f * LabelWidth, y + h / 2.f);
}

DecibelScale::DBLine DecibelScale::LineAt(bool upper, int level) const
{
    // Screen y grows downward, so the upper half subtracts. With Rect.H 200 and Zoom 1, E is 100:
    // 0 dB lies 100 px out and -20 dB 10 px out.
    const double c = Rect.T + Rect.H() * Center;
    const double E = Rect.H() / 2.0 * Zoom;
    const double a = E * std::pow(10.0, level / 20.0);
    return {static_cast<float>(upper ? c - a : c + a), static_cast<float>(level)};
}

DecibelScale::DBLine DecibelScale::GetLowestDBLine(bool upper) const
{
    const double c = Rect.T + Rect.H() * Center;
    const double h = LabelHeight();
    const double y0 = upper ? c - h : c + h;
    const double E = Rect.H() / 2.0 * Zoom;
    double v = std::fabs(c - y0) / E;
    if (v == 0.0) v = 1e-16;
    const float db = static_cast<float>(20.0 * std::log10(v));
    // Non-finite only with a degenerate zoom, which FillDBLines does not let through.
    const int n = std::isfinite(db) ? static_cast<int>(std::trunc(std::clamp(db, -1e6f, 1e6f))) : 0;
    // The smallest even level above trunc(db), which also lies above db, so the line falls more
    // than one label height out. With E 100 and a label height of 20: db -13.98, n -13, so -12 dB,
    // 25.1 px out. Odd negatives give -1 under %, taking the n + 1 branch.
    const int d = n % 2 == 0 ? n + 2 : n + 1;
    return LineAt(upper, d);
}

void DecibelScale::FillDBLines()
{
    UpperLines.clear();
    LowerLines.clear();
    UpperZeroIndex = LowerZeroIndex = 0;
    if (Rect.W() <= 1.f || Rect.H() <= 1.f) return;
    // Zoom is repaired in place: a non-finite value becomes 2 and anything below 1e-8 is raised to
    // it, so E stays above zero.
    if (!std::isfinite(Zoom)) Zoom = 2.f;
    Zoom = static_cast<float>(std::clamp(static_cast<double>(Zoom), 1e-8, DBL_MAX));
    const float m = LabelHeight() / 2.f;

    auto fill = [&](std::vector<DBLine>& list, bool upper)
    {
        // Levels step by 2 from an even start, so a start at or below 0 meets 0 exactly and
        // ZeroIndexOf finds it.
        list.push_back(GetLowestDBLine(upper));
        int t = static_cast<int>(std::lround(list.back().DB));
        for (int i = 0; i < kMaxLines; ++i)
        {
            const float y = list.back().Y;
            const bool beyond = upper ? y + m <= Rect.T : y - m >= Rect.B;
            // Stops once the last label lies wholly past the edge, but only at a positive level,
            // so a list starting below 0 dB goes past it within kMaxLines. With the numbers above
            // and Center 0.5, the upper list is -12 … 0, 2. The line past the edge stays here and
            // falls to Mark's Inside test.
            if (beyond && t > 0) break;
            t += 2;
            list.push_back(LineAt(upper, t));
        }
    };
    fill(UpperLines, true);
    fill(LowerLines, false);
    UpperZeroIndex = ZeroIndexOf(UpperLines);
    LowerZeroIndex = ZeroIndexOf(LowerLines);
}

void DecibelScale::Mark(const std::vector<DBLine>& list, int i, int& last, bool drawLine, bool drawLabel,
                        std::vector<DecibelMark>& out) const
{
    const int n = static_cast<int>(list.size());
    if (i < 0 || i >= n || last < 0 || last >= n) return;
    const DBLine& line = list[static_cast<size_t>(i)];
    const IRECT box = LabelBox(line.Y);
    // A label sticking out of Rect takes its line with it: neither is marked.
    if (!Inside(box, Rect)) return;
    DecibelMark mark;
    mark.Y = line.Y;
    mark.DB = line.DB;
    mark.Line = drawLine;
    mark.TextBox = TextBoxOf(box);
    if (i != last && Collide(box, LabelBox(list[static_cast<size_t>(last)].Y)))
    {
        if (mark.Line) out.push_back(mark);
        return;
    }
    if (drawLabel)
    {
        const bool zero = line.DB == 0.f;
        mark.Label = zero ? "0" : NumToString(static_cast<double>(line.DB), 2, false);
        mark.SizeFactor = zero ? kZeroSizeFactor : 1.f;
    }
    if (mark.Line || !mark.Label.empty()) out.push_back(mark);
    // last moves on even when labels are off, so the spacing test runs the same either way.
    last = i;
}

void DecibelScale::Render(IGraphics& g, const DecibelMark& mark)
{
    const bool zero = mark.DB == 0.f;
    if (mark.Line)
    {
        // Line widths are in text units here, while the linear scale uses them as given.
        const float unit = TextUnit(ScaleHub, 0.05f);
        g.DrawLine(IPattern(zero ? ZeroLineColor : LineColor), Rect.L, mark.Y, Rect.R - LabelWidth, mark.Y,
                   zero ? &ZeroBlend : &LineBlend, unit * (zero ? ZeroLineWidth : LineWidth));
    }
    if (!mark.Label.empty())
        DrawLabel(g, mark.TextBox, mark.Label, zero ? ZeroBlend : LabelBlend, mark.SizeFactor);
}

void DecibelScale::DrawLines(IGraphics& g, const std::vector<DBLine>& list, int index, int& last,
                             bool drawLine, bool drawLabel)
{
    std::vector<DecibelMark> marks;
    // Marks one index against the caller's last, for drawing lines one at a time outside
    // PlanMarks.
    Mark(list, index, last, drawLine, drawLabel, marks);
    for (const DecibelMark& mark : marks)
        Render(g, mark);
}

void DecibelScale::DrawLabel(IGraphics& g, const IRECT& box, const std::string& text, const IBlend& blend,
                             float sizeFactor)
{
    DrawTextInsideRect(g, box, text, LabelStyle, &blend, sizeFactor, false, "", -DBL_MAX, DBL_MAX, nullptr,
                       false, nullptr);
}

std::vector<DecibelMark> DecibelScale::PlanMarks(bool labels, bool lines)
{
    std::vector<DecibelMark> marks;
    if (Rect.W() <= 1.f || Rect.H() <= 1.f) return marks;
    FillDBLines();
    // Each run keeps its own last, so upper and lower labels never suppress one another.
    WalkRuns(UpperLines.size(), UpperZeroIndex,
             [&](int i, int& last) { Mark(UpperLines, i, last, lines, labels, marks); });
    WalkRuns(LowerLines.size(), LowerZeroIndex,
             [&](int i, int& last) { Mark(LowerLines, i, last, lines, labels, marks); });
    return marks;
}

void DecibelScale::Draw(IGraphics& g, bool labels, bool lines)
{
    if (Rect.W() <= 1.f || Rect.H() <= 1.f) return;
    for (const DecibelMark& mark : PlanMarks(labels, lines))
        Render(g, mark);
    if (!labels) return;

    // The centre line stands for minus infinity: "-" and the infinity sign.
    const float c = Rect.T + Rect.H() * Center;
    const IRECT text = TextBoxOf(LabelBox(c));
    DrawLabel(g, text, "-", LineBlend, 1.f);
    if (!InfinityImage) return;
    IRECT measured;
    const float dash = MeasureText(g, LabelStyle, "-", measured);
    // The infinity image starts right after the measured width of the dash.
    const IRECT image = RectScale(IRECT(text.L + dash, text.T, text.R, text.B), 1.0, 0.4, 0.0, 0.5);
    InfinityImage->Draw(g, image, &LineBlend, 1.f, 0.1f, 0.5f, false, {});
}

// ------------------------------------------------------------------ DecibelScaleLinear

IRECT DecibelScaleLinear::LabelBox(float y) const
{
    // Unlike the log scale, the box spans the full LabelWidth up to Rect.R.
    const float h = static_cast<float>(LabelWidth / kLabelAspect);
    return IRECT(Rect.R - LabelWidth, y - h / 2.f, Rect.R, y + h / 2.f);
}

double DecibelScaleLinear::Step() const
{
    // trunc(K/4) rounded up to a multiple of 3, capped at 6, with 1 as the fallback: K 24 gives 6,
    // K 8 gives 3, K 3 gives 1.
    const double K = static_cast<double>(Zoom) * Range;
    const double q = std::trunc(K / 4.0);
    const double m = 3.0 * std::ceil(q / 3.0);
    return m <= 0.0 || !std::isfinite(m) ? 1.0 : std::min(m, 6.0);
}

void DecibelScaleLinear::FillDBLines()
{
    UpperLines.clear();
    LowerLines.clear();
    UpperZeroIndex = LowerZeroIndex = 0;
    if (Rect.W() <= 1.f || Rect.H() <= 1.f) return;
    // A non-finite zoom becomes 1 here, not 2 as on the log scale.
    if (!std::isfinite(Zoom)) Zoom = 1.f;
    Zoom = static_cast<float>(std::clamp(static_cast<double>(Zoom), 1e-8, DBL_MAX));
    const double K = static_cast<double>(Zoom) * Range;
    const double E = Rect.H() / 2.0;
    const double c = Rect.T + Rect.H() * Center;
    const double step = Step();
    const double h = LabelWidth / kLabelAspect;
    // G is the value whose row lies one label height from the centre; nearer lines are left out.
    const double G = h / E * K;
    // d = K lands one half height from the centre; K of 0 (Range 0) puts every row on the centre.
    auto row = [&](double d) { return static_cast<float>(K == 0.0 ? c : c - E * d / K); };

    // With Range 24, Zoom 1, Rect.H 200 and a label height of 20, the step is 6, G is 4.8 and the
    // upper list is 24, 18, 12, 6, the last 25 px above the centre.
    double d = Range;
    for (int i = 0; i < kMaxLines && d >= G; ++i, d -= step)
        UpperLines.push_back({row(d), static_cast<float>(d)});
    d = -Range;
    for (int i = 0; i < kMaxLines && d <= -G; ++i, d += step)
        LowerLines.push_back({row(d), static_cast<float>(d)});
    // The lists run from outside inward, so the zero index is the innermost line: WalkRuns' first
    // run walks outward from it and the second finds nothing.
    UpperZeroIndex = UpperLines.empty() ? 0 : static_cast<int32_t>(UpperLines.size()) - 1;
    LowerZeroIndex = LowerLines.empty() ? 0 : static_cast<int32_t>(LowerLines.size()) - 1;
}

void DecibelScaleLinear::Mark(const std::vector<DBLine>& list, int i, int& last,
                              std::vector<DecibelMark>& out) const
{
    const int n = static_cast<int>(list.size());
    if (i < 0 || i >= n || last < 0 || last >= n) return;
    const DBLine& line = list[static_cast<size_t>(i)];
    const IRECT box = LabelBox(line.Y);
    DecibelMark mark;
    mark.Y = line.Y;
    mark.DB = line.DB;
    mark.Line = true;
    mark.TextBox = TextBoxOf(box);
    // No Inside test: every line is kept, and a colliding one only loses its label.
    if (i != last && Collide(box, LabelBox(list[static_cast<size_t>(last)].Y)))
    {
        out.push_back(mark);
        return;
    }
    const bool zero = line.DB == 0.f;
    mark.Label = zero ? "0" : NumToString(static_cast<double>(line.DB), 2, false);
    mark.SizeFactor = zero ? kZeroSizeFactor : 1.f;
    out.push_back(mark);
    last = i;
}

void DecibelScaleLinear::Render(IGraphics& g, const DecibelMark& mark)
{
    const bool zero = mark.DB == 0.f;
    g.DrawLine(IPattern(zero ? ZeroLineColor : LineColor), Rect.L, mark.Y, Rect.R - LabelWidth, mark.Y,
               zero ? &ZeroBlend : &LineBlend, zero ? ZeroLineWidth : LineWidth);
    if (!mark.Label.empty())
        DrawTextInsideRect(g, mark.TextBox, mark.Label, LabelStyle, zero ? &ZeroBlend : &LineBlend,
                           mark.SizeFactor, false, "", -DBL_MAX, DBL_MAX, nullptr, false, nullptr);
}

void DecibelScaleLinear::DrawLines(IGraphics& g, const std::vector<DBLine>& list, int index, int& last, bool,
                                   bool)
{
    std::vector<DecibelMark> marks;
    Mark(list, index, last, marks);
    for (const DecibelMark& mark : marks)
        Render(g, mark);
}

std::vector<DecibelMark> DecibelScaleLinear::PlanMarks()
{
    std::vector<DecibelMark> marks;
    FillDBLines();
    WalkRuns(UpperLines.size(), UpperZeroIndex, [&](int i, int& last) { Mark(UpperLines, i, last, marks); });
    WalkRuns(LowerLines.size(), LowerZeroIndex, [&](int i, int& last) { Mark(LowerLines, i, last, marks); });
    return marks;
}

void DecibelScaleLinear::Draw(IGraphics& g, bool, bool)
{
    for (const DecibelMark& mark : PlanMarks())
        Render(g, mark);
    const float c = Rect.T + Rect.H() * Center;
    // The centre row is always labelled 0, since this scale ignores the flags.
    DrawTextInsideRect(g, TextBoxOf(LabelBox(c)), "0", LabelStyle, &LineBlend, 1.f, false, "", -DBL_MAX,
                       DBL_MAX, nullptr, false, nullptr);
}

} // namespace ZADRIX
