// The editor's mapping, handle sizes and paint, probed pixel by pixel.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "curve_fixture.h"
#include "curves/data_pixel_bridge.h"
#include "framework/graphics/igraphics.h"
#include "support/surface_pixels.h"

namespace ZADRIX::test
{
namespace
{

using Drawing = CurveFixture;

bool Orange(const IColor& c)
{
    return c.R > 150 && c.R > c.G + 50 && c.G > c.B + 30;
}

TEST_F(Drawing, MappingWithBridgeRangeAndWarp)
{
    SetPoints({{0.0, 0.5}, {1.0, 0.5}});
    // Without a bridge the plane's width is the curve's.
    EXPECT_FLOAT_EQ(X(0.25), 250.f);
    EXPECT_NEAR(curve.PX2Perc(250.f), 0.25, 1e-9);
    EXPECT_NEAR(curve.PercToPY(0.25), 275.0, 1e-9);
    EXPECT_NEAR(curve.PYToPerc(275.0), 0.25, 1e-9);

    // A bridge showing 1000 samples over pixels 100..700; the curve covers the
    // second half of the data.
    DataPixelBridge bridge;
    int32_t samples = 1000;
    bridge.SetRect(IRECT(kL, 0, kR, 20));
    bridge.Construct();
    bridge.DataSize = &samples;
    bridge.StartMargin = bridge.EndMargin = 0.f;
    bridge.InitView(false, false);
    chain.Bridge = &bridge;
    chain.XRange[0] = 0.5;
    chain.XRange[1] = 1.0;
    EXPECT_NEAR(X(0.0), 400.f, 1e-3);
    EXPECT_NEAR(X(0.5), 550.f, 1e-3);
    EXPECT_NEAR(curve.PX2Perc(550.f), 0.5, 1e-5);
    // Left of the data the data fraction is raised to 0; the unclamped form keeps it.
    EXPECT_NEAR(curve.PX2Perc(50.f), -1.0, 1e-5);
    EXPECT_NEAR(curve.UnclampedPX2Perc(50.f), (-50.0 / 600.0 - 0.5) / 0.5, 1e-5);

    // The log warp, both ways.
    chain.Settings.LogScaleSwitchable = chain.Settings.LogScale = true;
    chain.Bridge = nullptr;
    EXPECT_NEAR(X(0.5), kL + 0.918 * 600.0, 0.5);
    for (double x : {0.0, 0.05, 0.3, 0.7, 1.0})
        EXPECT_NEAR(curve.PX2Perc(X(x)), x, 1e-5) << x;
    EXPECT_NEAR(curve.UnclampedPX2Perc(X(0.5)), 0.918, 1e-3) << "the unclamped inverse ignores the warp";
}

TEST_F(Drawing, AutomaticPointSizeFollowsTheClosestPair)
{
    const float unit = curve.TextSize(1.f);
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> points;
        bool fixedEnds;
        float expected;
    };
    const Case cases[] = {
        {"two ends, left out", {{0.0, 0.5}, {1.0, 0.5}}, true, 1.0f},
        {"far apart", {{0.0, 0.5}, {0.5, 0.5}, {1.0, 0.5}}, false, 1.0f},
        {"one spot", {{0.0, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {1.0, 0.5}}, false, 0.5f},
        // 10 pixels apart: 0.25 x 10 / unit, kept within 0.5 .. 1.
        {"ten pixels",
         {{0.0, 0.5}, {0.5, 0.5}, {0.5 + 10.0 / 600.0, 0.5}, {1.0, 0.5}},
         false,
         std::clamp(2.5f / unit, 0.5f, 1.f)},
        {"thirty pixels",
         {{0.0, 0.5}, {0.5, 0.5}, {0.55, 0.5}, {1.0, 0.5}},
         false,
         std::clamp(7.5f / unit, 0.5f, 1.f)},
    };
    for (const Case& c : cases)
    {
        // Repair would merge the coincident points, so the chain is laid out by hand.
        while (!chain.Points.empty())
            chain.SafeErase(chain.Points.end() - 1);
        for (const auto& [x, y] : c.points)
            chain.Points.push_back(
                std::make_shared<BezierChain::SplinePoint>(x, y, 0.5, 0.5, false, false, true));
        chain.Settings.AutoPointSize = true;
        chain.Settings.FixedEnds = c.fixedEnds;
        curve.SetPointSizeAutomatic();
        EXPECT_NEAR(chain.Settings.PointSize, c.expected, 1e-4) << c.name;
    }
}

TEST_F(Drawing, CrowdedHandlesShrinkToHalf)
{
    SetPoints({{0.0, 0.5}, {0.5, 0.5}, {1.0, 0.5}});
    const float D = 2.f * curve.HandleRadius();
    EXPECT_NEAR(curve.GetPointRect(chain.Points[1].get()).W(), D, 1e-3);
    // A neighbour 2 r away: half size; the far end keeps full size.
    const double twoR = 2.0 * curve.HandleRadius() / 600.0;
    chain.AddPoint(0.5 + twoR, 0.5, 0.5, 0.5, false, false, true, {}, {}, true);
    EXPECT_NEAR(curve.GetPointRect(chain.Points[1].get()).W(), 0.5f * D, 1e-3);
    EXPECT_NEAR(curve.GetPointRect(chain.Points.back().get()).W(), D, 1e-3);
    EXPECT_EQ(curve.GetPointRect(nullptr), IRECT(0, 0, D, D));
}

class Paint : public CurveFixture
{
  protected:
    void SetUp() override
    {
        editor.Open();
        curve.CurvePlane.Attach(&editor.G(), -1);
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i <= 10; ++i)
            points.push_back({i / 10.0, 0.5});
        SetPoints(points);
    }
    void Select(size_t count)
    {
        chain.MultiSelection.clear();
        for (size_t i = 0; i < count; ++i)
            chain.MultiSelection.push_back(chain.Points[i].get());
        chain.MouseAction = BezierChain::MultiSelectionOutside;
        curve.MakeMultiSelection(false);
        curve.RePaint();
        editor.Frame();
    }
};

// Up to ten selected points are circled; from eleven on they get small dots.
TEST_F(Paint, TenSelectedPointsAreRingedElevenAreDotted)
{
    // Probed beside the curve's line, which runs through the centres, and on the
    // ring at 45 degrees, clear of the selection frame.
    const float ring = curve.GetPointRect(chain.Points[5].get()).W() / 2.f;
    const int d = static_cast<int>(std::lround(ring / std::sqrt(2.f)));
    auto ringInked = [&]
    {
        bool inked = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                inked |= Orange(editor.Pixel(400 + d + dx, 200 - d + dy));
        return inked;
    };
    Select(10);
    EXPECT_FALSE(Orange(editor.Pixel(400, 198)));
    EXPECT_TRUE(ringInked());
    Select(11);
    EXPECT_TRUE(Orange(editor.Pixel(400, 198)));
    EXPECT_FALSE(ringInked());
}

// A plane drawn faded (an owner's draw weight below 1) shows no selection frame.
TEST_F(Paint, AFadedPlaneDrawsNoFrame)
{
    auto frameInk = [this]
    {
        const IRECT frame = curve.GetExpandedSelectionAreaRect();
        int inked = 0;
        for (int x = static_cast<int>(frame.L) + 20; x < static_cast<int>(frame.R) - 20; ++x)
            for (int y : {static_cast<int>(std::floor(frame.T)), static_cast<int>(std::ceil(frame.T))})
                inked += Orange(editor.Pixel(x, y));
        return inked;
    };
    Select(3);
    EXPECT_GT(frameInk(), 0);
    curve.CurvePlane.Style.Blend.mWeight = 0.5f;
    Select(3);
    EXPECT_EQ(frameInk(), 0);
}

// A line is kept as a picture between repaints: one whose points moved is drawn where they are
// now, and moved back, where they were.
TEST_F(Paint, ALineDrawnAgainFollowsItsPoints)
{
    const int x = static_cast<int>(X(0.55));
    auto inkedAt = [&](double y)
    {
        const int py = static_cast<int>(std::lround(Y(y)));
        bool inked = false;
        for (int dy = -1; dy <= 1; ++dy)
        {
            const IColor c = editor.Pixel(x, py + dy);
            inked |= c.R + c.G + c.B > 150; // the line on the dark plane
        }
        return inked;
    };
    auto flat = [&](double y)
    {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i <= 10; ++i)
            points.push_back({i / 10.0, y});
        SetPoints(points);
        curve.RePaint();
        editor.Frame();
    };
    for (const double y : {0.5, 0.8, 0.8, 0.5})
    {
        SCOPED_TRACE(y);
        flat(y);
        EXPECT_TRUE(inkedAt(y));
        EXPECT_FALSE(inkedAt(y == 0.5 ? 0.8 : 0.5));
    }
}

