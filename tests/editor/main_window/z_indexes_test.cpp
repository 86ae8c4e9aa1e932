// The main window's drawing layers on a headless editor: where planes land in the control list,
// what the markers do with the mouse and with the frame loop.
#include "editor/main_window/z_indexes.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "../../ui/headless_editor.h"
#include "ui/plane_graphics.h"

namespace ZADRIX::test
{
namespace
{

struct LayersTest : ::testing::Test
{
    // Construct binds the layers to the editor's hub; no marker sits in the control list until a
    // test attaches it.
    LayersTest() { layers.Construct(&editor.hub); }

    // Markers are attached in BottomUp order, the order whose positions the first test expects to
    // rise.
    void AttachMarkers()
    {
        for (zIndexes::ZIndex* layer : layers.BottomUp())
            layer->Attach(editor.G());
    }
    int Index(const Plane& p) { return ControlPosition(editor.G(), p); }

    HeadlessEditor editor;
    zIndexes layers;
};

TEST_F(LayersTest, RandomInsertionsKeepEveryPlaneBetweenItsMarkerAndTheOneBelow)
{
    editor.Open();
    AttachMarkers();
    const auto order = layers.BottomUp();
    struct Placed
    {
        std::unique_ptr<Plane> plane;
        int layer;
    };
    std::vector<Placed> placed;
    // The fixed seed keeps the 200 insertions and the moves the same on every run.
    std::mt19937 random(33);
    for (int i = 0; i < 200; ++i)
    {
        const int layer = static_cast<int>(random() % zIndexes::kCount);
        auto plane = std::make_unique<Plane>();
        plane->ConstructAndRegister(&editor.hub, "P" + std::to_string(i), -1, nullptr, nullptr, nullptr,
                                    false);
        AttachInto(editor.G(), *plane, *order[static_cast<size_t>(layer)]);
        placed.push_back({std::move(plane), layer});
        // Now and then a plane already placed is attached again, into another layer.
        if (i % 7 == 3)
        {
            Placed& again = placed[random() % placed.size()];
            again.layer = static_cast<int>(random() % zIndexes::kCount);
            AttachInto(editor.G(), *again.plane, *order[static_cast<size_t>(again.layer)]);
        }
    }
    for (int k = 1; k < zIndexes::kCount; ++k)
        EXPECT_LT(order[static_cast<size_t>(k - 1)]->Position(editor.G()),
                  order[static_cast<size_t>(k)]->Position(editor.G()))
            << order[static_cast<size_t>(k)]->Name;
    for (const Placed& p : placed)
    {
        const int at = Index(*p.plane);
        // Each plane must sit below its own marker and above the marker of the layer beneath;
        // layer 0 has no lower bound.
        EXPECT_LT(at, order[static_cast<size_t>(p.layer)]->Position(editor.G()));
        if (p.layer > 0)
        {
            EXPECT_GT(at, order[static_cast<size_t>(p.layer - 1)]->Position(editor.G()));
        }
    }
    // Within a layer, the later attachment is drawn above the earlier one.
    Plane first, second;
    first.ConstructAndRegister(&editor.hub, "first", -1, nullptr, nullptr, nullptr, false);
    second.ConstructAndRegister(&editor.hub, "second", -1, nullptr, nullptr, nullptr, false);
    AttachInto(editor.G(), first, layers.ZI_SIDEPANEL);
    AttachInto(editor.G(), second, layers.ZI_SIDEPANEL);
    // Together with the next check, this shows AttachInto puts a plane directly under its layer's
    // marker, above everything attached to that layer earlier.
    EXPECT_EQ(Index(second), Index(first) + 1);
    EXPECT_EQ(layers.ZI_SIDEPANEL.Position(editor.G()), Index(second) + 1);
}

TEST_F(LayersTest, APlaneAttachedBeforeItsMarkerIsAppended)
{
    editor.Open();
    layers.ZI_UNDERWORKAREA.Attach(editor.G());
    Plane early;
    early.ConstructAndRegister(&editor.hub, "early", -1, nullptr, nullptr, nullptr, false);
    // With its marker missing, the plane has nowhere to land inside the layer, so it is expected
    // at the end of the control list.
    AttachInto(editor.G(), early, layers.ZI_MENU); // the menu's marker is not attached yet
    EXPECT_EQ(layers.ZI_MENU.Position(editor.G()), -1);
    EXPECT_EQ(Index(early), editor.G().NControls() - 1);
}

TEST_F(LayersTest, MarkersPassTheMouseToThePlanesBelow)
{
    editor.Open();
    Plane below;
    below.ConstructAndRegister(&editor.hub, "below", -1, nullptr, nullptr, nullptr, false);
    int presses = 0;
    below.RemoteFuncs.MouseDown.push_back(std::make_shared<MouseFunc>(
        [&](IControl&, Plane&, const IRECT&, float, float, const IMouseMod&) { ++presses; }));
    AttachMarkers();
    AttachInto(editor.G(), below, layers.ZI_UNDERWORKAREA);
    // The markers are attached above the plane and cover the point pressed, so one counted press
    // shows they let the mouse through.
    editor.Press(600.f, 250.f);
    editor.Release(600.f, 250.f);
    EXPECT_EQ(presses, 1);
}

TEST_F(LayersTest, MarkersFollowTheWindowAndAskForNoFrameOfTheirOwn)
{
    editor.Open();
    AttachMarkers();
    editor.Frame(); // the first frame paints the newly attached controls
    IRECTList painted;
    // Passing a list collects the areas that need painting; an empty list means the markers mark
    // nothing dirty after the first frame.
    editor.G().OnFrame(&painted);
    EXPECT_EQ(painted.Size(), 0) << "an idle frame paints nothing";

    // Both the hub's bounds rectangle and the graphics size are changed, and every marker's plane
    // must then match 800 x 400.
    editor.hub.Master->PlugBoundsRect->Rect = IRECT(0.f, 0.f, 800.f, 400.f);
    editor.G().Resize(800, 400, 1.f, false);
    for (zIndexes::ZIndex* layer : layers.BottomUp())
        EXPECT_EQ(layer->ZPlane.Rect(), IRECT(0.f, 0.f, 800.f, 400.f)) << layer->Name;
}

} // namespace
} // namespace ZADRIX::test
