/*
 * Tests when a Plane's draw callbacks run and what ends up in the back buffer. Layered planes keep
 * their picture in a cached layer and redraw only after RePaint. Planes without a layer redraw
 * whenever the framework marks them dirty. The file also covers hiding and alpha, attaching and
 * detaching across editor openings, use without a graphics context, copying constructed planes,
 * throttled redraws during a drag resize, clip masks, and repainting part of a plane. DrawFixture
 * counts own and remote Draw calls. PartFixture compares a partial repaint's pixels with those of
 * a whole repaint.
 */
#include <gtest/gtest.h>

#include "headless_editor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "support/surface_pixels.h"
#include "ui/cursor_animation.h"
#include "ui/plane.h"
#include "ui/plane_graphics.h"

namespace ZADRIX::test
{
namespace
{

// The plane is registered in SetUp but not attached, so each test can set Layered, Alpha or stop
// flags before the first draw. (200, 150) lies inside the plane; the tests expect the style fill
// there to be IColor(255, 50, 50, 50).
struct DrawFixture : ::testing::Test
{
    void SetUp() override
    {
        editor.Open();
        const IRECT rect(100, 100, 300, 200);
        plane.ConstructAndRegister(&editor.hub, "P:Draw", -1, &rect, nullptr, nullptr, true);
        plane.OwnFuncs.Draw.push_back(
            std::make_shared<DrawFunc>([this](IGraphics&, IControl&, Plane&, const IRECT&) { ++ownDraws; }));
        plane.RemoteFuncs.Draw.push_back(std::make_shared<DrawFunc>(
            [this](IGraphics&, IControl&, Plane&, const IRECT&) { ++remoteDraws; }));
    }

