/*
 * Gives the disperser's editor its one visual of its own, a title icon: building the editor sets
 * the device frame's icon function to draw an embedded wavy-line SVG at full scale.
 */
#include "devices/disperser/disperser_editor.h"

#include "devices/chain/device_frame_editor.h"
#include "devices/effect_common/effect_editor.h"

namespace ZADRIX
{

namespace
{
// One wavy line whose waves crowd towards the right, as a dispersed band does.
const char* const kDisperserSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="52" height="14" viewBox="0 0 52 14">)"
    R"(<path d="M1 7 C6 1 11 1 16 7 S24 13 28 7 S34 1 37 7 S41 13 43 7 S46 2 48 7 S50 11 51 7" fill="none" )"
    R"(stroke="#fff" stroke-width="1"/>)"
    R"(</svg>)";
} // namespace

PelvonarDisperser::PelvonarDisperser() = default;
PelvonarDisperser::~PelvonarDisperser() = default;

void PelvonarDisperser::ConstructEditor()
{
    mEditor = std::make_unique<DisperserEditor>(*this);
    mEditor->Construct();
}

void DisperserEditor::Construct()
{
    // The frame is dereferenced, so it must exist before the editor is built.
    Device.mFrame->mDeviceIconDrawFunc = [](IGraphics& g, const IRECT& r)
    { DrawEmbeddedSVG(g, r, "DisperserSVG", kDisperserSVG, 1.f); };
}

} // namespace ZADRIX
