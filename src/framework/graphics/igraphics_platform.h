// What the graphics context asks of the window system it is shown in. The X11
// editor view implements it; a headless context has none.
#pragma once

#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

class IGraphicsPlatform
{
  public:
    virtual ~IGraphicsPlatform() = default;
    // The context's size or scale changed: resize the window and back buffer.
    virtual void PlatformResize() {}
    virtual void PlatformHideMouseCursor(bool hide, bool lock) {}
    // Warp the pointer (editor units), used when a locked hidden cursor is shown again.
    virtual void PlatformMoveMouseCursor(float x, float y) {}
    virtual void PlatformReleaseMouseCapture() {}
    // The text entry opened or closed: take or return the keyboard focus.
    virtual void PlatformTextEntryFocus(bool focus) {}
    virtual bool PlatformInitiateExternalFileDragDrop(const char* path, const IRECT& iconBounds)
    {
        return false;
    }
    // The size in device pixels of the display that holds the window; false when unknown.
    virtual bool PlatformDisplaySize(int& width, int& height) { return false; }
};

} // namespace ZADRIX
