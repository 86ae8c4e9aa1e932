#pragma once

namespace ZADRIX
{

// A position in a plane: curve points live in the unit square, interpolation
// points in sample and value units.
struct Point
{
    double x = 0.0;
    double y = 0.0;
};

} // namespace ZADRIX
