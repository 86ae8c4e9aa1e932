/*
 * Computes and draws the musical grid declared in grid_lines.h. Calculate picks the grid fraction,
 * either automatically from GridSpacing through SetCurrentSmallestGrid or from the fixed numerator
 * and denominator. It then takes the visible sample range from the bridge's view in
 * SetDataStartAndEnd, places lines one grid step apart with PrepareLine and thins the labels in
 * SetLabelDrawBreak. It repaints the cached grid plane only when a line changed. Draw, run from
 * the hook Construct registers, reads Lines and the grid fields the last Calculate left, so lines
 * follow a zoom, tempo or size change only after Calculate runs.
 */
#include "ui/widgets/grid_lines.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "curves/data_pixel_bridge.h"
#include "foundation/drawing/text_drawing.h"
#include "foundation/number_text.h"
#include "foundation/program_globals.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{
namespace
{

constexpr double kFinestSteps = 8192.0; // the finest grid is 1/8192 of a bar
// A sixteenth as a fraction of a bar (1/16), used to turn grid fractions into sixteenth counts.
constexpr double kSixteenth = 0.0625;

// True only for finite whole numbers, so a NaN or infinite sixteenth count never makes a line a
// bar, beat or labelled line.
bool Whole(double v)
{
    return std::isfinite(v) && v == std::trunc(v);
}

// Cut to the nearest tenth, halves away from zero.
double NearestTenth(double v)
{
    return std::round(v * 10.0) / 10.0;
}

// NaN becomes 0, and any other value is clamped into int's range before truncation, so a huge
// position never overflows the cast.
int ClampedInt(double v)
{
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Edges that only touch do not count as overlap; identical rectangles do, even empty ones.
bool Overlap(const IRECT& a, const IRECT& b)
{
    return a == b || (a.R > b.L && b.R > a.L && a.B > b.T && b.B > a.T);
}

// decimals applies only to the millisecond form, whose value is first cut to a tenth.
std::string TimeText(double ms, const GridLines::Settings& s, int decimals)
{
    if (s.ClockLabels)
        return GetMillisecondsAsClockString(ms, s.LargestClockUnit, s.SmallestClockUnit, false);
    return NumToString(NearestTenth(ms), static_cast<uint64_t>(decimals), false) + " ms";
}

} // namespace

GridLines::GridLines() = default;

// Samples per bar, four times SamplesPerBeat; Calculate rejects a non-finite or non-positive
// result.
double GridLines::BarLength() const
{
    return 4.0 * SamplesPerBeat.load(std::memory_order_relaxed);
}

// Without a bridge the data size is 0, and with it every Fraction.
double GridLines::DataSize() const
{
    return Bridge ? static_cast<double>(Bridge->GetDataSize()) : 0.0;
}

// The bridge's pixel of data 0 (EndPixel below gives that of data N), passed through float; 0
// without a bridge.
double GridLines::StartPixel() const
{
    return Bridge ? static_cast<float>(Bridge->DataStartPixel()) : 0.0;
}

double GridLines::EndPixel() const
{
    return Bridge ? static_cast<float>(Bridge->DataEndPixel()) : 0.0;
}

// Linear map: with S = 100, P = 500 and c = 300 the fraction is 0.5; a pixel outside S..P gives a
// value outside 0..1.
double GridLines::Fraction(double c) const
{
    const double S = StartPixel(), P = EndPixel();
    if (DataSize() == 0.0 || P == S) return 0.0;
    return (c - S) / (P - S);
}

// Registers the draw and resize hooks on GridPlane, then stores the bridge and origin that every
// later calculation reads.
void GridLines::Construct(DataPixelBridge* bridge, double* origin, Hub* hub, const std::string& name,
                          int paramIdx, const IRECT* rect, const PlaneStyle* style, LayoutRect* parent,
                          bool registerNode, bool reserved)
{
    GridHub = hub;
    GridPlane.ConstructAndRegister(hub, name, paramIdx, rect, style, parent, registerNode, reserved);
    RemoteFunctions();
    Bridge = bridge;
    Origin = origin;

    // The grid is drawn from its cached layer until it is recalculated.
    GridPlane.Layered = true;
    GridPlane.AlwaysDirty = false;
    GridPlane.IgnoreMouse = true;
    if (GridPlane.Control) GridPlane.Control->SetIgnoreMouse(true);
    GridPlane.DrawStyleEnabled = false;

    // A label only: the pointer's events belong to the view below it.
    FlyLabelPlane.ConstructAndRegister(hub, "P:GL-FlyLabel", -1, nullptr, nullptr, nullptr, false, false);
    FlyLabelPlane.DrawStyleEnabled = false;
    FlyLabelPlane.Layered = false;
    FlyLabelPlane.IgnoreMouse = true;
    FlyLabelPlane.Hide(true);
    // The hook captures this, so the GridLines object must outlive the plane's hooks.
    FlyLabelPlane.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
        [this](IGraphics& g, IControl&, Plane&, const IRECT&) { DrawFlyLabel(g); }));
}

