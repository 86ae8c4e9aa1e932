// The editor's size limits as numbers: the part of the resize rules that needs no window.
#pragma once

namespace ZADRIX
{

// Limits a requested editor size in place: no taller than wide, at least 600 x 250, and at most
// 95 % of a display of displayWidth x displayHeight device pixels at the window's scale (no upper
// limit where the display's size is unknown, zero or negative). True when the request met every
// limit already (then it is left untouched).
bool ConstrainEditorSize(int& width, int& height, int displayWidth, int displayHeight, float windowScale);

// The largest editor size 95 % of the display allows at the window's scale; 0 where unknown.
void DisplayLimits(int displayWidth, int displayHeight, float windowScale, int& limitWidth, int& limitHeight);

} // namespace ZADRIX
