/*
 * Projects 3D polylines to the screen with two rotations and a zoom, clips each segment to the
 * target rectangle and strokes it with an alpha that can fade with distance from the origin.
 * DrawScene hashes every input of the picture into a key and keeps the last two finished pictures
 * as layers. It draws a matching layer again instead of rebuilding it. Drag changes the rotation
 * or zoom, and the view state is written to and read from storage text under a "3DViewPort" tag.
 */
#include "wavetable/simple3d.h"

#include <algorithm>
#include <cmath>

#include "foundation/drawing/picture_key.h"
#include "foundation/number_text.h"
#include "foundation/storage.h"
#include "framework/graphics/igraphics.h"

namespace ZADRIX
{

namespace
{
constexpr double kPi = 3.141592653589793;
// A segment whose end keeps moving (a degenerate or not finite input) is given up after this many
// clip steps; four edges need at most four per end.
constexpr int kMaxClipSteps = 16;

// A missing tag, a lookup that returns the item itself, text that is not a number, or an infinite
// or NaN value all leave out untouched, so callers keep their previous value.
bool ReadFinite(const StorageProcessor::StorageItem& item, const std::string& text, const std::string& tag,
                double& out)
{
    const StorageProcessor::StorageItem* child = item.GetSIByTag(tag, false);
    if (!child || child == &item) return false;
    double value = 0.0;
    if (!TryStringToDouble(child->GetValue(text, false, false), value) || !std::isfinite(value)) return false;
    out = value;
    return true;
}
} // namespace

Point Simple3D::Project(const Point3D& p, double rotX, double rotY, bool aroundGlobalAxis)
{
    // Angles come in degrees. The projection is orthographic: depth is dropped after rotating. At
    // rotX = rotY = 0 both branches return (x, y) unchanged.
    const double X = rotX * kPi / 180.0;
    const double Y = rotY * kPi / 180.0;
    // Around the global axis, the yaw turns x and z first and the tilt then uses that turned z.
    // Otherwise the tilt's z feeds x, while y uses the untouched z.
    if (aroundGlobalAxis)
    {
        const double x1 = p.x * std::cos(Y) + p.z * std::sin(Y);
        const double z1 = p.z * std::cos(Y) - p.x * std::sin(Y);
        return {x1, p.y * std::cos(X) - z1 * std::sin(X)};
    }
    const double z1 = p.y * std::sin(X) + p.z * std::cos(X);
    const double x1 = p.x * std::cos(Y) + z1 * std::sin(Y);
    return {x1, p.y * std::cos(X) - p.z * std::sin(X)};
}

Point Simple3D::ToScreen(const Point3D& p, const IRECT& r, double rotX, double rotY, double zoom,
                         bool aroundGlobalAxis, bool mirror)
{
    const Point q = Project(p, rotX, rotY, aroundGlobalAxis);
    // The scale is the shorter side times kScale and zoom. Screen y grows downwards, so y is
    // subtracted from the centre, and Mirror flips x. For a 200 by 100 rectangle at the origin the
    // centre is (100, 50).
    const double k = std::min(r.W(), r.H()) * kScale * zoom;
    return {r.MW() + (mirror ? -k : k) * q.x, r.MH() - k * q.y};
}

int Simple3D::RegionCode(const Point& p, const IRECT& r)
{
    // A point on an edge counts as inside. Left and right exclude each other, as do top and
    // bottom.
    int code = kInside;
    if (p.x < r.L)
        code |= kLeft;
    else if (p.x > r.R)
        code |= kRight;
    if (p.y < r.T)
        code |= kTop;
    else if (p.y > r.B)
        code |= kBottom;
    return code;
}

bool Simple3D::clipLine(Point& a, Point& b, const IRECT& r)
{
    int codeA = RegionCode(a, r);
    int codeB = RegionCode(b, r);
    for (int step = 0; step < kMaxClipSteps; ++step)
    {
        // If both ends are inside, the segment is kept. If both are beyond the same edge, nothing
        // of it is visible.
        if ((codeA | codeB) == 0) return true;
        if (codeA & codeB) return false;
        // The endpoint with the larger code moves; it is always an outside one, since both codes
        // are not 0. Edges are tried top, bottom, right, left. The other end is not beyond the
        // same edge, so the divisor is not 0 for finite points.
        const bool moveB = codeB > codeA;
        const int code = moveB ? codeB : codeA;
        const Point p0 = a, p1 = b;
        Point moved;
        if (code & kTop)
        {
            moved.y = r.T;
            moved.x = p0.x + (p1.x - p0.x) * (moved.y - p0.y) / (p1.y - p0.y);
        }
        else if (code & kBottom)
        {
            moved.y = r.B;
            moved.x = p0.x + (p1.x - p0.x) * (moved.y - p0.y) / (p1.y - p0.y);
        }
        else if (code & kRight)
        {
            moved.x = r.R;
            moved.y = p0.y + (p1.y - p0.y) * (moved.x - p0.x) / (p1.x - p0.x);
        }
        else
        {
            moved.x = r.L;
            moved.y = p0.y + (p1.y - p0.y) * (moved.x - p0.x) / (p1.x - p0.x);
        }
        // A point that is not a number lies nowhere: nothing of the segment is drawn.
        if (!std::isfinite(moved.x) || !std::isfinite(moved.y)) return false;
        if (moveB)
        {
            b = moved;
            codeB = RegionCode(b, r);
        }
        else
        {
            a = moved;
            codeA = RegionCode(a, r);
        }
    }
    // A segment still moving after kMaxClipSteps steps is dropped.
    return false;
}

int Simple3D::ObjectAlpha(const Object3D& object)
{
    // Without depth fade the colour's own alpha is used. With it, the mean distance d of the
    // points from the origin gives alpha = trunc(max(0, trunc(FadeBase·128) − 10d)), clamped to
    // 0..255. For example, FadeBase 1 and d = 3 give 128 − 30 = 98.
    if (!object.DepthFade) return object.Color.A;
    if (object.Points.empty()) return 0;
    double sum = 0.0;
    for (const Point3D& p : object.Points)
        sum += std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const double d = sum / static_cast<double>(object.Points.size());
    const double base = std::trunc(static_cast<double>(object.FadeBase) * 128.0);
    const double a = std::trunc(std::max(0.0, -10.0 * d + base));
    if (!std::isfinite(a)) return 0;
    return static_cast<int>(std::clamp(a, 0.0, 255.0));
}

void Simple3D::DrawScene(IGraphics& g, const IRECT& r, const std::vector<int>& layers,
                         const std::vector<Object3D>& extra, double rx, double ry, double zoom) const
{
    // kOwnValue in any of the three stands for the stored rotation or zoom.
    if (rx == kOwnValue) rx = rotX;
    if (ry == kOwnValue) ry = rotY;
    if (zoom == kOwnValue) zoom = cameraZoom;

    // Everything the picture is made of.
    PictureKey mixed;
    // The key covers the target, its scale, the rectangle, the view and every object that will be
    // drawn, with its points as raw bytes. Objects filtered out by layers do not enter it, and the
    // extra count keeps extras apart from layered objects.
    const IGraphics* graphics = &g;
    mixed.Value(graphics);
    mixed.Value(g.GetTotalScale());
    for (const float edge : {r.L, r.T, r.R, r.B})
        mixed.Value(edge);
    for (const double v : {rx, ry, zoom})
        mixed.Value(v);
    mixed.Value(RotateAroundGlobalAxis);
    mixed.Value(Mirror);
    auto mixObject = [&mixed](const Object3D& object)
    {
        mixed.Mix(object.Points.data(), object.Points.size() * sizeof(Point3D));
        mixed.Value(object.Points.size());
        for (const int c : {object.Color.A, object.Color.R, object.Color.G, object.Color.B})
            mixed.Value(c);
        mixed.Value(object.Width);
        mixed.Value(object.DepthFade);
        mixed.Value(object.FadeBase);
    };
    // An empty layers list draws every object; null entries are skipped.
    auto drawn = [&layers](const Object3D& object)
    { return layers.empty() || std::find(layers.begin(), layers.end(), object.Layer) != layers.end(); };
    for (const auto& object : Objects)
        if (object && drawn(*object)) mixObject(*object);
    mixed.Value(extra.size());
    for (const Object3D& object : extra)
        mixObject(object);
    const std::uint64_t key = mixed.Get();
    std::vector<DrawnScene>& scenes = *Scenes;
    // A cached picture with the same key is drawn as it is, without projecting anything.
    if (auto found =
            std::find_if(scenes.begin(), scenes.end(), [key](const DrawnScene& d) { return d.Key == key; });
        found != scenes.end())
    {
        g.DrawLayer(found->Layer);
        return;
    }

    g.StartLayer(nullptr, r, false, 4);
    auto draw = [&](const Object3D& object)
    {
        // Fewer than two points form no segment, and an alpha of 0 draws nothing.
        if (object.Points.size() < 2) return;
        const int alpha = ObjectAlpha(object);
        if (alpha == 0) return;
        g.PathClear();
        bool any = false;
        // Where the path's pen is: a segment that starts there continues the sub-path instead of
        // starting a new one, which strokes the same line at a fraction of the cost.
        Point pen{std::nan(""), std::nan("")};
        // The pen starts as NaN, which is unequal to every coordinate, so the first visible
        // segment always starts a new sub-path. A segment whose start was clipped also starts one.
        Point next = ToScreen(object.Points[0], r, rx, ry, zoom, RotateAroundGlobalAxis, Mirror);
        for (std::size_t i = 1; i < object.Points.size(); ++i)
        {
            Point a = next;
            next = ToScreen(object.Points[i], r, rx, ry, zoom, RotateAroundGlobalAxis, Mirror);
            Point b = next;
            if (!clipLine(a, b, r)) continue;
            if (a.x != pen.x || a.y != pen.y) g.PathMoveTo(static_cast<float>(a.x), static_cast<float>(a.y));
            g.PathLineTo(static_cast<float>(b.x), static_cast<float>(b.y));
            pen = b;
            any = true;
        }
        // Only an object with a visible segment is stroked, in its colour with the computed alpha.
        if (!any) return;
        IColor color = object.Color;
        color.A = alpha;
        g.PathStroke(IPattern(color), object.Width);
    };
    for (const auto& object : Objects)
        if (object && drawn(*object)) draw(*object);
    for (const Object3D& object : extra)
        draw(object);
    constexpr std::size_t kScenesKept = 2;
    // At most two pictures are kept: the oldest is removed before the new one is added.
    if (scenes.size() >= kScenesKept) scenes.erase(scenes.begin());
    scenes.push_back({key, g.EndLayer()});
    g.DrawLayer(scenes.back().Layer);
}

void Simple3D::Drag(bool zoom, double dx, double dy)
{
    if (zoom)
    {
        // Vertical drag zooms, and a zoom below kMinZoom or NaN is raised to kMinZoom. Otherwise
        // vertical movement tilts (rotX) and horizontal movement turns (rotY).
        cameraZoom += kZoomPerPixel * dy;
        if (!(cameraZoom >= kMinZoom)) cameraZoom = kMinZoom;
        return;
    }
    rotX += kDegreesPerPixel * dy;
    rotY += kDegreesPerPixel * dx;
}

std::string Simple3D::Simple3DToString() const
{
    // The flag, both angles and the zoom are written as nested tags inside "3DViewPort", the
    // layout StringToSimple3D reads.
    return MakeStorageString(
        "3DViewPort", MakeStorageString("RotateAroundGlobalAxis", NumToString(RotateAroundGlobalAxis)) +
                          MakeStorageString("rotX", NumToString(rotX)) +
                          MakeStorageString("rotY", NumToString(rotY)) +
                          MakeStorageString("cameraZoom", NumToString(cameraZoom)));
}

void Simple3D::StringToSimple3D(const std::string& text)
{
    // Each value is read on its own, and a missing or unreadable one keeps the current setting.
    // The flag is truncated, so 0.7 reads as false.
    const StorageProcessor::StorageItem root(text, "");
    const StorageProcessor::StorageItem* view = root.GetSIByTag("3DViewPort", true);
    if (!view) return;
    double global = 0.0;
    if (ReadFinite(*view, text, "RotateAroundGlobalAxis", global))
        RotateAroundGlobalAxis = std::trunc(global) != 0.0;
    ReadFinite(*view, text, "rotX", rotX);
    ReadFinite(*view, text, "rotY", rotY);
    double zoom = 0.0;
    // A zoom of 0 or below would collapse the picture to its centre for good.
    if (ReadFinite(*view, text, "cameraZoom", zoom)) cameraZoom = std::max(zoom, kMinZoom);
}

} // namespace ZADRIX
