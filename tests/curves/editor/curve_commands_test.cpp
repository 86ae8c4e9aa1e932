// Point commands and the context menu: deleting and adding keep the curve's
// shape, the menu shows the right entries with their texts, snapping to keys.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "curve_fixture.h"
#include "framework/graphics/igraphics.h"
#include "ui/tables/variable.h"
#include "ui/widgets/keyboard.h"

namespace ZADRIX::test
{
namespace
{

using Commands = CurveFixture;

// The curve's values at n + 1 evenly spaced x.
std::vector<double> Trace(const BezierChain& chain, int n = 200)
{
    // The default n of 200 gives 201 samples, so MaxDeviation compares two curves at x steps of
    // 0.005.
    std::vector<double> ys;
    for (int i = 0; i <= n; ++i)
        ys.push_back(BezierChain::GetYPercByXPerc(i / static_cast<double>(n), &chain.Points, true));
    return ys;
}

// Largest absolute gap between two traces sampled at the same x; b must be at least as long as a.
double MaxDeviation(const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

TEST_F(Commands, DeletingAPointBetweenItsNeighboursKeepsTheCurve)
{
    // A bowed rise split in two: the middle point lies inside its neighbours' box.
    SetPoints({{0.0, 0.1}, {1.0, 0.9}});
    // The control 0.7, 0.8 bows the rise, so a point placed on the curve is off the straight line
    // between the ends.
    chain.Points[0]->bxp = 0.7;
    chain.Points[0]->byp = 0.8;
    // Marking the pointer as over the first point's segment makes AddPointFromUI place the point
    // on the curve at x 0.45, ignoring the y passed.
    chain.MouseAction = BezierChain::OverBezierArea;
    chain.AreaPoint = chain.Points[0].get();
    BezierChain::SplinePoint* middle = curve.AddPointFromUI(X(0.45), Y(0.0));
    ASSERT_NE(middle, nullptr);
    BezierChain::UpdateSmoothPoints(nullptr, &chain.Points);
    // The new point comes with smooth 0.3, as a later test shows; clearing it after
    // UpdateSmoothPoints leaves the plain Bezier shape to be traced.
    middle->smooth = 0.0;
    const std::vector<double> before = Trace(chain);

    // After the middle point is deleted, the two-point curve must stay within 0.01 of the
    // three-point one, and the chain must be marked for an update.
    curve.DeletePoint(middle, false);
    ASSERT_EQ(chain.Points.size(), 2u);
    EXPECT_LT(MaxDeviation(before, Trace(chain)), 0.01);
    EXPECT_TRUE(chain.UpdatePending);
}

TEST_F(Commands, DeletingAPeakKeepsThePreviousControls)
{
    // Point 2 at y 0.9 is above both neighbours at 0.3 and so outside their box; deleting it
    // leaves point 1's controls 0.25, 0.75 unchanged.
    SetPoints({{0.0, 0.2}, {0.3, 0.3}, {0.5, 0.9}, {0.8, 0.3}, {1.0, 0.2}});
    chain.Points[1]->bxp = 0.25;
    chain.Points[1]->byp = 0.75;
    curve.DeletePoint(chain.Points[2].get(), false);
    ASSERT_EQ(chain.Points.size(), 4u);
    EXPECT_EQ(chain.Points[1]->bxp, 0.25);
    EXPECT_EQ(chain.Points[1]->byp, 0.75);

    // End points and the shown insertion point are refused; force removes an end.
    curve.DeletePoint(chain.Points.front().get(), false);
    // The virtual point is refused even when force is set.
    curve.DeletePoint(&chain.VirtualPoint, true);
    EXPECT_EQ(chain.Points.size(), 4u);
    curve.DeletePoint(chain.Points.front().get(), true);
    EXPECT_EQ(chain.Points.size(), 3u);
}

TEST_F(Commands, AddingOverASegmentLandsOnTheCurveAndKeepsItsShape)
{
    SetPoints({{0.0, 0.1}, {1.0, 0.9}});
    chain.Points[0]->bxp = 0.8;
    chain.Points[0]->byp = 0.9;
    BezierChain::UpdateSmoothPoints(nullptr, &chain.Points);
    const std::vector<double> before = Trace(chain);
    const double onCurve = BezierChain::GetYPercByXPerc(0.3, &chain.Points, true);

    // Hovering exactly on the curve at x 0.3 is what sets OverBezierArea.
    Move(X(0.3), Y(onCurve));
    ASSERT_EQ(chain.MouseAction, BezierChain::OverBezierArea);
    BezierChain::SplinePoint* added = curve.AddPointFromUI(X(0.3), Y(onCurve) + 5.f); // pointer y is ignored
    ASSERT_NE(added, nullptr);
    EXPECT_NEAR(added->xperc, 0.3, 1e-6);
    EXPECT_NEAR(added->yperc, onCurve, 1e-12);
    // A point added onto a segment starts with smooth 0.3 and becomes the active point.
    EXPECT_EQ(added->smooth, 0.3);
    EXPECT_EQ(chain.ActivePoint, added);
    added->smooth = 0.0;
    // With its smooth cleared, the split curve must trace the original within 0.01.
    BezierChain::UpdateSmoothPoints(nullptr, &chain.Points);
    EXPECT_LT(MaxDeviation(before, Trace(chain)), 0.01);
}

TEST_F(Commands, AddingOnEmptySpaceTakesThePointerAndTheLeftControls)
{
    SetPoints({{0.0, 0.5}, {0.5, 0.5}, {1.0, 0.5}});
    chain.Points[1]->bxp = 0.1;
    chain.Points[1]->byp = 0.9;
    // Point 1 at x 0.5 is the left neighbour of x 0.7, so the new point copies its bxp 0.1 and byp
    // 0.9 and takes the pointer's y.
    BezierChain::SplinePoint* added = curve.AddPointFromUI(X(0.7), Y(0.95));
    ASSERT_NE(added, nullptr);
    EXPECT_NEAR(added->xperc, 0.7, 1e-6);
    EXPECT_NEAR(added->yperc, 0.95, 1e-6);
    EXPECT_EQ(added->bxp, 0.1);
    EXPECT_EQ(added->byp, 0.9);
    EXPECT_EQ(added->smooth, 0.0);

    // With adding switched off, nothing is inserted and the four points stay.
    chain.Settings.AllowAddPoint = false;
    EXPECT_EQ(curve.AddPointFromUI(X(0.3), Y(0.2)), nullptr);
    EXPECT_EQ(chain.Points.size(), 4u);
}

struct MenuCase
{
    const char* name;
    std::function<void(CurveFixture&)> setup;
    std::vector<std::string> tips; // the entries' tooltips, top to bottom
};

const std::string kSmooth =
    "Mouse up/down drag smoothes<br>the currently selected node,<br>or multiple selected nodes";
const std::string kSnap = "Snaps the currently selected Nodes<br> to the nearest Key";
const std::string kSimplify =
    "Simplify curve with a tolerance slider<br>(applies to all points if none selected)";
const std::string kScale = "Switches between log and<br>linear scale";
const std::string kSelectAll = "Selects all Nodes (CTRL/CMD + A)";
const std::string kDeselect = "Deselect currently<br>selected Nodes";

TEST_F(Commands, MenuEntriesAndTheirTips)
{
    KeyBoard keys;
    // Twelve keys, notes 36 to 47, give a linked keyboard something to snap to.
    for (int note = 36; note <= 47; ++note)
        keys.Keys.push_back({static_cast<double>(note)});
    // In these cases the entries keep one order. Smooth shows with an active or selected point
    // while smoothing is on, snap with a selection and a keyboard, and simplify unless an interior
    // point may not be deleted. Scale shows only when switchable, and select all and deselect show
    // in every case.
    const MenuCase cases[] = {
        {"nothing selected", nullptr, {kSimplify, kSelectAll, kDeselect}},
        {"an active point",
         [](CurveFixture& f) { f.Move(f.X(0.5), f.Y(0.8)); },
         {kSmooth, kSimplify, kSelectAll, kDeselect}},
        {"a selection with a keyboard linked",
         [&keys](CurveFixture& f)
         {
             f.curve.LinkedKeyBoard = &keys;
             f.curve.SelectAll();
         },
         {kSmooth, kSnap, kSimplify, kSelectAll, kDeselect}},
        {"an interior point that may not be deleted hides simplify",
         [](CurveFixture& f) { f.chain.Points[2]->deleteable = false; },
         {kSelectAll, kDeselect}},
        {"a switchable scale",
         [](CurveFixture& f) { f.chain.Settings.LogScaleSwitchable = true; },
         {kSimplify, kScale, kSelectAll, kDeselect}},
        {"smoothing switched off",
         [](CurveFixture& f)
         {
             f.chain.Settings.SmoothEnabled = false;
             f.Move(f.X(0.5), f.Y(0.8));
         },
         {kSimplify, kSelectAll, kDeselect}},
    };
    IGraphics& g = editor.Open();
    for (const MenuCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the same five points, default settings and no keyboard, so no
        // setup leaks into a later case.
        SetPoints({{0.0, 0.5}, {0.25, 0.2}, {0.5, 0.8}, {0.75, 0.3}, {1.0, 0.5}});
        chain.Settings = decltype(chain.Settings)();
        curve.LinkedKeyBoard = nullptr;
        if (c.setup) c.setup(*this);
        const ContextMenu::Menu menu = curve.GetContextMenu(300, 200);
        ASSERT_EQ(menu.Points.size(), c.tips.size());
        for (size_t i = 0; i < c.tips.size(); ++i)
        {
            // Rows stack down from the menu's top, each TextSize(1.5f) tall.
            const IRECT row(menu.Rect.L, menu.Rect.T + i * curve.TextSize(1.5f), menu.Rect.R,
                            menu.Rect.T + (i + 1) * curve.TextSize(1.5f));
            // The pointer is put on the row's centre so that drawing this entry shows its tip.
            g.SetMouseLocation(row.MW(), row.MH());
            // Cleared first, so a tip left from an earlier row cannot pass the check.
            editor.hub.Tips->Tip.Text.clear();
            menu.Points[i].DrawEntry(g, row, IBlend());
            EXPECT_EQ(editor.hub.Tips->Tip.Text, c.tips[i]) << i;
            EXPECT_EQ(editor.hub.Tips->Tip.Rect, row) << i;
        }
    }
}

TEST_F(Commands, TheScaleEntryNamesTheScaleItSwitchesToAndMarksAChange)
{
    SetPoints({{0.0, 0.5}, {1.0, 0.5}});
    chain.Settings.LogScaleSwitchable = true;
    ContextMenu::Menu menu = curve.GetContextMenu(300, 200);
    ASSERT_EQ(menu.Points.size(), 4u);
    // With nothing selected, the second entry is the scale switch; its action turns log scale on
    // and marks the chain as touched by the user.
    menu.Points[1].Action();
    EXPECT_TRUE(chain.Settings.LogScale);
    EXPECT_TRUE(chain.UserInteracted);
    // Drawn with the log scale on, the same entry offers the linear one: probe its
    // pixels against the other label's.
    IGraphics& g = editor.Open();
    const IRECT row(0, 0, 160, 30);
    // Draws one entry into an offscreen layer and sums its raw pixel bytes, a cheap fingerprint of
    // the label drawn.
    auto ink = [&](const ContextMenu::MenuPoint& entry)
    {
        g.StartLayer(nullptr, row);
        entry.DrawEntry(g, row, IBlend());
        ILayerPtr layer = g.EndLayer();
        cairo_surface_t* s = layer->GetSurface();
        // Cairo requires a flush before a surface's bytes are read directly.
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        long sum = 0;
        for (int i = 0; i < cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s); ++i)
            sum += data[i];
        return sum;
    };
    // Only the label differs between the two states, so different sums show that the text follows
    // the scale.
    const long lin = ink(curve.GetContextMenu(300, 200).Points[1]);
    chain.Settings.LogScale = false;
    const long log = ink(curve.GetContextMenu(300, 200).Points[1]);
    EXPECT_NE(lin, log);
}

TEST_F(Commands, TheMenuStaysInsideThePlane)
{
    SetPoints({{0.0, 0.5}, {1.0, 0.5}});
    // W is the menu's width and h one row's height; with nothing selected the menu here has three
    // rows.
    const float W = curve.TextSize(3.f), h = curve.TextSize(1.5f);
    struct Case
    {
        const char* name;
        float x, y;
        float left, top;
    };
    // Free, the menu opens 0.2 W to the right of the pointer, with its first row centred on the
    // pointer's y, h / 2 above it. Near an edge it is pushed inward, so its right edge sits on kR,
    // its bottom on kB or its top on kT.
    const Case cases[] = {
        {"free", 300, 200, 300 + 0.2f * W, 200 - h / 2.f},
        {"near the right edge", 690, 200, kR - W, 200 - h / 2.f},
        {"near the bottom edge", 300, 345, 300 + 0.2f * W, kB - 3.f * h},
        {"near the top edge", 300, 52, 300 + 0.2f * W, kT},
    };
    for (const Case& c : cases)
    {
        const IRECT r = curve.GetContextMenu(c.x, c.y).Rect;
        EXPECT_NEAR(r.L, c.left, 1e-3) << c.name;
        EXPECT_NEAR(r.T, c.top, 1e-3) << c.name;
        EXPECT_NEAR(r.W(), W, 1e-3) << c.name;
        EXPECT_NEAR(r.H(), 3.f * h, 1e-3) << c.name;
    }
    // Taller than the plane: the bottom edge wins and the top sticks out.
    for (int i = 0; i < 10; ++i)
        curve.ExtraMenuPoints.emplace_back("extra");
    const IRECT tall = curve.GetContextMenu(300, 200).Rect;
    EXPECT_NEAR(tall.B, kB, 1e-3);
    EXPECT_LT(tall.T, kT);
}

// The simplify entry's slider asks the curve's owner to hold its render's ask until the fit it asks
// for is in place. However the gesture goes on or ends, the hold goes.
TEST_F(Commands, TheSimplifySlidersHoldGoesHoweverTheGestureEnds)
{
    struct Case
    {
        const char* name;
        std::function<void(std::unique_ptr<CurveEditor>&)> then;
        bool stillSimplifying;
    };
    // Three endings: the fit applied with the slider left where it is, which keeps simplify
    // active; a press elsewhere on the plane, which ends it; and the editor destroyed.
    const Case cases[] = {
        {"the fit put in place, the slider left where it stands",
         [](std::unique_ptr<CurveEditor>& e)
         {
             e->OnIdle();
             e->Chain.WaitForSimplify();
             e->OnIdle();
         },
         true},
        {"a press beside the slider",
         [this](std::unique_ptr<CurveEditor>& e)
         {
             Plane& p = e->CurvePlane;
             p.MouseDown(*control, p, p.Rect(), kL + 5.f, kT + 5.f, IMouseMod(true));
         },
         false},
        {"the editor gone", [](std::unique_ptr<CurveEditor>& e) { e.reset(); }, false},
    };
    // Counter that gives each editor a distinct name.
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BezierChain curve;
        for (const auto& [x, y] : {std::pair{0.0, 0.5}, {0.25, 0.2}, {0.5, 0.8}, {0.75, 0.3}, {1.0, 0.5}})
            curve.AddPoint(x, y, 0.5, 0.5, false, false, true, {}, {}, false);
        curve.RepairPointChain(true);
        curve.ActivePoint = curve.LastActivePoint = nullptr;
        int asks = 0;
        // asks counts the holds asked for and drops to 0 on any release, so 0 after the ending
        // means the hold is gone.
        curve.SimplifyHoldFunc = [&asks](bool held) { asks = held ? asks + 1 : 0; };
        const IRECT rect(kL, kT, kR, kB);
        // Each case builds its own chain and editor, so the last case can destroy the editor
        // without touching the fixture's.
        auto e = std::make_unique<CurveEditor>(curve);
        e->Construct(&editor.hub, "Simplified" + std::to_string(n++), -1, &rect, nullptr, nullptr, false,
                     false);

        e->GetContextMenu(300, 200).Points.front().Action(); // "simplify", first without a selection
        ASSERT_TRUE(curve.SimplifyActive);
        Variable& slider = *e->ToleranceVariable;
        const IRECT r = slider.Rect();
        slider.MouseDown(*control, slider, r, r.L, r.MH(), IMouseMod(true));
        // Dragging the slider 60 px changes the tolerance, which asks for a hold.
        slider.MouseDrag(*control, slider, r, r.L + 60.f, r.MH(), 60.f, 0.f, IMouseMod(true));
        EXPECT_GT(asks, 0) << "the slider's move asks";

        c.then(e);
        EXPECT_EQ(asks, 0) << "the hold goes";
        // After the reset there is no editor whose state could be checked.
        if (e) EXPECT_EQ(curve.SimplifyActive, c.stillSimplifying);
    }
}

TEST_F(Commands, SmoothingTheSelectionByDragging)
{
    SetPoints({{0.0, 0.5}, {0.25, 0.2}, {0.5, 0.8}, {0.75, 0.3}, {1.0, 0.5}});
    // Points 1 and 3 are selected; point 2, which the pointer is moved onto, is not.
    chain.MultiSelection = {chain.Points[1].get(), chain.Points[3].get()};
    Move(X(0.5), Y(0.8)); // the hover does not take over while points are selected
    // A second argument of 100 raises each selected point's smooth by 0.1 and starts a smoothing
    // drag; very large values in either direction stop at 0.5 and 0.
    curve.SmoothPoints(0.f, 100.f);
    EXPECT_NEAR(chain.Points[1]->smooth, 0.1, 1e-12);
    EXPECT_NEAR(chain.Points[3]->smooth, 0.1, 1e-12);
    EXPECT_EQ(chain.Points[2]->smooth, 0.0);
    EXPECT_TRUE(curve.SmoothDragActive);
    curve.SmoothPoints(0.f, 10000.f);
    EXPECT_EQ(chain.Points[1]->smooth, 0.5);
    curve.SmoothPoints(0.f, -10000.f);
    EXPECT_EQ(chain.Points[1]->smooth, 0.0);
}

TEST_F(Commands, SnappingToAHundredAndThirtyTwoKeys)
{
    KeyBoard keys;
    // 132 keys split the y range into bands of 1 / 132, whose centres lie at (k + 0.5) / 132.
    for (int note = 0; note <= 131; ++note)
        keys.Keys.push_back({static_cast<double>(note)});
    SetPoints({{0.0, 0.0}, {0.5, 0.3}, {1.0, 1.0}});
    chain.Points[1]->yperc = 0.0;

    EXPECT_FALSE(curve.SnapKeysY(false)) << "KeySnap is off";
    chain.ActivePoint = chain.Points[1].get();
    curve.LinkedKeyBoard = &keys;
    // Passing true snaps although KeySnap is off: point 1 at y 0 moves to the first centre, 0.5 /
    // 132, and a change is reported.
    EXPECT_TRUE(curve.SnapKeysY(true));
    EXPECT_DOUBLE_EQ(chain.Points[1]->yperc, 0.5 / 132);
    EXPECT_FALSE(curve.SnapKeysY(true)) << "a key centre stays";

    chain.ActivePoint = nullptr;
    chain.MultiSelection = {chain.Points[2].get()};
    EXPECT_TRUE(curve.SnapKeysY(true));
    // Point 2 at y 1 moves to the top key's centre, 131.5 / 132.
    EXPECT_DOUBLE_EQ(chain.Points[2]->yperc, 131.5 / 132);

    // Without a keyboard the owner snaps.
    curve.LinkedKeyBoard = nullptr;
    // The remote rounds to quarters, so point 1 at 0.5 / 132, about 0.0038, snaps to 0.
    chain.RemoteSnapYFunc = [](double y) { return std::round(y * 4.0) / 4.0; };
    chain.Settings.KeySnap = true;
    chain.MultiSelection = {chain.Points[1].get()};
    EXPECT_TRUE(curve.SnapKeysY(false));
    EXPECT_EQ(chain.Points[1]->yperc, 0.0);

    // A point added with key snapping on sits on a key centre.
    curve.LinkedKeyBoard = &keys;
    // With KeySnap on and the keyboard linked again, y 0.999 lies in the top band and lands on
    // 131.5 / 132.
    BezierChain::SplinePoint* added = chain.AddPoint(0.3, 0.999, 0.5, 0.5, false, false, true, {}, {}, true);
    EXPECT_DOUBLE_EQ(added->yperc, 131.5 / 132);
}

} // namespace
} // namespace ZADRIX::test
