#pragma once

#include <string>
#include <vector>

namespace ZADRIX
{

// What the root note reads of one oscillator: its switch, its keyboard range and its pitch curve.
struct OscillatorPitch
{
    bool IsOn = true;
    // MIDI note numbers of the keyboard's lowest and highest key. A fine transposition leaves the
    // lowest key between notes; the highest is taken whole, as the oscillator's render takes it.
    double LowestKey = 0.0;
    int HighestKey = 0;
    std::vector<double> PointY; // the pitch curve's points, y in 0..1, in curve order
    int LinkedPoint = -1;       // the point the root note is linked to; -1 for none
};

// The lowest root note of the switched-on oscillators as a note name with whole cents ("D0 ",
// "F1 +25"), or "-" when no oscillator is on. An oscillator's root note is its linked point, else
// its lowest point (the last of equal ones); one without either is skipped.
std::string LowestRootNote(const std::vector<OscillatorPitch>& oscillators);

} // namespace ZADRIX
