// The filter's and the multiband's views in the chain's editor: what they draw reaches the screen.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "../chain_editor/editor_fixture.h"
#include "devices/filter/filter_editor.h"
#include "devices/multiband/multiband_editor.h"

namespace ZADRIX
{
namespace
{

using test::EditorFixture;

// Pixels of the rectangle, every second one each way, within a little of the colour.
int PixelsOfColor(const EditorFixture& f, const IRECT& r, const IColor& color)
{
    // Each sampled pixel counts when the absolute differences of its red, green and blue from the
    // colour add up to less than 40; the comparison is a bool, so it adds 0 or 1. Sampling starts
    // one pixel inside each edge and steps by two, so a rectangle from 0 to 200 wide gives 99
    // samples per row.
    int n = 0;
    for (int y = static_cast<int>(r.T) + 1; y < static_cast<int>(r.B) - 1; y += 2)
        for (int x = static_cast<int>(r.L) + 1; x < static_cast<int>(r.R) - 1; x += 2)
        {
            const IColor p = f.editor.Pixel(x, y);
            n += std::abs(p.R - color.R) + std::abs(p.G - color.G) + std::abs(p.B - color.B) < 40;
        }
    return n;
}

// Each case adds one device type to a fresh editor and lays it out. It then finds that device's
// view and requires more than 50 sampled pixels near one of the view's curve colours inside the
// view's rectangle.
TEST(DeviceViews, TheSelectedDevicesResponseIsSeen)
{
    struct Case
    {
        const char* name;
        // Returns the added device, or null, which fails the case.
        PelvonarDevice* (*add)(EditorFixture&);
        const Plane* (*view)(PelvonarDevice&);
        const char* color; // of one of the view's curves
    };
    const Case cases[] = {
        {"filter: the keyboard does not cover the response",
         [](EditorFixture& f) { return f.main.AddDevice<PelvonarFilter>(-1, nullptr, true); },
         [](PelvonarDevice& d) -> const Plane*
         { return static_cast<PelvonarFilter*>(d.mDeviceObject)->mFilterView.get(); },
         "#00ff99"},
        {"multiband: no background hides the bands",
         [](EditorFixture& f) { return f.main.AddDevice<PelvonarMultiband>(-1, nullptr, true); },
         [](PelvonarDevice& d) -> const Plane*
         { return static_cast<PelvonarMultiband*>(d.mDeviceObject)->mBandView.get(); },
         "#00ffd4"},
    };
    for (const Case& c : cases)
    {
        // A new fixture per case, so one case's device and layout cannot add pixels to the next
        // case's count.
        EditorFixture f;
        f.main.RegisterDeviceType<PelvonarFilter>();
        f.main.RegisterDeviceType<PelvonarMultiband>();
        // The editor is opened before the device is added and laid out after it, so the view has a
        // rectangle when it is read.
        f.Open();
        PelvonarDevice* device = c.add(f);
        ASSERT_NE(device, nullptr) << c.name;
        f.Layout();
        const Plane* view = c.view(*device);
        ASSERT_NE(view, nullptr) << c.name;
        const IRECT r = view->Rect();
        // A view wider than 100 pixels gives enough samples for the 50-pixel threshold to mean
        // something.
        ASSERT_GT(r.W(), 100.f) << c.name;
        EXPECT_GT(PixelsOfColor(f, r, IColor::FromColorCodeStr(c.color)), 50) << c.name;
    }
}

} // namespace
} // namespace ZADRIX
