#pragma once

#include <cmath>

namespace ZADRIX
{

// The linear amplitude of a level in decibels.
inline double DbToGain(double db) noexcept
{
    return std::pow(10.0, db / 20.0);
}

} // namespace ZADRIX
