#pragma once

#include <cstdint>
#include <vector>

// The minima and maxima of a signal at every power-of-two scale, so that an
// oscillogram column costs a few look-ups whatever the zoom. Samples live in a
// ring of Capacity slots (sample i in slot i mod Capacity); level j keeps one
// bucket per 2^(j+1) samples, bucket k in slot k mod its size. Building one costs
// about two floats per sample.
class DrawCacheV2
{
  public:
    struct Level
    {
        std::vector<float> Min;
        std::vector<float> Max;
        int32_t Size = 0;   // number of buckets
        int32_t Factor = 2; // samples per bucket: 2 on the first level, doubling upward
    };

    // Empties the cache and sizes it for capacity samples (at least 4, so that
    // every level above the first has two buckets to combine).
    void Init(int capacity);
    // Writes count samples as the samples start, start + 1, ... and refreshes the
    // buckets they fall into. Nothing for a null source, no samples, a negative
    // start or an uninitialised cache.
    void PushChunk(const float* src, int count, int64_t start);
    // The minimum and maximum over samples first..last (inclusive). Edge buckets may
    // reach up to half a main bucket beyond the range on either side. Without a
    // written sample in the range, min stays the largest float and max the lowest.
    void QueryMinMax(int64_t first, int64_t last, float& min, float& max) const;

    bool IsBuilt() const { return Capacity > 0 && !Levels.empty(); }

    std::vector<float> Ring;
    int32_t Capacity = 0;
    int64_t WrittenLength = 0; // one past the highest sample index pushed so far
    std::vector<Level> Levels;
    int32_t LevelCount = 0;

  private:
    void Visit(int level, int64_t firstBucket, int64_t lastBucket, float& min, float& max) const;
};
