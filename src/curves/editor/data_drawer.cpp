/*
 * Draws a signal's per-column minima and maxima as an oscillogram. UpdateManager sets NeedsRepaint
 * when a watched value or the rectangle changes; JustPaint then renders DrawData into a layer
 * spanning the bridge's data pixels inside Rect. It composites that layer at LayerBlend's weight
 * times the on or off weight. The default DrawData calls DrawDataV3, which takes its columns from
 * Source or from Signal and the cache and picks bars, a filled envelope or an outlined one by
 * Waveform's mode. DrawDataSimple works apart from the bridge, the cache and the repaint flag.
 */
#include "curves/editor/data_drawer.h"

#include <algorithm>
#include <cmath>

#include "curves/data_pixel_bridge.h"
#include "framework/graphics/igraphics.h"
#include "ui/hub.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

namespace
{

// Bars are stroked in batches (after bar 51, 102, ...), so no single path grows without end.
constexpr int kBarsPerStroke = 51;

IStrokeOptions Stroke(ELineCap cap, ELineJoin join)
{
    IStrokeOptions options;
    options.mCapOption = cap;
    options.mJoinOption = join;
    options.mMiterLimit = 10.f;
    return options;
}

// Returns whether the watched value differs from the last one seen, and records it; an unset
// pointer never counts as a change.
template <typename T> bool Changed(DataDrawer::Watched<T>& watched)
{
    if (!watched.value) return false;
    const T now = *watched.value;
    // A value that is not a number counts as changed.
    const bool changed = !(now == watched.last);
    watched.last = now;
    return changed;
}

} // namespace

DataDrawer::DataDrawer() : Color(COLOR_ORANGE), LayerBlend(EBlend::Default, 1.f)
{
    // The blend and colour passed in are ignored: DrawDataV3 draws at full weight with the Color
    // member, and JustPaint applies the weight when compositing. A fill is drawn unless
    // EnvelopeMode is set.
    DrawData = [this](IGraphics* g, IRECT& r, const IBlend&, IColor*)
    {
        // The window's full height: the oscillogram may reach above and below its rectangle.
        const IRECT window = WindowRect();
        const IRECT narrowed(std::max(r.L, window.L), window.T, std::min(r.R, window.R), window.B);
        IBlend blend(EBlend::Default, 1.f);
        DrawDataV3(g, narrowed, COLOR_ORANGE, blend, 1.f, !EnvelopeMode, false, -1.f);
    };
}

IRECT DataDrawer::WindowRect() const
{
    // Without a hub's master node, the window is the editor's size, or a fixed fallback size when
    // there is no hub.
    if (HubPtr && HubPtr->Master) return HubPtr->Master->Node().Rect;
    return IRECT(0.f, 0.f, HubPtr ? HubPtr->EditorWidth() : 1200.f, HubPtr ? HubPtr->EditorHeight() : 500.f);
}

void DataDrawer::BuildCacheV2(const std::vector<double>& signal)
{
    const std::vector<float> floats(signal.begin(), signal.end());
    Cache.Init(static_cast<int>(floats.size()));
    Cache.PushChunk(floats.data(), static_cast<int>(floats.size()), 0);
}

void DataDrawer::UpdateManager()
{
    // Using |= rather than || makes every Changed call run, so each watched value records its
    // latest state even after an earlier one has changed.
    bool changed = false;
    changed |= Changed(WatchedOn);
    changed |= Changed(WatchedOther);
    changed |= Changed(WatchedEnvelope);
    changed |= Changed(WatchedGain);
    if (WatchedRect && *WatchedRect != LastRect)
    {
        WatchedRect = &Rect;
        LastRect = Rect;
        changed = true;
    }
    if (changed) NeedsRepaint = true;
}

void DataDrawer::JustPaint(IControl&, IGraphics& g)
{
    if (!NeedsRepaint) return;
    // The flag is cleared before anything else, so a request that finds no bridge or an empty span
    // is consumed rather than retried.
    NeedsRepaint = false;
    if (!Bridge) return;
    const IRECT bridgeRect = Bridge->GetRect();
    // The data's pixel span may arrive reversed; it is ordered, clipped to the bridge's rectangle
    // and then to Rect, and cut to whole pixels: 10.7 to 300.2 with Rect from 20 to 250 gives 20
    // to 250.
    double start = Bridge->DataStartPixel(), end = Bridge->DataEndPixel();
    if (start > end) std::swap(start, end);
    start = std::clamp(start, static_cast<double>(bridgeRect.L), static_cast<double>(bridgeRect.R));
    end = std::clamp(end, static_cast<double>(bridgeRect.L), static_cast<double>(bridgeRect.R));
    start = std::trunc(std::clamp(start, static_cast<double>(Rect.L), static_cast<double>(Rect.R)));
    end = std::trunc(std::clamp(end, static_cast<double>(Rect.L), static_cast<double>(Rect.R)));
    IRECT layer(static_cast<float>(start), Rect.T, static_cast<float>(end), Rect.B);
    // The negated tests also reject a NaN width or height.
    if (!(layer.W() > 0.f) || !(layer.H() > 0.f)) return;

    // The owner's on/off weight dims the whole oscillogram.
    CurrentWeight = IsOnFlag && *IsOnFlag ? OnWeight : OffWeight;
    g.StartLayer(nullptr, layer, false, 4);
    DrawData(&g, layer, LayerBlend, nullptr);
    ILayerPtr drawn = g.EndLayer();
    IBlend blend = LayerBlend;
    blend.mWeight *= CurrentWeight;
    g.DrawLayer(drawn, &blend);
}