void GridLines::RemoteFunctions()
{
    PlaneFuncs& f = GridPlane.RemoteFuncs;
    f.Draw.push_back(
        std::make_shared<DrawFunc>([this](IGraphics& g, IControl&, Plane&, const IRECT&) { Draw(g); }));
    f.OnResize.push_back(
        std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { OnGridResize(); }));
    // Every mouse slot gets a handler that does nothing.
    auto nothingMouse = []
    {
        return std::make_shared<MouseFunc>(
            [](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) {});
    };
    f.MouseDown.push_back(nothingMouse());
    f.MouseDrag.push_back(std::make_shared<DragFunc>(
        [](IControl&, Plane&, const IRECT&, float, float, float, float, const IMouseMod&) {}));
    f.MouseUp.push_back(nothingMouse());
    f.MouseDouble.push_back(nothingMouse());
    f.MouseOver.push_back(nothingMouse());
    f.MouseOverOnce.push_back(nothingMouse());
    f.MouseOut.push_back(std::make_shared<DrawFunc>([](IGraphics&, IControl&, Plane&, const IRECT&) {}));
}

void GridLines::OnGridResize()
{
    // The spacing becomes that of the grid in force, which the automatic choice
    // then takes as its smallest allowed distance.
    GridLength = BarLength() * GridNumerator / GridDenominator;
    const double N = DataSize();
    // With a bar of 48000 samples at 1/4, GridLength is 12000, and 480000 samples over 1000 pixels
    // give GridSpacing 25.
    GridSpacing = N == 0.0 ? 0.0 : (EndPixel() - StartPixel()) * GridLength / N;
}

// Finds the power-of-two fraction of a bar whose step holds no fewer 1/8192-bar units than
// GridSpacing pixels cover. Example: a bar of 48000 samples, GridSpacing 20, and 480000 samples
// over 1000 pixels give 9600 samples. That is 1638 units, rounded up to 2048, so 1/4 bar with a
// GridLength of 12000 (25 pixels).
double GridLines::SetCurrentSmallestGrid()
{
    const double N = DataSize();
    // c is the start pixel, kept inside the bridge's rectangle along its axis.
    double c = StartPixel();
    if (Bridge)
    {
        const IRECT r = Bridge->GetRect();
        const double lo = Bridge->Horizontal ? r.L : r.T;
        const double hi = Bridge->Horizontal ? r.R : r.B;
        c = std::clamp(c, std::min(lo, hi), std::max(lo, hi));
    }
    const double samples = N * Fraction(c + GridSpacing) - N * Fraction(c);
    const double bar = BarLength();
    const double steps = std::round(samples / (bar / kFinestSteps));
    // A non-finite count becomes 0, and a count of 0 or less picks g = 2, the 1/4096-bar grid.
    const double x = std::isfinite(steps) ? std::clamp(steps, 0.0, 1e300) : 0.0;
    const double g = x <= 0.0 ? 2.0 : std::pow(2.0, std::ceil(std::log2(x)));
    // Up to 8192 units the grid is 1/(8192/g) of a bar; beyond that it is g/8192 whole bars, so g
    // = 16384 gives 2 bars.
    if (g <= kFinestSteps)
    {
        GridNumerator = 1.0;
        GridDenominator = kFinestSteps / g;
    }
    else
    {
        GridNumerator = g / kFinestSteps;
        GridDenominator = 1.0;
    }
    GridLength = bar * GridNumerator / GridDenominator;
    return GridNumerator / GridDenominator;
}

