#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/graphics/icontrol.h"
#include "ui/plane.h"

namespace ZADRIX
{

// The plane spanning the whole editor. Its node's rectangle is the editor's area and its child
// node PlugBoundsRect ("<name>:PlugBounds") the area the main window is laid out in; the overlays
// hang under the plane's node and measure the editor by it. While attached, a listener control
// above it hears every resize and rescale of the editor and runs EditorResizeFunc, which the
// instrument's construction sets.
class PlugMaster
{
  public:
    // An invisible control that only passes the editor's resize and rescale on.
    class PlugBoundsListener : public IControl
    {
      public:
        explicit PlugBoundsListener(Hub* hub);
        void OnRescale() override;
        void OnResize() override;
        void Draw(IGraphics&) override {}

      private:
        void Notify();
        Hub* ListenerHub;
    };

    // The arguments are those of Plane::ConstructAndRegister; Construct follows at once.
    PlugMaster(Hub* hub, const std::string& name, int paramIdx = -1, const IRECT* rect = nullptr,
               const PlaneStyle* style = nullptr, LayoutRect* parent = nullptr, bool registerNode = true,
               bool reserved = false);
    PlugMaster(const PlugMaster&) = delete;
    PlugMaster& operator=(const PlugMaster&) = delete;

    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved);
    // The plane has no behaviour of its own.
    void RemoteFunctions() {}
    // A new control for the plane at list position z of g (negative: on top), with a new listener
    // appended above it.
    void Attach(IGraphics& g, int z);

    // The editor's text unit times size: a quarter of the shorter side of the largest
    // 100 : 618.034 box inside PlugBoundsRect.
    float GetTextSize(float size = 1.f) const;
    LayoutRect& Node() const { return *MasterPlane.Layout; }

    Hub* HubPtr = nullptr;
    Plane MasterPlane;
    std::shared_ptr<LayoutRect> PlugBoundsRect = LayoutRect::Make();
    std::function<void()> EditorResizeFunc;
};

// Sets up the plane of a whole-editor overlay (tooltips, context menu): registered
// under the PlugMaster's node, so it measures the editor by it, drawn on every frame
// and without a style of its own. The service adds its callbacks and flags.
void ConstructOverlay(Plane& overlay, Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                      const PlaneStyle* style);

// Shorter side of the largest box of proportions 100 : 618.034 inside rect:
// the unit that sizes tooltip text, cursor arrows and similar marks.
float ReferenceLength(const IRECT& editor);

} // namespace ZADRIX