void DataDrawer::DrawDataV3(IGraphics* g, const IRECT& r, IColor, IBlend& blend, float, bool fill, bool,
                            float baseline)
{
    // When Source is set, only it is checked; Signal matters only without it.
    const bool data = Source ? Source->Size() > 0 : Signal && !Signal->empty();
    if (!g || !Bridge || !data || !(r.W() > 0.f) || !(r.H() > 0.f)) return;
    // Example: Rect.T 100, a height of 200 and BaselinePosition 0.5 put the zero line at y 200.
    if (baseline == -1.f) baseline = Rect.T + BaselinePosition * Rect.H();
    const Waveform::ViewSpan span = Waveform::SpanOf(*Bridge);
    Lines.clear();
    if (Source)
        Waveform::WalkColumns(span, *Source, r.L, r.R, Lines);
    else
        Waveform::WalkColumns(span, *Signal, Cache.IsBuilt() ? &Cache : nullptr, r.L, r.R, NearSampleReach,
                              Lines);
    if (Lines.empty()) return;

    const double H = Rect.H();
    auto y = [&](double v) { return Waveform::ValueToPixel(v, baseline, H, Gain, ValueTop, ValueBottom); };
    const IPattern& pattern = Color.Resolve().Pattern();
    // Strokes are 1.5 pixels divided by columns per pixel, so 0.75 at two columns.
    const float cpp = static_cast<float>(Waveform::ColumnsPerPixel(span.samplesPerPixel));
    const Waveform::DrawMode mode = Waveform::ModeFor(span.samplesPerPixel, fill);

    g->PathClear();
    if (mode == Waveform::DrawMode::Bars)
    {
        const IRECT window = WindowRect();
        for (size_t k = 0; k < Lines.size(); ++k)
        {
            double lo = Lines[k].min, hi = Lines[k].max;
            if (k > 0)
            {
                // Each bar reaches the one before, so steep edges stay joined.
                lo = std::min<double>(lo, Lines[k - 1].max);
                hi = std::max<double>(hi, Lines[k - 1].min);
            }
            // Bars are clipped to the window's height rather than to r, and each bar is at least a
            // pixel tall; with fill it also reaches the baseline.
            const double a = std::clamp(y(lo), static_cast<double>(window.T), static_cast<double>(window.B));
            const double b = std::clamp(y(hi), static_cast<double>(window.T), static_cast<double>(window.B));
            double upper = std::min(a, b), lower = std::max(a, b);
            if (lower < upper + 1.0) lower = upper + 1.0;
            if (fill)
            {
                upper = std::min<double>(upper, baseline);
                lower = std::max<double>(lower, baseline);
            }
            g->PathMoveTo(Lines[k].x, static_cast<float>(upper));
            g->PathLineTo(Lines[k].x, static_cast<float>(lower));
        }
        // Bars ignore the blend argument and are stroked at full weight.
        const IBlend solid(EBlend::Default, 1.f);
        g->PathStroke(pattern, 1.5f / cpp, Stroke(ELineCap::Butt, ELineJoin::Miter), &solid);
        g->PathClear();
        return;
    }

    auto top = [&](const OSCLine& l) { return std::min(y(l.min), y(l.max)); };
    auto low = [&](const OSCLine& l) { return std::max(y(l.min), y(l.max)); };
    auto clampR = [&](double v) { return std::clamp(v, static_cast<double>(r.T), static_cast<double>(r.B)); };
    if (fill)
    {
        // The zero-line band stays covered, so a one-sided signal still shows its base.
        for (size_t k = 0; k < Lines.size(); ++k)
        {
            // The top edge's y is at most baseline + 0.5; on the way back, the bottom edge's y is
            // at least baseline - 0.5 and at least one pixel past the top, so the closed shape is
            // never thinner than a pixel.
            const float py = static_cast<float>(clampR(std::min(top(Lines[k]), baseline + 0.5)));
            if (k == 0)
                g->PathMoveTo(Lines[k].x, py);
            else
                g->PathLineTo(Lines[k].x, py);
        }
        for (size_t k = Lines.size(); k-- > 0;)
        {
            const double upper = clampR(std::min(top(Lines[k]), baseline + 0.5));
            const double lower = std::max(clampR(std::max(low(Lines[k]), baseline - 0.5)), upper + 1.0);
            g->PathLineTo(Lines[k].x, static_cast<float>(lower));
        }
        g->PathClose();
        g->PathFill(pattern, IFillOptions(true, EFillRule::Winding), nullptr);
        g->PathClear();
        return;
    }
    // Without fill, the band between each column's extremes is filled, then a line through the
    // column midpoints is stroked over it with the caller's blend.
    for (size_t k = 0; k < Lines.size(); ++k)
    {
        const float py = static_cast<float>(clampR(top(Lines[k])));
        if (k == 0)
            g->PathMoveTo(Lines[k].x, py);
        else
            g->PathLineTo(Lines[k].x, py);
    }
    for (size_t k = Lines.size(); k-- > 0;)
        g->PathLineTo(Lines[k].x, static_cast<float>(clampR(low(Lines[k]))));
    g->PathClose();
    g->PathFill(pattern, IFillOptions(true, EFillRule::Winding), nullptr);
    g->PathClear();
    for (size_t k = 0; k < Lines.size(); ++k)
    {
        const float py = static_cast<float>(0.5 * (clampR(top(Lines[k])) + clampR(low(Lines[k]))));
        if (k == 0)
            g->PathMoveTo(Lines[k].x, py);
        else
            g->PathLineTo(Lines[k].x, py);
    }
    g->PathStroke(pattern, 1.5f / cpp, Stroke(ELineCap::Round, ELineJoin::Round), &blend);
    g->PathClear();
}

