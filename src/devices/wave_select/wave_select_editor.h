#pragma once

#include "devices/wave_select/wave_select_model.h"
#include "ui/plane.h"

namespace ZADRIX
{

// The wave select device in the editor: the grab plane over the designer's chain view, on which
// the four handles and the cut markers are drawn and dragged.
class WaveSelectEditor
{
  public:
    explicit WaveSelectEditor(PelvonarWaveSelector& device) : Device(device) {}
    void Construct();

    void UpdateBounds();
    void RePaint();
    // The plane's top, the zero line, the handles' half width and the fraction-to-pixel map.
    double Top() const;
    double ZeroLine() const;
    double HalfWidth() const;
    double PixelOf(double fraction) const;
    void Draw(IGraphics& g);

    PelvonarWaveSelector& Device;
    Plane mGrabPlane; // "SELECT:P_WaveGrab"
};

} // namespace ZADRIX
