// The equaliser editor's curves: the combined curve of all bands, the frequency grid, the measured
// spectrum and each band's own curve with its fill.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "devices/equalizer/eq_editor.h"
#include "framework/graphics/igraphics.h"
#include "theme/color_functions.h"

namespace ZADRIX
{

namespace
{
// The grid's frequencies, in hertz.
constexpr double kGridFrequencies[] = {16,  32,  48,   64,   80,   96,   112,  128,  256,  384,  512,  640,
                                       768, 896, 1024, 2048, 3072, 4096, 5120, 6144, 7168, 8192, 16384};
constexpr double kNoLevel = 1e-16; // a magnitude of 0 counts as this much
// The spectrum's own scale: 0 dB 24 % below the top, 30 dB per half height upwards, 60 downwards.
constexpr double kSpectrumZeroFraction = 0.24;
constexpr double kSpectrumUpperDb = 30.0;
constexpr double kSpectrumLowerDb = 60.0;
// In text units, scaled by TextUnit when stroked.
constexpr float kSpectrumWidth = 0.03f;

double LevelOf(double magnitude)
{
    // A magnitude of 0 gives -320 dB; a negative one gives NaN.
    return 20.0 * std::log10(magnitude == 0.0 ? kNoLevel : magnitude);
}

IStrokeOptions MiterTen()
{
    IStrokeOptions options;
    options.mMiterLimit = 10.f;
    return options;
}
} // namespace

void EQGUI::DrawEQLine(IGraphics& g, const IRECT& rect, bool intoRect)
{
    if (!(rect.R > rect.L)) return;
    const double span = HighNote() + 1.0 - LowNote();
    const double base = ConcertPitch() / 32.0;
    // The visible half range in dB, used only when drawing into rect.
    const double R = static_cast<double>(DBScale.Zoom) * DBScale.Range;
    bool first = true;
    for (float x = rect.L; x < rect.R; x += 1.f)
    {
        // In a small rect, the whole axis is spread across it. Otherwise the column goes through
        // the frequency bridge, so the curve follows zoom and scroll.
        const double t = intoRect ? (x - rect.L) / static_cast<double>(rect.R - rect.L) : PX2Perc(x);
        // The same mapping as FrequencyOfX.
        const double hz = base * std::pow(2.0, (span * t + LowNote() - 0.5 - 9.0) / 12.0);
        const double magnitude = CombinedMagnitude(static_cast<float>(hz), false);
        double row = 0.0;
        if (!intoRect)
            row = RowOfLevel(LevelOf(magnitude));
        else
        {
            const double level = LevelOf(std::abs(magnitude));
            // 0 dB sits on the middle row and ±R at the edges. With R 30, +15 dB lies a quarter
            // height above the middle. An R of 0 draws a flat line.
            row = R == 0.0 ? rect.MH() : rect.MH() - rect.H() / 2.0 * (level / R);
        }
        if (first)
            g.PathMoveTo(x, static_cast<float>(row));
        else
            g.PathLineTo(x, static_cast<float>(row));
        first = false;
    }
    const double lowest = base * std::pow(2.0, (LowNote() - 0.5 - 9.0) / 12.0);
    // The colour gradient runs from the lowest key's left edge to the highest key's right edge,
    // matching the curve's extent.
    const double highest = base * std::pow(2.0, (HighNote() + 0.5 - 9.0) / 12.0);
    const IPattern rainbow = GetFrequencyRainbow(&g, rect, 0.0, 0.0, ConcertPitch(), EDirection::Horizontal,
                                                 lowest, highest, false);
    float width = Settings.CurveWidth * TextUnit(1.f);
    // The copy drawn into a small rect uses half the stroke width.
    if (intoRect) width /= 2.f;
    g.PathStroke(rainbow, width, MiterTen());
    g.PathClear();
}

void EQGUI::DrawEQFreqs(IGraphics& g, const IRECT& rect, float boxHeight)
{
    const IRECT view = FrequencyPlaneRect();
    const float keyboardTop = Keys.KeyBoardPlane.Rect().T;
    const double N = FreqBridge.GetDataSize();
    // A 23rd of the view, one share per grid frequency.
    const float boxWidth = view.W() / 23.f;
    for (double hz : kGridFrequencies)
    {
        // The axis fraction times the data size is a data index, which the bridge turns into a
        // pixel column.
        const float x = static_cast<float>(FreqBridge.DataToPixel(XOfFrequency(hz) * N));
        const IRECT box(x - boxWidth / 2.f, keyboardTop - boxHeight, x + boxWidth / 2.f, keyboardTop);
        // Lines whose label box would leave the view are left out, so the grid thins at its edges.
        if (box.L < view.L || box.R > view.R || box.T < view.T || box.B > view.B) continue;
        // Each line runs from the top of the view down to the keyboard.
        g.DrawLine(DBScale.LineColor, x, view.T, x, keyboardTop, nullptr, DBScale.LineWidth);
    }
    (void)rect;
}

void EQGUI::DrawSpectrum(IGraphics& g, float left, float top, float right, float bottom, float visibleLeft,
                         float visibleRight, const IColor& color)
{
    const std::size_t n = Spectrum.size();
    if (n == 0 || !(right > left)) return;
    visibleLeft = std::max(visibleLeft, left);
    // Only the part of the spectrum that is both laid out and visible is drawn.
    visibleRight = std::min(visibleRight, right);
    const double last = static_cast<double>(n - 1);
    auto indexAt = [&](float limit)
    {
        const double i = (limit - left) / static_cast<double>(right - left) * last;
        // NaN goes to the first bin and anything past the end goes to n.
        return static_cast<std::size_t>(std::clamp(std::isnan(i) ? 0.0 : i, 0.0, static_cast<double>(n)));
    };
    const std::size_t firstIndex = indexAt(visibleLeft);
    // The +1 takes in the bin that straddles the right edge.
    const std::size_t lastIndex = std::min(indexAt(visibleRight) + 1, n);
    const double H = bottom - top;
    auto rowOf = [&](double v)
    {
        // Empty or negative bins drop to the bottom of the dB scale.
        if (!(v > 0.0)) return static_cast<double>(DBScale.Rect.B);
        if (v > DBL_MAX) v = HUGE_VAL;
        const double d = 20.0 * std::log10(v);
        const double zero = top + kSpectrumZeroFraction * H;
        // Rises take half the height per 30 dB and falls per 60 dB. With top 0 and H 100, the zero
        // row is 24, +15 dB gives -1 and -30 dB gives 49.
        return d > 0.0 ? zero - H / 2.0 * (d / kSpectrumUpperDb) : zero + H / 2.0 * (-d / kSpectrumLowerDb);
    };
    auto xOf = [&](std::size_t i)
    { return static_cast<float>(left + static_cast<double>(i) * (right - left) / std::max(last, 1.0)); };
    bool started = false;
    for (std::size_t i = firstIndex; i < lastIndex; ++i)
    {
        const double row = rowOf(Spectrum[i]);
        if (!started)
        {
            // The first point always starts the path, with its row held to the float range.
            g.PathMoveTo(xOf(i), static_cast<float>(std::min(row, static_cast<double>(FLT_MAX))));
            started = true;
        }
        else if (row < bottom)
            g.PathLineTo(xOf(i), static_cast<float>(row));
    }
    if (!started) return;
    g.PathStroke(color, kSpectrumWidth * TextUnit(1.f), MiterTen());
    g.PathClear();
}

void EQGUI::DrawSingleEQLines(IGraphics& g, const IRECT& rect, bool fill)
{
    const PointVector& points = BandChain.Points;
    // Fewer than three points means only the anchors, and there is nothing to draw.
    if (points.size() < 3 || !(rect.R > rect.L)) return;
    const SplinePoint* current = CurrentBand();
    const double zero = RowOfLevel(0.0);
    const float unit = TextUnit(1.f);
    auto drawBand = [&](const SplinePoint& band)
    {
        if (band.dblattri.size() < kAttributeCount) return;
        const bool highlighted = &band == current;
        const FilterMod* mod = GetFilterMod(&band);
        // The path starts and ends on the 0 dB row and closes there, so the fill covers the area
        // between the band's curve and 0 dB.
        g.PathMoveTo(rect.L, static_cast<float>(zero));
        for (float x = rect.L; x < rect.R; x += 1.f)
        {
            const double magnitude = mod ? BandMagnitude(band, FrequencyAtColumn(x)) : 0.0;
            // A zero magnitude maps to -320 dB, far off screen; clamping keeps the row within
            // ±1e6.
            g.PathLineTo(x, static_cast<float>(std::clamp(RowOfLevel(LevelOf(magnitude)), -1e6, 1e6)));
        }
        g.PathLineTo(rect.R, static_cast<float>(zero));
        g.PathClose();

        const double peak = RowOfLevel(LevelOf(mod ? BandMagnitude(band, FrequencyOfX(band.xperc)) : 0.0));
        // The gradient spans from the peak row to its mirror about 0 dB. With the zero row at 200
        // and the peak at 150, it spans 150 to 250.
        const double mirror = 2.0 * zero - peak;
        ZadrixColor& fillColor = highlighted ? Settings.BandFillSelected : Settings.BandFillDefault;
        const ZadrixColor& resolved = fillColor.Resolve();
        const IRECT span(rect.L, static_cast<float>(std::min(peak, mirror)), rect.R,
                         static_cast<float>(std::max(peak, mirror)));
        const IPattern pattern = SetGradientRect(resolved, span, resolved.Angle, false);
        // The selected band is filled at 0.8 opacity and the others at 0.4.
        const IBlend blend(EBlend::Default, highlighted ? 0.8f : 0.4f);
        const double off = band.dblattri[kOff];
        // Only bands whose off value is exactly 0 are filled.
        if (fill && off == 0.0) g.PathFill(pattern, IFillOptions(true), &blend);
        const ZadrixColor& line = (highlighted ? Settings.LineSelected : Settings.LineDefault).Resolve();
        const float width = highlighted ? Settings.CurrentBandWidth
                                        : (off == 1.0 ? Settings.OffBandWidth : Settings.BandWidth);
        g.PathStroke(line, width * unit, MiterTen());
        g.PathClear();
    };
    // The current band is drawn last so it lies on top of the others.
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        if (points[i].get() != current) drawBand(*points[i]);
    if (current) drawBand(*current);
}

} // namespace ZADRIX
