#pragma once

#include "curves/editor/curve_editor.h"
#include "devices/sampler/sample_editing_editor.h"
#include "devices/tool/tool_model.h"

namespace ZADRIX
{

// The tool in the editor: its title icon, its gain curve over the placed signal, the handles of
// the placed signal on the work area, and its rows: an empty name row, the four read-outs and the
// Inv and Reset buttons, all shared with the sampler's editor.
class ToolEditor
{
  public:
    explicit ToolEditor(PelvonarTool& device);
    void Construct();

    void UpdateVT_Controls();
    void Attach(IGraphics* g, int z);
    void Remove();
    void UpdateBounds();
    void SetControlsDrawWeight(float weight);

    PelvonarTool& Device;
    CurveEditor mCurve; // "Tool:BezierChain"
    SampleEditing Editing;
    std::shared_ptr<Plane> ButtonRow; // "Tool:PL_ButtonRow0"
    std::weak_ptr<VarTable::Var> NameRow, ButtonRow0;
};

} // namespace ZADRIX
