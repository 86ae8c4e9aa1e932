/*
 * Finds the main window's layout node through the hub's master and falls back to the editor's
 * bounds when there is none.
 */
#include "editor/main_window/window_bounds.h"

#include "ui/hub.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

LayoutRect* PlugBounds(Hub* hub)
{
    return hub && hub->Master ? hub->Master->PlugBoundsRect.get() : nullptr;
}

IRECT PlugBoundsArea(Hub* hub)
{
    if (LayoutRect* node = PlugBounds(hub)) return node->Rect;
    return EditorBounds(hub);
}

} // namespace ZADRIX
