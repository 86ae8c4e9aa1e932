// What the editors of the effect devices share: palette links of their lanes, embedded icons, the
// view rows of their lane tables and the rounded square their curve views are clipped to.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "curves/editor/curve_editor.h"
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
class BezierChain;
struct ChainViewPort;
struct ChainWindow;
struct Hub;

// The curve colour of the devices that draw their own curve over the work area (line and points).
inline constexpr const char* kDeviceCurveColor = "#0075EC";

// The window and the view port a device's planes lie in; null in a chain without an editor.
const ChainWindow* ChainWindowOf(const PelvonarDevice& device);
ChainViewPort* ChainViewPortOf(const PelvonarDevice& device);

// A device's own curve over the chain view (the envelope's amplitude, the tool's gain): built under
// id over the view's data plane without a style of its own, in the device curve colour with its
// doubled highlight. Right-button gestures and the wheel over it scroll and zoom the view, as
// anywhere else over the view, and leaving it drops its hovered point.
void ConstructDeviceCurve(PelvonarDevice& device, CurveEditor& curve, BezierChain& chain,
                          const std::string& id);

// Shows plane only inside the device's work area.
void ClipToWorkArea(PelvonarDevice& device, Plane& plane);

// At full weight the curve shows its points and takes the mouse; below it fades, drops its
// selection and lets the mouse through.
void SetDeviceCurveWeight(CurveEditor& curve, BezierChain& chain, float weight);

// The palette colour of a key given as text, or null without a palette or for an unknown key.
ZadrixColor* PaletteColorOf(const ChainWindow* window, const char* key);
// The colour a device draws with for a palette key: the key's first colour, followed through its
// links, or fallback in a chain without a window.
IColor PaletteFirstColor(const PelvonarDevice& device, const char* key, const IColor& fallback);
// before + text + after, appended in place: GCC 12 misreads the literal-first operator+ as an
// overlapping copy in optimised builds.
std::string Framed(const char* before, const std::string& text, const char* after);

// The value tags of a device's curve: label colours from the palette's tag keys, shown while the
// window's labels are on (both the point tags and the tag under the pointer).
void SetupDeviceCurveTags(PelvonarDevice& device, CurveEditor& curve);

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
