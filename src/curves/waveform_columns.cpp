/*
 * Turns a data-to-pixel view into per-column minimum and maximum lines for drawing a waveform.
 * SpanOf copies the bridge's pixel span, data size and samples per pixel into a ViewSpan.
 * ColumnsPerPixel and ModeFor choose the column density and the drawing style from the samples per
 * pixel. The two WalkColumns overloads step across the visible pixels by a fraction of a pixel,
 * finding each column's sample range and extremes from a built cache, a ColumnSource or the raw
 * signal. ValueToPixel maps a sample value to a vertical pixel.
 */
#include "curves/waveform_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "curves/data_pixel_bridge.h"

namespace ZADRIX::Waveform
{

bool ViewSpan::Valid() const
{
    // A span needs samples, finite ends that differ, and a finite sample rate per pixel.
    return size > 0 && std::isfinite(start) && std::isfinite(end) && end != start &&
           std::isfinite(samplesPerPixel);
}

ViewSpan SpanOf(const DataPixelBridge& bridge)
{
    ViewSpan span;
    span.start = bridge.DataStartPixel();
    span.end = bridge.DataEndPixel();
    span.size = bridge.GetDataSize();
    const double extent = bridge.Horizontal ? bridge.GetRect().W() : bridge.GetRect().H();
    const double zoom = bridge.CurrentView.Z;
    // 48000 samples over 800 pixels at zoom 2 give 30 samples per pixel. A non-positive extent or
    // a zero zoom gives NaN, which Valid rejects.
    span.samplesPerPixel = extent > 0.0 && zoom != 0.0 ? (static_cast<double>(span.size) / extent) / zoom
                                                       : std::numeric_limits<double>::quiet_NaN();
    return span;
}

int ColumnsPerPixel(double samplesPerPixel)
{
    // Columns are a quarter of a pixel wide at or above the threshold, and half a pixel below it.
    return samplesPerPixel >= kFineColumnsSamplesPerPixel ? 4 : 2;
}

DrawMode ModeFor(double samplesPerPixel, bool fill)
{
    // Bars are used when there is at most one sample per pixel or at least the threshold.
    // Otherwise fill chooses between a filled shape and an envelope.
    if (samplesPerPixel <= 1.0 || samplesPerPixel >= kFineColumnsSamplesPerPixel) return DrawMode::Bars;
    return fill ? DrawMode::Filled : DrawMode::Envelope;
}

namespace
{

// The columns over n samples; minMax(i0, reach, lo, hi) gives a column's extremes from its first
// sample and the (fractional) sample index where the next column begins.
template <typename MinMax>
void Walk(const ViewSpan& span, int64_t n, float left, float right, std::vector<OSCLine>& lines,
          MinMax&& minMax)
{
    // An empty signal or an invalid span adds no lines.
    if (n == 0 || !span.Valid()) return;
    const double N = static_cast<double>(span.size);
    const double w = 1.0 / ColumnsPerPixel(span.samplesPerPixel);
    // The walk is clipped to the pixels PixelOf gives for the first and last sample.
    const double x0 = std::max(static_cast<double>(left), span.PixelOf(0.0));
    const double maxX = std::min(static_cast<double>(right), span.PixelOf(static_cast<double>(n - 1)));
    if (!std::isfinite(x0) || !std::isfinite(maxX)) return;
    for (double x = x0; x <= maxX; x += w)
    {
        // The fraction of a column's left edge times the size, floored and clamped: a fraction of
        // 0.25 over 1000 samples gives 250.
        const int64_t i0 = static_cast<int64_t>(
            std::clamp(std::floor(span.FractionAt(x) * N), 0.0, static_cast<double>(n - 1)));
        // The extremes start inverted so that the first sample sets both. If minMax adds nothing,
        // the line carries these sentinels.
        float lo = std::numeric_limits<float>::max();
        float hi = std::numeric_limits<float>::lowest();
        // The reach is rounded up from the next column's left edge.
        minMax(i0, std::ceil(span.FractionAt(x + w) * N), lo, hi);
        lines.push_back({static_cast<float>(x), lo, hi});
    }
}

// The last sample of a column that a cache (or a source) answers for: the one before the next
// column's first, at least the column's own first.
int64_t LastCached(int64_t i0, double reach, int64_t n)
{
    // A reach of 260 gives 259, clamped to the data, and never before the column's first sample.
    const int64_t i1 =
        reach <= 0.0 ? 0 : static_cast<int64_t>(std::clamp(reach - 1.0, 0.0, static_cast<double>(n - 1)));
    return std::max(i1, i0);
}

} // namespace

void WalkColumns(const ViewSpan& span, const std::vector<double>& signal, const DrawCacheV2* cache,
                 float left, float right, float nearSampleReach, std::vector<OSCLine>& lines)
{
    const int64_t n = static_cast<int64_t>(signal.size());
    if (cache && cache->IsBuilt())
    {
        Walk(span, n, left, right, lines,
             [&](int64_t i0, double reach, float& lo, float& hi)
             { cache->QueryMinMax(i0, LastCached(i0, reach, n), lo, hi); });
        return;
    }
    Walk(span, n, left, right, lines,
         [&](int64_t i0, double reach, float& lo, float& hi)
         {
             // On the raw path the reach sample itself is included.
             int64_t i1 = static_cast<int64_t>(std::clamp(reach, 0.0, static_cast<double>(n - 1)));
             // At one sample per pixel or fewer, the range from i0 is scaled by nearSampleReach.
             // With i0 at 10, i1 at 11 and a reach of 0.5, i1 becomes 10.
             if (span.samplesPerPixel <= 1.0)
                 i1 = static_cast<int64_t>(static_cast<double>(i0) +
                                           static_cast<double>(std::llabs(i0 - i1)) * nearSampleReach);
             i1 = std::clamp<int64_t>(i1, 0, n - 1);
             // The scan is inclusive and runs in either direction between the two indices.
             for (int64_t i = std::min(i0, i1); i <= std::max(i0, i1); ++i)
             {
                 const float v = static_cast<float>(signal[static_cast<size_t>(i)]);
                 lo = std::min(lo, v);
                 hi = std::max(hi, v);
             }
         });
}

void WalkColumns(const ViewSpan& span, const ColumnSource& source, float left, float right,
                 std::vector<OSCLine>& lines)
{
    const int64_t n = source.Size();
    Walk(span, n, left, right, lines,
         [&](int64_t i0, double reach, float& lo, float& hi)
         { source.MinMax(i0, LastCached(i0, reach, n), lo, hi); });
}

double ValueToPixel(double v, double baseline, double height, double gain, double valueTop,
                    double valueBottom)
{
    // The top value maps to baseline minus half the height and the bottom value to baseline plus
    // half. With a top of 1, a bottom of -1 and gain 1, a value of 0 lands on the baseline. Equal
    // top and bottom always give baseline plus half the height.
    const double bracket =
        valueTop == valueBottom ? 0.5 : 0.5 - (v * gain - valueBottom) / (valueTop - valueBottom);
    return baseline + height * bracket;
}

} // namespace ZADRIX::Waveform
