#pragma once

namespace ZADRIX
{

// A position in the unit square of a curve.
struct Point
{
    double x = 0.0;
    double y = 0.0;
};

} // namespace ZADRIX
