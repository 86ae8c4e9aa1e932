// What the sampler's and the tool's editors share: the four read-outs (Start, End, Speed, Pitch)
// that show and edit the sample modifier, the Reset and Inv buttons with their row's layout, and
// the sample control plane over the work area that draws the handles of the placed audio, turns
// drags on them into modifier edits and passes every other gesture on to the gain curve or, with
// the right button, to the view.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curves/bezier_chain.h"
#include "curves/editor/curve_editor.h"
#include "devices/samples/sample_modifier.h"
#include "framework/graphics/igraphics_structs.h"
#include "ui/plane.h"
#include "ui/tables/var_table.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

class PelvonarDevice;
class IGraphics;
class IControl;

class SampleEditing
{
  public:
    enum Readout : int
    {
        kStart = 0,
        kEnd,
        kSpeed,
        kPitch,
        kReadoutCount
    };

    enum AdjustMode : int
    {
        kNone = 0,
        kMoveSample = 1,
        kCropStart = 2,
        kCropEnd = 3,
        kPlaceStart = 4,
        kPlaceEnd = 5
    };

    // What differs between the two devices: whether there is audio to edit (the sampler's
    // library sample; the tool always has its input), the reset, the refresh of the rows, and the
    // look of the read-outs' text entry.
    struct Hooks
    {
        std::function<bool()> HasSample = [] { return true; };
        std::function<void()> Reset = [] {};
        std::function<void()> UpdateControls = [] {};
        std::function<IText()> EntryStyle;
    };

    // prefix: the device's type name ("SAMPLE", "Tool"), which names the pitch row and the planes.
    SampleEditing(PelvonarDevice& device, SampleModifier& modifier, CurveEditor& curve, BezierChain& gain,
                  const std::string& prefix);

    // --- read-outs ---
    // Adds the four read-out rows to the device's lane table with the row style.
    void AddReadoutRows(const PlaneStyle& rowStyle);
    std::string ReadoutText(Readout r) const;
    // The steps of a gesture on a read-out (dY in pixels, downwards positive).
    void ReadoutPress(Readout r);
    void ReadoutDrag(Readout r, float dY, const IMouseMod& mod);
    void ReadoutRelease(Readout r, bool dragged, const IMouseMod& mod);
    // A completed text entry; false (and the device unmarked) when the text holds no usable number.
    bool ReadoutEntry(Readout r, const std::string& text);
    // The host's rate (the program's before the host told it, else the modifier's unit rate).
    double HostRate() const;
    // The milliseconds of output samples at the host's rate: the work area's.
    double SamplesToMs(double samples) const;
    // The milliseconds of the modifier's units and back: the read-outs', the same at every rate.
    static double UnitsToMs(double units);
    static double MsToUnits(double ms);
    // Samples at the host's rate per unit of the modifier: what turns the view's distances into
    // the modifier's.
    double SamplesPerUnit() const;
    double SpeedPercent() const;
    double PitchCents() const;

    // --- buttons ---
    // Reset and Inv with the button look, their tooltips and their presses.
    void ConstructButtons(const PlaneStyle& buttonStyle);
    // Lays buttons out from left to right in the row: each but the last a third of the width,
    // the gaps a tenth of the height, the last up to the right edge.
    static void LayoutButtonRow(const IRECT& row, const std::vector<Plane*>& buttons);
    void ToggleInvert();

    // --- the sample control plane and its handles ---
    void ConstructControlPlane(const IRECT& start);
    float Unit() const;
    // The zero line, the middle of the band below it and the bottom of the device's oscillogram.
    void Band(float& y0, float& yM, float& yB) const;
    // The visible part of the time axis in pixels.
    void VisibleRange(float& vL, float& vR) const;
    // Pixel x of a data position on the chain view's time axis.
    float DataToPixel(double data) const;
    IRECT GetSamplePosRect() const;
    void SetSampleAdjustMode(float x, float y);
    void UpdateHandleGeometry();
    void DrawHandles(IGraphics& g);
    void DrawAdjusterTriangles(IGraphics& g, float x);
    void UpdateBezierBounds();
    void HandleHover(IControl& c, float x, float y, const IMouseMod& mod);
    // What the handle under the pointer does, as its tool tip.
    void ShowHandleToolTip() const;
    void HandlePress(IControl& c, float x, float y, const IMouseMod& mod);
    void HandleDrag(IControl& c, float x, float y, float dX, float dY, const IMouseMod& mod);
    void HandleRelease(IControl& c, float x, float y, const IMouseMod& mod);
    void HandleDouble(IControl& c, float x, float y, const IMouseMod& mod);
    void HandleLeave() { sampleAdjustMode = kNone; }

    // Repaints the device's table, the control plane and the gain curve.
    void RepaintEdited();

    PelvonarDevice& Device;
    SampleModifier& Modifier;
    CurveEditor& Curve;
    BezierChain& Gain;
    const std::string Prefix;
    Hooks Callbacks;

    double startEditMs = 0, endEditMs = 0, speedEditPercent = 0, pitchEditSemitones = 0;
    IText ReadoutTextStyle;
    std::array<std::weak_ptr<VarTable::Var>, kReadoutCount> ReadoutRows;

    Button ResetButton;
    Button InvertButton;

    Plane ControlPlane; // "<prefix>:P_SampleControl"
    int sampleAdjustMode = kNone;
    bool adjusting = false;
    bool trimPending = false;
    float sampleLeftPx = 0.f, sampleRightPx = 0.f;
    double leftOverflowPx = 0.0, rightOverflowPx = 0.0;
    float handleHalfWidth = 0.f;
    IRECT sampleBodyRect, cropStartZone, cropEndZone, placeStartZone, placeEndZone;

  private:
    void ApplyReadout(Readout r, double value, bool leftDown);
    void InstallReadout(Plane& plane, Readout r);
    Plane* CurvePlane() { return &Curve.CurvePlane; }
    // The plane that scrolls and zooms the view with the right button; null without a view.
    Plane* ViewPlane() const;
    void ForwardToCurve(int event, IControl& c, float x, float y, const IMouseMod& mod);
};

// "Start: ", "End: " and "Speed: " values: two decimals, zeros kept.
std::string ReadoutNumber(double value);

} // namespace ZADRIX