    HeadlessEditor editor;
    Plane plane;
    int ownDraws = 0;
    int remoteDraws = 0;
};

// The first frame runs both lists once. After that, SetDirty alone only blits the layer, and
// RePaint is needed to call the callbacks again.
TEST_F(DrawFixture, LayeredPlaneRunsItsDrawCallbacksOnceUntilRePaint)
{
    plane.Attach(&editor.G(), -1);
    editor.Frame();
    EXPECT_EQ(ownDraws, 1);
    EXPECT_EQ(remoteDraws, 1);
    // Dirty for the framework but not invalidated: the cached layer is blitted.
    plane.Control->SetDirty(false, -1);
    editor.Frame();
    EXPECT_EQ(ownDraws, 1);
    EXPECT_EQ(editor.Pixel(200, 150), IColor(255, 50, 50, 50)); // still shows the style
    plane.RePaint(nullptr);
    editor.Frame();
    EXPECT_EQ(ownDraws, 2);
}

TEST_F(DrawFixture, PlaneWithoutLayerDrawsAtEveryRepaint)
{
    // Without a layer, the SetDirty frame also runs the callbacks, giving two draws.
    plane.Layered = false;
    plane.Attach(&editor.G(), -1);
    editor.Frame();
    plane.Control->SetDirty(false, -1);
    editor.Frame();
    EXPECT_EQ(ownDraws, 2);
}

TEST_F(DrawFixture, RepaintedPlanesStopAskingForFramesOnceDrawnOrHidden)
{
    // Returns how many OnFrame calls asked for another frame before the first one that did not. 10
    // means the plane never settled.
    auto framesUntilStill = [&]
    {
        for (int i = 0; i < 10; ++i)
            if (!editor.G().OnFrame()) return i;
        return 10;
    };
    plane.Layered = false;
    plane.Attach(&editor.G(), -1);
    // Attaching alone may cost at most one frame.
    EXPECT_LE(framesUntilStill(), 1);
    plane.RePaint(nullptr);
    EXPECT_EQ(framesUntilStill(), 1) << "a plane without a layer is drawn once per repaint";
    EXPECT_EQ(ownDraws, 2);

    plane.Layered = true;
    plane.RePaint(nullptr);
    EXPECT_EQ(framesUntilStill(), 1);
    plane.Hide(true);
    // Hiding takes exactly one frame, which clears the area.
    EXPECT_EQ(framesUntilStill(), 1) << "the hidden plane's area is cleared once";
    plane.RePaint(nullptr);
    // A RePaint while hidden asks for at most one frame. The redraw is expected once Hide(false)
    // follows.
    EXPECT_LE(framesUntilStill(), 1) << "a hidden plane's pending redraw waits until it shows";
    plane.Hide(false);
    EXPECT_EQ(framesUntilStill(), 1);
}

TEST_F(DrawFixture, ZeroAlphaHidesOnlyALayeredPlane)
{
    // With alpha 0 the layered plane's first frame runs no callback. Once unlayered and repainted,
    // it draws even at alpha 0.
    plane.Alpha = 0.f;
    plane.Attach(&editor.G(), -1);
    editor.Frame();
    EXPECT_EQ(ownDraws, 0);
    plane.Layered = false;
    plane.RePaint(nullptr);
    editor.Frame();
    EXPECT_EQ(ownDraws, 1);
}

TEST_F(DrawFixture, RemoteStopOfDrawLeavesOnlyTheOwnListForOneDraw)
{
    // Stopping the remote Draw walk before the first frame also leaves the style unpainted, so the
    // pixel is opaque with red 0. The flag is cleared after that one draw, and the next repaint
    // runs both.
    plane.RemoteStop[kDraw] = true;
    plane.Attach(&editor.G(), -1);
    editor.Frame();
    EXPECT_EQ(ownDraws, 1);
    EXPECT_EQ(remoteDraws, 0);
    EXPECT_FALSE(plane.RemoteStop[kDraw]);
    EXPECT_EQ(editor.Pixel(200, 150).A, 255);
    EXPECT_EQ(editor.Pixel(200, 150).R, 0); // no style drawn
    plane.RePaint(nullptr);
    editor.Frame();
    EXPECT_EQ(remoteDraws, 1);
    EXPECT_EQ(editor.Pixel(200, 150), IColor(255, 50, 50, 50));
}

TEST_F(DrawFixture, PlaneOutsideTheEditorRunsNoCallback)
{
    // Moved right of the editor's area. Calling Draw directly skips the frame logic, yet still no
    // callback runs.
    plane.Layout->Rect = IRECT(1300, 100, 1400, 200);
    plane.Attach(&editor.G(), -1);
    plane.Control->Draw(editor.G());
    EXPECT_EQ(ownDraws, 0);
}

TEST_F(DrawFixture, AttachingTwiceLeavesOneControlAndDestructionRemovesIt)
{
    const int before = editor.G().NControls();
    plane.Attach(&editor.G(), -1);
    // A second Attach replaces nothing and adds nothing; the control count grows by one, not two.
    plane.Attach(&editor.G(), -1);
    editor.Frame();
    EXPECT_EQ(editor.G().NControls(), before + 1);
    EXPECT_EQ(plane.Layout->Control, plane.Control);
    {
        Plane other;
        other.ConstructAndRegister(&editor.hub, "P:Other", -1, nullptr, nullptr, nullptr, false);
        // This plane is destroyed at the end of the block, and after the next frame its control is
        // gone from the count.
        other.Attach(&editor.G(), -1);
        EXPECT_EQ(editor.G().NControls(), before + 2);
    }
    editor.Frame();
    EXPECT_EQ(editor.G().NControls(), before + 1);
}

TEST_F(DrawFixture, PlaneAttachesAgainAtEveryEditorOpening)
{
    for (int opening = 0; opening < 3; ++opening)
    {
        plane.Attach(&editor.G(), -1);
        editor.Frame();
        EXPECT_EQ(ownDraws, opening + 1);
        // Closing the editor clears both the plane's and its layout's control pointers, so the
        // plane must be attached again after each Open.
        editor.Close();
        EXPECT_EQ(plane.Control, nullptr);
        EXPECT_EQ(plane.Layout->Control, nullptr);
        editor.Open();
    }
}

TEST(PlaneHeadless, WorksWithoutAnyGraphicsContext)
{
    Hub hub;
    // A hub with only a LayoutManager; given no rect, the plane takes 0, 0, 1200, 500.
    hub.LayoutMan = std::make_unique<LayoutManager>(&hub);
    Plane plane;
    plane.ConstructAndRegister(&hub, "P:Headless", -1, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(plane.Rect(), IRECT(0, 0, 1200, 500));
    int hides = 0;
    plane.HideFunc = [&](bool) { ++hides; };
    // hub.GetUI() yields no graphics here, so Control stays null and the calls below act on the
    // plane directly.
    plane.Attach(hub.GetUI(), -1);
    plane.Hide(true);
    // With its last argument true, SetActive(false) dims the plane to 0.4 and ignores the mouse
    // instead of hiding it. It also undoes the Hide(true) before it, which is the second HideFunc
    // call.
    plane.SetActive(false, 0.4f, true);
    plane.RePaint(nullptr);
    EXPECT_EQ(plane.Control, nullptr);
    EXPECT_EQ(hides, 2); // not attached: once per change, directly
    EXPECT_FLOAT_EQ(plane.Alpha, 0.4f);
    EXPECT_TRUE(plane.IgnoreMouse);
    EXPECT_FALSE(plane.Hidden);
}

TEST(PlaneDefaults, FreshPlaneAndSetActive)
{
    Plane plane;
    EXPECT_EQ(plane.Name(), "init");
    EXPECT_EQ(plane.Rect(), IRECT(0, 0, 100, 100));
    EXPECT_EQ(plane.ParamIdx, -1);
    EXPECT_TRUE(plane.Layered && plane.DrawEnabled && plane.DrawStyleEnabled);
    // With the last argument false, deactivating hides the plane.
    plane.SetActive(false, 0.f, false);
    EXPECT_TRUE(plane.Hidden);
    // Activating shows the plane again and sets Alpha to 1, whatever the alpha argument is.
    plane.SetActive(true, 0.f, true);
    EXPECT_FALSE(plane.Hidden);
    EXPECT_FLOAT_EQ(plane.Alpha, 1.f);
    EXPECT_FALSE(plane.IgnoreMouse);
}

TEST_F(DrawFixture, HidingAnAttachedPlaneCallsItsHideFunctionTwice)
{
    plane.Attach(&editor.G(), -1);
    int hides = 0;
    plane.HideFunc = [&](bool) { ++hides; };
    // When attached, one Hide call reaches HideFunc twice, and the control reports itself hidden.
    plane.Hide(true);
    EXPECT_EQ(hides, 2);
    EXPECT_TRUE(plane.Control->IsHidden());
}

TEST(PlaneCopy, CopiesOfAConstructedPlaneKeepTheTreeIntact)
{
    Hub hub;
    hub.LayoutMan = std::make_unique<LayoutManager>(&hub);
    LayoutManager& layouts = *hub.LayoutMan;
    std::vector<Plane> planes(1);
    planes[0].ConstructAndRegister(&hub, "P:Row0", -1, nullptr, nullptr, nullptr, true);
    // Growing the vector copies the plane and destroys the original.
    for (int i = 1; i < 8; ++i)
        planes.emplace_back();
    int hides = 0;
    planes[0].HideFunc = [&](bool) { ++hides; };
    // The root still holds exactly one child, and it is the copy's layout.
    ASSERT_EQ(layouts.Root->Children.size(), 1u);
    EXPECT_EQ(layouts.Root->Children[0].lock(), planes[0].Layout);
    // The layout's HideCallback points at the copy's HideFunc, not at the destroyed original's.
    EXPECT_EQ(planes[0].Layout->HideCallback, &planes[0].HideFunc);
}

} // namespace
} // namespace ZADRIX::test

namespace ZADRIX::test
{
namespace
{

TEST_F(DrawFixture, DragResizeFreezesToTheLayerWithOccasionalRefreshes)
{
    plane.Attach(&editor.G(), -1);
    editor.Frame();
    ASSERT_EQ(ownDraws, 1);
    // During a drag resize the plane is marked dirty on every 16 ms frame for two seconds; renders
    // records the times at which the callback actually ran.
    editor.G().StartDragResize();
    std::vector<int64_t> renders;
    int last = ownDraws;
    for (int t = 0; t < 2000; t += 16)
    {
        editor.nowMs += 16;
        plane.Control->SetDirty(false, -1);
        editor.Frame();
        if (ownDraws != last) renders.push_back(t);
        last = ownDraws;
    }
    // Once on entering, then every 100 to 300 ms of its own period.
    ASSERT_GE(renders.size(), 2000u / 300u);
    ASSERT_LE(renders.size(), 2000u / 100u + 2u);
    // Gaps are checked from the third render on, and the bounds leave about one 16 ms frame of
    // slack around 100 and 300 ms.
    for (size_t i = 2; i < renders.size(); ++i)
    {
        EXPECT_GE(renders[i] - renders[i - 1], 96);
        EXPECT_LE(renders[i] - renders[i - 1], 316);
    }
    editor.G().EndDragResize();
    const int beforeEnd = ownDraws;
    plane.Control->SetDirty(false, -1);
    editor.Frame();
    plane.Control->SetDirty(false, -1);
    editor.Frame();
    // Of the two dirty frames after the resize ends, only the first draws.
    EXPECT_EQ(ownDraws, beforeEnd + 1); // once more when the drag ends
}

} // namespace
} // namespace ZADRIX::test

namespace ZADRIX::test
{
namespace
{

TEST_F(DrawFixture, ClipMaskShowsTheLayerOnlyWhereTheMaskIsOpaque)
{
    // Radius 0 keeps rounded corners from cutting into the mask. The mask is the left half, 100 to
    // 200, plus the bottom 10 px, 190 to 200.
    plane.Style.Radius = 0.f;
    plane.HasClipMask = true;
    plane.ClipMaskFunc = [](IGraphics& g, const IRECT& r)
    { g.FillRect(COLOR_BLACK, r.GetFromLeft(r.W() / 2)); };
    plane.ExtraClipMaskFuncs.push_back([](IGraphics& g, const IRECT& r)
                                       { g.FillRect(COLOR_BLACK, r.GetFromBottom(10)); });
    plane.Attach(&editor.G(), -1);
    editor.Frame();
    // Left half inside the mask: the style color shows.
    EXPECT_EQ(editor.Pixel(150, 150), IColor(255, 50, 50, 50));
    // Right half outside the mask: black shows.
    EXPECT_EQ(editor.Pixel(250, 150), IColor(255, 0, 0, 0));
    // y 195 is in the bottom strip, so the style shows in the right half too.
    EXPECT_EQ(editor.Pixel(250, 195), IColor(255, 50, 50, 50));
}

// A plane whose picture holds marks (dots with a drop shadow) over a gradient, in its own layer.
struct PartFixture : ::testing::Test
{
    void SetUp() override
    {
        editor.Open(COLOR_BLACK);
        plane.ConstructAndRegister(&editor.hub, "P:Part", -1, &kRect, nullptr, nullptr, true);
        plane.DrawStyleEnabled = false;
        plane.OwnFuncs.Draw.push_back(std::make_shared<DrawFunc>(
            [this](IGraphics& g, IControl&, Plane&, const IRECT& r)
            {
                ++draws;
                // Half transparent: what a part's drawing leaves of an older picture would show.
                g.FillRect(
                    IPattern::CreateLinearGradient(
                        r.L, r.T, r.R, r.B, {{IColor(128, 0, 0, 255), 0.f}, {IColor(128, 255, 0, 0), 1.f}}),
                    r);
                for (const Mark& m : marks)
                {
                    if (!m.shown) continue;
                    g.StartLayer(nullptr, r);
                    g.FillCircle(COLOR_WHITE, m.x, m.y, 8.f);
                    ILayerPtr dot = g.EndLayer();
                    g.ApplyLayerDropShadow(dot, IShadow(COLOR_BLACK, 4.f, 2.f, 2.f, 0.7f, true));
                    g.DrawLayer(dot);
                }
            }));
        plane.Attach(&editor.G(), -1);
        editor.Frame();
    }
    // What a mark at (x, y) may change: the dot, its shadow's offset and blur.
    static IRECT MarkArea(float x, float y) { return IRECT(x, y, x, y).GetPadded(24.f); }
    // The back buffer's pixels as packed 32-bit values, for comparing one frame against another.
    std::vector<uint32_t> Picture() { return PixelsOf(editor.G().GetBackBuffer()); }

