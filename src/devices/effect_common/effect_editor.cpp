#include "devices/effect_common/effect_editor.h"

#include <algorithm>
#include <cstring>

#include "devices/chain/chain_window_editor.h"
#include "devices/chain/device_automation_editor.h"
#include "devices/chain/device_context.h"
#include "devices/chain/pelvonar_device.h"
#include "foundation/drawing/image_drawing.h"
#include "framework/graphics/igraphics.h"
#include "theme/palette/palette.h"
#include "ui/hub.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

ZadrixColor* PaletteColorOf(const ChainWindow* window, const char* key)
{
    if (!window || !window->Colors || !key) return nullptr;
    const std::size_t row = PaletteRowOf(key);
    if (row >= kPaletteRows.size()) return nullptr;
    return &window->Colors->ForRow(row);
}

void LinkLaneColor(DeviceAutomation& lane, const EffectLaneSpec& spec)
{
    if (!lane.mEditor || !spec.ColorKey) return;
    const ChainWindow* window = lane.mMain ? lane.mMain->Window : nullptr;
    if (ZadrixColor* color = PaletteColorOf(window, spec.ColorKey)) lane.mEditor->mLineColor.Alias = color;
}

float TextUnit(const Hub* hub)
{
    return hub && hub->Master ? hub->Master->GetTextSize() : 10.f;
}

ISVG LoadEmbeddedSVG(IGraphics& g, const char* name, const char* text)
{
    if (!text) return {};
    ISVG svg = g.LoadSVG(name, text, static_cast<int>(std::strlen(text)), "px", 72.f);
    float w = 0.f, h = 0.f;
    if (svg.IsValid() && svg.W() == 0.f && svg.GetIntrinsicSize(w, h)) svg.SetContainerSize(w, h);
    return svg;
}

void DrawEmbeddedSVG(IGraphics& g, const IRECT& rect, const char* name, const char* text, float scale,
                     float ax, float ay)
{
    const ISVG svg = LoadEmbeddedSVG(g, name, text);
    if (!svg.IsValid()) return;
    DrawSVGScaledAndPositioned(g, rect, svg, nullptr, scale, ax, ay);
}

std::shared_ptr<Plane> AddPlaneRow(PelvonarDevice& device, const std::string& id, double height)
{
    auto plane = std::make_shared<Plane>();
    if (const VarTable::VarPtr row = device.mLaneTable.AddVar(id, plane, -1, nullptr, false, false))
        row->HeightFactor = height;
    plane->ConstructAndRegister(device.mHub, id, -1, nullptr, nullptr, nullptr, false);
    plane->DrawStyleEnabled = false;
    return plane;
}

void RepaintLaneTable(PelvonarDevice& device)
{
    Plane& table = device.mLaneTable.TablePlane;
    if (!table.Hidden) table.RePaint(nullptr);
}

void DrawInRoundedSquare(IGraphics& g, const IRECT& square, float radius,
                         const std::function<void()>& content)
{
    g.StartLayer(nullptr, square);
    content();
    const ILayerPtr drawn = g.EndLayer();
    g.StartLayer(nullptr, square);
    g.FillRoundRect(IPattern(IColor(255, 0, 0, 0)), square, radius);
    const ILayerPtr mask = g.EndLayer();
    ClipLayerMask(g, drawn, mask, nullptr, nullptr);
}

IColor ScaledColor(const IColor& c, float f)
{
    auto channel = [f](int v) { return std::clamp(static_cast<int>(static_cast<float>(v) * f), 0, 255); };
    return IColor(c.A, channel(c.R), channel(c.G), channel(c.B));
}

} // namespace ZADRIX
