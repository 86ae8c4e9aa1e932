// What the devices that keep a wavetable panel (the oscillator, the distortion) share of it. Their
// wave preview row: the table in 3-D while the device's side panel is closed, its morphed wave while
// the panel shows the 3-D view itself, and a snap switch in its top-left corner; a press on the
// switch toggles the table's snapping, a press anywhere else opens or closes the side panel. And
// the panel's colours under the device's palette keys and its 3-D view kept in the device's text.
#pragma once

#include <string>

#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

class IGraphics;
class PelvonarDevice;
class WaveTableEditorGUI;
struct ChainWindow;
struct Hub;

namespace WavePreview
{

inline constexpr const char* kToolTip = "Opens or closes advanced options";

struct Look
{
    IColor Background;
    IColor Glow;        // the rim of the glow under the pointer
    IColor SnapMark;    // the snap switch's frame, fill and text
    float Radius = 0.f; // corner radius of the row's background
    // The flat wave's colour and width; null: the panel's own.
    const IColor* WaveColor = nullptr;
    const float* WaveWidth = nullptr;
};

// The snap switch's box: the row's top-left fifth in width and third in height, slightly inset.
IRECT SnapBox(const IRECT& row);

void Draw(IGraphics& g, const IRECT& row, WaveTableEditorGUI& panel, bool sidePanelOpen, bool hovered,
          const Look& look);
// A press at (x, y) in the row of device, whose panel is panel.
void Press(PelvonarDevice& device, WaveTableEditorGUI& panel, const IRECT& row, float x, float y);
// The pointer over the row: its tooltip.
void Over(PelvonarDevice& device, const IRECT& row, float x, float y);

// A device keeps its panel's 3-D view as stored text: StoreView writes the panel's view into it
// unless the text already holds that view (a click that moved nothing leaves it as it was);
// StoreViewAfterGestures does so after every release and double click on the 3-D view.
void StoreView(const WaveTableEditorGUI& panel, std::string& viewText);
void StoreViewAfterGestures(WaveTableEditorGUI& panel, std::string& viewText);

// Links the colours of a device's panel and its edit bar to the palette keys under prefix
// ("<prefix>.Expanded.BG", "<prefix>.Wave.Line", ...), and gives the menu the bar opens the keys'
// menu background and border each time it opens.
void LinkPanelColors(WaveTableEditorGUI& panel, const ChainWindow* window, Hub* hub,
                     const std::string& prefix);

} // namespace WavePreview

} // namespace ZADRIX
