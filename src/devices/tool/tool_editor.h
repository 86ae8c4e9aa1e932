#pragma once

#include "devices/tool/tool_model.h"

namespace ZADRIX
{

// The tool in the editor: its title icon. Its rows, buttons, gain curve and placement handles are
// the sampler's read-outs and handles, which come with the sampler's editor.
class ToolEditor
{
  public:
    explicit ToolEditor(PelvonarTool& device) : Device(device) {}
    void Construct();

    PelvonarTool& Device;
};

} // namespace ZADRIX
