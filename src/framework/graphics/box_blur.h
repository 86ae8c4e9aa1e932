// A fast Gaussian-like blur: three box passes per axis.
#pragma once

namespace ZADRIX
{

// Blurs an 8-bit alpha image in place; `blurSize` is the Gaussian sigma times two, in
// pixels. Pixels beyond the edges count as transparent.
void BoxBlurA8(unsigned char* data, int width, int height, int stride, float blurSize);

// Box widths of three passes approximating a Gaussian of the given sigma.
void BoxBlurWidths(float sigma, int widths[3]);

// How far, in pixels along either axis, one source pixel reaches into the blurred image.
int BoxBlurReach(float blurSize);

// `blurred` (rows of `stride` bytes) holds the blur of `before`; it is brought to the blur of
// `after` (both tight rows of `width` bytes) by blurring again only around the pixels that
// differ. False, with `blurred` untouched, when so much differs that a whole blur is cheaper.
bool BoxBlurA8Update(const unsigned char* before, const unsigned char* after, int width, int height,
                     unsigned char* blurred, int stride, float blurSize);

} // namespace ZADRIX
