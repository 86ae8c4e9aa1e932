#include "devices/tool/tool_editor.h"

#include "devices/chain/device_frame_editor.h"
#include "devices/effect_common/effect_editor.h"

namespace ZADRIX
{

namespace
{
// A wrench.
const char* const kWrenchSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="603" height="603" viewBox="0 0 603 603">)"
    R"(<path d="M520 70 A150 150 0 0 0 340 240 L90 490 A40 40 0 0 0 146 546 L396 296 A150 150 0 0 0 566 116 )"
    R"(L470 212 L400 200 L390 130 Z" fill="#fff"/>)"
    R"(</svg>)";
} // namespace

PelvonarTool::PelvonarTool() = default;
PelvonarTool::~PelvonarTool() = default;

void PelvonarTool::ConstructEditor()
{
    mEditor = std::make_unique<ToolEditor>(*this);
    mEditor->Construct();
}

void ToolEditor::Construct()
{
    Device.mFrame->mDeviceIconDrawFunc = [](IGraphics& g, const IRECT& r)
    { DrawEmbeddedSVG(g, r, "WrenchSVG", kWrenchSVG, 1.f); };
}

} // namespace ZADRIX
