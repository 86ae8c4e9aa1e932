// The one-line preset control of the main window's header: the current preset's name (with a "*"
// once the sound changed), arrows that step to the previous or next preset of the browser's list
// and a button that saves the sound into the selected preset. The arrows and the button show only
// under the mouse; clicks leave requests that the preset manager's idle step serves.
#pragma once

#include <string>

#include "ui/plane.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

class PresetManager;
struct Hub;
class IGraphics;

class PresetRemoteControl
{
  public:
    PresetRemoteControl() = default;
    PresetRemoteControl(const PresetRemoteControl&) = delete;
    PresetRemoteControl& operator=(const PresetRemoteControl&) = delete;

    void Construct(PresetManager* owner, Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved);
    // Lays the strip out in its main plane; the name display gives way to a hovered arrow.
    void SetBounds(bool shrinkLeft, bool shrinkRight);
    // Attaches the five controls from z on. A negative z puts them all on top, in order: a strip
    // that lies under every other control could be neither seen nor clicked.
    void Attach(IGraphics* g, int z);
    void Remove(IGraphics* g);
    // The text the name display shows: the name, with "*" before it while the sound is altered, or
    // the notice of a load the manager refused.
    std::string DisplayText() const;
    // What a cut display text stands for, told on hover: the notice, or the name without the star.
    std::string FullText() const;
    // Redraws the name display (after a load, a delete or a restore).
    void RePaintName();

    Hub* HubPtr = nullptr;
    bool NameIsCut = false; // the last drawing had to shorten the name
    bool HasName = false;   // the work preset's name is not "-"; set by the idle step
    std::string ShownText;  // what the name display last drew
    PresetManager* Owner = nullptr;
    Plane MainPlane;
    Button PrevButton;
    Button NextButton;
    Plane NameDisplay;
    Button SaveButton;
};

} // namespace ZADRIX
