// The size of the main display, for limits that depend on the screen.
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

} // namespace ZADRIX
