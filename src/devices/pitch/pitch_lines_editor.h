#pragma once

#include <string>

#include "devices/pitch/pitch_lines.h"
#include "devices/pitch/pitch_model.h"
#include "ui/plane.h"

namespace ZADRIX
{

struct Hub;

// An overlay plane of the pitch device over the work area: the lines object draws the semitone
// grid, labelled on the keyboard strip; the handle object draws the static value as a line that is
// dragged up and down or reset with a double click.
class PelvonarPitch::PitchLines : public PitchLinesModel
{
  public:
    void Construct(Hub* hub, const std::string& name, PelvonarPitch* pitch);
    void RemoteFunctions();
    void Attach(IGraphics& g, int z);

    // The events of the plane, in editor coordinates.
    void Draw(IGraphics& g);
    void Press(float x, float y);
    void Drag(float dY, const IMouseMod& mod);
    void Release();
    void Hover(float x, float y);
    void Double(float x, float y);

    Hub* HubPtr = nullptr;
    Plane mPlane; // name + ":PL_PitchLines"
    PelvonarPitch* Device = nullptr;
    IRECT Area;       // the pitch area, from the device's layout
    IRECT HandleRect; // where the handle can be grabbed, from its last drawing
    bool IsHandle = false;
    bool Grabbing = false;
    bool Hovering = false;

  private:
    double Semitones() const;
    void RePaint();
    void SetIgnoreMouse(bool ignore);
};

} // namespace ZADRIX
