// A page of the stand-in editor with a curve to edit: a pitch-like curve over the
// oscillogram of a kick, a keyboard up the side that points snap to, and a draw
// adjuster that switches the curve's editing on and off. It lives while the
// editor is open and is shown over the stand-in scene on request.
#pragma once

#include <cstdint>
#include <vector>

#include "curves/bezier_chain.h"
#include "curves/data_pixel_bridge.h"
#include "curves/editor/curve_editor.h"
#include "curves/editor/data_drawer.h"
#include "curves/editor/draw_adjuster.h"
#include "ui/plane.h"
#include "ui/widgets/button.h"
#include "ui/widgets/keyboard.h"

namespace ZADRIX
{

class IGraphics;
struct Hub;

class CurvePage
{
  public:
    // The curve's points outlive the page, so a reopened editor shows the last edits.
    CurvePage(Hub& hub, BezierChain& chain);
    CurvePage(const CurvePage&) = delete;
    CurvePage& operator=(const CurvePage&) = delete;

    // Attaches every plane on top of what the editor holds, hidden.
    void Attach(IGraphics& g);
    // Shown by the owner's page button, hidden by the page's own "Back".
    void Show(bool show);
    bool IsShown() const { return Shown; }
    // The curve's idle work: its updates, its tags and a simplify gesture's fits.
    void OnIdle();

  private:
    void Build();
    void ApplyAdjuster();

    Hub& PageHub;
    bool Shown = false;

    Plane Background;
    Button Back;

    // One second of a kick at 48 kHz under the curve.
    int32_t Samples = 48000;
    std::vector<double> Kick;
    DataPixelBridge WaveBridge;
    Plane Wave;
    DataDrawer Drawer;
    bool WaveOn = true;

    int32_t Notes = 132;
    DataPixelBridge KeyBridge;
    KeyBoard Keys;

    BezierChain& Chain;
    CurveEditor Curve;

    Plane AdjusterPlane;
    DrawAdjuster Adjuster;
    DrawAdjuster::PictureFunc AdjusterPicture;
};

} // namespace ZADRIX
