/*
 * Builds the min/max pyramid and answers range queries over it. Init sizes the ring and the
 * levels, each level half the one below (rounded up), down to one bucket. PushChunk writes samples
 * into the ring and then, from the first level upward, recomputes only the buckets covering those
 * samples, each from two buckets of the level below. QueryMinMax picks a level by the length of
 * the range and combines its buckets with those one level lower. Init must come first, because a
 * push to a cache without levels returns without effect.
 */
#include "curves/draw_cache_v2.h"

#include <algorithm>
#include <limits>

namespace
{

// Ceiling of a / b for non-negative a and positive b.
int64_t CeilDiv(int64_t a, int64_t b)
{
    // Example: CeilDiv(5, 2) = (5 + 1) / 2 = 3.
    return (a + b - 1) / b;
}

// A ring slot: a cache as long as its signal never wraps, so the division is skipped while the
// index is inside the ring.
size_t Slot(int64_t index, int64_t size)
{
    return static_cast<size_t>(index < size ? index : index % size);
}

} // namespace

void DrawCacheV2::Init(int capacity)
{
    // Example: a capacity of 3 becomes 4.
    Capacity = capacity < 5 ? 4 : capacity;
    WrittenLength = 0;
    Ring.assign(static_cast<size_t>(Capacity), 0.f);
    Levels.clear();
    // Example: Capacity 10 gives sizes 5, 3, 2 and 1 with factors 2, 4, 8 and 16, so LevelCount is
    // 4.
    int32_t size = static_cast<int32_t>(CeilDiv(Capacity, 2));
    int32_t factor = 2;
    while (true)
    {
        Level level;
        level.Size = size;
        level.Factor = factor;
        level.Min.assign(static_cast<size_t>(size), 0.f);
        level.Max.assign(static_cast<size_t>(size), 0.f);
        Levels.push_back(std::move(level));
        if (size == 1) break;
        size = static_cast<int32_t>(CeilDiv(size, 2));
        factor *= 2;
    }
    LevelCount = static_cast<int32_t>(Levels.size());
}

void DrawCacheV2::PushChunk(const float* src, int count, int64_t start)
{
    if (!src || count <= 0 || Capacity < 1 || start < 0 || Levels.empty()) return;
    const int64_t C = Capacity;
    // When the chunk ends inside the ring, each sample index equals its slot, so one contiguous
    // copy suffices.
    if (start + count <= C)
        std::copy(src, src + count, Ring.begin() + static_cast<std::ptrdiff_t>(start));
    else
        for (int i = 0; i < count; ++i)
            Ring[Slot(start + i, C)] = src[i];
    // Rewriting earlier samples never shrinks WrittenLength.
    WrittenLength = std::max(WrittenLength, start + count);
    const int64_t end = start + count - 1;

    Level& first = Levels[0];
    // Bucket k holds samples 2k and 2k+1. Example: start 3 and count 4 (samples 3..6) refresh
    // buckets 1 to 3.
    for (int64_t k = start / 2; k <= end / 2; ++k)
    {
        const float a = Ring[Slot(2 * k, C)];
        // A last sample without a partner forms its bucket alone, so a stale value in the next
        // slot is not mixed in.
        const float b = 2 * k + 1 < WrittenLength ? Ring[Slot(2 * k + 1, C)] : a;
        const size_t slot = Slot(k, first.Size);
        first.Min[slot] = std::min(a, b);
        first.Max[slot] = std::max(a, b);
    }
    for (size_t j = 1; j < Levels.size(); ++j)
    {
        const Level& below = Levels[j - 1];
        Level& level = Levels[j];
        // Buckets of the level below that hold at least one written sample.
        const int64_t writtenBelow = CeilDiv(WrittenLength, below.Factor);
        // Bucket k with factor F spans samples kF..kF+F-1, which are buckets 2k and 2k+1 of the
        // level below.
        for (int64_t k = start / level.Factor; k <= end / level.Factor; ++k)
        {
            const size_t a = Slot(2 * k, below.Size);
            float lo = below.Min[a];
            float hi = below.Max[a];
            // The second child counts only if it holds data; otherwise the bucket copies its
            // single child.
            if (2 * k + 1 < writtenBelow)
            {
                const size_t b = Slot(2 * k + 1, below.Size);
                lo = std::min(lo, below.Min[b]);
                hi = std::max(hi, below.Max[b]);
            }
            const size_t slot = Slot(k, level.Size);
            level.Min[slot] = lo;
            level.Max[slot] = hi;
        }
    }
}

void DrawCacheV2::Visit(int level, int64_t firstBucket, int64_t lastBucket, float& min, float& max) const
{
    const Level& l = Levels[static_cast<size_t>(level)];
    for (int64_t k = firstBucket; k <= lastBucket; ++k)
    {
        const size_t slot = static_cast<size_t>(k % l.Size);
        min = std::min(min, l.Min[slot]);
        max = std::max(max, l.Max[slot]);
    }
}

void DrawCacheV2::QueryMinMax(int64_t first, int64_t last, float& min, float& max) const
{
    min = std::numeric_limits<float>::max();
    max = std::numeric_limits<float>::lowest();
    if (last < first || Levels.empty() || WrittenLength == 0) return;
    // Samples before WrittenLength - Capacity have been overwritten. Example: Capacity 8 and
    // WrittenLength 20 give a lo of at least 12.
    const int64_t lo = std::max({first, WrittenLength - Capacity, int64_t{0}});
    const int64_t hi = std::min(last, WrittenLength - 1);
    if (hi < lo) return;
    // Ranges of up to four samples are read straight from the ring.
    if (hi - lo <= 3)
    {
        for (int64_t i = lo; i <= hi; ++i)
        {
            const float v = Ring[static_cast<size_t>(i % Capacity)];
            min = std::min(min, v);
            max = std::max(max, v);
        }
        return;
    }

    // The main level's buckets are the largest that still fit the range about once;
    // the level below fills the ragged ends.
    const int64_t count = hi - lo + 1;
    int m = 0;
    if (LevelCount >= 2)
    {
        double f = 2.0;
        do
        {
            f *= 2.0;
            ++m;
        } while (!(m + 1 >= LevelCount || static_cast<double>(count) <= 1.35 * f));
        if (0.85 * f > static_cast<double>(count)) --m;
    }
    const int main = std::min(m, LevelCount - 1);
    const int edge = main > 0 ? main - 1 : 0;
    const int64_t B = Levels[static_cast<size_t>(main)].Factor;
    const int64_t E = Levels[static_cast<size_t>(edge)].Factor;

    // [s, t) is covered by whole main buckets. Example: lo 3, hi 20, B 8 and E 4 give s 8 and t
    // 16, with edge buckets 0..1 and 4..5 covering samples 0..7 and 16..23.
    const int64_t s = std::min((lo / B + 1) * B, hi + 1);
    const int64_t t = ((hi + 1) / B) * B;
    // When no whole main bucket fits, the whole range is taken from edge-level buckets.
    if (s < t)
    {
        Visit(edge, lo / E, (s - 1) / E, min, max);
        Visit(main, s / B, t / B - 1, min, max);
        if (t <= hi) Visit(edge, t / E, hi / E, min, max);
    }
    else
        Visit(edge, lo / E, hi / E, min, max);
}
