#pragma once

#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

// Built-in line icons of the file browsers, drawn in the given colour. Each
// result stays valid until the same function is called again.
const char* SVGStr_Folder(IColor color);    // 820 x 500
const char* SVGStr_NewFolder(IColor color); // a folder with a plus
const char* SVGStr_Close(IColor color);
const char* SVGStr_Magnifier(IColor color);
const char* SVGStr_Loudness(IColor color);
const char* SVGStr_Chip(IColor color); // 140 x 141

} // namespace ZADRIX