// DataStart and DataEnd are sample offsets from data 0, first the view's DS and DE fractions of N
// clamped into 0..N. With ExtendLeft or ExtendRight they are replaced by the fractions at the
// plane's edges, which may lie outside 0..N.
void GridLines::SetDataStartAndEnd()
{
    const double N = DataSize();
    const double lo = std::min(N, 0.0), hi = std::max(N, 0.0);
    const DataPixelBridge::View view = Bridge ? Bridge->CurrentView : DataPixelBridge::View{};
    DataStart = std::clamp(view.DS * N, lo, hi);
    DataEnd = std::clamp(view.DE * N, lo, hi);
    const IRECT r = GridPlane.Rect();
    if (GridSettings.ExtendLeft)
        DataStart = N * Fraction(r.L);
    else if (DataStart < 0.0)
        DataStart = 0.0;
    if (GridSettings.ExtendRight)
        DataEnd = N * Fraction(r.R);
    else
        DataEnd = std::min(DataEnd, N);
    DataSpan = DataEnd - DataStart;
}

// Snaps p to the first grid point at or after it, grid points being floored multiples of
// GridLength. With GridLength 12000, p = 18000 gives 24000 and p = 24000 stays.
void GridLines::PrepareLine(GridLine& line, double p, bool)
{
    const double k = std::floor(p / GridLength);
    const double below = std::floor(GridLength * k);
    line.Position = below >= p ? below : std::floor(GridLength * (k + 1.0));
    const double origin = Origin ? *Origin : 0.0;
    line.DataPosition = line.Position - origin;
    const double N = DataSize();
    const double S = StartPixel(), P = EndPixel();
    // DataPosition maps linearly from 0..N onto the start and end pixels.
    line.Pixel = S + (P - S) * (N == 0.0 ? 0.0 : line.DataPosition / N);
    line.Index = ClampedInt(std::round(line.Position / GridLength));
    line.Sixteenths = line.Index / (GridDenominator * kSixteenth / GridNumerator);
    line.OnSixteenth = Whole(line.Sixteenths);
    const float top = Bridge ? Bridge->GetRect().T : GridPlane.Rect().T;
    const float h = GridSettings.LabelHeight;
    const float x = static_cast<float>(line.Pixel);
    // The label box starts 2 pixels right of the line and 2 below the top; it is LabelHeight high
    // and twice that wide.
    line.LabelRect = IRECT(x + 2.f, top + 2.f, x + 2.f + 2.f * h, top + 2.f + h);
}

