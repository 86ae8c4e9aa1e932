#pragma once

#include <cstdint>
#include <vector>

#include "curves/draw_cache_v2.h"

namespace ZADRIX
{

class DataPixelBridge;

// The headless half of an oscillogram: which columns a view shows, the minimum
// and maximum of the samples under each, and how values map to pixel heights.
namespace Waveform
{

// One column of an oscillogram.
struct OSCLine
{
    float x = 0.f; // pixels
    float min = 0.f;
    float max = 0.f;
};

// How the columns are drawn, chosen by the number of samples a pixel shows.
enum class DrawMode
{
    Bars,     // a pixel shows at most one sample, or very many: one stroke per column
    Filled,   // a shape filled from the zero line
    Envelope, // an outline envelope with a centre line
};

// Above this many samples per pixel a pixel gets four columns instead of two.
inline constexpr double kFineColumnsSamplesPerPixel = 200.0;

// Where the data lies along x: the pixels of its start and end and its size in
// samples, plus the number of samples one pixel shows.
struct ViewSpan
{
    double start = 0.0; // pixel of data position 0
    double end = 0.0;   // pixel of data position N
    int64_t size = 0;   // N
    double samplesPerPixel = 0.0;

    // False when the view maps nothing (no data, no extent, or not finite).
    bool Valid() const;
    double PixelOf(double position) const
    {
        return start + (end - start) * position / static_cast<double>(size);
    }
    double FractionAt(double x) const { return (x - start) / (end - start); }
};

// The span of a horizontal bridge.
ViewSpan SpanOf(const DataPixelBridge& bridge);

int ColumnsPerPixel(double samplesPerPixel);
DrawMode ModeFor(double samplesPerPixel, bool fill);

// A signal that answers for the minimum and maximum of its own ranges: one too long
// to hold as doubles (a long audio file kept as it was stored).
class ColumnSource
{
  public:
    virtual ~ColumnSource() = default;
    virtual int64_t Size() const = 0;
    // Over samples first..last (inclusive, inside the signal), as DrawCacheV2::QueryMinMax.
    virtual void MinMax(int64_t first, int64_t last, float& min, float& max) const = 0;
};

// Appends one column per 1 / ColumnsPerPixel pixels from the later of left and
// the data's start to the earlier of right and the data's last sample. A built
// cache answers each column with a few look-ups; without one the samples under
// the column are scanned, and where a pixel shows at most one sample a column
// reaches only nearSampleReach of the way to the next.
void WalkColumns(const ViewSpan& span, const std::vector<double>& signal, const DrawCacheV2* cache,
                 float left, float right, float nearSampleReach, std::vector<OSCLine>& lines);
// The same columns asked of a source, as of a built cache.
void WalkColumns(const ViewSpan& span, const ColumnSource& source, float left, float right,
                 std::vector<OSCLine>& lines);

// The pixel height of value v: the zero line at baseline, valueTop drawn half the
// height above it and valueBottom half below (every value half below when the
// two are equal).
double ValueToPixel(double v, double baseline, double height, double gain, double valueTop,
                    double valueBottom);

} // namespace Waveform
} // namespace ZADRIX
