#pragma once

#include <vector>

#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

// Rectangles equal to two decimals (halves rounded away from zero): the
// layout tree's test for "unchanged".
bool RectsEqualTo2Decimals(const IRECT& a, const IRECT& b);

// Places a label of the given size near anchor inside area: at startDistance
// from the anchor, keeping padding clear; none when it does not fit.
std::vector<IRECT> PlaceLabelNear(const IRECT& area, const IRECT& label, const IRECT& anchor,
                                  float startDistance, float padding);

// A period in whole milliseconds drawn between 100 and 300 for a plane's
// refresh while the editor is drag-resized.
double ResizeRefreshPeriodMs();

} // namespace ZADRIX