// Takes the grid's fraction, no finer than 1/16. It then widens it by counting steps between lines
// on sixteenths, from the first such line, until two labels no longer overlap.
void GridLines::SetLabelDrawBreak()
{
    LabelNumerator = GridNumerator;
    LabelDenominator = GridDenominator;
    if (GridNumerator / GridDenominator < kSixteenth)
    {
        LabelNumerator = 1.0;
        LabelDenominator = 16.0;
    }
    auto nextOnSixteenth = [this](size_t from)
    {
        for (size_t i = from; i < Lines.size(); ++i)
            if (Lines[i].OnSixteenth) return i;
        return Lines.size();
    };
    const size_t a = nextOnSixteenth(0);
    // With fewer than two lines on sixteenths, the label fraction stays as set above.
    if (a + 1 >= Lines.size()) return;
    size_t candidate = nextOnSixteenth(a + 1);
    if (candidate >= Lines.size()) return;

    double b = 1.0;
    // Pixels from one label step to the next: the lines stand at equal distances.
    const double step = Lines[candidate].Pixel - Lines[a].Pixel;
    while (Overlap(Lines[candidate].LabelRect, Lines[a].LabelRect))
    {
        b += 1.0;
        candidate = nextOnSixteenth(candidate + 1);
        if (candidate >= Lines.size())
        {
            // Too few lines to count on: the steps a label needs follow from
            // its width, so that two labels never overlap.
            const double width = Lines[a].LabelRect.W();
            if (!(step > 0.0) || !std::isfinite(width / step)) return;
            b = std::max(b, std::ceil(width / step));
            break;
        }
    }
    // The factor is rounded up to a power of two: 1/16 with b = 3 gives 3, then 4, so a label
    // every 4/16 of a bar; a product that truncates to 0 becomes 2.
    const double v = b * LabelNumerator;
    const long long n = static_cast<long long>(v);
    if (n > 0 && (n & (n - 1)) == 0)
        LabelNumerator = v;
    else
        LabelNumerator = n == 0 ? 2.0 : std::pow(2.0, std::ceil(std::log2(static_cast<double>(n))));
}

// Returns early, leaving Lines as they were, when hidden, without a tempo or with an unusable grid
// length.
void GridLines::Calculate(bool force)
{
    if (!GridSettings.Visible) return;
    // Without a tempo (no host block yet) there is no bar to divide.
    const double bar = BarLength();
    if (!std::isfinite(bar) || bar <= 0.0) return;

    if (GridSettings.Automatic || force)
        SetCurrentSmallestGrid();
    else
    {
        GridLength = bar * GridNumerator / GridDenominator;
        const double N = DataSize();
        GridSpacing = N == 0.0 ? 0.0 : (EndPixel() - StartPixel()) * GridLength / N;
    }
    if (!std::isfinite(GridLength) || GridLength <= 0.0) return;
    SetDataStartAndEnd();

    // One line more than the span holds: DataSpan 480000 and GridLength 12000 give 41 lines,
    // capped at kMaxLines.
    const double count = std::ceil((DataSpan + GridLength) / GridLength);
    if (!std::isfinite(count) || count < 0.0) return;
    // The old lines are kept to decide afterwards whether a repaint is needed.
    const std::vector<GridLine> before = Lines;
    Lines.resize(static_cast<size_t>(std::min(count, static_cast<double>(kMaxLines))));

    const double origin = Origin ? *Origin : 0.0;
    for (size_t i = 0; i < Lines.size(); ++i)
    {
        // The first search starts half a step before the visible start, so the first line may lie
        // up to half a step left of it. Each later search starts half a step after the previous
        // line, so PrepareLine lands on the next grid point.
        const double p =
            i == 0 ? origin + DataStart - GridLength / 2.0 : Lines[i - 1].Position + GridLength / 2.0;
        PrepareLine(Lines[i], p, false);
    }
    SetLabelDrawBreak();

    // u is the label step in sixteenths, 16 × LabelNumerator / LabelDenominator: 4/16 gives 4, 1/8
    // gives 2 and 2/1 gives 32. A line is labelled when its sixteenth count is a whole multiple of
    // u.
    double u = 0.0;
    if (LabelDenominator > 16.0)
        u = LabelNumerator / (LabelDenominator * kSixteenth);
    else if (LabelDenominator < 16.0)
        u = LabelNumerator * (16.0 / LabelDenominator);
    else
        u = LabelNumerator;
    for (GridLine& line : Lines)
        line.Labelled = u != 0.0 && Whole(line.Sixteenths / u);

    // The cached picture is only worth redrawing when the lines changed.
    auto same = [](const GridLine& x, const GridLine& y)
    {
        // DataPosition, Index and OnSixteenth are left out, and a different line count always
        // counts as a change.
        return x.Pixel == y.Pixel && x.Position == y.Position && x.Labelled == y.Labelled &&
               x.LabelRect == y.LabelRect && x.Sixteenths == y.Sixteenths;
    };
    if (!std::equal(before.begin(), before.end(), Lines.begin(), Lines.end(), same))
        GridPlane.RePaint(nullptr);
}

