// The size of the main display, for limits that depend on the screen.
#pragma once

namespace ZADRIX
{

// Width and height in device pixels of the default screen of the X display; both 0
// (unknown) without an X server. A multi-monitor screen reports its whole extent:
// the per-monitor query needs XRandR, which this build does not link.
void GetMainDisplaySize(int& width, int& height);

} // namespace ZADRIX
