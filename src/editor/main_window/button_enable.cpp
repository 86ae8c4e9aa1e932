/*
 * Switches a button on or off, keeping both flags, its blend, its control's disabled state and its
 * drawing in step.
 */
#include "editor/main_window/button_enable.h"

#include "ui/plane_graphics.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

void SetButtonEnabled(Button& button, bool enabled)
{
    // Returns without repainting when both flags already match.
    if (button.Enabled == enabled && button.Disabled == !enabled) return;
    button.Enabled = enabled;
    button.Disabled = !enabled;
    button.Style.Blend = enabled ? button.Blends[0] : button.Blends[1];
    if (button.Control) button.Control->SetDisabled(!enabled);
    button.RePaint(nullptr);
}

} // namespace ZADRIX