std::string GridLines::GridNum1_16ToGridNum1_1(double x, bool full)
{
    // Truncating division: x = 22 gives bar 2, beat 1 and sixteenth 2, shown as 2.2.3; x = 20
    // gives 2.2, and x = 16 gives 2.
    const long long bar = static_cast<long long>(std::trunc(std::clamp(x / 16.0, -1e15, 1e15))) + 1;
    const long long beat = static_cast<long long>(std::trunc(std::clamp(x / 4.0, -1e15, 1e15))) % 4;
    const long long sixteenth = static_cast<long long>(std::trunc(std::clamp(x, -1e15, 1e15))) % 4;
    const std::string barText = NumToString(bar);
    if (!full || (sixteenth == 0 && beat == 0)) return barText;
    if (sixteenth == 0) return barText + "." + NumToString(beat + 1);
    return barText + "." + NumToString(beat == 0 ? 1LL : beat + 1) + "." + NumToString(sixteenth + 1);
}

std::string GridLines::LineTimeText(double position) const
{
    // position is a time-line position in samples: at 48000 Hz, 12000 samples give 250 ms, shown
    // without decimals in the millisecond form.
    const double ms = position / (SampleRate.load(std::memory_order_relaxed) / 1000.0);
    return TimeText(NearestTenth(ms), GridSettings, 0);
}

std::string GridLines::FlyLabelText(float x) const
{
    const double N = DataSize();
    // The pointer's pixel maps to a data position, which the origin shifts onto the time line;
    // times before 0 show as 0.
    const double samples = N * Fraction(x) + (Origin ? *Origin : 0.0);
    const double ms = std::max(0.0, samples) / (SampleRate.load(std::memory_order_relaxed) / 1000.0);
    return TimeText(ms, GridSettings, 1);
}

