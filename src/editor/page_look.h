#pragma once

#include <cstdint>
#include <string>

#include "curves/data_pixel_bridge.h"
#include "ui/plane_style.h"

namespace ZADRIX
{

// What the stand-in window's pages share: their text colour, their buttons'
// look, and a data view that spans its rectangle without margins.
inline const IColor kPageText(255, 230, 230, 230);

inline PlaneStyle PageButtonLook(const std::string& text, const IColor& color)
{
    PlaneStyle style(0.25f, color, IBlend());
    style.Text = text;
    style.TextColor = ZadrixColor(kPageText);
    style.TextStyle.mFGColor = kPageText;
    style.ContentScale = 0.7f;
    return style;
}

inline void SetFullDataView(DataPixelBridge& bridge, const IRECT& rect, int32_t* size)
{
    bridge.Construct();
    bridge.DataSize = size;
    bridge.StartMargin = bridge.EndMargin = 0.f;
    bridge.SetRect(rect);
    bridge.InitView(false, false);
}

} // namespace ZADRIX
