/*
 * Unit tests for the value types in igraphics_structs.h: IRECT geometry and containment, colour
 * parsing and clamping, the fixed EBlend numbers, IPattern stops, copies and gradient transforms,
 * IMatrix inversion, and IRECTList merging. Most are driven by tables of Case rows, so a failure
 * names the input that caused it. None of them needs a graphics context.
 */
#include "framework/graphics/igraphics_structs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace ZADRIX
{
namespace
{

TEST(IRECTTest, ContainsIsHalfOpenAndZeroRectContainsNothing)
{
    struct Case
    {
        IRECT r;
        float x, y;
        // contains follows the half-open rule, left and top edges in, right and bottom out;
        // containsEdges also takes the right and bottom edges.
        bool contains, containsEdges;
    } cases[] = {
        {{0, 0, 10, 10}, 0, 0, true, true},         {{0, 0, 10, 10}, 10, 5, false, true},
        {{0, 0, 10, 10}, 5, 10, false, true},       {{0, 0, 10, 10}, 9.999f, 9.999f, true, true},
        {{0, 0, 10, 10}, -0.001f, 5, false, false}, {{0, 0, 0, 0}, 0, 0, false, true},
        {IRECT::MakeNone(), 0, 0, false, false},    {IRECT::MakeNone(), -FLT_MAX, -FLT_MAX, false, true},
    };
    // By the table, a zero rectangle contains no point, yet its one corner passes ContainsEdges.
    // MakeNone passes only at -FLT_MAX.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.r.Contains(c.x, c.y), c.contains) << c.x << "," << c.y;
        EXPECT_EQ(c.r.ContainsEdges(c.x, c.y), c.containsEdges) << c.x << "," << c.y;
    }
}

TEST(IRECTTest, GeometryHelpers)
{
    const IRECT r(10, 20, 110, 70);
    EXPECT_EQ(r.W(), 100);
    EXPECT_EQ(r.H(), 50);
    EXPECT_EQ(r.MW(), 60);
    EXPECT_EQ(r.MH(), 45);
    // A union takes the smaller left and top and the larger right and bottom: 0, 20, 110, 100.
    EXPECT_EQ(r.Union({0, 30, 20, 100}), IRECT(0, 20, 110, 100));
    EXPECT_EQ(r.Intersect({100, 60, 200, 200}), IRECT(100, 60, 110, 70));
    // Rectangles that do not meet intersect to an empty IRECT.
    EXPECT_EQ(r.Intersect({200, 200, 300, 300}), IRECT());
    EXPECT_FALSE(r.Intersects({110, 20, 120, 70})) << "touching edges do not overlap";
    EXPECT_EQ(r.GetPadded(1), IRECT(9, 19, 111, 71));
    // Halving 100 by 50 about the centre (60, 45) gives 50 by 25, spanning 35 to 85 and 32.5 to
    // 57.5.
    EXPECT_EQ(r.GetScaledAboutCentre(0.5f), IRECT(35, 32.5f, 85, 57.5f));
    // The square takes the shorter side, 50, centred at x 60, so it spans 35 to 85.
    EXPECT_EQ(r.GetCentredSquare(), IRECT(35, 20, 85, 70));
    EXPECT_EQ(IRECT(5, 5, 1, 1).GetNormalized(), IRECT(1, 1, 5, 5));
    // A quarter of the width of 100 is 25, measured from the left, so 10 to 35. The vertical fifth
    // with true is measured from the top, so 20 to 30.
    EXPECT_EQ(r.FracRectHorizontal(0.25f), IRECT(10, 20, 35, 70));
    EXPECT_EQ(r.FracRectVertical(0.2f, true), IRECT(10, 20, 110, 30));
    EXPECT_EQ(IRECT(0.1, 0.2, 1.5, 2.5), IRECT(0.1f, 0.2f, 1.5f, 2.5f)) << "doubles round to float";
}

TEST(IColorTest, HexParsing)
{
    EXPECT_EQ(IColor::FromColorCodeStr("#310E90"), IColor(255, 0x31, 0x0E, 0x90));
    EXPECT_EQ(IColor::FromColorCodeStr("#80FFB300"), IColor(0x80, 0xFF, 0xB3, 0x00));
    EXPECT_EQ(IColor::FromColorCodeStr("FF9000"), IColor(255, 0xFF, 0x90, 0x00));
    // Fields are read two hex digits at a time; only an input of exactly 8 digits puts alpha
    // first.
    struct Case
    {
        const char* text;
        IColor expected;
    } cases[] = {
        {"#102030", {255, 0x10, 0x20, 0x30}},
        {"102030", {255, 0x10, 0x20, 0x30}},
        {"#40102030", {0x40, 0x10, 0x20, 0x30}},
        {"#1020", {255, 0x10, 0x20, 0}}, // short: the fields present are read
        {"#10zz30", {255, 0x10, 0, 0}},  // stops at the first non-hex field
        {"#fff", {255, 0xff, 0x0f, 0}},  // a field of one digit ends the reading
        {"", {255, 0, 0, 0}},
        {"#1020304050", {255, 0x10, 0x20, 0x30}}, // not 8 digits: RGB
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebColor(c.text), c.expected) << c.text;
}

TEST(IColorTest, SentinelSurvivesAndNamedValues)
{
    // The constructor keeps out-of-range values such as INT32_MIN; only Clamp limits them.
    const IColor unset(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN);
    EXPECT_EQ(unset.A, INT32_MIN);
    IColor c(300, -5, 128, 255);
    // Clamp limits each channel to 0 to 255, so 300 becomes 255 and -5 becomes 0.
    c.Clamp();
    EXPECT_EQ(c, IColor(255, 0, 128, 255));
    EXPECT_EQ(COLOR_ORANGE, IColor(255, 255, 127, 0));
    EXPECT_EQ(COLOR_VIOLET, IColor(255, 148, 0, 211));
    EXPECT_EQ(COLOR_GRAY, IColor(255, 127, 127, 127));
}

TEST(EBlendTest, NumberingIsFixed)
{
    // Default and SrcOver share the value 0.
    EXPECT_EQ(static_cast<int>(EBlend::Default), 0);
    EXPECT_EQ(static_cast<int>(EBlend::SrcOver), 0);
    EXPECT_EQ(static_cast<int>(EBlend::DstIn), 5);
    EXPECT_EQ(static_cast<int>(EBlend::DstOut), 6);
    EXPECT_EQ(static_cast<int>(EBlend::Add), 8);
    EXPECT_EQ(static_cast<int>(EBlend::XOR), 9);
}

TEST(IPatternTest, StopsCapAtSixteenAndLinearMapsEndpoints)
{
    // mTransform maps a point to the gradient parameter in x: 10 maps to 0, 110 to 1, and 60 to
    // 0.5 whatever its y.
    IPattern p = IPattern::CreateLinearGradient(10, 0, 110, 0, {{COLOR_RED, 0.f}, {COLOR_BLUE, 1.f}});
    // Twenty more stops are offered, but the count stops at 16.
    for (int i = 0; i < 20; ++i)
        p.AddStop(COLOR_WHITE, 0.5f);
    EXPECT_EQ(p.NStops(), 16);
    EXPECT_EQ(p.GetStop(0).mColor, COLOR_RED);

    struct Case
    {
        double x, y, u;
    } cases[] = {{10, 0, 0}, {110, 0, 1}, {60, 50, 0.5}};
    for (const Case& c : cases)
    {
        double x = c.x, y = c.y;
        p.mTransform.TransformPoint(x, y);
        EXPECT_NEAR(x, c.u, 1e-9);
    }
    IPattern diag = IPattern::CreateLinearGradient(0, 0, 10, 10);
    double x = 10, y = 0;
    diag.mTransform.TransformPoint(x, y);
    // On the axis from (0,0) to (10,10), (10,0) projects to (5,5), halfway along, so it maps to
    // 0.5.
    EXPECT_NEAR(x, 0.5, 1e-9) << "a point off the axis projects onto it";

    IPattern radial = IPattern::CreateRadialGradient(50, 50, 25);
    x = 75;
    y = 50;
    // With centre (50,50) and radius 25, (75,50) is one radius to the right and maps to (1,0).
    radial.mTransform.TransformPoint(x, y);
    EXPECT_NEAR(x, 1.0, 1e-9);
    EXPECT_NEAR(y, 0.0, 1e-9);
}

// Copies share a long stop list until one of them changes it; every copy keeps what it had.
TEST(IPatternTest, CopiesKeepTheirStopsWhenAnotherChanges)
{
    struct Case
    {
        const char* what;
        int stops;
    } cases[] = {{"held in place", 2}, {"in a shared list", 5}, {"the most", 16}};
    // Builds a gradient with n stops whose colours are i, 2i and 3i, at positions i/16.
    auto make = [](int n)
    {
        IPattern p = IPattern::CreateLinearGradient(0, 0, 100, 0);
        for (int i = 0; i < n; ++i)
            p.AddStop(IColor(255, i, 2 * i, 3 * i), static_cast<float>(i) / 16.f);
        return p;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const IPattern original = make(c.stops);
        IPattern changed = original;
        IPattern added = original;
        IPattern moved = original;
        // changed edits its last stop, added appends one, and moved is moved from; none of this
        // may reach original.
        changed.GetStop(c.stops - 1).mColor = COLOR_WHITE;
        added.AddStop(COLOR_RED, 1.f);
        const IPattern taken = std::move(moved);
        IPattern assigned;
        // assigned first takes the changed stops, then must fully take original's stops again.
        assigned = changed;
        assigned = original;

        EXPECT_EQ(original, make(c.stops));
        EXPECT_EQ(taken, original);
        EXPECT_EQ(assigned, original);
        EXPECT_NE(changed, original);
        EXPECT_EQ(changed.GetStop(c.stops - 1).mColor, COLOR_WHITE);
        // At 16 stops the extra one is refused, so added stays at 16.
        EXPECT_EQ(added.NStops(), std::min(c.stops + 1, IPattern::kMaxStops));
        EXPECT_EQ(original.NStops(), c.stops);
        // A slot past the stops in use reads as opaque black at 0.
        EXPECT_EQ(original.GetStop(c.stops), IColorStop());
        EXPECT_EQ(original.GetStop(c.stops).mColor, COLOR_BLACK);
    }
    IPattern cleared = make(5);
    cleared.ClearStops();
    EXPECT_EQ(cleared.NStops(), 0);
    EXPECT_EQ(cleared.GetStop(0).mColor, COLOR_BLACK);
}

TEST(IMatrixTest, InvertUndoesRotateAndTranslate)
{
    IMatrix m;
    // The inverse of the whole chain must bring the point back to where it started, within 1e-9.
    m.Translate(5, 7).Rotate(30).Scale(2, 3);
    IMatrix inv = m;
    inv.Invert();
    double x = 3, y = -4;
    m.TransformPoint(x, y);
    inv.TransformPoint(x, y);
    EXPECT_NEAR(x, 3, 1e-9);
    EXPECT_NEAR(y, -4, 1e-9);

    IMatrix r;
    r.Rotate(90);
    x = 1;
    y = 0;
    r.TransformPoint(x, y);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 1, 1e-9) << "positive degrees turn clockwise on a y-down screen";
}

TEST(IRECTListTest, OptimizeMergesOverlapsAndCollapsesMany)
{
    IRECTList l;
    l.Add({0, 0, 10, 10});
    l.Add({5, 5, 15, 15});
    l.Add({100, 100, 110, 110});
    // The first two rectangles overlap and merge to 0 to 15; the far one stays apart, leaving two.
    l.Optimize();
    ASSERT_EQ(l.Size(), 2);
    EXPECT_EQ(l.Get(0), IRECT(0, 0, 15, 15));

    IRECTList many;
    for (int i = 0; i < 20; ++i)
        many.Add(IRECT::MakeXYWH(i * 20.f, 0, 5, 5));
    // Twenty rectangles exceed the limit of 16, so they collapse to one bound. The last starts at
    // x 380 and is 5 wide, ending at 385.
    many.Optimize(16);
    ASSERT_EQ(many.Size(), 1);
    EXPECT_EQ(many.Get(0), IRECT(0, 0, 385, 5));
}

} // namespace
} // namespace ZADRIX
