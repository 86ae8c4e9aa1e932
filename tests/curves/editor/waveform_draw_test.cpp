// The oscillogram drawer and the draw adjuster, on a headless editor.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "curves/data_pixel_bridge.h"
#include "curves/editor/data_drawer.h"
#include "curves/editor/draw_adjuster.h"
#include "framework/graphics/igraphics.h"
#include "ui/headless_editor.h"
#include "ui/plane.h"

namespace ZADRIX::test
{
namespace
{

// The bridge maps 120000 samples onto the 400 by 200 rect at (100, 100) with no margins. The
// drawer reads that bridge, its rect, the signal and the on flag through pointers, so a test can
// change length or signal and rerun InitView or BuildCacheV2.
struct Oscillogram : ::testing::Test
{
    Oscillogram()
    {
        bridge.SetRect(IRECT(100, 100, 500, 300));
        bridge.Construct();
        bridge.DataSize = &length;
        bridge.StartMargin = bridge.EndMargin = 0.f;
        bridge.InitView(false, false);
        drawer.HubPtr = &editor.hub;
        drawer.Bridge = &bridge;
        drawer.Rect = IRECT(100, 100, 500, 300);
        // Watching its own Rect makes any change to the drawer's rect count as a change.
        drawer.WatchedRect = &drawer.Rect;
        drawer.Signal = &signal;
        drawer.IsOnFlag = &on;
    }

    // Updates the watched values and forces a repaint. It then draws into a layer cleared to
    // black, so Lit sees only what the drawer drew. The control only carries the rect.
    void Paint()
    {
        drawer.UpdateManager();
        drawer.NeedsRepaint = true;
        IGraphics& g = editor.G();
        test::FuncControl control(drawer.Rect, [](IGraphics&, const IRECT&) {});
        g.StartLayer(nullptr, IRECT(0, 0, 1200, 500));
        g.FillRect(COLOR_BLACK, IRECT(0, 0, 1200, 500));
        drawer.JustPaint(control, g);
        ILayerPtr layer = g.EndLayer();
        g.DrawLayer(layer, nullptr);
    }

