/*
 * Finds the pixel size of the monitor a window is on, or of the main display, and turns it,
 * together with the desktop's font resolution, into a window scale. Monitor lookup uses the RandR
 * 1.5 monitor list with a predicate, and falls back to the whole default screen. The resolution
 * comes from the Xft.dpi resource, else from the XSettings manager. ScaleForScreen gives the
 * desktop's resolution priority, so the screen size matters only where the desktop reports none.
 */
#include "framework/x11/x11_display.h"

#include "framework/x11/x11_xsettings.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>

namespace ZADRIX
{

namespace
{

// The first monitor that `accept` takes; false when RandR is missing or none is taken.
template <class Accept> bool MonitorSize(Display* d, int& width, int& height, Accept accept)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Fails without the extension, and also on servers below 1.5, where the monitor list does not
    // exist.
    if (!XRRQueryExtension(d, &eventBase, &errorBase)) return false;
    // Monitors arrived with RandR 1.5.
    if (!XRRQueryVersion(d, &major, &minor) || major < 1 || (major == 1 && minor < 5)) return false;
    int count = 0;
    // Only active monitors are listed; the array must be freed with XRRFreeMonitors on every path,
    // which the single return below keeps.
    XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
    if (!monitors) return false;
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
    {
        // Monitors with no size are skipped; the loop stops at the first accepted one in the
        // server's order.
        if (monitors[i].width <= 0 || monitors[i].height <= 0 || !accept(monitors[i])) continue;
        width = monitors[i].width;
        height = monitors[i].height;
        found = true;
    }
    XRRFreeMonitors(monitors);
    return found;
}

// The monitor marked primary; false when RandR is missing or none is marked.
bool PrimaryMonitorSize(Display* d, int& width, int& height)
{
    return MonitorSize(d, width, height, [](const XRRMonitorInfo& m) { return m.primary != 0; });
}

void MainDisplaySize(Display* d, int& width, int& height)
{
    if (PrimaryMonitorSize(d, width, height)) return;
    const int screen = DefaultScreen(d);
    width = DisplayWidth(d, screen);
    height = DisplayHeight(d, screen);
}

} // namespace

void GetMainDisplaySize(int& width, int& height)
{
    // Zeroed first so a missing X server leaves the documented 0 x 0.
    width = height = 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    MainDisplaySize(d, width, height);
    XCloseDisplay(d);
}

void GetWindowDisplaySize(Display* d, unsigned long window, int& width, int& height)
{
    width = height = 0;
    if (!d) return;
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    Window child = 0;
    // Maps the window's centre into root coordinates and picks the monitor that contains it;
    // window 0, a failed query or no matching monitor all fall through to the main display.
    if (window && XGetWindowAttributes(d, window, &attributes) &&
        XTranslateCoordinates(d, window, DefaultRootWindow(d), attributes.width / 2, attributes.height / 2,
                              &x, &y, &child) &&
        MonitorSize(d, width, height,
                    [x, y](const XRRMonitorInfo& m)
                    { return x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height; }))
        return;
    MainDisplaySize(d, width, height);
}

float ScaleForScreen(int width, int height, double xftDpi)
{
    constexpr double kMaxDpi = 480.0; // beyond this a resolution is taken as a mistake
    // For example 144 dpi gives 1.5; 96 dpi or less, or above 480, falls through to the size rule.
    if (xftDpi > 96.0 && xftDpi <= kMaxDpi) return static_cast<float>(xftDpi / 96.0);
    if (width <= 0 || height <= 0) return 1.f;
    // 1536 x 864 is 1200 x 500 points over four fifths of the width and about three fifths of the
    // height of a 16:9 screen.
    const float fit = std::min(static_cast<float>(width) / 1536.f, static_cast<float>(height) / 864.f);
    // For example 1920 x 1080 gives min(1.25, 1.25) = 1.25, while 3840 x 2160 gives 2.5, clamped
    // to 2.
    return std::clamp(fit, 1.f, 2.f);
}

double ReadXftDpi(Display* d)
{
    if (!d) return 0.0;
    double dpi = 0.0;
    if (const char* resources = XResourceManagerString(d))
    {
        // Xrm must be initialised before a database is built from the resource string.
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(resources))
        {
            char* type = nullptr;
            XrmValue value;
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
                dpi = std::strtod(value.addr, nullptr);
            XrmDestroyDatabase(db);
        }
    }
    return dpi > 0.0 ? dpi : ReadXSettingsDpi(d);
}

float ReadWindowScale(Display* d, unsigned long window)
{
    if (!d) return 1.f;
    int width = 0, height = 0;
    GetWindowDisplaySize(d, window, width, height);
    return ScaleForScreen(width, height, ReadXftDpi(d));
}

float ReadMainDisplayScale()
{
    // Uses a short-lived connection of its own, closed before returning.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1.f;
    int width = 0, height = 0;
    MainDisplaySize(d, width, height);
    const float scale = ScaleForScreen(width, height, ReadXftDpi(d));
    XCloseDisplay(d);
    return scale;
}

} // namespace ZADRIX
