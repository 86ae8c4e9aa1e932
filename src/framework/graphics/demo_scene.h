// A small scene of controls that shows the whole editor path working (drawing,
// fonts, clicks, drags, wheel, keys, text entry, drops) until the real editor
// exists. The plug-in's stand-in layout function attaches it.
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
