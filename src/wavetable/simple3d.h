// A small orthographic wire-frame renderer: 3-D line strips turned by two angles, scaled into a
// rectangle, clipped segment by segment and stroked inside a layer. The wavetable panel shows its
// waves with it; the projection, the clipping and the stored view are plain functions so that they
// are checked without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/point.h"
#include "framework/graphics/igraphics_resources.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

class IGraphics;

class Simple3D
{
  public:
    static constexpr double kDefaultRotX = 17.0;
    static constexpr double kDefaultRotY = 45.0;
    static constexpr double kDefaultZoom = 1.5;
    // Dragging never brings the zoom below this; a stored view is held to it as well.
    static constexpr double kMinZoom = 0.01;
    static constexpr double kDegreesPerPixel = 0.3;
    static constexpr double kZoomPerPixel = 0.01;
    // Pixels per unit: this share of the rectangle's smaller side, times the zoom.
    static constexpr double kScale = 0.4;
    // An angle or zoom argument of DrawScene with this value means the view's own.
    static constexpr double kOwnValue = -1.0;

    struct Point3D
    {
        double x = 0.0, y = 0.0, z = 0.0;
    };

    // One line strip: consecutive points are joined.
    struct Object3D
    {
        std::vector<Point3D> Points;
        IColor Color = COLOR_WHITE;
        float Width = 1.f;
        // The stroke's alpha from the points' mean distance from the origin instead of Color's.
        bool DepthFade = false;
        float FadeBase = 0.25f;
        int Layer = -1; // the colour role the owner gives the line; DrawScene can filter by it
    };

    // Cohen-Sutherland region codes.
    static constexpr int kInside = 0;
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kBottom = 4;
    static constexpr int kTop = 8;

    // The projected point (before scaling) of p under the view's angles and rotation order.
    static Point Project(const Point3D& p, double rotX, double rotY, bool aroundGlobalAxis);
    // The screen point of p in r: the projection scaled by min(width, height) x 0.4 x zoom about
    // r's centre, y upwards; mirrored, x runs the other way about the centre.
    static Point ToScreen(const Point3D& p, const IRECT& r, double rotX, double rotY, double zoom,
                          bool aroundGlobalAxis, bool mirror = false);
    static int RegionCode(const Point& p, const IRECT& r);
    // Clips the segment a-b to r in place; false when nothing of it lies in r. Edges are inside.
    static bool clipLine(Point& a, Point& b, const IRECT& r);
    // The stroke alpha of an object: Color's, or with DepthFade from the mean distance of its
    // points from the origin.
    static int ObjectAlpha(const Object3D& object);

    // Draws the objects whose layer is listed (all for an empty list), then extra, into a layer
    // over r. kOwnValue for an angle or the zoom uses the view's own.
    void DrawScene(IGraphics& g, const IRECT& r, const std::vector<int>& layers,
                   const std::vector<Object3D>& extra, double rotX = kOwnValue, double rotY = kOwnValue,
                   double cameraZoom = kOwnValue) const;

    // The view's mouse gestures: a drag rotates (left button) or zooms (right button).
    void Drag(bool zoom, double dx, double dy);

    std::string Simple3DToString() const;
    // Reads "3DViewPort"; without it nothing changes. A field that is missing or not a finite
    // number keeps its value, and the zoom is held to kMinZoom.
    void StringToSimple3D(const std::string& text);

    bool RotateAroundGlobalAxis = true;
    bool Mirror = false;        // the scene is drawn mirrored left-right
    double rotX = kDefaultRotX; // degrees
    double rotY = kDefaultRotY;
    double cameraZoom = kDefaultZoom;
    std::function<void(Simple3D&)> ResetViewFunc = [](Simple3D& view)
    {
        view.rotX = kDefaultRotX;
        view.rotY = kDefaultRotY;
        view.cameraZoom = kDefaultZoom;
    };
    std::vector<std::shared_ptr<Object3D>> Objects; // drawn in order, later on top

  private:
    // The last scenes drawn (a panel and its preview may show the same view), each with what it
    // was drawn from: a repaint with nothing changed (no rotation, zoom, line, colour or place)
    // draws the picture again instead of stroking every line.
    struct DrawnScene
    {
        std::uint64_t Key = 0;
        ILayerPtr Layer;
    };
    std::shared_ptr<std::vector<DrawnScene>> Scenes = std::make_shared<std::vector<DrawnScene>>();
};

} // namespace ZADRIX
