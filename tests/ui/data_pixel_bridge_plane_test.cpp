#include <gtest/gtest.h>

#include "ui/data_pixel_bridge_plane.h"
#include "ui/headless_editor.h"
#include "ui/plane.h"

namespace ZADRIX::test
{
namespace
{

// The bridge's own plane drives it: a drag with the left button pans and zooms, the
// release reports the change, a double click returns to the initial view.
TEST(DataPixelBridgePlane, PointerEventsReachTheBridge)
{
    HeadlessEditor editor;
    editor.Open();
    DataPixelBridge bridge;
    DataPixelBridgePlane bridgePlane(bridge);
    int32_t length = 1000;
    int changes = 0;
    bridge.ViewChangedByUserFunc = [&] { ++changes; };
    const IRECT rect(100, 100, 600, 200);
    bridgePlane.Construct(&editor.hub, "DPB:Test", -1, &rect, nullptr, nullptr, true, false);
    bridge.DataSize = &length;
    bridge.InitView(false, false);
    bridgePlane.BridgePlane->Attach(&editor.G(), -1);
    EXPECT_EQ(bridge.GetRect(), rect);
    EXPECT_NEAR(bridge.DataStartPixel(), 150, 1e-3);

    const double grabbed = bridge.PixelToData(300);
    editor.Press(300, 150);
    editor.Drag(320, 160, 20, 10);
    editor.Drag(350, 160, 30, 0);
    EXPECT_NEAR(bridge.PixelToData(350), grabbed, 0.05);
    EXPECT_NEAR(bridge.CurrentView.Z, 0.8 * 1.1, 1e-6);
    editor.Release(350, 160);
    EXPECT_EQ(changes, 1);

    editor.G().OnMouseDblClick(300, 150, IMouseMod(true));
    EXPECT_NEAR(bridge.CurrentView.Z, 0.8, 1e-6);
    EXPECT_EQ(changes, 2);
    editor.Close();
}

} // namespace
} // namespace ZADRIX::test
