// One screenshot of our host's editor, read back from its PNG, with the pixel questions the
// host-driven editor tests ask of it.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace ZADRIX::test
{

struct Rgb
{
    int r, g, b;
};

class Shot
{
  public:
    explicit Shot(const std::string& path) : mSurface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Shot() { cairo_surface_destroy(mSurface); }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    bool Ok() const { return cairo_surface_status(mSurface) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(mSurface); }
    int Height() const { return cairo_image_surface_get_height(mSurface); }

    // The pixel as 0xRRGGBB.
    uint32_t Pixel(int x, int y) const
    {
        const unsigned char* d = cairo_image_surface_get_data(mSurface);
        return reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(mSurface))[x] &
               0xFFFFFF;
    }
    Rgb At(int x, int y) const
    {
        const uint32_t v = Pixel(x, y);
        return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                static_cast<int>(v & 255)};
    }
    // Whether the pixel is the colour within a step of rounding per channel.
    bool Near(int x, int y, uint32_t colour) const
    {
        const uint32_t v = Pixel(x, y);
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((v >> shift) & 255) - static_cast<int>((colour >> shift) & 255)) >
                2)
                return false;
        return true;
    }
    int MaxGreen(int l, int t, int r, int b) const
    {
        int best = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                best = std::max(best, At(x, y).g);
        return best;
    }
    // Pixels of [l, r) x [t, b) whose channels differ from other's by more than tolerance in sum;
    // a tolerance of 0 counts every pixel that differs at all.
    int Changed(const Shot& other, int l, int t, int r, int b, int tolerance = 30) const
    {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
            {
                const Rgb p = At(x, y), q = other.At(x, y);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > tolerance;
            }
        return n;
    }

  private:
    cairo_surface_t* mSurface;
};

} // namespace ZADRIX::test
