#pragma once

#include "curves/editor/curve_editor.h"
#include "devices/tool/tool_model.h"

namespace ZADRIX
{

// The tool in the editor: its title icon and its gain curve over the placed signal on the work
// area. Its read-out rows, its Reset and Inv buttons and the placement handles are the sampler's,
// which come with the sampler's editor; until then the curve takes the mouse itself.
class ToolEditor
{
  public:
    explicit ToolEditor(PelvonarTool& device);
    void Construct();

    // The gain curve's rectangle: across the placed signal on the work-area time axis, from the
    // top of the device's work area down to the zero line of its oscillogram.
    IRECT GainCurveRect() const;
    void UpdateBounds();
    void SetControlsDrawWeight(float weight);

    PelvonarTool& Device;
    CurveEditor mCurve; // "Tool:BezierChain"
};

} // namespace ZADRIX
