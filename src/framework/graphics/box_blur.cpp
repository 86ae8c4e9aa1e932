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

// One vertical box pass over the columns [0, width) of `data`, walking memory in rows: a
// running sum per column, read from a copy of the rows (the pass writes over them). The same
// sums and rounding as a pass down each column.
void VerticalPass(unsigned char* data, int width, int height, int stride, int radius,
                  std::vector<unsigned char>& copy, std::vector<int>& sums)
{
    const int box = 2 * radius + 1;
    copy.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::copy(data + static_cast<size_t>(y) * stride, data + static_cast<size_t>(y) * stride + width,
                  copy.begin() + static_cast<std::ptrdiff_t>(y) * width);
    sums.assign(static_cast<size_t>(width), 0);
    for (int y = 0; y <= std::min(radius, height - 1); ++y)
    {
        const unsigned char* in = copy.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            sums[static_cast<size_t>(x)] += in[x];
    }
    for (int y = 0; y < height; ++y)
    {
        unsigned char* out = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<unsigned char>((sums[static_cast<size_t>(x)] + box / 2) / box);
        const int add = y + radius + 1, sub = y - radius;
        if (add < height)
        {
            const unsigned char* in = copy.data() + static_cast<size_t>(add) * width;
            for (int x = 0; x < width; ++x)
                sums[static_cast<size_t>(x)] += in[x];
        }
        if (sub >= 0)
        {
            const unsigned char* in = copy.data() + static_cast<size_t>(sub) * width;
            for (int x = 0; x < width; ++x)
                sums[static_cast<size_t>(x)] -= in[x];
        }
    }
}

} // namespace

int BoxBlurReach(float blurSize)
{
    const float sigma = 0.5f * blurSize;
    if (!(sigma > 0.25f)) return 0;
    int widths[3];
    BoxBlurWidths(sigma, widths);
    int reach = 0;
    for (const int w : widths)
        reach += std::max(0, (w - 1) / 2);
    return reach;
}

void BoxBlurA8(unsigned char* data, int width, int height, int stride, float blurSize)
{
    const float sigma = 0.5f * blurSize;
    if (!(sigma > 0.25f) || width <= 0 || height <= 0) return;
    int widths[3];
    BoxBlurWidths(sigma, widths);

    // Only what lies within the three passes' reach of a covered pixel changes: blur that box.
    const int reach = BoxBlurReach(blurSize);
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
    {
        const unsigned char* row = data + static_cast<size_t>(y) * stride;
        int first = 0;
        while (first < width && row[first] == 0)
            ++first;
        if (first == width) continue;
        int last = width - 1;
        while (row[last] == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) return; // nothing covered: the blur of nothing is nothing
    left = std::max(0, left - reach);
    top = std::max(0, top - reach);
    right = std::min(width - 1, right + reach);
    bottom = std::min(height - 1, bottom + reach);
    unsigned char* box = data + static_cast<size_t>(top) * stride + left;
    const int w = right - left + 1, h = bottom - top + 1;

    std::vector<unsigned char> line(static_cast<size_t>(w));
    std::vector<unsigned char> copy;
    std::vector<int> sums;
    for (int pass = 0; pass < 3; ++pass)
    {
        const int r = (widths[pass] - 1) / 2;
        if (r <= 0) continue;
        for (int y = 0; y < h; ++y)
        {
            unsigned char* row = box + static_cast<size_t>(y) * stride;
            std::copy(row, row + w, line.begin());
            BoxPass(line.data(), row, w, 1, r);
        }
        VerticalPass(box, w, h, stride, r, copy, sums);
    }
}

bool BoxBlurA8Update(const unsigned char* before, const unsigned char* after, int width, int height,
                     unsigned char* blurred, int stride, float blurSize)
{
    if (width <= 0 || height <= 0) return true;
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
    {
        const unsigned char* a = before + static_cast<size_t>(y) * width;
        const unsigned char* b = after + static_cast<size_t>(y) * width;
        if (std::equal(a, a + width, b)) continue;
        int first = 0;
        while (a[first] == b[first])
            ++first;
        int last = width - 1;
        while (a[last] == b[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) return true; // the same image: the same blur

    // A blurred pixel depends on the source within `reach` of it: the pixels within reach of a
    // change are blurred again from the source within twice the reach, which is all they read.
    const int reach = BoxBlurReach(blurSize);
    auto grown = [&](int by, int& l, int& t, int& r, int& b)
    {
        l = std::max(0, left - by);
        t = std::max(0, top - by);
        r = std::min(width - 1, right + by);
        b = std::min(height - 1, bottom + by);
    };
    int inL, inT, inR, inB, outL, outT, outR, outB;
    grown(2 * reach, inL, inT, inR, inB);
    grown(reach, outL, outT, outR, outB);
    const int inW = inR - inL + 1, inH = inB - inT + 1;
    if (static_cast<double>(inW) * inH > 0.5 * static_cast<double>(width) * height) return false;

    std::vector<unsigned char> part(static_cast<size_t>(inW) * static_cast<size_t>(inH));
    for (int y = 0; y < inH; ++y)
        std::copy_n(after + static_cast<size_t>(inT + y) * width + inL, inW,
                    part.begin() + static_cast<std::ptrdiff_t>(y) * inW);
    BoxBlurA8(part.data(), inW, inH, inW, blurSize);
    for (int y = outT; y <= outB; ++y)
        std::copy_n(part.data() + static_cast<size_t>(y - inT) * inW + (outL - inL), outR - outL + 1,
                    blurred + static_cast<size_t>(y) * stride + outL);
    return true;
}

} // namespace ZADRIX
