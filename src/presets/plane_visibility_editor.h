// Showing and hiding the preset browser's planes from callbacks that run on every draw.
#pragma once

#include "framework/graphics/icontrol.h"
#include "ui/plane.h"
#include "ui/plane_graphics.h"

namespace ZADRIX
{

// Hides or shows a plane where it, or its control, is not so already: a shown parent node shows
// its children's controls too, and hiding a plane that is hidden would ask for another frame.
inline void SetHidden(Plane& plane, bool hidden)
{
    const bool control = plane.Control ? plane.Control->IsHidden() : hidden;
    if (plane.Hidden != hidden || control != hidden) plane.Hide(hidden);
}

} // namespace ZADRIX
