// Value labels beside the points and the pointer.
#include "curve_fixture.h"
#include "curves/editor/tag_system.h"
#include "framework/graphics/igraphics.h"

namespace ZADRIX::test
{
namespace
{

// Opens the headless editor and installs a point-tag callback that records each point it is asked
// about and answers with a one-row label, so tests judge tagging by what was recorded.
class Tags : public CurveFixture
{
  protected:
    void SetUp() override
    {
        editor.Open();
        curve.Tags.callbacks.PointTagFunc = [this](Point p)
        {
            tagged.push_back(p);
            return TagSystem::Tag{{{{"440 Hz"}, {}, {}}}, 1.f};
        };
    }
    void Points(int n)
    {
        std::vector<std::pair<double, double>> points;
        // Points spread evenly from x 0 to 1 and alternate between y 0.3 and 0.7. For n = 3 they
        // are (0, 0.3), (0.5, 0.7) and (1, 0.3).
        for (int i = 0; i < n; ++i)
            points.push_back({i / (n - 1.0), 0.3 + 0.4 * (i % 2)});
        SetPoints(points);
    }
    std::vector<Point> tagged;
};

TEST_F(Tags, FortyNinePointsAreTaggedFiftyAreNot)
{
    Points(49);
    curve.Tags.DrawTags(editor.G(), Rect(), true, false);
    // At 49 points some points are tagged, while at 50 point tags stop entirely.
    EXPECT_GT(tagged.size(), 1u);
    tagged.clear();
    Points(50);
    curve.Tags.DrawTags(editor.G(), Rect(), true, false);
    EXPECT_TRUE(tagged.empty());
}

TEST_F(Tags, NoTagsWhileABandIsDrawnOrAnAreaPressed)
{
    Points(5);
    // Neither a rubber band nor a pressed curve area lets point tags through, even with the last
    // flag set.
    for (int action :
         {static_cast<int>(BezierChain::RubberBand), static_cast<int>(BezierChain::PressedBezierArea)})
    {
        chain.MouseAction = action;
        curve.Tags.DrawTags(editor.G(), Rect(), true, true);
        EXPECT_TRUE(tagged.empty()) << action;
    }
    // With no action, the same draw tags points again, so the empty list above came from the
    // actions.
    chain.MouseAction = BezierChain::NoAction;
    curve.Tags.DrawTags(editor.G(), Rect(), true, false);
    EXPECT_FALSE(tagged.empty());
}

TEST_F(Tags, TheActivePointGetsTheHoverTagNotAPointTag)
{
    Points(3);
    std::vector<Point> hovered;
    curve.Tags.callbacks.HoverTagFunc = [&hovered](Point p)
    {
        hovered.push_back(p);
        return TagSystem::Tag{{{{"A4"}, {}, {}}}, 1.f};
    };
    // With three points, Points[1] sits at (0.5, 0.7).
    chain.ActivePoint = chain.Points[1].get();
    curve.Tags.DrawTags(editor.G(), Rect(), true, false);
    for (const Point& p : tagged)
        EXPECT_FALSE(p.x == X(0.5) && p.y == Y(0.7)) << "the active point is left to the hover tag";
    // The second draw, with the flags swapped, asks for the hover tag at the active point.
    curve.Tags.DrawTags(editor.G(), Rect(), false, true);
    ASSERT_FALSE(hovered.empty());
    EXPECT_FLOAT_EQ(static_cast<float>(hovered.back().x), X(0.5));

    // Two selected points: no hover tag.
    hovered.clear();
    chain.ActivePoint = nullptr;
    // Two selected points and no active point give no hover tag.
    chain.MultiSelection = {chain.Points[0].get(), chain.Points[1].get()};
    curve.Tags.DrawTags(editor.G(), Rect(), false, true);
    EXPECT_TRUE(hovered.empty());
}

TEST_F(Tags, LabelsAreMeasuredRowByRowAndKeptInsideTheArea)
{
    IGraphics& g = editor.G();
    const float size = 12.f;
    IRECT a, b, c;
    g.MeasureText(IText(size, COLOR_WHITE, "Roboto-Regular"), "one", a);
    g.MeasureText(IText(size, COLOR_WHITE, "Roboto-Regular"), "two", b);
    g.MeasureText(IText(size, COLOR_WHITE, "Roboto-Regular"), "three", c);
    std::vector<TagSystem::Tag::Row> rows = {{{"one", "two", "three"}, {}, {}}, {{"x"}, {}, {}}};
    const IRECT box = curve.Tags.DrawTag(g, Rect(), IRECT(200, 100, 300, 110), size, curve.Tags.LabelStyle,
                                         rows, true, false);
    // The widths of the row's three texts add up, plus 0.3 of the text size. At size 12 that is
    // 3.6 px, and half of it, 1.8 px, lies left of the asked box at 200.
    EXPECT_NEAR(box.W(), a.W() + b.W() + c.W() + 0.3f * size, 1e-3);
    EXPECT_NEAR(box.L, 200.f - 0.15f * size, 1e-3);

    // Measured from LayoutTexts unless told to use the texts.
    rows[0].LayoutTexts = {"0000000000", "0", "0"};
    IRECT wide, zero;
    g.MeasureText(IText(size, COLOR_WHITE, "Roboto-Regular"), "0000000000", wide);
    g.MeasureText(IText(size, COLOR_WHITE, "Roboto-Regular"), "0", zero);
    // With this flag false the width comes from the layout texts, ten zeros and two single zeros,
    // however the shown texts measure.
    const IRECT steady = curve.Tags.DrawTag(g, Rect(), IRECT(200, 100, 300, 110), size, curve.Tags.LabelStyle,
                                            rows, false, false);
    EXPECT_NEAR(steady.W(), wide.W() + 2.f * zero.W() + 0.3f * size, 1e-3);

    // A label that would cross the plane's right edge is drawn against it.
    curve.Tags.LabelStyle.BGColor = ZadrixColor(IColor(255, 255, 0, 0));
    g.StartLayer(nullptr, IRECT(0, 0, 1200, 500));
    const IRECT asked(kR - 20.f, 100, kR + 80.f, 110);
    const IRECT returned =
        curve.Tags.DrawTag(g, Rect(), asked, size, curve.Tags.LabelStyle, rows, true, true);
    ILayerPtr layer = g.EndLayer();
    g.DrawLayer(layer, nullptr);
    // The asked box reaches 80 px past kR, and the box comes back unmoved.
    EXPECT_GT(returned.R, kR) << "the box is returned before the move";
    const IColor inside = editor.Pixel(static_cast<int>(kR) - 3, static_cast<int>(returned.MH()));
    // The opaque red background set above shows up three pixels inside the right edge, so the box
    // was drawn moved left against it.
    EXPECT_GT(inside.R, 150);
    EXPECT_LT(inside.G, 100);
}

// When no place is found for one anchor, the others keep their own labels.
TEST(TagPlacement, LabelsStayPairedWithTheirTargets)
{
    // The area is 100 by 30, and the second target at 400 lies far outside it.
    const IRECT area(0, 0, 100, 30);
    const IRECT label(0, 0, 30, 8);
    const std::vector<IRECT> targets = {IRECT(10, 10, 14, 14), IRECT(400, 400, 404, 404),
                                        IRECT(80, 10, 84, 14)};
    const std::vector<IRECT> placed =
        PlaceLabelsPerTarget(area, label, targets, 5.f, 1.f, PointF{0.9f, 0.9f}, PointF{0.f, 1.f}, {});
    ASSERT_EQ(placed.size(), targets.size());
    EXPECT_GT(placed[0].W(), 0.f);
    EXPECT_EQ(placed[1], IRECT()) << "the target far outside the area gets none";
    ASSERT_GT(placed[2].W(), 0.f);
    // The third label sits nearer its own target than the first, so labels do not slide into other
    // targets' slots.
    EXPECT_LT(std::fabs(placed[2].MW() - targets[2].MW()), std::fabs(placed[2].MW() - targets[0].MW()));
}

TEST_F(Tags, ASwitchedShowOptionRepaintsAtTheNextIdleStep)
{
    bool show = true;
    int repaints = 0;
    curve.CurvePlane.RePaintFunc = [&repaints] { ++repaints; };
    curve.Tags.callbacks.ShowPointTagsFunc = [&show] { return show; };
    // The first idle step only notes the option's value, and with it unchanged nothing repaints.
    curve.OnIdle();
    EXPECT_EQ(repaints, 0);
    show = false;
    curve.OnIdle();
    EXPECT_EQ(repaints, 1);
    // A further idle step with the same value does not repaint again.
    curve.OnIdle();
    EXPECT_EQ(repaints, 1);
}

} // namespace
} // namespace ZADRIX::test
