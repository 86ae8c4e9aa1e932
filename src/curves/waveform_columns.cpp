#include "curves/waveform_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "curves/data_pixel_bridge.h"

namespace ZADRIX::Waveform
{

bool ViewSpan::Valid() const
{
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
    span.samplesPerPixel = extent > 0.0 && zoom != 0.0 ? (static_cast<double>(span.size) / extent) / zoom
                                                       : std::numeric_limits<double>::quiet_NaN();
    return span;
}

int ColumnsPerPixel(double samplesPerPixel)
{
    return samplesPerPixel >= kFineColumnsSamplesPerPixel ? 4 : 2;
}

DrawMode ModeFor(double samplesPerPixel, bool fill)
{
    if (samplesPerPixel <= 1.0 || samplesPerPixel >= kFineColumnsSamplesPerPixel) return DrawMode::Bars;
    return fill ? DrawMode::Filled : DrawMode::Envelope;
}

void WalkColumns(const ViewSpan& span, const std::vector<double>& signal, const DrawCacheV2* cache,
                 float left, float right, float nearSampleReach, std::vector<OSCLine>& lines)
{
    const int64_t n = static_cast<int64_t>(signal.size());
    if (n == 0 || !span.Valid()) return;
    const double N = static_cast<double>(span.size);
    const double w = 1.0 / ColumnsPerPixel(span.samplesPerPixel);
    const double x0 = std::max(static_cast<double>(left), span.PixelOf(0.0));
    const double maxX = std::min(static_cast<double>(right), span.PixelOf(static_cast<double>(n - 1)));
    if (!std::isfinite(x0) || !std::isfinite(maxX)) return;
    const bool cached = cache && cache->IsBuilt();
    auto clampIndex = [n](double v)
    { return static_cast<int64_t>(std::clamp(v, 0.0, static_cast<double>(n - 1))); };

    for (double x = x0; x <= maxX; x += w)
    {
        const int64_t i0 = clampIndex(std::floor(span.FractionAt(x) * N));
        const double reach = std::ceil(span.FractionAt(x + w) * N);
        float lo = std::numeric_limits<float>::max();
        float hi = std::numeric_limits<float>::lowest();
        if (cached)
        {
            int64_t i1 = reach <= 0.0 ? 0 : clampIndex(reach - 1.0);
            i1 = std::max(i1, i0);
            cache->QueryMinMax(i0, i1, lo, hi);
        }
        else
        {
            int64_t i1 = clampIndex(reach);
            if (span.samplesPerPixel <= 1.0)
                i1 = static_cast<int64_t>(static_cast<double>(i0) +
                                          static_cast<double>(std::llabs(i0 - i1)) * nearSampleReach);
            i1 = std::clamp<int64_t>(i1, 0, n - 1);
            for (int64_t i = std::min(i0, i1); i <= std::max(i0, i1); ++i)
            {
                const float v = static_cast<float>(signal[static_cast<size_t>(i)]);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        lines.push_back({static_cast<float>(x), lo, hi});
    }
}

double ValueToPixel(double v, double baseline, double height, double gain, double valueTop,
                    double valueBottom)
{
    const double bracket =
        valueTop == valueBottom ? 0.5 : 0.5 - (v * gain - valueBottom) / (valueTop - valueBottom);
    return baseline + height * bracket;
}

} // namespace ZADRIX::Waveform
