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

// Shorter side of the largest box of proportions 100 : 618.034 inside rect:
// the unit that sizes tooltip text, cursor arrows and similar marks.
float ReferenceLength(const IRECT& editor);

} // namespace ZADRIX
