// The saturator's transfer function and its render.

#include <algorithm>
#include <cmath>

#include "devices/saturator/saturator_model.h"

namespace ZADRIX
{

PelvonarSaturator::Curve PelvonarSaturator::Curve::FromLaneValues(float drive, float pressure,
                                                                  float shape) noexcept
{
    // Out-of-range values (only a damaged stored text holds them) are taken at the range's end.
    const double d = std::isnan(drive) ? 0.0 : std::clamp(static_cast<double>(drive), 0.0, 100.0);
    const double p = std::isnan(pressure) ? 0.0 : std::clamp(static_cast<double>(pressure), -100.0, 100.0);
    const double s = std::isnan(shape) ? 0.0 : std::clamp(static_cast<double>(shape), -100.0, 100.0);
    Curve curve;
    const double r = d / 100.0;
    curve.A = 20.0 * r * r * r + 0.1;
    curve.E = 1.0 - s / 100.0;
    curve.G = ((100.0 - p) / 100.0 - 1.0) * 0.5;
    return curve;
}

double PelvonarSaturator::Curve::Saturate(double x, double ceiling, double minDenominator) const noexcept
{
    const double t = ceiling * std::tanh(A * x);
    const double top = ceiling * std::tanh(A);
    // |t|^e carries the sign bit of t, so a zero keeps the sign of its input.
    const double shaped = std::copysign(std::pow(std::abs(t), E), t);
    const double k = 1.0 + G * std::abs(x);
    double denominator = std::copysign(std::pow(std::abs(top), E), top) * (1.0 + G);
    if (minDenominator > 0.0) denominator = std::max(denominator, minDenominator);
    return shaped * k / denominator;
}

void PelvonarSaturator::dsp::Construct(PelvonarSaturator* device)
{
    mSaveStateFunc = [this, device](PelvonarDevice*)
    {
        if (device) SaveState(*device);
    };
    ProcessThread = [this] { Process(); };
}

void PelvonarSaturator::dsp::SaveState(PelvonarSaturator& device)
{
    SignalLength = device.GetSignalLength();
    TailLength = mTailLength;
    if (auto* state = LaneSnapshot(*this, kDriveLane)) DriveState = state;
    if (auto* state = LaneSnapshot(*this, kPressureLane)) PressureState = state;
    if (auto* state = LaneSnapshot(*this, kShapeLane)) ShapeState = state;
}

namespace
{
// The render's form of a curve (ceiling 1, no least denominator): what does not depend on the
// sample is worked out once, and an exponent of 1 skips the power. Saturate's values to the bit.
struct RenderCurve
{
    explicit RenderCurve(const PelvonarSaturator::Curve& c) noexcept
        : A(c.A), E(c.E), G(c.G), Denominator(Shaped(std::tanh(c.A), c.E) * (1.0 + c.G))
    {
    }
    static double Shaped(double t, double e) noexcept
    {
        // |t|^e carries the sign bit of t, so a zero keeps the sign of its input.
        return e == 1.0 ? t : std::copysign(std::pow(std::abs(t), e), t);
    }
    double operator()(double x) const noexcept
    {
        const double t = 1.0 * std::tanh(A * x);
        return Shaped(t, E) * (1.0 + G * std::abs(x)) / Denominator;
    }
    double A, E, G, Denominator;
};
} // namespace

void PelvonarSaturator::dsp::Process()
{
    if (ShouldStop())
    {
        ThreadStopAction();
        return;
    }
    const std::size_t n = static_cast<std::size_t>(std::max(SignalLength, 0)) +
                          static_cast<std::size_t>(std::max(TailLength, 0));
    mOutL.resize(n, 0.0);
    mOutR.resize(n, 0.0);
    // A mono signal (an oscillator writes both channels alike) is saturated once.
    const bool same = std::equal(mOutL.begin(), mOutL.end(), mOutR.begin());
    const std::size_t channels = same ? 1 : 2;
    std::vector<double>* const outs[2] = {&mOutL, &mOutR};

    auto peakOf = [&]
    {
        double peak = 0.0;
        for (std::size_t c = 0; c < channels; ++c)
            for (const double v : *outs[c])
                peak = std::max(peak, std::abs(v));
        return peak;
    };
    const double inputPeak = peakOf();

    auto value = [](const DeviceAutomation::State* state, std::size_t i, double lo, double hi,
                    double fallback) { return static_cast<float>(LaneValueAt(state, i, lo, hi, fallback)); };
    const bool varies = (DriveState && !DriveState->IsStatic()) ||
                        (PressureState && !PressureState->IsStatic()) ||
                        (ShapeState && !ShapeState->IsStatic());
    auto curveAt = [&](std::size_t i)
    {
        return Curve::FromLaneValues(value(DriveState, i, 0.0, 100.0, 50.0),
                                     value(PressureState, i, -100.0, 100.0, 0.0),
                                     value(ShapeState, i, -100.0, 100.0, 0.0));
    };
    if (varies)
        for (std::size_t i = 0; i < n; ++i)
        {
            if ((i + 1) % kStopPollSamples == 0 && ShouldStop()) return ThreadStopAction();
            const RenderCurve curve(curveAt(i));
            for (std::size_t c = 0; c < channels; ++c)
                (*outs[c])[i] = curve((*outs[c])[i]);
        }
    else
    {
        const RenderCurve curve(curveAt(0));
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < n; ++i)
            {
                if ((i + 1) % kStopPollSamples == 0 && ShouldStop()) return ThreadStopAction();
                (*outs[c])[i] = curve((*outs[c])[i]);
            }
    }

    const double outputPeak = peakOf();
    if (outputPeak > 0.0)
    {
        const double factor = inputPeak / outputPeak;
        for (std::size_t c = 0; c < channels; ++c)
            for (double& v : *outs[c])
                v *= factor;
    }
    if (same) std::copy(mOutL.begin(), mOutL.end(), mOutR.begin());
}

} // namespace ZADRIX