TEST_F(Paint, HighlightsColourPointsByIdUntilTheyGo)
{
    curve.AddHighLight("root", chain.Points[3].get(), IColor(255, 0, 255, 0));
    curve.AddHighLight("root", chain.Points[4].get(), IColor(255, 0, 255, 0));
    ASSERT_EQ(chain.HighLights.size(), 1u) << "the same id moves";
    EXPECT_EQ(curve.HighLightIsThere("root"), 0);
    EXPECT_EQ(curve.HighLightIsThere("none"), -1);
    chain.SafeErase(chain.Points.begin() + 4);
    EXPECT_TRUE(chain.HighLights.empty()) << "a point that leaves takes its highlight";
    curve.DeleteHighLightByID("none");
}

// A wavy curve with labels on its points and at the pointer; the pointer moves through the
// framework, as over a real editor, drawn at the scale the parameter gives (whole and between
// whole pixels a unit, as a window of another size draws).
class Hover : public CurveFixture, public ::testing::WithParamInterface<float>
{
  protected:
    void SetUp() override
    {
        editor.Open(COLOR_BLACK);
        editor.G().Resize(1200, 500, GetParam(), false);
        curve.Tags.callbacks.PointTagFunc = [](Point p) {
            return TagSystem::Tag{{{{std::to_string(static_cast<int>(p.y))}, {}, {}}}, 1.f};
        };
        curve.Tags.callbacks.HoverTagFunc = [](Point p)
        {
            return TagSystem::Tag{
                {{{std::to_string(static_cast<int>(p.x)) + " / " + std::to_string(static_cast<int>(p.y))},
                  {},
                  {}}},
                1.f};
        };
        curve.CurvePlane.Attach(&editor.G(), -1);
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i <= 5; ++i)
            points.push_back({i / 5.0, 0.5 + 0.3 * std::sin(i * 1.3)});
        SetPoints(points);
        curve.RePaint();
        editor.Frame();
    }
    std::vector<uint32_t> Picture() { return PixelsOf(editor.G().GetBackBuffer()); }
};

