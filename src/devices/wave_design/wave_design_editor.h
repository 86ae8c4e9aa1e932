#pragma once

#include "curves/editor/curve_editor.h"
#include "devices/wave_design/wave_design_model.h"

namespace ZADRIX
{

// The wave design device in the editor: its cycle's curve over the designer's chain view, with
// the chain view's zoom and scroll on the right button and the wheel.
class WaveDesignEditor
{
  public:
    static constexpr const char* kHighlightColor = "#FFB300";
    // The points are the line's colour darkened to this share.
    static constexpr float kPointShade = 0.7f;

    explicit WaveDesignEditor(PelvonarWaveDesigner& device);
    void Construct();

    void UpdateBounds();
    void SetControlsDrawWeight(float weight);

    PelvonarWaveDesigner& Device;
    CurveEditor mCurve; // "DESIGN:BezierChain"
};

} // namespace ZADRIX
