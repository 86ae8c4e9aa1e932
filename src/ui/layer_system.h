#pragma once

#include <memory>
#include <vector>

#include "framework/graphics/igraphics_resources.h"
#include "framework/graphics/igraphics_structs.h"

namespace ZADRIX
{

class IGraphics;

// The cached layers of one control; destroying the control destroys them.
struct LayerStack
{
    std::vector<std::unique_ptr<ILayerPtr>> Slots;
};

// One cached offscreen layer of a control: drawn into only after it was
// invalidated or the framework refused it, otherwise blitted.
struct LayerSystem
{
    // True when the caller must draw the content: into a newly started layer, or into the kept
    // one within PendingArea only.
    bool StartLayer(IGraphics& g, const IRECT& rect);
    // Finishes a layer begun by StartLayer and keeps it in the slot.
    void EndLayer(IGraphics& g);
    void DrawLayer(IGraphics& g, const IBlend* blend, const IRECT* clip, const IRECT* target);
    void Invalidate(IGraphics* g);
    bool Usable(const IGraphics& g) const;
    ILayerPtr* Layer() const { return Slot; }

    IRECT LayerRect = IRECT::MakeNone();
    std::weak_ptr<LayerStack> StackRef;
    ILayerPtr* Slot = nullptr;
    bool LayerOpen = false;
    bool RedrawPending = false;
    // The part of a kept layer to draw again at the next StartLayer, while the rest stays; empty:
    // none. A whole redraw (RedrawPending, an invalidation) supersedes it.
    IRECT PendingArea;
};

} // namespace ZADRIX
