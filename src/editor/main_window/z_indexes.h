// The main window's drawing layers. The graphics context draws its controls in list order and
// hit-tests them from the top; seven invisible marker planes stand in that list bottom layer
// first, and every other plane of the window goes in directly below the marker of its layer, so
// the window keeps one stable order while devices come and go.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "framework/graphics/igraphics_structs.h"
#include "ui/plane.h"

namespace ZADRIX
{

class IGraphics;
struct Hub;

class zIndexes
{
  public:
    class ZIndex
    {
      public:
        // The marker: unregistered, no style, ignores the mouse, always dirty, covering the window.
        void Construct(Hub* hub, std::string name, IColor color, float number);
        // A new control for the marker, on top of g's list (the layers go on bottom layer first).
        void Attach(IGraphics& g);
        // The index of the marker's control in g's list; -1 when it is not there.
        int Position(const IGraphics& g) const;

        float FlashOffset = 0.f; // the layer's number; orders nothing
        Plane ZPlane;            // its identifier is the layer's name
        std::string Name;
        IColor Color{255, 0, 0, 0}; // tells the layers apart when debugging
        Hub* HubPtr = nullptr;
    };

    static constexpr int kCount = 7;

    void Construct(Hub* hub);
    // The layers from the bottom of the control list to the top: the order they are attached in.
    std::array<ZIndex*, kCount> BottomUp();

    // In order of declaration (construction), top layer first.
    ZIndex ZI_OPTIONS;
    ZIndex ZI_MENU;
    ZIndex ZI_MASTEROUT;
    ZIndex ZI_SIDEPANEL;
    ZIndex ZI_ABOVEWORKAREA;
    ZIndex ZI_WORKAREA;
    ZIndex ZI_UNDERWORKAREA;
};

// The index of the plane's control in g's list: a linear search, -1 when g has no such control.
int ControlPosition(const IGraphics& g, const Plane& plane);

// Gives the plane a new control and puts it into the layer, directly below the layer's marker (on
// top when the marker is not in g's list).
void AttachInto(IGraphics& g, Plane& plane, const zIndexes::ZIndex& layer);

} // namespace ZADRIX