    HeadlessEditor editor;
    DataPixelBridge bridge;
    int32_t length = 120000; // 300 samples per pixel over 400 pixels
    std::vector<double> signal = std::vector<double>(120000, 0.5);
    bool on = true;
    DataDrawer drawer;
};

// On the black background, only drawn pixels have a red channel above 150.
bool Lit(const IColor& c)
{
    return c.R > 150;
}

TEST_F(Oscillogram, ChangesToWatchedValuesAskForARepaint)
{
    bool flag = false;
    float gain = 1.f;
    drawer.WatchedOther.value = &flag;
    drawer.WatchedGain.value = &gain;
    // The first update records the watched values, and clearing the flag after it starts from a
    // quiet state.
    drawer.UpdateManager();
    drawer.NeedsRepaint = false;
    drawer.UpdateManager();
    EXPECT_FALSE(drawer.NeedsRepaint);
    flag = true;
    drawer.UpdateManager();
    EXPECT_TRUE(drawer.NeedsRepaint);
    drawer.NeedsRepaint = false;
    // A NaN gain differs from the stored value on every update, so it keeps asking.
    gain = std::numeric_limits<float>::quiet_NaN();
    drawer.UpdateManager();
    EXPECT_TRUE(drawer.NeedsRepaint);
    drawer.NeedsRepaint = false;
    drawer.UpdateManager();
    EXPECT_TRUE(drawer.NeedsRepaint) << "a value that is not a number never equals itself";
    gain = 1.f;
    drawer.UpdateManager();
    drawer.NeedsRepaint = false;
    // The watched rect grew 20 px taller.
    drawer.Rect = IRECT(100, 100, 500, 320);
    drawer.UpdateManager();
    EXPECT_TRUE(drawer.NeedsRepaint);
}

TEST_F(Oscillogram, BarsFromTheZeroLineAtManySamplesPerPixel)
{
    editor.Open();
    drawer.BuildCacheV2(signal);
    Paint();
    // +0.5 sits a quarter of the height above the zero line at y 200.
    EXPECT_TRUE(Lit(editor.Pixel(300, 160)));
    EXPECT_TRUE(Lit(editor.Pixel(300, 199)));
    EXPECT_FALSE(Lit(editor.Pixel(300, 140)));
    EXPECT_FALSE(Lit(editor.Pixel(300, 220)));
    // x 520 lies past the rect's right edge at 500.
    EXPECT_FALSE(Lit(editor.Pixel(520, 160))) << "nothing beyond the data";
}

TEST_F(Oscillogram, APositiveEnvelopeStillCoversTheZeroLine)
{
    editor.Open();
    // InitView is rerun so the view picks up the new length.
    length = 60000; // 150 samples per pixel: a filled envelope
    signal.assign(60000, 0.5);
    bridge.InitView(false, false);
    drawer.BuildCacheV2(signal);
    Paint();
    // The shape reaches from +0.5 (y 150) down to the zero line's band at y 199.5.
    EXPECT_TRUE(Lit(editor.Pixel(300, 170)));
    EXPECT_TRUE(Lit(editor.Pixel(300, 198)));
    EXPECT_FALSE(Lit(editor.Pixel(300, 140)));
    EXPECT_FALSE(Lit(editor.Pixel(300, 210)));
}

TEST_F(Oscillogram, TheSimpleDrawingRefusesAnInvertedRectangle)
{
    editor.Open();
    IGraphics& g = editor.G();
    IBlend blend;
    const std::vector<double> data = {0.0, 0.5, -0.5, 1.0};
    // Left 300 exceeds right 200, so nothing is kept.
    drawer.DrawDataSimple(&editor.hub, &g, IRECT(300, 100, 200, 200), data, IPattern(COLOR_ORANGE), blend,
                          1.f, true, false, 0.f);
    EXPECT_TRUE(drawer.SimpleLines.empty());
    drawer.DrawDataSimple(&editor.hub, &g, IRECT(200, 100, 300, 200), data, IPattern(COLOR_ORANGE), blend,
                          1.f, true, false, 0.f);
    // The same data in a 100 px wide rect gives 401 lines.
    EXPECT_EQ(drawer.SimpleLines.size(), 401u);
}

TEST(DrawAdjusterDrawing, LampColoursFollowTheState)
{
    HeadlessEditor editor;
    IGraphics& g = editor.Open();
    DrawAdjuster adjuster;
    adjuster.HubPtr = &editor.hub;
    // Every side of the second rect is the lowest float.
    const float none = std::numeric_limits<float>::lowest();
    struct Case
    {
        bool on, locked;
        IColor lamp;
    };
    // Lamp colours for on, off, and off while locked.
    const Case cases[] = {{true, false, IColor(255, 0x61, 0xC2, 0x79)},
                          {false, false, IColor(255, 0x1F, 0x15, 0x51)},
                          {false, true, COLOR_ORANGE}};
    for (const Case& c : cases)
    {
        adjuster.IsOn = c.on;
        adjuster.OnLocked = c.locked;
        g.StartLayer(nullptr, IRECT(0, 0, 1200, 500));
        adjuster.Draw(g, IRECT(100, 100, 200, 120), IRECT(none, none, none, none));
        ILayerPtr layer = g.EndLayer();
        g.DrawLayer(layer, nullptr);
        EXPECT_EQ(adjuster.DrawRect, adjuster.HitRect);
        // The lamp is sampled at (185, 110), near the right end of the 100 px wide rect.
        const IColor lamp = editor.Pixel(185, 110);
        EXPECT_NEAR(lamp.R, c.lamp.R, 2) << c.on << c.locked;
        EXPECT_NEAR(lamp.G, c.lamp.G, 2) << c.on << c.locked;
        EXPECT_NEAR(lamp.B, c.lamp.B, 2) << c.on << c.locked;
    }
}

TEST(DrawAdjusterDrawing, PicturesGetTheirWeights)
{
    HeadlessEditor editor;
    IGraphics& g = editor.Open();
    DrawAdjuster adjuster;
    float seen = -1.f;
    IRECT where;
    const DrawAdjuster::PictureFunc picture = [&](IGraphics&, const IRECT& r, const IBlend& b)
    {
        seen = b.mWeight;
        where = r;
    };
    adjuster.DrawFuncA = &picture;
    adjuster.OnWeight = 0.4f;
    adjuster.OffWeight = 0.7f;
    adjuster.Draw(g, IRECT(0, 0, 100, 20), IRECT(0, 0, 100, 20));
    EXPECT_FLOAT_EQ(seen, 0.4f);
    // The picture gets the left 70 % of the rect.
    EXPECT_EQ(where, IRECT(0, 0, 70, 20));
    adjuster.IsOn = false;
    adjuster.Draw(g, IRECT(0, 0, 100, 20), IRECT(0, 0, 100, 20));
    EXPECT_FLOAT_EQ(seen, 0.7f);

    // A drag on the owner's plane: four text-size units change a weight by 1.
    Plane plane;
    // The drag below runs on a plane already marked as started.
    plane.DragStarted = true;
    adjuster.HubPtr = &editor.hub;
    adjuster.IsOn = true;
    adjuster.MouseDown(10, 10);
    // An upward move of two text sizes raises OnWeight from 0.4 to 0.9, half a weight for two
    // units.
    adjuster.MouseDrag(plane, 10, 10, 0, -2.f * editor.hub.Master->GetTextSize());
    EXPECT_NEAR(adjuster.OnWeight, 0.9f, 1e-5);
}

} // namespace
} // namespace ZADRIX::test
