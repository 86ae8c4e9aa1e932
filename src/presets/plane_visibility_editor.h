// Showing, hiding and drawing the preset browser's planes from callbacks that run on every draw.
#pragma once

#include <string>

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

// The look of the browser's top-row buttons: their style with rounded corners (a fifth of the
// smaller side), background and border on, content at 0.8, and the given text.
inline void DrawTopRowButton(IGraphics& g, const IRECT& r, PlaneStyle look, const std::string& text)
{
    look.Radius = 0.2f;
    look.RadiusRelative = true;
    look.BGOn = look.BorderOn = true;
    look.ContentScale = 0.8f;
    look.Text = text;
    look.DrawStyle(g, r);
}

} // namespace ZADRIX
