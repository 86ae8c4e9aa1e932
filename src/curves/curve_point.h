#pragma once

// Curves use the foundation's point: one type for every x/y pair.
#include "foundation/point.h"
