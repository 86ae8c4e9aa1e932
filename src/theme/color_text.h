#pragma once

#include <string>
#include <string_view>

#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

// The numbers of colour and theme texts: a float with up to six significant
// digits, trailing zeros dropped, exponent form for very large or small
// magnitudes ("0.5", "70.3334", "1e+06"). Written the same under every locale.
std::string FloatToShortText(float value);

// The longest number at the start of text (leading white space skipped) as a
// float, read the same under every locale. False when there is none, or when it
// is not finite: a value that is not a number counts as missing.
bool ReadLeadingFloat(std::string_view text, float& value);

} // namespace ZADRIX
