// The wire-frame view: projection, clipping, depth fade, mouse gestures, the stored view, the lines
// built from a table and one drawing into a headless editor.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/storage.h"
#include "framework/graphics/igraphics.h"
#include "ui/headless_editor.h"
#include "wavetable/simple3d.h"
#include "wavetable/wave_lines.h"

namespace ZADRIX::test
{
namespace
{

TEST(Simple3D, ProjectionOfTheDefaultView)
{
    const IRECT r(0, 0, 200, 100);
    const Simple3D view;
    // The default view puts the origin at the rectangle's centre.
    const Point origin = Simple3D::ToScreen({0, 0, 0}, r, view.rotX, view.rotY, view.cameraZoom, true);
    EXPECT_DOUBLE_EQ(origin.x, 100.0);
    EXPECT_DOUBLE_EQ(origin.y, 50.0);
    // 60 pixels per unit: min(200, 100) x 0.4 x 1.5; y runs upwards on the screen.
    const Point up = Simple3D::ToScreen({0, 1, 0}, r, 0.0, 0.0, 1.5, true);
    EXPECT_DOUBLE_EQ(up.y, 50.0 - 60.0);
    const Point right = Simple3D::ToScreen({1, 0, 0}, r, 0.0, 0.0, 1.5, true);
    EXPECT_DOUBLE_EQ(right.x, 160.0);
    // Mirrored, x runs the other way about the centre; y stays.
    const Point mirrored = Simple3D::ToScreen({1, 1, 0}, r, 0.0, 0.0, 1.5, true, true);
    EXPECT_DOUBLE_EQ(mirrored.x, 40.0);
    EXPECT_DOUBLE_EQ(mirrored.y, 50.0 - 60.0);

    // Both rotation orders agree when either angle is 0.
    const Simple3D::Point3D p{0.3, -0.7, 0.4};
    for (const auto& [rx, ry] : {std::pair{0.0, 33.0}, std::pair{21.0, 0.0}})
    {
        const Point global = Simple3D::Project(p, rx, ry, true);
        const Point local = Simple3D::Project(p, rx, ry, false);
        EXPECT_NEAR(global.x, local.x, 1e-12);
        EXPECT_NEAR(global.y, local.y, 1e-12);
    }
    const Point global = Simple3D::Project(p, 17.0, 45.0, true);
    const Point local = Simple3D::Project(p, 17.0, 45.0, false);
    // With both angles non-zero, as in the default 17 and 45, the two orders place the point
    // differently.
    EXPECT_GT(std::abs(global.x - local.x) + std::abs(global.y - local.y), 1e-3);
}

// A scene drawn again comes from the picture kept of it while nothing it is made of changed,
// and looks, after any change, as a scene drawn for the first time.
TEST(Simple3D, ASceneDrawnAgainLooksAsAFreshOne)
{
    test::HeadlessEditor editor(200, 120);
    IGraphics& g = editor.Open();
    const IRECT r(10, 10, 190, 110);
    // Renders a scene into an offscreen layer and copies its raw bytes, stride times height, so
    // two pictures can be compared byte for byte.
    auto picture = [&g, &r](const Simple3D& view, const std::vector<Simple3D::Object3D>& extra)
    {
        g.StartLayer(nullptr, r);
        view.DrawScene(g, r, {}, extra);
        ILayerPtr layer = g.EndLayer();
        cairo_surface_t* surface = layer->GetSurface();
        // Flushing makes pending drawing reach the surface before its memory is read.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const int h = cairo_image_surface_get_height(surface);
        return std::vector<unsigned char>(data, data + static_cast<size_t>(stride) * h);
    };
    Simple3D view;
    auto wave = std::make_shared<Simple3D::Object3D>();
    for (int i = 0; i <= 40; ++i)
        wave->Points.push_back({i / 20.0 - 1.0, std::sin(i * 0.3), 0.2});
    view.Objects.push_back(wave);
    const Simple3D::Object3D marker{{{0, -1, 0}, {0, 1, 0}}, COLOR_RED, 2.f};

    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool withMarker;
    };
    // Changes accumulate: each step keeps all earlier changes and adds one, and the same view
    // draws every time. A kept picture reused after a rotation, zoom, mirror, moved point, new
    // colour or added marker would therefore differ from the fresh one.
    const Step steps[] = {
        {"first", [] {}, false},
        {"unchanged", [] {}, false},
        {"rotated", [&] { view.rotY += 5.0; }, false},
        {"zoomed", [&] { view.cameraZoom *= 1.2; }, false},
        {"mirrored", [&] { view.Mirror = true; }, false},
        {"a point moved", [&] { wave->Points[7].y += 0.3; }, false},
        {"recoloured", [&] { wave->Color = COLOR_GREEN; }, false},
        {"with a marker", [] {}, true},
        {"unchanged again", [] {}, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change();
        const std::vector<Simple3D::Object3D> extra =
            step.withMarker ? std::vector<Simple3D::Object3D>{marker} : std::vector<Simple3D::Object3D>{};
        // A new view with the same settings and a copy of the wave has no earlier picture, so its
        // drawing is the reference.
        Simple3D fresh;
        fresh.rotX = view.rotX;
        fresh.rotY = view.rotY;
        fresh.cameraZoom = view.cameraZoom;
        fresh.Mirror = view.Mirror;
        fresh.Objects = {std::make_shared<Simple3D::Object3D>(*wave)};
        EXPECT_TRUE(picture(view, extra) == picture(fresh, extra));
    }
}

TEST(Simple3D, ClipLine)
{
    const IRECT r(0, 0, 100, 100);
    struct Case
    {
        const char* name;
        Point a, b;
        bool visible;
        Point clippedA, clippedB;
    };
    // A line crossing both sides is cut to 0..100. One that only touches the corner at (0, 0) is
    // kept as that single point. One passing outside near the corner, or with a NaN coordinate, is
    // rejected.
    const Case cases[] = {
        {"crossing both sides", {-10, 50}, {110, 50}, true, {0, 50}, {100, 50}},
        {"inside", {10, 20}, {30, 40}, true, {10, 20}, {30, 40}},
        {"entirely left", {-30, 10}, {-5, 90}, false, {}, {}},
        {"end on an edge is kept", {100, 50}, {50, 50}, true, {100, 50}, {50, 50}},
        {"vertical through top and bottom", {40, -20}, {40, 130}, true, {40, 0}, {40, 100}},
        {"diagonal through a corner region", {-50, 50}, {50, -50}, true, {0, 0}, {0, 0}},
        {"outside past a corner", {-10, 5}, {5, -10}, false, {}, {}},
        {"not a number", {std::nan(""), 50}, {120, 50}, false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Point a = c.a, b = c.b;
        // clipLine moves the end points in place and returns whether any part lies in the
        // rectangle.
        ASSERT_EQ(Simple3D::clipLine(a, b, r), c.visible);
        if (!c.visible) continue;
        EXPECT_NEAR(a.x, c.clippedA.x, 1e-9);
        EXPECT_NEAR(a.y, c.clippedA.y, 1e-9);
        EXPECT_NEAR(b.x, c.clippedB.x, 1e-9);
        EXPECT_NEAR(b.y, c.clippedB.y, 1e-9);
    }
}

TEST(Simple3D, DepthFadeAlpha)
{
    Simple3D::Object3D object;
    object.Color = IColor(200, 1, 2, 3);
    object.Points = {{0, 0, 0}, {0, 0, 2}};
    // Without depth fade the object keeps its colour's own alpha.
    EXPECT_EQ(Simple3D::ObjectAlpha(object), 200);
    object.DepthFade = true;
    object.FadeBase = 0.2f; // trunc(0.2 x 128) = 25; mean distance 1
    EXPECT_EQ(Simple3D::ObjectAlpha(object), 15);
    object.Points = {{0, 0, 5}, {0, 0, 5}};
    // With both points 5 units away the alpha reaches 0.
    EXPECT_EQ(Simple3D::ObjectAlpha(object), 0);
}

TEST(Simple3D, DragsRotateAndZoom)
{
    Simple3D view;
    // A drag of 10 and 10 without the flag turns each angle by 3 degrees from the defaults 17 and
    // 45.
    view.Drag(false, 10.0, 10.0);
    EXPECT_DOUBLE_EQ(view.rotX, 20.0);
    EXPECT_DOUBLE_EQ(view.rotY, 48.0);
    // With the flag set, a vertical move of 10 raises the zoom by 0.1, from 1.5 to 1.6; a huge
    // negative move stops at kMinZoom.
    view.Drag(true, 0.0, 10.0);
    EXPECT_DOUBLE_EQ(view.cameraZoom, 1.6);
    view.Drag(true, 0.0, -1000.0);
    EXPECT_DOUBLE_EQ(view.cameraZoom, Simple3D::kMinZoom);
    // ResetViewFunc restores the default angles and zoom.
    view.ResetViewFunc(view);
    EXPECT_DOUBLE_EQ(view.rotX, 17.0);
    EXPECT_DOUBLE_EQ(view.rotY, 45.0);
    EXPECT_DOUBLE_EQ(view.cameraZoom, 1.5);
}

TEST(Simple3D, StoredView)
{
    Simple3D stored;
    stored.RotateAroundGlobalAxis = false;
    stored.rotX = -12.5;
    stored.rotY = 370.25;
    stored.cameraZoom = 0.75;
    Simple3D loaded;
    // The round trip keeps the axis flag, a negative angle, an angle past 360 and a zoom below 1.
    loaded.StringToSimple3D(stored.Simple3DToString());
    EXPECT_FALSE(loaded.RotateAroundGlobalAxis);
    EXPECT_DOUBLE_EQ(loaded.rotX, -12.5);
    EXPECT_DOUBLE_EQ(loaded.rotY, 370.25);
    EXPECT_DOUBLE_EQ(loaded.cameraZoom, 0.75);
    EXPECT_EQ(Simple3D().Simple3DToString(),
              "<3DViewPort><RotateAroundGlobalAxis>1</RotateAroundGlobalAxis><rotX>17</rotX><rotY>45</rotY>"
              "<cameraZoom>1.5</cameraZoom></3DViewPort>");

    // A missing or degenerate field keeps the current value; the zoom keeps its floor.
    struct Case
    {
        const char* name;
        std::string inner;
        double rotX, rotY, zoom;
    };
    const Case cases[] = {
        {"no zoom", "<rotX>5</rotX><rotY>6</rotY>", 5, 6, 2.0},
        {"zoom of 0", "<cameraZoom>0</cameraZoom>", 1, 2, Simple3D::kMinZoom},
        {"negative zoom", "<cameraZoom>-3</cameraZoom>", 1, 2, Simple3D::kMinZoom},
        {"angles not numbers", "<rotX>nan</rotX><rotY>abc</rotY><cameraZoom>inf</cameraZoom>", 1, 2, 2.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Simple3D view;
        view.rotX = 1;
        view.rotY = 2;
        view.cameraZoom = 2.0;
        // The fields sit inside a 3DViewPort element nested in an outer element, and the parser
        // still finds them.
        view.StringToSimple3D(MakeStorageString("3DView", MakeStorageString("3DViewPort", c.inner)));
        EXPECT_DOUBLE_EQ(view.rotX, c.rotX);
        EXPECT_DOUBLE_EQ(view.rotY, c.rotY);
        EXPECT_DOUBLE_EQ(view.cameraZoom, c.zoom);
    }
    Simple3D untouched;
    // A string with no view element leaves the default zoom of 1.5.
    untouched.StringToSimple3D("<Other>1</Other>");
    EXPECT_DOUBLE_EQ(untouched.cameraZoom, 1.5);
}

// Three waves, at table positions 0, 0.5 and 1.
WaveTable ThreeWaves()
{
    WaveTable table;
    table.AddWaveFunction(0.0, WaveTable::Sine, 0);
    table.AddWaveFunction(0.5, WaveTable::Square, 0);
    table.AddWaveFunction(1.0, WaveTable::Saw, 0);
    return table;
}

TEST(WaveLines, CopiesPerSliderValue)
{
    const WaveTable table = ThreeWaves();
    struct Case
    {
        const char* name;
        double value;
        std::vector<double> positions;
    };
    // A slider value v gives v x 300 copies spread evenly over 0..1. One copy sits at 0, two sit
    // at both ends, and three sit at 0, 0.5 and 1.
    const Case cases[] = {
        {"none", 0.0, {}},
        {"one", 1.0 / 300, {0.0}},
        {"two", 2.0 / 300, {0.0, 1.0}},
        {"three", 3.0 / 300, {0.0, 0.5, 1.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveLines::Settings settings;
        settings.CopiesValue = c.value;
        const WaveLines::Lines lines = WaveLines::Rebuild(table, settings);
        // Besides the copies come the 3 waves and 2 lines, the morphed line and the position line.
        ASSERT_EQ(lines.Objects.size(), c.positions.size() + 3 + 2);
        for (std::size_t k = 0; k < c.positions.size(); ++k)
        {
            const Simple3D::Object3D& copy = *lines.Objects[k];
            EXPECT_EQ(copy.Layer, WaveLines::kCopies);
            EXPECT_TRUE(copy.DepthFade);
            // Copies are centred on the x axis: table position p maps to AxisScaleX x (p - 0.5).
            EXPECT_DOUBLE_EQ(copy.Points.front().x, settings.AxisScaleX * (c.positions[k] - 0.5));
        }
    }

    WaveLines::Settings settings; // slider at 0.5: 150 copies
    const WaveLines::Lines lines = WaveLines::Rebuild(table, settings);
    ASSERT_EQ(lines.Objects.size(), 155u);
    // Every object but the last has 256 points. The last is the position line, which stays empty
    // while the morphed line shows.
    for (std::size_t i = 0; i + 1 < lines.Objects.size(); ++i)
        EXPECT_EQ(lines.Objects[i]->Points.size(), 256u);
    // After copies 0..149 come the waves at 150..152, then the morphed line at 153 and the
    // position line at 154.
    EXPECT_EQ(lines.Objects[150]->Layer, WaveLines::kWaves);
    EXPECT_EQ(lines.Objects[153], lines.MorphedLine);
    EXPECT_EQ(lines.Objects[154], lines.PositionLine);
    // With the morphed line shown the position line stays empty, and the reverse.
    EXPECT_EQ(lines.MorphedLine->Points.size(), 256u);
    EXPECT_TRUE(lines.PositionLine->Points.empty());
    settings.ShowMorphedLine = false;
    // The update calls refill the same line objects the scene holds, switching which of the two
    // has points.
    WaveLines::UpdateMorphedLine(*lines.MorphedLine, table, settings);
    WaveLines::UpdatePositionLine(*lines.PositionLine, table, settings);
    EXPECT_TRUE(lines.MorphedLine->Points.empty());
    EXPECT_EQ(lines.PositionLine->Points.size(), 256u);
    EXPECT_EQ(lines.PositionLine->Layer, WaveLines::kPosition);

    // An empty table yields no objects at all, not even the two lines. A NaN or negative slider
    // value yields no copies.
    EXPECT_TRUE(WaveLines::Rebuild(WaveTable(), settings).Objects.empty());
    EXPECT_EQ(WaveLines::CopyCount(std::nan("")), 0);
    EXPECT_EQ(WaveLines::CopyCount(-1.0), 0);
}

TEST(WaveLines, MorphedLineSnapsToTheNearestWave)
{
    WaveTable table = ThreeWaves();
    struct Case
    {
        double wtPos;
        bool snap;
        double expected;
    };
    // With snapping, 0.25 lies halfway between waves 0 and 0.5 and goes to 0.5; 0.24 goes to 0 and
    // 0.8 to 1. Without snapping the position passes through unchanged.
    const Case cases[] = {
        {0.25, true, 0.5}, // a tie goes to the wave above
        {0.24, true, 0.0},
        {0.8, true, 1.0},
        {0.25, false, 0.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wtPos);
        table.SnapToFullWave = c.snap;
        EXPECT_DOUBLE_EQ(WaveLines::MorphedPosition(table, c.wtPos), c.expected);
    }
    table.SnapToFullWave = true;
    // With snapping on, an empty table still gives position 0.
    EXPECT_DOUBLE_EQ(WaveLines::MorphedPosition(WaveTable(), 0.4), 0.0);
}

TEST(Simple3D, DrawsTheSceneInsideItsRectangle)
{
    HeadlessEditor editor(200, 200);
    IGraphics& g = editor.Open();
    Simple3D view;
    auto line = std::make_shared<Simple3D::Object3D>();
    line->Points = {{-2, 0, 0}, {2, 0, 0}}; // through the centre, far past both sides
    line->Width = 3.f;
    line->Color = IColor(255, 255, 0, 0);
    line->Layer = 1;
    view.Objects.push_back(line);
    const IRECT r(50, 50, 150, 150);
    std::vector<int> layers;
    // Draws the scene into r through a control that covers the editor. layers is captured by
    // reference, so a change applies on the next redraw, and an empty list lets the line through.
    g.AttachControl(new FuncControl(IRECT(0, 0, 200, 200), [&](IGraphics& gg, const IRECT&)
                                    { view.DrawScene(gg, r, layers, {}, 0, 0, 1); }));
    editor.Frame();
    EXPECT_GT(editor.Pixel(100, 100).R, 200);
    EXPECT_EQ(editor.Pixel(20, 100).R, 0); // clipped at the rectangle
    // A non-empty list keeps only the layers it names, and the line is on layer 1.
    layers = {0};
    // Marking every control dirty makes the next frame redraw the scene with the new filter.
    g.SetAllControlsDirty();
    editor.Frame();
    EXPECT_EQ(editor.Pixel(100, 100).R, 0); // filtered out by its layer
}

} // namespace
} // namespace ZADRIX::test
