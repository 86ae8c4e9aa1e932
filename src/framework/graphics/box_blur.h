// A fast Gaussian-like blur: three box passes per axis.
#pragma once

namespace ZADRIX
{

// Blurs an 8-bit alpha image in place; `blurSize` is the Gaussian sigma times two, in
// pixels. Pixels beyond the edges count as transparent.
void BoxBlurA8(unsigned char* data, int width, int height, int stride, float blurSize);

// Box widths of three passes approximating a Gaussian of the given sigma.
void BoxBlurWidths(float sigma, int widths[3]);

} // namespace ZADRIX
