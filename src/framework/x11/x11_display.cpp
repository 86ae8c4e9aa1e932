#include "framework/x11/x11_display.h"

#include <X11/Xlib.h>

namespace ZADRIX
{

void GetMainDisplaySize(int& width, int& height)
{
    width = height = 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    const int screen = DefaultScreen(d);
    width = DisplayWidth(d, screen);
    height = DisplayHeight(d, screen);
    XCloseDisplay(d);
}

} // namespace ZADRIX