void GridLines::Draw(IGraphics& g)
{
    if (!GridSettings.Visible) return;
    const Settings& s = GridSettings;
    const IRECT br = Bridge ? Bridge->GetRect() : GridPlane.Rect();
    // finer means the step is under a bar, so bars and beats are told apart by sixteenth counts.
    // Otherwise every fourth grid step gets bar weight and the rest beat weight.
    const bool finer = GridNumerator < GridDenominator;
    const float right = GridPlane.Rect().R;
    IText style(16.f, s.LabelColor, "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.f);

    for (const GridLine& line : Lines)
    {
        // A line with any NaN field is skipped.
        if (std::isnan(line.Pixel) || std::isnan(line.Position) || std::isnan(line.Sixteenths) ||
            std::isnan(line.LabelRect.L) || std::isnan(line.LabelRect.T) || std::isnan(line.LabelRect.R) ||
            std::isnan(line.LabelRect.B))
            continue;
        float weight = 0.4f, width = s.MinorWidth;
        if (finer)
        {
            if (line.OnSixteenth && Whole(line.Sixteenths / 16.0))
                weight = 0.9f, width = s.BarWidth;
            else if (Whole(line.Sixteenths / 4.0))
                weight = 0.6f, width = s.BeatWidth;
        }
        else
        {
            const double k = std::floor(line.Position / GridLength);
            if (Whole(k / 4.0))
                weight = 0.9f, width = s.BarWidth;
            else
                weight = 0.6f, width = s.BeatWidth;
        }
        IColor color = s.LineColor;
        // Alpha is scaled by the category weight: 255 at 0.6 gives 153.
        color.A = std::clamp(static_cast<int>(std::trunc(static_cast<float>(color.A) * weight)), 0, 255);
        // The width value is cut to a whole number: 0 is the framework's thinnest line.
        const float thickness = std::trunc(width);
        const float x = static_cast<float>(line.Pixel);

        // Unlabelled lines start below the label band; labelled ones run through it beside their
        // label.
        if (!line.Labelled)
        {
            g.DrawLine(IPattern(color), x, br.T + s.LabelHeight, x, br.B, &s.LineBlend, thickness);
            continue;
        }
        const IRECT& r = line.LabelRect;
        // A label that would pass the plane's right edge is left out: cut off, it would read as
        // another position and time.
        if (r.R <= right)
        {
            // The label box is split in two: bar.beat.sixteenth above, time below.
            const IRECT upper(r.L, r.T, r.R, r.MH());
            const IRECT lower(r.L, r.MH(), r.R, r.B);
            DrawTextInsideRect(g, upper, GridNum1_16ToGridNum1_1(line.Sixteenths, true), style, &s.LabelBlend,
                               1.f, false, "", -DBL_MAX, DBL_MAX, nullptr, false, nullptr);
            DrawTextInsideRect(g, lower, LineTimeText(line.Position), style, &s.LabelBlend, 1.f, false, "",
                               -DBL_MAX, DBL_MAX, nullptr, false, nullptr);
        }
        g.DrawLine(IPattern(color), x, br.T, x, br.B, &s.LineBlend, thickness);
    }
}

void GridLines::DrawFlyLabel(IGraphics& g)
{
    // Collects what this draw shows, to compare it with the last drawn state.
    FlyLabelState state;
    state.Hidden = GridPlane.Hidden;
    // The floating label hides together with the grid.
    if (FlyLabelPlane.Hidden != GridPlane.Hidden) FlyLabelPlane.Hide(GridPlane.Hidden);

    const Settings& s = GridSettings;
    float x = 0.f, y = 0.f;
    g.GetMouseLocation(x, y);
    const IRECT r = GridPlane.Rect();
    // Shown only with the pointer inside the grid plane, its right and bottom edges excluded, and
    // with the grid visible, the fly label on, and a bridge and origin present.
    const bool show = !state.Hidden && s.Visible && s.FlyLabel && Bridge && Origin && !r.Empty() &&
                      r.L <= x && x < r.R && r.T <= y && y < r.B;
    if (show)
    {
        state.Shown = true;
        state.Text = FlyLabelText(x);
        // The text is 40% of LabelHeight, never under 1; a NaN height also becomes 1.
        float size = s.LabelHeight * 0.5f * 0.8f;
        if (!(size >= 1.f)) size = 1.f;
        const IText style(size, s.FlyLabelTextColor, "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.f);
        IRECT bounds;
        const float w = MeasureText(g, style, state.Text, bounds) + 12.f;
        const float h = s.LabelHeight * 0.5f;
        // The box is 12 pixels wider than the text and fills the lower half of the label band. It
        // moves left to end at the plane's right edge, then is kept from passing the left edge.
        float left = x + w > r.R ? r.R - w : x;
        left = std::max(left, r.L);
        state.Box = IRECT(left, r.T + h, left + w, r.T + 2.f * h);
        // Corner radius is 20% of the box's shorter side.
        g.FillRoundRect(IPattern(s.FlyLabelBGColor), state.Box, 0.2f * std::min(w, h), nullptr);
        const IBlend half(EBlend::Default, 0.5f);
        DrawTextInsideRect(g, state.Box, state.Text, style, &half, 1.f, false, "", -DBL_MAX, DBL_MAX, nullptr,
                           false, nullptr);
    }
    // What this draw showed differs from the last: the whole plane is drawn
    // again once, so no part of the old label stays behind.
    if (!(state == DrawnFlyLabel))
    {
        // A plane being hidden is not drawn again: the old box's area is.
        if (DrawnFlyLabel.Shown) g.AddPendingRepaint(DrawnFlyLabel.Box);
        DrawnFlyLabel = state;
        FlyLabelPlane.RePaint(nullptr);
    }
}

} // namespace ZADRIX
