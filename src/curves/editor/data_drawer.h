#pragma once

#include <functional>
#include <vector>

#include "curves/draw_cache_v2.h"
#include "curves/waveform_columns.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
class IControl;
class DataPixelBridge;

// Draws a rendered signal as an oscillogram placed along x by a horizontal
// bridge: two or four columns per pixel, each the minimum and maximum of the
// samples under it (from the min/max cache for long signals), drawn as bars or as
// a filled or outlined envelope by how many samples a pixel shows. Repaints only
// after something it watches has changed.
class DataDrawer
{
  public:
    using OSCLine = Waveform::OSCLine;
    using DrawFunc = std::function<void(IGraphics*, IRECT&, const IBlend&, IColor*)>;

    template <typename T> struct Watched
    {
        T* value = nullptr; // not owned
        T last{};
    };

    DataDrawer();

    // Converts the signal to single precision and builds the cache over all of it.
    void BuildCacheV2(const std::vector<double>& signal);
    // Sets NeedsRepaint when a watched value or the watched rectangle changed.
    void UpdateManager();
    // Repaints through a layer over the data's span when NeedsRepaint is set.
    void JustPaint(IControl& control, IGraphics& g);
    // The oscillogram within r; baseline -1 puts the zero line at BaselinePosition
    // of Rect. The colour, the first float and the second flag are not used.
    void DrawDataV3(IGraphics* g, const IRECT& r, IColor color, IBlend& blend, float thickness, bool fill,
                    bool flag, float baseline);
    // A signal over the whole of r without bridge or cache (short signals).
    void DrawDataSimple(Hub* hub, IGraphics* g, const IRECT& r, const std::vector<double>& data,
                        IPattern pattern, IBlend& blend, float thickness, bool fill, bool oneSamplePerColumn,
                        float unused);

    Hub* HubPtr = nullptr;
    DataPixelBridge* Bridge = nullptr; // not owned
    IRECT Rect;
    IRECT* WatchedRect = nullptr; // owners point it at Rect
    IRECT LastRect;
    const std::vector<double>* Signal = nullptr; // not owned
    // When set, the columns come from it instead of Signal and the cache (not owned).
    const Waveform::ColumnSource* Source = nullptr;
    float BaselinePosition = 0.5f;
    double ValueTop = 1.0;
    double ValueBottom = -1.0;
    float OffWeight = 1.f;
    float OnWeight = 1.f;
    float NearSampleReach = 0.33f;
    bool EnvelopeMode = false;
    float Gain = 1.f;
    ZadrixColor Color;
    IBlend LayerBlend;
    float CurrentWeight = 1.f;
    bool NeedsRepaint = false;
    const bool* IsOnFlag = nullptr;
    Watched<bool> WatchedOn;
    Watched<bool> WatchedOther;
    Watched<bool> WatchedEnvelope;
    Watched<float> WatchedGain;
    std::vector<OSCLine> SimpleLines;
    std::vector<OSCLine> Lines;
    DrawCacheV2 Cache;
    DrawFunc DrawData;

  private:
    IRECT WindowRect() const;
};

} // namespace ZADRIX
