#pragma once

#include <functional>

#include "curves/draw_adjuster_model.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
class Plane;

// The switch-and-slider beside an owner's picture: a bar into which the owner
// draws its picture at the current weight, and a lamp that switches it on and
// off. The state, the pointer logic and the stored text are DrawAdjusterModel's;
// this adds the colours and the drawing.
class DrawAdjuster : public DrawAdjusterModel
{
  public:
    using PictureFunc = std::function<void(IGraphics&, const IRECT&, const IBlend&)>;

    DrawAdjuster();

    // Stores the rectangles and draws. A drawing rectangle whose four coordinates
    // are the lowest float means none: the hit rectangle is drawn into.
    void Draw(IGraphics& g, const IRECT& hitRect, const IRECT& drawRect);
    // A drag on the owner's plane, which reports whether the pointer passed its
    // drag threshold; a weight changes by 1 over four text-size units.
    void MouseDrag(Plane& plane, float x, float y, float dx, float dy);

    Hub* HubPtr = nullptr;
    // The owner's pictures, kept elsewhere; a null pointer falls back to DrawFuncA.
    const PictureFunc* DrawFuncA = nullptr;
    const PictureFunc* DrawFuncB = nullptr;
    const PictureFunc* DrawFuncOff = nullptr;
    ZadrixColor LampOnColor;
    IPattern LampLockedPattern;
    ZadrixColor LampOffColor;
    ZadrixColor BarColor;
    ZadrixColor LampAreaColor;
    IBlend Blend; // handed to the on-mode pictures; Draw sets its weight to OnWeight
};

} // namespace ZADRIX
