// The numbers behind the view-setting buttons' looks, as pure functions.
#pragma once

#include <array>
#include <vector>

namespace ZADRIX
{

// The "A" button's opacity off and on: dimmer while the grid itself is hidden.
std::array<float, 2> GridAOpacities(bool gridShown);
// The distance of the grid icon's lines: width / 8 at the finest spacing, width / 3 at the coarsest.
double GridIconSpacing(double perc, double width);
// The decibel icon's line heights: the centre line, then pairs mirrored about it.
std::vector<float> DecibelIconLines(float top, float height);

} // namespace ZADRIX
