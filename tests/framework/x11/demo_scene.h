// A small scene of framework controls that exercises the whole editor path
// (drawing, fonts, clicks, drags, wheel, keys, text entry, drops) in the X11
// window tests.
#pragma once

#include "framework/graphics/igraphics.h"

namespace ZADRIX
{

// Runs what an editor's layout function runs first (corner resizer, fonts, panel
// background), then attaches the demonstration controls. `paramIdx` binds the knob
// to a host parameter (kNoParameter: unbound).
void AttachDemoScene(IGraphics& g, int paramIdx = kNoParameter);

// Tags of the demonstration controls, for scripted tests.
enum EDemoTag
{
    kDemoTagKnob = 1,
    kDemoTagButton,
    kDemoTagList,
    kDemoTagEntry,
    kDemoTagDrop,
    kDemoTagKeys
};

} // namespace ZADRIX
