/*
 * Unit tests for the rectangle helpers: scaling, moving, outlining, intersection, rounded
 * comparison, nine-way region lookup and label placement. Rectangles are built as left, top,
 * right, bottom, and results are checked edge by edge within 1e-4 or as plain booleans. The label
 * tests mostly check properties (size, staying inside the area, no overlaps) rather than exact
 * positions, except for one single-target case.
 */
#include "foundation/geometry.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace ZADRIX
{
namespace
{

// Each edge is compared with an absolute tolerance of 1e-4; what is appended to any failure
// message to say which case failed.
void ExpectRect(const IRECT& r, float l, float t, float rr, float b, const char* what = "")
{
    EXPECT_NEAR(r.L, l, 1e-4) << what;
    EXPECT_NEAR(r.T, t, 1e-4) << what;
    EXPECT_NEAR(r.R, rr, 1e-4) << what;
    EXPECT_NEAR(r.B, b, 1e-4) << what;
}

TEST(Geometry, ScaleMoveOutline)
{
    const IRECT square(0, 0, 100, 100);
    // The last two arguments pick the fixed point: 0.5, 0.5 keeps the centre (50,50), so half size
    // gives 25..75; 0, 0 keeps the top-left corner. Doubling the width about the centre gives
    // -50..150.
    ExpectRect(RectScale(square, 0.5, 0.5, 0.5, 0.5), 25, 25, 75, 75);
    ExpectRect(RectScale(square, 0.5, 0.5, 0, 0), 0, 0, 50, 50);
    ExpectRect(RectScale(square, 2, 1, 0.5, 1), -50, 0, 150, 100);
    ExpectRect(RectMove(square, 3, -4), 3, -4, 103, 96);
    // The result is the bounding box of both: the smallest left and top, the largest right and
    // bottom.
    ExpectRect(RectOutline(IRECT(0, 0, 10, 10), IRECT(5, -5, 20, 8)), 0, -5, 20, 10);
    // Centre a 10x20 box on the reference's right edge.
    ExpectRect(RectMoveInRect(square, IRECT(0, 0, 10, 20), 1, 0.5, 0.5, 0.5), 95, 40, 105, 60);
}

TEST(Geometry, IntersectAndCompare)
{
    // Rectangles that only share the edge x=10 do not intersect, while identical rectangles and a
    // zero-size rectangle on or inside another do.
    EXPECT_FALSE(RectsIntersect(IRECT(0, 0, 10, 10), IRECT(10, 0, 20, 10)));
    EXPECT_TRUE(RectsIntersect(IRECT(0, 0, 10, 10), IRECT(9, 9, 20, 10.5f)));
    EXPECT_TRUE(RectsIntersect(IRECT(0, 0, 10, 10), IRECT(0, 0, 10, 10)));
    EXPECT_TRUE(RectsIntersect(IRECT(5, 5, 5, 5), IRECT(5, 5, 5, 5)));
    EXPECT_TRUE(RectsIntersect(IRECT(5, 5, 5, 5), IRECT(0, 0, 10, 10))); // a point strictly inside

    // The third argument is a count of decimal places: at 2 places 1.004 and 1.006 differ, at 1
    // place both become 1.0, and at 0 places 0.5 and 1.4 compare equal.
    EXPECT_FALSE(CompareRects(IRECT(1.004f, 0, 0, 0), IRECT(1.006f, 0, 0, 0), 2));
    EXPECT_TRUE(CompareRects(IRECT(1.004f, 0, 0, 0), IRECT(1.006f, 0, 0, 0), 1));
    EXPECT_TRUE(CompareRects(IRECT(0.5f, 0, 0, 0), IRECT(1.4f, 0, 0, 0), 0));
    EXPECT_FALSE(CompareRects(IRECT(0, 0, 0, 1), IRECT(0, 0, 0, 2), 3));
}

TEST(Geometry, RegionTable)
{
    struct Case
    {
        float x, y;
        int32_t region;
        float l, t, r, b;
    };
    // With a border fraction of 0.1 on a 100-unit frame, the border is 10 units wide. Border cells
    // are numbered 1 to 9 row by row. Points on the frame's own edges, such as (0,0) and
    // (100,100), still fall in a corner. Region 10 is the inner rectangle outside its shrunk
    // centre.
    const Case cases[] = {
        {5, 5, 1, 0, 0, 10, 10},
        {50, 5, 2, 10, 0, 90, 10},
        {95, 5, 3, 90, 0, 100, 10},
        {5, 50, 4, 0, 10, 10, 90},
        {50, 50, 5, 23.6f, 23.6f, 76.4f, 76.4f},
        {95, 50, 6, 90, 10, 100, 90},
        {5, 95, 7, 0, 90, 10, 100},
        {50, 95, 8, 10, 90, 90, 100},
        {100, 100, 9, 90, 90, 100, 100},
        {12, 50, 10, 10, 10, 90, 90},
        {0, 0, 1, 0, 0, 10, 10},
    };
    const IRECT frame(0, 0, 100, 100);
    for (const Case& c : cases)
    {
        int32_t region = -1;
        const IRECT r = RectGetRegionRect(frame, c.x, c.y, 0.1f, &region);
        EXPECT_EQ(region, c.region) << c.x << "," << c.y;
        ExpectRect(r, c.l, c.t, c.r, c.b);
    }
    int32_t region = -1;
    // A point outside the frame yields an empty rectangle and region 0.
    EXPECT_TRUE(RectGetRegionRect(frame, 101, 50, 0.1f, &region).IsNone());
    EXPECT_EQ(region, 0);
    // A null region pointer is accepted, and the centre result matches the scaled inner rectangle
    // built directly.
    EXPECT_EQ(RectGetRegionRect(frame, 50, 50, 0.1f, nullptr).L,
              RectScale(IRECT(10, 10, 90, 90), 0.66, 0.66, 0.5, 0.5).L);
}

// Strict comparisons, so rectangles that only touch along an edge do not overlap.
bool Overlaps(const IRECT& a, const IRECT& b)
{
    return a.L < b.R && b.L < a.R && a.T < b.B && b.T < a.B;
}

TEST(Geometry, FlyingLabelsNeverOverlap)
{
    const IRECT area(0, 0, 400, 300);
    const IRECT label(0, 0, 60, 20);
    std::vector<IRECT> targets;
    // Twelve 10x10 targets, 25 units apart in x and staggered over three rows, are close enough
    // that the 60-wide labels have to spread out.
    for (int i = 0; i < 12; ++i)
        targets.push_back(IRECT::MakeXYWH(40.f + 25.f * i, 140.f + (i % 3) * 12.f, 10, 10));
    const std::vector<IRECT> obstacles = {IRECT(150, 0, 250, 60)};

    const std::vector<IRECT> labels =
        RectMultiFlyingLabel(area, label, targets, 20, 2, PointF{0.5f, 0}, PointF{0.5f, 0.5f}, obstacles);
    // One label comes back for each target.
    ASSERT_EQ(labels.size(), targets.size());
    for (size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_NEAR(labels[i].R - labels[i].L, 60, 1e-3);
        EXPECT_NEAR(labels[i].B - labels[i].T, 20, 1e-3);
        EXPECT_TRUE(labels[i].L >= area.L && labels[i].R <= area.R && labels[i].T >= area.T &&
                    labels[i].B <= area.B);
        for (const IRECT& t : targets)
            EXPECT_FALSE(Overlaps(labels[i], t)) << i;
        EXPECT_FALSE(Overlaps(labels[i], obstacles[0])) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlaps(labels[i], labels[j])) << i << " " << j;
    }
}

TEST(Geometry, FlyingLabelsPreferTheAnchorSideAndCanRunOutOfRoom)
{
    const IRECT area(0, 0, 200, 200);
    const IRECT label(0, 0, 20, 10);
    // The anchor point is straight above the target: the first candidate is there.
    const std::vector<IRECT> one = RectMultiFlyingLabel(area, label, {IRECT(90, 90, 110, 110)}, 30, 0,
                                                        PointF{0.5f, 0}, PointF{0.5f, 0.5f}, {});
    ASSERT_EQ(one.size(), 1u);
    // The target centre is (100,100), so the label centre lands 30 units straight above it, at
    // (100,70).
    EXPECT_NEAR((one[0].L + one[0].R) / 2, 100, 1e-3);
    EXPECT_NEAR((one[0].T + one[0].B) / 2, 70, 1e-3);

    // A target filling the area leaves no room.
    EXPECT_TRUE(
        RectMultiFlyingLabel(area, label, {IRECT(0, 0, 200, 200)}, 30, 0, PointF{0.5f, 0}, PointF{}, {})
            .empty());
    // A tiny start distance gives a step too small to search with.
    EXPECT_TRUE(
        RectMultiFlyingLabel(area, label, {IRECT(90, 90, 110, 110)}, 0.005f, 0, PointF{}, PointF{}, {})
            .empty());
    EXPECT_TRUE(RectMultiFlyingLabel(area, label, {}, 30, 0, PointF{}, PointF{}, {}).empty());

    // A step of 0 searches the start ring only instead of for ever.
    LabelPlacementConfig config{15, 0, 1000, PointF{0.5f, 0.5f}};
    const IRECT r =
        FindOptimalLabelPosition(IRECT(90, 90, 110, 110), label, {}, PointF{100, 0}, 30, 0, config, area);
    // A rectangle with positive width means the start ring alone yielded a position.
    EXPECT_GT(r.R - r.L, 0);
    // Lowering maxDistance to 10 leaves no allowed distance to try, so an empty rectangle comes
    // back.
    config.maxDistance = 10;
    EXPECT_TRUE(
        FindOptimalLabelPosition(IRECT(90, 90, 110, 110), label, {}, PointF{100, 0}, 30, 0, config, area)
            .Empty());
}

} // namespace
} // namespace ZADRIX
