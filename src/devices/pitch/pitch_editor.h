#pragma once

#include "devices/pitch/pitch_lines_editor.h"
#include "devices/pitch/pitch_model.h"

namespace ZADRIX
{

// The pitch device's planes in the editor: the semitone grid and the static-value handle over the
// work area, the Pitch curve's colours and semitone snap, and the title icon.
class PitchEditor
{
  public:
    // The curve's colour and its highlight (doubled, clamped).
    static constexpr const char* kCurveColor = "#d027a3";

    explicit PitchEditor(PelvonarPitch& device) : Device(device) {}
    void Construct();

    void Attach(IGraphics& g);
    void Remove();
    void UpdateBounds();
    void SetControlsDrawWeight(float weight);
    // The rectangle the grid and the handle are laid out in (empty without a chain view).
    IRECT PitchArea() const;

    PelvonarPitch& Device;
    PelvonarPitch::PitchLines mLines;  // "PITCH:PIL"
    PelvonarPitch::PitchLines mHandle; // "PITCH:PILGRAB"
};

} // namespace ZADRIX
