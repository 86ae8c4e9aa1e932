// One second-order filter section, the one every engine uses.
#pragma once

#include <cmath>

namespace ZADRIX
{

// Coefficients with a0 normalised to 1, and the state of the form the section runs
// in. The devices run in transposed direct form II (Process: state z1, z2); the
// sample analysis runs in direct form I (ProcessDirectFormI: the last two inputs and
// outputs), whose state stays valid when the coefficients change at every sample. A
// section runs in one form only. A new section passes its input unchanged.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;                 // transposed direct form II
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0; // direct form I

    double Process(double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
    double ProcessDirectFormI(double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
    // Takes the design's coefficients and keeps this section's state.
    void SetCoefficients(const Biquad& design) noexcept
    {
        b0 = design.b0, b1 = design.b1, b2 = design.b2, a1 = design.a1, a2 = design.a2;
    }
    void Reset() noexcept { z1 = z2 = x1 = x2 = y1 = y2 = 0.0; }

    // Band-pass with a constant 0 dB peak at w (radians per sample) and quality Q.
    static Biquad BandPass(double w, double Q) noexcept
    {
        const double alpha = std::sin(w) / (2.0 * Q);
        const double a0 = 1.0 + alpha;
        Biquad q;
        q.b0 = alpha / a0;
        q.b1 = 0.0;
        q.b2 = -alpha / a0;
        q.a1 = -2.0 * std::cos(w) / a0;
        q.a2 = (1.0 - alpha) / a0;
        return q;
    }
};

} // namespace ZADRIX
