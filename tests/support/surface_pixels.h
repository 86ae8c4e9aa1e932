#pragma once

// Pictures compared pixel by pixel: what a repaint drawn one way shows against another way.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ZADRIX::test
{

// Every pixel of an image surface, premultiplied, as one word each.
inline std::vector<uint32_t> PixelsOf(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x]);
    return out;
}

// The largest difference of one channel between two pictures of one size (256 for pictures of
// different sizes). A gradient drawn from a kept picture of it may differ from one drawn afresh by a
// level; a pixel left from an earlier picture differs by far more.
inline int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int largest = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 255) -
                                                 static_cast<int>((b[i] >> shift) & 255)));
    return largest;
}

} // namespace ZADRIX::test
