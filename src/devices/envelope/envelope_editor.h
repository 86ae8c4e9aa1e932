#pragma once

#include <string>

#include "curves/editor/curve_editor.h"
#include "devices/envelope/envelope_model.h"

namespace ZADRIX
{

// The envelope's planes in the editor: its amplitude curve over the chain view, with the chain
// view's zoom and scroll, and the curve's value label.
class EnvelopeEditor
{
  public:
    // The level-and-time row of the label for a pointer at height y over a view whose centre line
    // is centreY and whose full scale lies fullScale pixels from it, at time ms.
    static TagSystem::Tag::Row LevelRow(double centreY, double fullScale, double y, double ms);
    // The pitch row of the label: the note and frequency at pitch-curve height p (clamped to
    // 0..1) on a keyboard from note lo to note hi, coloured by the frequency.
    static TagSystem::Tag::Row PitchRow(double p, double lo, double hi, double concertPitch);

    explicit EnvelopeEditor(PelvonarEnvelope& device);
    void Construct();

    void UpdateBounds();
    void SetControlsDrawWeight(float weight);
    // The label at the pixel position the tag system chose.
    TagSystem::Tag Label(Point p) const;

    PelvonarEnvelope& Device;
    CurveEditor mCurve; // "ENV:BezierChain"
};

} // namespace ZADRIX
