/*
 * Caches a control's drawn content in an offscreen layer that sits in a slot of a LayerStack. Each
 * draw calls StartLayer, draws only when it returns true, then EndLayer stores the finished layer
 * and DrawLayer blits it. Invalidate, RedrawPending and PendingArea decide whether the next
 * StartLayer redraws everything, only a part, or nothing.
 */
#include "ui/layer_system.h"

#include "framework/graphics/igraphics.h"

namespace ZADRIX
{

bool LayerSystem::Usable(const IGraphics& g) const
{
    auto stack = StackRef.lock();
    // Usable needs the stack still alive, a slot, a layer in that slot and the graphics context
    // accepting that layer.
    return stack && Slot && *Slot && g.CheckLayer(*Slot);
}

bool LayerSystem::StartLayer(IGraphics& g, const IRECT& rect)
{
    LayerOpen = true;
    auto stack = StackRef.lock();
    // The slot is made once, on the first start while the stack lives; the stack owns it and Slot
    // only points at it.
    if (!Slot && stack)
    {
        stack->Slots.push_back(std::make_unique<ILayerPtr>());
        Slot = stack->Slots.back().get();
    }
    // A part of a layer that no longer lies where it is drawn cannot be drawn again alone.
    if (RedrawPending || (!PendingArea.Empty() && Usable(g) && (*Slot)->Bounds() != rect))
    {
        // A whole redraw invalidates the kept layer and drops any pending part, so the code below
        // can no longer resume the layer for just that part.
        if (Usable(g)) (*Slot)->Invalidate();
        RedrawPending = false;
        PendingArea = IRECT();
    }
    if (Usable(g))
    {
        // A usable layer with a pending part is resumed and the caller redraws only that area;
        // with no pending part the layer is reused as it is, nothing is drawn and LayerOpen is
        // cleared so EndLayer does nothing.
        if (!PendingArea.Empty())
        {
            g.ResumeLayer(std::move(*Slot), PendingArea);
            PendingArea = IRECT();
            return true;
        }
        PendingArea = IRECT();
        LayerOpen = false;
        return false;
    }
    // No usable layer: a new one is started over rect and the caller draws everything.
    PendingArea = IRECT();
    LayerRect = rect;
    g.StartLayer(nullptr, rect);
    return true;
}

void LayerSystem::EndLayer(IGraphics& g)
{
    if (!LayerOpen) return;
    ILayerPtr finished = g.EndLayer();
    // The finished layer is kept only while the stack still lives; otherwise it is discarded when
    // this call returns.
    if (Slot && StackRef.lock()) *Slot = std::move(finished);
    LayerOpen = false;
}

void LayerSystem::DrawLayer(IGraphics& g, const IBlend* blend, const IRECT* clip, const IRECT* target)
{
    if (!Usable(g)) return;
    if (clip) g.PathClipRegion(*clip);
    const ILayerPtr& layer = *Slot;
    // Blitted as it is when no target is given or the target matches the layer's bounds, otherwise
    // fitted into the target.
    if (!target || *target == layer->Bounds())
        g.DrawLayer(layer, blend);
    else
        g.DrawFittedLayer(layer, *target, blend);
}

void LayerSystem::Invalidate(IGraphics* g)
{
    // Without a context the request waits in RedrawPending for the next StartLayer; with one the
    // layer is invalidated now and the flag cleared.
    RedrawPending = true;
    PendingArea = IRECT();
    if (!g) return;
    if (Usable(*g)) (*Slot)->Invalidate();
    RedrawPending = false;
}

} // namespace ZADRIX
