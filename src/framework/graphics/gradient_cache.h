// Pictures of gradients, kept so that a gradient filled again over the same pixels (a plane's
// background on every repaint, the window's backdrop under every view port) is copied from its
// picture instead of being worked out again for each pixel, which costs many times a copy.
#pragma once

#include "framework/graphics/igraphics_structs.h"
#include "framework/graphics/layer_surfaces.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_set>
#include <vector>

namespace ZADRIX
{

class GradientCache
{
  public:
    // Pictures kept at most, and their bytes at most; the least recently used goes first.
    static constexpr std::size_t kMaxPictures = 64;
    static constexpr std::size_t kMaxBytes = 32u << 20;
    // Fills of fewer device pixels are drawn directly.
    static constexpr long kMinArea = 64L * 64L;

    GradientCache() = default;
    ~GradientCache();
    GradientCache(const GradientCache&) = delete;
    GradientCache& operator=(const GradientCache&) = delete;

    // Makes cr's source a kept picture of the gradient `pattern` (in cr's user space) that covers
    // `box`, device pixels of cr's target: the picture holds in each pixel what the gradient gives
    // there. `make` builds the gradient as a Cairo pattern when a picture has to be drawn. False
    // leaves cr as it was: a gradient seen for the first time, a small fill, a turned user space.
    bool SetSource(cairo_t* cr, const IPattern& pattern, const PixelBox& box,
                   const std::function<cairo_pattern_t*()>& make);

    std::size_t PictureCount() const { return mPictures.size(); }
    void Clear();

  private:
    struct Picture
    {
        std::vector<int64_t> mKey;
        PixelBox mBox; // in the pixels of the targets it serves, less their whole-pixel offsets
        cairo_surface_t* mSurface = nullptr;
        std::size_t mBytes = 0;
    };
    using PictureList = std::list<Picture>; // most recently used first

    void Evict();

    PictureList mPictures;
    std::unordered_set<uint64_t> mSeenOnce; // gradients drawn once, directly
    std::size_t mBytes = 0;
    std::vector<int64_t> mKey; // scratch for the key of the gradient being drawn
};

} // namespace ZADRIX
