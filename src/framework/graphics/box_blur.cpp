#include "framework/graphics/box_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ZADRIX
{

void BoxBlurWidths(float sigma, int widths[3])
{
    // Three boxes of widths wl and wl + 2 whose variances sum to sigma^2.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    wl = std::max(1, wl);
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    for (int i = 0; i < 3; ++i)
        widths[i] = i < m ? wl : wu;
}

namespace
{
// One box pass over `n` contiguous samples into `out` (spaced `outStep` apart);
// out-of-range samples are zero.
void BoxPass(const unsigned char* in, unsigned char* out, int n, int outStep, int radius)
{
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i <= std::min(radius, n - 1); ++i)
        sum += in[i];
    for (int i = 0; i < n; ++i)
    {
        out[i * outStep] = static_cast<unsigned char>((sum + width / 2) / width);
        const int add = i + radius + 1, sub = i - radius;
        if (add < n) sum += in[add];
        if (sub >= 0) sum -= in[sub];
    }
}
} // namespace

void BoxBlurA8(unsigned char* data, int width, int height, int stride, float blurSize)
{
    const float sigma = 0.5f * blurSize;
    if (!(sigma > 0.25f) || width <= 0 || height <= 0) return;
    int widths[3];
    BoxBlurWidths(sigma, widths);
    std::vector<unsigned char> line(static_cast<size_t>(std::max(width, height)));
    for (int pass = 0; pass < 3; ++pass)
    {
        const int r = (widths[pass] - 1) / 2;
        if (r <= 0) continue;
        for (int y = 0; y < height; ++y)
        {
            unsigned char* row = data + static_cast<size_t>(y) * stride;
            std::copy(row, row + width, line.begin());
            BoxPass(line.data(), row, width, 1, r);
        }
        for (int x = 0; x < width; ++x)
        {
            for (int y = 0; y < height; ++y)
                line[static_cast<size_t>(y)] = data[static_cast<size_t>(y) * stride + x];
            BoxPass(line.data(), data + x, height, stride, r);
        }
    }
}

} // namespace ZADRIX
