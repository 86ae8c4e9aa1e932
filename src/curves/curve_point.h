#pragma once

// A position in the unit square of a curve is the foundation's Point.
#include "foundation/interpolation.h"
