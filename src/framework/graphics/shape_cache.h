// Coverage masks of filled and stroked paths, kept so that a shape drawn again at the same
// size, pen and pixel phase (the same knob face on every knob, the same frame on every
// row) is composited from its mask instead of being rasterised again.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ZADRIX
{

class ShapeCache
{
  public:
    // Masks kept at most, and their bytes at most; the least recently used goes first.
    static constexpr std::size_t kMaxMasks = 512;
    static constexpr std::size_t kMaxBytes = 16u << 20;
    // Shapes larger than this many device pixels are always drawn directly.
    static constexpr long kMaxMaskArea = 512L * 512L;

    ShapeCache();
    ~ShapeCache();
    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    // Fills (or strokes) the current path of cr with its source and current settings,
    // keeping the path. True when done here: through a kept mask, or by making one for a
    // shape seen before. False leaves the drawing to the caller: a transform that rotates
    // or shears, a target that is not an image, a shape seen for the first time.
    bool Fill(cairo_t* cr) { return Draw(cr, false); }
    bool Stroke(cairo_t* cr) { return Draw(cr, true); }

    std::size_t MaskCount() const { return mMasks.size(); }
    void Clear();

  private:
    struct Mask
    {
        std::vector<int64_t> mKey;
        cairo_surface_t* mSurface = nullptr;
        std::size_t mBytes = 0;
    };
    using MaskList = std::list<Mask>; // most recently used first

    bool Draw(cairo_t* cr, bool stroke);
    void Evict();

    MaskList mMasks;
    std::unordered_multimap<uint64_t, MaskList::iterator> mIndex;
    std::unordered_set<uint64_t> mSeenOnce; // shapes drawn once, directly
    std::size_t mBytes = 0;
    std::vector<int64_t> mKey; // scratch for the key of the shape being drawn
};

} // namespace ZADRIX
