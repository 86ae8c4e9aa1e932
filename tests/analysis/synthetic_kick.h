// The sound every analysis test rebuilds: a sine sweeping exponentially from 150 Hz down to 45 Hz
// under an exponential decay, after a short silence.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace ZADRIX::test
{

struct SyntheticKick
{
    double Rate = 48000.0;
    double Seconds = 0.5; // the sweep's length; the decay falls to e^-4 over it
    double LeadSeconds = 0.01;
    double StartHz = 150.0;
    double EndHz = 45.0;
    double Peak = 0.9;

    // The pitch the sweep has at t seconds after its start.
    double PitchAt(double t) const { return StartHz * std::pow(EndHz / StartHz, t / Seconds); }

    std::vector<double> Samples() const
    {
        const auto lead = static_cast<std::size_t>(LeadSeconds * Rate);
        const auto length = static_cast<std::size_t>(Seconds * Rate);
        std::vector<double> x(lead + length, 0.0);
        const double r = EndHz / StartHz;
        for (std::size_t i = 0; i < length; ++i)
        {
            const double t = static_cast<double>(i) / Rate;
            const double phase =
                2.0 * std::numbers::pi * StartHz * Seconds * (std::pow(r, t / Seconds) - 1.0) / std::log(r);
            x[lead + i] = Peak * std::exp(-4.0 * t / Seconds) * std::sin(phase);
        }
        return x;
    }
};

} // namespace ZADRIX::test