    struct Mark
    {
        float x, y;
        bool shown;
    };
    static constexpr IRECT kRect{100.f, 100.f, 400.f, 300.f};
    HeadlessEditor editor;
    Plane plane;
    // The second mark starts hidden, so the "shown" case can reveal it.
    std::vector<Mark> marks{{150.f, 150.f, true}, {300.f, 250.f, false}};
    int draws = 0;
};

// A part of a plane repainted alone gives the picture a repaint of all of it gives, and only that
// part of the window is painted: after a mark moves (its old and new place repainted), after a mark
// shows and after it hides; parts asked for before one frame add up.
TEST_F(PartFixture, APartRepaintedAloneGivesTheWholeRepaintsPicture)
{
    struct Case
    {
        const char* name;
        // Changes the marks and asks for the parts they changed.
        std::function<void(PartFixture&)> change;
    } cases[] = {
        {"moved",
         [](PartFixture& f)
         {
             const IRECT before = MarkArea(f.marks[0].x, f.marks[0].y);
             f.marks[0].x += 40.f;
             f.plane.RePaintArea(before.Union(MarkArea(f.marks[0].x, f.marks[0].y)));
         }},
        {"shown",
         [](PartFixture& f)
         {
             f.marks[1].shown = true;
             f.plane.RePaintArea(MarkArea(f.marks[1].x, f.marks[1].y));
         }},
        {"hidden",
         [](PartFixture& f)
         {
             f.marks[0].shown = false;
             f.plane.RePaintArea(MarkArea(f.marks[0].x, f.marks[0].y));
         }},
        {"moved twice before a frame",
         [](PartFixture& f)
         {
             for (int step = 0; step < 2; ++step)
             {
                 const IRECT before = MarkArea(f.marks[1].x, f.marks[1].y);
                 f.marks[1].y -= 30.f;
                 f.plane.RePaintArea(before.Union(MarkArea(f.marks[1].x, f.marks[1].y)));
             }
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change(*this);
        const int drawsBefore = draws;
        IRECTList painted;
        // painted receives the screen areas this frame actually painted.
        editor.G().OnFrame(&painted);
        EXPECT_EQ(draws, drawsBefore + 1);
        ASSERT_EQ(painted.Size(), 1);
        // The painted area must stay under half of the plane's 300 by 200, so it is a part and not
        // the whole plane.
        EXPECT_LT(painted.Get(0).W() * painted.Get(0).H(), 0.5f * kRect.W() * kRect.H())
            << "a part is painted";
        const std::vector<uint32_t> part = Picture();
        plane.RePaint(nullptr);
        editor.Frame();
        // A whole repaint must match the partial picture to within 1 per channel.
        EXPECT_LE(LargestDifference(part, Picture()), 1);
    }
}

// A whole repaint asked for with a part, before or after it, repaints all of the plane.
TEST_F(PartFixture, AWholeRepaintTakesInAPart)
{
    for (const bool wholeFirst : {true, false})
    {
        SCOPED_TRACE(wholeFirst);
        marks[0].x += 10.f;
        // This change lies outside the part, so only a whole repaint shows it, and the comparison
        // fails if only the part was painted.
        marks[1].shown = !marks[1].shown; // outside the part
        if (wholeFirst) plane.RePaint(nullptr);
        plane.RePaintArea(MarkArea(marks[0].x, marks[0].y).Union(MarkArea(marks[0].x - 10.f, marks[0].y)));
        if (!wholeFirst) plane.RePaint(nullptr);
        IRECTList painted;
        editor.G().OnFrame(&painted);
        ASSERT_EQ(painted.Size(), 1);
        // The single painted rect covers all of kRect, whether the whole repaint was asked for
        // before or after the part.
        EXPECT_TRUE(painted.Get(0).Contains(kRect));
        const std::vector<uint32_t> whole = Picture();
        plane.RePaint(nullptr);
        editor.Frame();
        EXPECT_LE(LargestDifference(whole, Picture()), 1);
    }
}

TEST(Animation2Test, SpreadingRestartsWithTwoKeys)
{
    ANI_Spreading spreading;
    // The 250 ms duration becomes the animation's Length once it starts.
    spreading.Duration = 250.0;
    spreading.Anim.AddKey({5.0}, 99.0); // a first key's time counts as 0
    EXPECT_DOUBLE_EQ(spreading.Anim.Total, 0.0);
    // Starting the animation replaces the single key with two keys, clears Done and stamps a
    // nonzero StartTime.
    spreading.StartAnimation();
    ASSERT_EQ(spreading.Anim.Keys.size(), 2u);
    EXPECT_EQ(spreading.Anim.Length, 250);
    EXPECT_FALSE(spreading.Anim.Done);
    EXPECT_NE(spreading.Anim.StartTime, 0);
}

} // namespace
} // namespace ZADRIX::test
