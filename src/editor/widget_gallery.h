// A page of the stand-in editor that shows every widget at work: buttons,
// knobs, sliders, keyboards, the time grid with its floating label over a view
// with a decibel scale, the equaliser's linear decibel scale and the credits
// panel. It lives while the editor is open and is shown over the stand-in
// scene on request.
#pragma once

#include <cstdint>
#include <memory>

#include "curves/data_pixel_bridge.h"
#include "ui/plane.h"
#include "ui/widgets/button.h"
#include "ui/widgets/decibel_scale.h"
#include "ui/widgets/grid_lines.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/knob.h"
#include "ui/widgets/lib_credits.h"
#include "ui/widgets/slider_ui.h"

namespace ZADRIX
{

class IGraphics;
struct Hub;

class WidgetGallery
{
  public:
    explicit WidgetGallery(Hub& hub);
    WidgetGallery(const WidgetGallery&) = delete;
    WidgetGallery& operator=(const WidgetGallery&) = delete;

    // Attaches every plane on top of what the editor holds, hidden.
    void Attach(IGraphics& g);
    // Shown by the owner's page button, hidden by the page's own "Back".
    void Show(bool show);
    bool IsShown() const { return Shown; }

  private:
    void Build();
    void DrawView(IGraphics& g, const IRECT& r);
    void DrawEqualiser(IGraphics& g, const IRECT& r);

    Hub& GalleryHub;
    bool Shown = false;

    Plane Background;
    Button Back, Toggle, Switch, Disabled;
    Knob Attack, Decay, Sustain, Steps;
    SliderUI Horizontal, Vertical;
    double SliderValue = 0.3;

    // The view: one second of data under the time grid, with decibel lines.
    int32_t ViewSamples = 44100;
    double ViewOrigin = 0.0;
    DataPixelBridge ViewBridge;
    Plane View;
    DecibelScale ViewScale;
    GridLines Grid;

    // The pitch keyboard beside the view, zoomed onto the middle octaves.
    int32_t PitchNotes = 132;
    DataPixelBridge PitchBridge;
    KeyBoard PitchKeys;

    // An equaliser-like panel: linear decibels over a horizontal keyboard.
    Plane Equaliser;
    DecibelScaleLinear EqualiserScale;
    int32_t EqualiserNotes = 48;
    DataPixelBridge EqualiserBridge;
    KeyBoard EqualiserKeys;

    KeyBoard PianoKeys;
    LibCredits Credits;
};

} // namespace ZADRIX
