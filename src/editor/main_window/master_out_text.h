// The texts of the master-out block, as pure functions of what they show.
#pragma once

#include <string>

namespace ZADRIX
{

// The maker's web page, which the about page opens.
inline constexpr const char* kMakerWebPage = "https://zadrix.example";

// The gain in dB rounded to hundredths, halves away from zero: "0.01 dB", "-0.01 dB".
std::string GainReadOutText(double gainDb);
// "AUTO" with the limiter on; else the render's peak after the gain in dB with two decimals.
// hot: the peak lies above 0 dB with the limiter off.
std::string LimiterText(bool limiter, double gainDb, double renderPeak, bool* hot);
// The velocity sensitivity beside "VEL ": whole percent, "OFF" at 0.
std::string VelocityText(double percent);

} // namespace ZADRIX
