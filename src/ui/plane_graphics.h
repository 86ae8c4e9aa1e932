#pragma once

#include <memory>

#include "framework/graphics/icontrol.h"
#include "ui/layer_system.h"
#include "ui/plane.h"

namespace ZADRIX
{

// The framework control that shows one plane while the editor is open. It has
// no behaviour of its own: every event and draw goes to the plane's
// dispatchers. The graphics context owns it; it owns the plane's cached layers.
class Plane::Graphics : public IControl
{
  public:
    Graphics(Plane* plane, const IRECT& bounds, int paramIdx);
    ~Graphics() override;

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    bool OnKeyDown(float x, float y, const IKeyPress& key) override;
    bool OnKeyUp(float x, float y, const IKeyPress& key) override { return false; }
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnDrop(const char* str) override;
    void OnDropMultiple(const std::vector<const char*>& paths) override;
    void OnRescale() override;
    void OnResize() override;
    void Draw(IGraphics& g) override;
    bool IsDirty() override;

    // Cuts the link to the plane, which is going away before this control.
    void ReleaseOwner() { OwnerPlane = nullptr; }
    // Asks for a frame that paints `area` of the window (within the control), not all of the control.
    void MarkDirty(const IRECT& area);

    Plane* OwnerPlane = nullptr; // the plane outlives the link
    std::shared_ptr<LayerStack> Stack;
    LayerSystem Layers;
    bool SkipNextDrag = false;

  private:
    bool Blocked() const { return !OwnerPlane || OwnerPlane->Disabled; }
    void MarkDirtyIfAttached();
};

} // namespace ZADRIX
