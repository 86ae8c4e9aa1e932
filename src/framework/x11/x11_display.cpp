#include "framework/x11/x11_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace ZADRIX
{

namespace
{

// The monitor marked primary; false when RandR is missing or none is marked.
bool PrimaryMonitorSize(Display* d, int& width, int& height)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &eventBase, &errorBase)) return false;
    // Monitors arrived with RandR 1.5.
    if (!XRRQueryVersion(d, &major, &minor) || major < 1 || (major == 1 && minor < 5)) return false;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
    if (!monitors) return false;
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
    {
        if (!monitors[i].primary || monitors[i].width <= 0 || monitors[i].height <= 0) continue;
        width = monitors[i].width;
        height = monitors[i].height;
        found = true;
    }
    XRRFreeMonitors(monitors);
    return found;
}

} // namespace

void GetMainDisplaySize(int& width, int& height)
{
    width = height = 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    if (!PrimaryMonitorSize(d, width, height))
    {
        const int screen = DefaultScreen(d);
        width = DisplayWidth(d, screen);
        height = DisplayHeight(d, screen);
    }
    XCloseDisplay(d);
}

} // namespace ZADRIX
