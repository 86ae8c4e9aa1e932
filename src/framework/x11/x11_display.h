// The size of the main display, for limits that depend on the screen, and the platform window scale
// that follows from the screen.
#pragma once

struct _XDisplay;

namespace ZADRIX
{

// Width and height in device pixels of the primary monitor, or of the whole default
// screen when no monitor is marked primary; both 0 (unknown) without an X server.
// This is the main display, not necessarily the one holding the editor.
void GetMainDisplaySize(int& width, int& height);

// Width and height in device pixels of the monitor that holds the centre of `window` on the
// open connection `display`; the main display's when no monitor holds it. Both 0 when unknown.
void GetWindowDisplaySize(_XDisplay* display, unsigned long window, int& width, int& height);

// The platform window scale for a screen of width x height device pixels whose desktop reports the
// font resolution xftDpi (0 when it reports none). The editor's sizes are points, drawn for two
// device pixels a point. A resolution above 96 dpi is the desktop's own scale: xftDpi / 96. Where the
// desktop reports none (absent, or 96 and below), the scale follows the screen's size, so that the
// first opening (1200 x 500 points) is legible and takes about four fifths of the screen's width:
// min(width / 1536, height / 864), never below 1 nor above the 2 the drawing is made for; 1 while
// the screen is unknown.
float ScaleForScreen(int width, int height, double xftDpi);

// The font resolution the desktop reports: the resources' Xft.dpi, else the XSettings manager's
// Xft/DPI; 0 when neither says.
double ReadXftDpi(_XDisplay* display);

// The platform window scale of the monitor that holds the centre of `window` (the main display's
// when no monitor holds it) on the open connection `display`.
float ReadWindowScale(_XDisplay* display, unsigned long window);

// The platform window scale of the main display, on a connection of its own (before the editor's
// window exists); 1 without an X server.
float ReadMainDisplayScale();

} // namespace ZADRIX
