// The platform window scale from the screen's size and the desktop's font resolution.
#include <gtest/gtest.h>

#include "framework/x11/x11_display.h"

namespace ZADRIX
{
namespace
{

TEST(WindowScale, FollowsTheDesktopsResolutionElseTheScreensSize)
{
    struct Case
    {
        int width, height;
        double dpi;
        float scale;
    } const cases[] = {
        // No resolution reported, or the 96 dpi every server reports by default: the screen decides.
        {1920, 1080, 0.0, 1.25f},
        {1920, 1080, 96.0, 1.25f},
        {2560, 1440, 0.0, 2560.f / 1536.f},
        {3840, 2160, 0.0, 2.f},
        {3840, 2160, 96.0, 2.f},
        {7680, 4320, 0.0, 2.f}, // never above the scale the drawing is made for
        {1366, 768, 0.0, 1.f},  // never below one device pixel a point
        {1400, 800, 0.0, 1.f},
        {3440, 1440, 0.0, 2560.f / 1536.f}, // a wide screen: its height decides
        {1920, 1200, 0.0, 1.25f},
        {0, 0, 0.0, 1.f}, // unknown
        {-1, 1080, 0.0, 1.f},
        // The desktop's own scale wins, on any screen.
        {1920, 1080, 144.0, 1.5f},
        {3840, 2160, 192.0, 2.f},
        {3840, 2160, 120.0, 1.25f},
        {1366, 768, 192.0, 2.f},
        // Below or at 96 dpi, or past any real screen, it says nothing.
        {1920, 1080, 72.0, 1.25f},
        {1920, 1080, 5000.0, 1.25f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ScaleForScreen(c.width, c.height, c.dpi), c.scale)
            << c.width << " x " << c.height << " at " << c.dpi << " dpi";

    // The first opening, 1200 x 500 points, on the common screens.
    struct Opening
    {
        int width, height, atLeastW, atLeastH;
    } const openings[] = {{1920, 1080, 1500, 625}, {2560, 1440, 2000, 833}, {3840, 2160, 2400, 1000}};
    for (const Opening& o : openings)
    {
        const float s = ScaleForScreen(o.width, o.height, 0.0);
        EXPECT_GE(1200.f * s, static_cast<float>(o.atLeastW)) << o.width << " x " << o.height;
        EXPECT_GE(500.f * s, static_cast<float>(o.atLeastH)) << o.width << " x " << o.height;
    }
}

} // namespace
} // namespace ZADRIX
