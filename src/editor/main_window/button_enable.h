#pragma once

namespace ZADRIX
{

class Button;

// Whether the button takes clicks: its drawing switches to the disabled look and its control
// ignores the mouse while it is off.
void SetButtonEnabled(Button& button, bool enabled);

} // namespace ZADRIX