// Each move of the pointer repaints only where the hover was and is: onto a point (its handle,
// adjusters and label light up), along the curve between points (the segment, its dot and the
// leader to the label), into empty space, onto another point, and out and back into the plane.
// After every move the window shows what a repaint of the whole plane shows, at every scale.
TEST_P(Hover, AHoverRepaintedInPartShowsTheWholePicture)
{
    const BezierChain::SplinePoint* second = chain.Points[2].get();
    const BezierChain::SplinePoint* fourth = chain.Points[4].get();
    const float r = curve.HandleRadius();
    auto onCurve = [&](double x)
    { return static_cast<float>(curve.PercToPY(BezierChain::GetYPercByXPerc(x, &chain.Points, true))); };
    struct Step
    {
        const char* name;
        float x, y;
        bool part; // only a part of the plane is painted
    } steps[] = {
        {"onto a point", X(second->xperc), Y(second->yperc), false}, // entering repaints the plane
        {"a pixel further", X(second->xperc) + 1.f, Y(second->yperc), true},
        {"beside the point, which stays active", X(second->xperc) + 5.f * r, Y(second->yperc), true},
        {"far from it, which lets it go", X(second->xperc) + 12.f * r, Y(0.98), true},
        {"along the curve", X(0.5), onCurve(0.5), true},
        {"further along", X(0.52), onCurve(0.52), true},
        {"into empty space", X(0.45), Y(0.98), true},
        {"onto another point", X(fourth->xperc), Y(fourth->yperc), true},
        {"out of the plane", 900.f, 450.f, false},
        {"back in", X(0.2), Y(0.1), false},
        {"and on", X(0.25), Y(0.1), true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        editor.Move(step.x, step.y);
        IRECTList painted;
        editor.G().OnFrame(&painted);
        float area = 0.f;
        for (int i = 0; i < painted.Size(); ++i)
            area += painted.Get(i).W() * painted.Get(i).H();
        // Between whole pixels a unit the plane is painted whole.
        const bool whole = GetParam() == std::floor(GetParam());
        if (step.part && whole)
            EXPECT_LT(area, 0.8f * Rect().W() * Rect().H()) << "a part of the plane is painted";
        const std::vector<uint32_t> part = Picture();
        curve.RePaint();
        editor.Frame();
        EXPECT_LE(LargestDifference(part, Picture()), 1);
    }
}
INSTANTIATE_TEST_SUITE_P(Scales, Hover, ::testing::Values(1.f, 2.f, 0.695f, 1.389f));

} // namespace
} // namespace ZADRIX::test
