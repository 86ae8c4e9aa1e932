#pragma once

#include "ui/plane.h"

namespace ZADRIX
{

// The plane spanning the whole editor. Its node's rectangle is the editor's
// area; the overlays hang under it and measure the editor by it. The editor
// construction adds its resize behaviour.
class PlugMaster
{
  public:
    PlugMaster(Hub* hub, const std::string& name);

    // The editor's text-size unit: a quarter of the shorter side of the
    // largest 100 : 618.034 box that fits the editor.
    float GetTextSize() const;
    LayoutRect& Node() const { return *MasterPlane.Layout; }

    Plane MasterPlane;
};

// Sets up the plane of a whole-editor overlay (tooltips, context menu): registered
// under the PlugMaster's node, so it measures the editor by it, drawn on every frame
// and without a style of its own. The service adds its callbacks and flags.
void ConstructOverlay(Plane& overlay, Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                      const PlaneStyle* style);

// Shorter side of the largest box of proportions 100 : 618.034 inside rect:
// the unit that sizes tooltip text, cursor arrows and similar marks.
float ReferenceLength(const IRECT& editor);

} // namespace ZADRIX
