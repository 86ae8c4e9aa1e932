#pragma once

#include <string>

namespace ZADRIX
{

// What the pitch lines over the work area compute, without drawing: the semitone grid, the snap
// of curve heights to it, and the static-value handle's drag. A height y in 0..1 stands for
// 24 y - 12 semitones.
class PitchLinesModel
{
  public:
    static constexpr int kSemitoneSteps = 24;

    // y moved to the nearest semitone k / 24; exactly midway goes down. Values outside 0..1 and
    // not-a-number stay as they are.
    static double getSnapY(double y) noexcept;

    // The height of grid line n (0 at the top, +12 semitones; 24 at the bottom, -12) in an area
    // from top to bottom.
    static double LineY(double top, double bottom, int n) noexcept;
    // The label of a grid line: "+" before numbers above 0.
    static std::string LineLabel(int semitones);

    // The semitones after dragging the handle from st by dY pixels over an area height pixels
    // tall (right button: a tenth of that); not clamped, not quantised.
    static double DraggedSemitones(double semitones, double dY, double height, bool fine) noexcept;
};

} // namespace ZADRIX
