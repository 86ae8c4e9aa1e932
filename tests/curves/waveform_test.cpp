/*
 * Checks the two stages that turn samples into drawable columns. DrawCacheV2 keeps a min and max
 * per bucket on levels whose bucket span doubles while the bucket count halves down to one, and
 * QueryMinMax answers a sample range from edge buckets without ever coming out narrower than the
 * exact range. WalkColumns reads a ViewSpan (pixel start and end, sample count and samples per
 * pixel, as SpanOf takes them from a bridge) and emits OSCLine columns from the cache, the raw
 * samples or a ColumnSource. ValueToPixel places a value between a top and bottom range around a
 * baseline.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "curves/data_pixel_bridge.h"
#include "curves/draw_cache_v2.h"
#include "curves/waveform_columns.h"

namespace ZADRIX
{
namespace
{

using namespace Waveform;

// One Init for the full length, then all samples pushed as a single chunk at offset 0.
DrawCacheV2 Build(const std::vector<float>& signal)
{
    DrawCacheV2 cache;
    cache.Init(static_cast<int>(signal.size()));
    cache.PushChunk(signal.data(), static_cast<int>(signal.size()), 0);
    return cache;
}

TEST(DrawCache, LevelsHalveDownToOneBucket)
{
    struct Case
    {
        int requested;
        int capacity;
        std::vector<int> sizes;
    };
    // Capacity is at least 4, since -7 and 3 both give 4. Each level holds the ceiling of half the
    // one below, so 9 gives 5, 3, 2, 1, and level j spans 2 << j samples: 2, 4, 8.
    const Case cases[] = {
        {-7, 4, {2, 1}}, {3, 4, {2, 1}}, {5, 5, {3, 2, 1}}, {8, 8, {4, 2, 1}}, {9, 9, {5, 3, 2, 1}},
    };
    for (const Case& c : cases)
    {
        DrawCacheV2 cache;
        cache.Init(c.requested);
        EXPECT_EQ(cache.Capacity, c.capacity) << c.requested;
        ASSERT_EQ(cache.LevelCount, static_cast<int>(c.sizes.size())) << c.requested;
        for (size_t j = 0; j < c.sizes.size(); ++j)
        {
            EXPECT_EQ(cache.Levels[j].Size, c.sizes[j]) << c.requested << " level " << j;
            EXPECT_EQ(cache.Levels[j].Factor, 2 << j) << c.requested << " level " << j;
        }
    }
}

// With five samples the third first-level bucket shares its slot with the first;
// the bucket above it must take the last sample alone.
TEST(DrawCache, APartialLastBucketStandsAlone)
{
    // Level 0 holds {9, 8}, {7, 6} and {-3}. Level 1 holds {9..6} and {-3}, and level 2 holds all
    // five, with min -3 and max 9.
    const DrawCacheV2 cache = Build({9.f, 8.f, 7.f, 6.f, -3.f});
    EXPECT_EQ(cache.Levels[1].Min[1], -3.f);
    EXPECT_EQ(cache.Levels[1].Max[1], -3.f);
    EXPECT_EQ(cache.Levels[2].Min[0], -3.f);
    EXPECT_EQ(cache.Levels[2].Max[0], 9.f);
}

TEST(DrawCache, QueryCoversTheRangeAndReachesLittleBeyond)
{
    // A fixed seed makes each round repeatable.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round)
    {
        const int n = std::uniform_int_distribution<int>(1, 5000)(rng);
        std::vector<float> signal(static_cast<size_t>(n));
        std::normal_distribution<float> value(0.f, 1.f);
        for (float& v : signal)
            v = value(rng);
        const DrawCacheV2 cache = Build(signal);
        for (int q = 0; q < 50; ++q)
        {
            // Starts run from 20 before the data to 20 past its end, so ranges may hang off either
            // side.
            const int64_t a = std::uniform_int_distribution<int64_t>(-20, n + 20)(rng);
            const int64_t b = a + std::uniform_int_distribution<int64_t>(0, n)(rng);
            float lo = 0.f, hi = 0.f;
            cache.QueryMinMax(a, b, lo, hi);
            const int64_t first = std::max<int64_t>(a, 0), last = std::min<int64_t>(b, n - 1);
            // A range wholly outside the data leaves the sentinels float max and lowest, an empty
            // min/max pair.
            if (last < first)
            {
                EXPECT_EQ(lo, std::numeric_limits<float>::max());
                EXPECT_EQ(hi, std::numeric_limits<float>::lowest());
                continue;
            }
            const auto exact = std::minmax_element(signal.begin() + first, signal.begin() + last + 1);
            EXPECT_LE(lo, *exact.first) << n << " " << a << " " << b;
            EXPECT_GE(hi, *exact.second) << n << " " << a << " " << b;
            // Edge buckets are at most about half the range long.
            const int64_t reach = last - first + 1;
            const auto wide =
                std::minmax_element(signal.begin() + std::max<int64_t>(first - reach, 0),
                                    signal.begin() + std::min<int64_t>(last + reach, n - 1) + 1);
            EXPECT_GE(lo, *wide.first) << n << " " << a << " " << b;
            EXPECT_LE(hi, *wide.second) << n << " " << a << " " << b;
            // Ranges of up to four samples are answered exactly.
            if (last - first <= 3)
            {
                EXPECT_EQ(lo, *exact.first);
                EXPECT_EQ(hi, *exact.second);
            }
        }
    }
}

// A hundred samples are answered from 32-sample edge buckets: a spike is seen up
// to the end of the bucket holding the range's last sample, not past it.
TEST(DrawCache, AHundredSamplesUseThirtyTwoSampleEdges)
{
    // The query covers samples 10 to 109. The edge bucket holding 109 is 96 to 127 and the one
    // holding 10 is 0 to 31, so spikes at 127 and 5 are seen and one at 128 is not.
    for (const auto& [spike, seen] : {std::pair{127, true}, {128, false}, {5, true}})
    {
        std::vector<float> signal(400, 0.f);
        signal[static_cast<size_t>(spike)] = 1.f;
        const DrawCacheV2 cache = Build(signal);
        float lo = 0.f, hi = 0.f;
        cache.QueryMinMax(10, 109, lo, hi);
        EXPECT_EQ(hi, seen ? 1.f : 0.f) << spike;
    }
}

TEST(WaveformColumns, ColumnsPerPixelAndModesFollowSamplesPerPixel)
{
    struct Case
    {
        double spp;
        int columns;
        DrawMode filled, outlined;
    };
    // Below 200 samples per pixel there are two columns per pixel, and from 200 on there are four.
    // Up to 1 and from 200 the mode is bars; in between it is filled or envelope, depending on the
    // flag.
    const Case cases[] = {
        {0.5, 2, DrawMode::Bars, DrawMode::Bars},         {1.0, 2, DrawMode::Bars, DrawMode::Bars},
        {150.0, 2, DrawMode::Filled, DrawMode::Envelope}, {199.9, 2, DrawMode::Filled, DrawMode::Envelope},
        {200.0, 4, DrawMode::Bars, DrawMode::Bars},       {300.0, 4, DrawMode::Bars, DrawMode::Bars},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ColumnsPerPixel(c.spp), c.columns) << c.spp;
        EXPECT_EQ(ModeFor(c.spp, true), c.filled) << c.spp;
        EXPECT_EQ(ModeFor(c.spp, false), c.outlined) << c.spp;
    }
}

TEST(WaveformColumns, TheWalkCoversTheDataInsideTheRectangle)
{
    // 30000 samples over pixels 100..200: 300 samples per pixel, four columns each.
    std::vector<double> signal(30000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(static_cast<double>(i) * 0.01);
    std::vector<float> floats(signal.begin(), signal.end());
    const DrawCacheV2 cache = Build(floats);
    // Pixels 100 to 200 carry 30000 samples, 300 per pixel.
    const ViewSpan span{100.0, 200.0, 30000, 300.0};

    std::vector<OSCLine> lines;
    WalkColumns(span, signal, &cache, 50.f, 150.f, 0.33f, lines);
    ASSERT_FALSE(lines.empty());
    // The rect starts at 50, but the columns start at pixel 100, where the data begins.
    EXPECT_EQ(lines.front().x, 100.f);
    EXPECT_EQ(lines[1].x - lines[0].x, 0.25f);
    EXPECT_LE(lines.back().x, 150.f);
    // Four columns per pixel make steps of 0.25 px, and from 100 to 150 that is 200 steps, or 201
    // columns.
    EXPECT_EQ(lines.size(), 201u);

    // Each column holds at least the samples under it.
    for (const OSCLine& l : lines)
    {
        // A column at x covers [x, x + 0.25) px. At x 100 that is samples 0 to 74, since 0.25 px
        // is 75 samples.
        const auto i0 = static_cast<size_t>(std::floor((l.x - 100.0) / 100.0 * 30000.0));
        const auto i1 = static_cast<size_t>(std::ceil((l.x + 0.25 - 100.0) / 100.0 * 30000.0) - 1.0);
        const auto exact = std::minmax_element(floats.begin() + i0, floats.begin() + i1 + 1);
        EXPECT_LE(l.min, *exact.first) << l.x;
        EXPECT_GE(l.max, *exact.second) << l.x;
    }

    // The data ends at its last sample, whatever the rectangle says.
    lines.clear();
    WalkColumns(span, signal, &cache, 150.f, 400.f, 0.33f, lines);
    // The last sample sits at 100 + 100 × 29999 / 30000, about 199.997, well short of the rect's
    // right edge at 400.
    EXPECT_LE(lines.back().x, 100.0 + 100.0 * 29999.0 / 30000.0);
}

// A source that answers for its own ranges is asked for the same ranges a built cache is, so a
// source answering from such a cache draws the same columns.
TEST(WaveformColumns, ASourceIsAskedForTheRangesOfACache)
{
    std::vector<double> signal(30000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(static_cast<double>(i) * 0.013);
    const DrawCacheV2 cache = Build(std::vector<float>(signal.begin(), signal.end()));
    // Adapter that answers each range from the built cache, so both walks can be compared value
    // for value.
    struct FromCache : ColumnSource
    {
        const DrawCacheV2* Cache = nullptr;
        int64_t Length = 0;
        int64_t Size() const override { return Length; }
        void MinMax(int64_t first, int64_t last, float& min, float& max) const override
        {
            Cache->QueryMinMax(first, last, min, max);
        }
    } source;
    source.Cache = &cache;
    source.Length = static_cast<int64_t>(signal.size());
    // The second span starts far left of the view and is zoomed in at 0.5 samples per pixel.
    for (const ViewSpan& span : {ViewSpan{100.0, 200.0, 30000, 300.0}, ViewSpan{-5000.0, 9000.0, 30000, 0.5}})
    {
        std::vector<OSCLine> fromCache, fromSource;
        WalkColumns(span, signal, &cache, 0.f, 400.f, 0.33f, fromCache);
        // The source overload takes no reach fraction.
        WalkColumns(span, source, 0.f, 400.f, fromSource);
        ASSERT_EQ(fromSource.size(), fromCache.size());
        for (size_t k = 0; k < fromCache.size(); ++k)
        {
            EXPECT_EQ(fromSource[k].x, fromCache[k].x);
            EXPECT_EQ(fromSource[k].min, fromCache[k].min);
            EXPECT_EQ(fromSource[k].max, fromCache[k].max);
        }
    }
}

TEST(WaveformColumns, ZoomedInColumnsReachPartWayToTheNextSample)
{
    // Ten samples over 100 pixels: a column sits on one sample and reaches a
    // fraction of the way to the next.
    const std::vector<double> signal = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Ten samples over 100 px give one sample every 10 px, or 0.1 samples per pixel.
    const ViewSpan span{0.0, 100.0, 10, 0.1};
    std::vector<OSCLine> lines;
    WalkColumns(span, signal, nullptr, 0.f, 100.f, 0.33f, lines);
    ASSERT_EQ(lines.size(), 181u); // x = 0 .. 90 (the last sample) every half pixel
    for (const OSCLine& l : lines)
        EXPECT_EQ(l.min, l.max) << l.x;
    EXPECT_EQ(lines[19].min, 0.f); // x = 9.5
    EXPECT_EQ(lines[20].min, 1.f); // x = 10

    lines.clear();
    // With a reach of 1, the column at x 10 spans samples 1 and 2.
    WalkColumns(span, signal, nullptr, 0.f, 100.f, 1.f, lines);
    EXPECT_EQ(lines[20].min, 1.f);
    EXPECT_EQ(lines[20].max, 2.f);
}

TEST(WaveformColumns, AnEmptyOrBrokenViewWalksNothing)
{
    const std::vector<double> signal(100, 0.5);
    // Zero samples, zero width, an infinite end and a NaN samples-per-pixel each stop the walk.
    const ViewSpan broken[] = {
        {0.0, 100.0, 0, 1.0},
        {50.0, 50.0, 100, 1.0},
        {0.0, std::numeric_limits<double>::infinity(), 100, 1.0},
        {0.0, 100.0, 100, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const ViewSpan& span : broken)
    {
        std::vector<OSCLine> lines;
        WalkColumns(span, signal, nullptr, 0.f, 100.f, 0.33f, lines);
        EXPECT_TRUE(lines.empty());
    }
    std::vector<OSCLine> lines;
    // An empty signal with a sound span also walks nothing.
    WalkColumns({0.0, 100.0, 100, 1.0}, {}, nullptr, 0.f, 100.f, 0.33f, lines);
    EXPECT_TRUE(lines.empty());
}

TEST(WaveformColumns, SpanOfABridgeReadsItsView)
{
    DataPixelBridge bridge;
    int32_t length = 48000;
    bridge.SetRect(IRECT(0, 0, 400, 50));
    bridge.Construct();
    bridge.DataSize = &length;
    bridge.StartMargin = bridge.EndMargin = 0.f;
    bridge.InitView(false, false);
    const ViewSpan span = SpanOf(bridge);
    EXPECT_NEAR(span.start, 0.0, 1e-4);
    EXPECT_NEAR(span.end, 400.0, 1e-3);
    EXPECT_EQ(span.size, 48000);
    // 48000 samples over 400 px give 120 per pixel.
    EXPECT_NEAR(span.samplesPerPixel, 120.0, 1e-6);
}

TEST(WaveformColumns, ValuesMapAroundTheBaseline)
{
    struct Case
    {
        double v, gain, top, bottom, expected;
    };
    // Baseline 50, height 80.
    const Case cases[] = {
        {1.0, 1.0, 1.0, -1.0, 10.0}, {-1.0, 1.0, 1.0, -1.0, 90.0}, {0.0, 1.0, 1.0, -1.0, 50.0},
        {0.5, 2.0, 1.0, -1.0, 10.0}, {0.5, 1.0, 0.5, -0.5, 10.0},  {0.3, 1.0, 0.7, 0.7, 90.0},
    };
    // Height 80 around baseline 50 puts the range's top at 10 and its bottom at 90, and the gained
    // value is placed within top..bottom. So 0.5 with gain 2, or 0.5 with a range of ±0.5, lands
    // at 10, while a range whose top equals its bottom gives 90.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ValueToPixel(c.v, 50.0, 80.0, c.gain, c.top, c.bottom), c.expected) << c.v;
}

} // namespace
} // namespace ZADRIX
