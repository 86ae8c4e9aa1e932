// The layout node of the area the main window is laid out in: every plane of the window hangs
// below it, and every resize of the editor moves it first.
#pragma once

#include "ui/layout_manager.h"

namespace ZADRIX
{

struct Hub;

// Null without a hub or before the editor-wide plane exists.
LayoutRect* PlugBounds(Hub* hub);
// Its rectangle; the editor's bounds when there is no such node.
IRECT PlugBoundsArea(Hub* hub);

} // namespace ZADRIX
