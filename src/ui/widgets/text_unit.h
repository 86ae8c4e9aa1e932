#pragma once

#include "ui/hub.h"
#include "ui/plug_master.h"

namespace ZADRIX
{

// factor x the editor's text-size unit: from the whole-editor plane when the
// hub has one, else from the editor's size.
inline float TextUnit(const Hub* hub, float factor)
{
    if (hub && hub->Master) return factor * hub->Master->GetTextSize();
    const float w = hub ? hub->EditorWidth() : 1200.f;
    const float h = hub ? hub->EditorHeight() : 500.f;
    return factor * 0.25f * ReferenceLength(IRECT(0.f, 0.f, w, h));
}

} // namespace ZADRIX