void DataDrawer::DrawDataSimple(Hub*, IGraphics* g, const IRECT& r, const std::vector<double>& data,
                                IPattern pattern, IBlend& blend, float, bool fill, bool oneSamplePerColumn,
                                float)
{
    // A rectangle whose right edge lies left of its left edge has no columns to draw.
    if (!g || data.empty() || r.R < r.L) return;
    const int cpp = oneSamplePerColumn ? 2 : 4;
    const double w = 1.0 / cpp;
    const double n1 = static_cast<double>(data.size() - 1);
    // Maps x in r to a sample index by proportion, truncated and kept within 0..size-1: 101
    // samples over r from 0 to 100 put x 50.3 at index 50; a zero-width r maps everything to 0.
    auto indexAt = [&](double x)
    {
        const double f = r.R != r.L ? (x - r.L) / (static_cast<double>(r.R) - r.L) : 0.0;
        const double i = std::trunc(f * n1);
        return static_cast<size_t>(std::clamp(i, 0.0, n1));
    };
    SimpleLines.clear();
    // x runs through ceil(r.R) inclusive, so the last column can lie up to a pixel past r.R;
    // without oneSamplePerColumn, each column spans the samples from its own index to the next
    // column's.
    for (double x = r.L; x <= std::ceil(r.R); x += w)
    {
        const size_t first = indexAt(x);
        const size_t last = oneSamplePerColumn ? first : std::max(first, indexAt(x + w));
        float lo = static_cast<float>(data[first]), hi = lo;
        for (size_t i = first; i <= last; ++i)
        {
            lo = std::min(lo, static_cast<float>(data[i]));
            hi = std::max(hi, static_cast<float>(data[i]));
        }
        SimpleLines.push_back({static_cast<float>(x), lo, hi});
    }

    g->StartLayer(nullptr, r, true, 2);
    const double mid = 0.5 * (r.T + r.B);
    // Values -1, 0 and 1 land on r.T, the middle and r.B; anything beyond is clamped.
    auto y = [&](double v)
    {
        return std::clamp(r.T + (r.B - r.T) * (v + 1.0) / 2.0, static_cast<double>(r.T),
                          static_cast<double>(r.B));
    };
    // Only the caller's weight is kept; the blend mode is always Default.
    const IBlend weighted(EBlend::Default, blend.mWeight);
    // Columns are 0.5 or 0.25 pixels apart, so a filled stroke at four columns per pixel is 1.2 ×
    // 1.5 / 4 = 0.45 pixels wide.
    const float width = fill ? 1.2f * 1.5f / cpp : 1.2f;
    const IStrokeOptions options = Stroke(ELineCap::Butt, ELineJoin::Miter);
    g->PathClear();
    for (size_t k = 0; k < SimpleLines.size(); ++k)
    {
        const double a = y(SimpleLines[k].min), b = y(SimpleLines[k].max);
        double upper = std::min(a, b), lower = std::max(a, b);
        if (lower < upper + 1.0) lower = upper + 1.0;
        if (fill)
        {
            upper = std::min(upper, mid);
            lower = std::max(lower, mid);
        }
        g->PathMoveTo(SimpleLines[k].x, static_cast<float>(upper));
        g->PathLineTo(SimpleLines[k].x, static_cast<float>(lower));
        // Bar 0 is kept out of the batch test, and the last bar flushes whatever remains.
        if ((k > 0 && k % kBarsPerStroke == 0) || k + 1 == SimpleLines.size())
        {
            g->PathStroke(pattern, width, options, &weighted);
            g->PathClear();
        }
    }
    ILayerPtr layer = g->EndLayer();
    // The layer is composited without a blend, so the weight acts only within the strokes.
    g->DrawLayer(layer, nullptr);
}

} // namespace ZADRIX
