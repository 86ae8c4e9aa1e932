// What the editors of the effect devices share: palette links of their lanes, embedded icons, the
// view rows of their lane tables and the rounded square their curve views are clipped to.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "devices/chain/device_automation.h"
#include "devices/effect_common/effect_lanes.h"
#include "framework/graphics/igraphics_resources.h"
#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"

namespace ZADRIX
{

class IGraphics;
class IControl;
class PelvonarDevice;
struct ChainWindow;
struct Hub;

// The palette colour of a key given as text, or null without a palette or for an unknown key.
ZadrixColor* PaletteColorOf(const ChainWindow* window, const char* key);

// Links the curve colour of a lane's editor to the palette key of its spec (when it has one).
void LinkLaneColor(DeviceAutomation& lane, const EffectLaneSpec& spec);

// U, the editor's text unit (the size every handle, line and label is measured in); 10 without one.
float TextUnit(const Hub* hub);

// An embedded SVG (kept under name in the graphics context) with its own size as its container.
ISVG LoadEmbeddedSVG(IGraphics& g, const char* name, const char* text);

// Draws an embedded SVG icon (kept under name in the graphics context) fitted into rect, scaled
// about its centre and placed by the fractions ax, ay.
void DrawEmbeddedSVG(IGraphics& g, const IRECT& rect, const char* name, const char* text, float scale,
                     float ax = 0.5f, float ay = 0.5f);

// A plane appended as a row of the device's lane table, height normal rows tall, registered under
// id and drawn only by its callbacks.
std::shared_ptr<Plane> AddPlaneRow(PelvonarDevice& device, const std::string& id, double height);

// Repaints the device's lane table (with the view rows in it) unless it is hidden.
void RepaintLaneTable(PelvonarDevice& device);

// Draws content in one layer over square and shows it only inside the rounded square of corner
// radius, through a second layer used as the mask.
void DrawInRoundedSquare(IGraphics& g, const IRECT& square, float radius,
                         const std::function<void()>& content);

// A colour with red, green and blue multiplied by f, each kept within 0..255.
IColor ScaledColor(const IColor& c, float f);

} // namespace ZADRIX
