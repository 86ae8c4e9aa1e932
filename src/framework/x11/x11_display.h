// The size of the main display, for limits that depend on the screen.
#pragma once

namespace ZADRIX
{

// Width and height in device pixels of the primary monitor, or of the whole default
// screen when no monitor is marked primary; both 0 (unknown) without an X server.
// This is the main display, not necessarily the one holding the editor.
void GetMainDisplaySize(int& width, int& height);

} // namespace ZADRIX
