// The distortion's waveshaper: each half-cycle normalised by its peak, read through the morphing
// wavetable and cross-faded with the input by the amount.

#include <algorithm>
#include <cmath>

#include "devices/distortion/distortion_model.h"

namespace ZADRIX
{

namespace
{
constexpr double kPhaseNudge = 1e-7;
} // namespace

void PelvonarDistortion::dsp::Construct(PelvonarDistortion* device)
{
    mDevice = device;
    mSaveStateFunc = [this](PelvonarDevice*)
    {
        if (mDevice) SaveState(*mDevice);
    };
    mIsEqualFunc = UnchangedTestOf<PelvonarDistortion>(*this);
    ProcessThread = [this] { Process(); };
}

void PelvonarDistortion::dsp::SaveState(PelvonarDistortion& device)
{
    WaveTable& table = device.mWaveTable;
    table.BufferedDSP.WaveTableText = table.WaveTableToString();
    table.BufferedDSP.SnapToFullWave = table.SnapToFullWave;
    TableCopy = table.BufferedDSP;
    if (auto* state = LaneSnapshot(*this, kMorphLane)) MorphState = state;
    if (auto* state = LaneSnapshot(*this, kAmountLane)) AmountState = state;
}

bool PelvonarDistortion::dsp::IsEqual(const PelvonarDistortion& device) const
{
    return device.mWaveTable.WaveTableToString() == TableCopy.WaveTableText;
}

double PelvonarDistortion::dsp::AmountWeight(double amount) noexcept
{
    const double l = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0);
    return (3.0 - 2.0 * l) * l * l;
}

double PelvonarDistortion::dsp::PhaseOf(double u) noexcept
{
    double h = (u + 1.0) / 2.0;
    h += h >= 0.5 ? -kPhaseNudge : kPhaseNudge;
    if (h < 0.0) h += 1.0;
    return h;
}

void PelvonarDistortion::dsp::Shape(const std::vector<double>& x, std::vector<double>& out) noexcept
{
    const std::size_t n = std::min(x.size(), out.size());
    if (n == 0) return;
    const bool morphStatic = !MorphState || MorphState->IsStatic();
    const bool amountStatic = !AmountState || AmountState->IsStatic();
    const double staticMorph = MorphState ? ClampLaneValue(MorphState->Value, 0.0, 1.0) : 0.0;
    const double staticWeight = AmountWeight(AmountState ? AmountState->Value : 0.0);

    // e: the signed peak of the half-cycle the sample belongs to. Within the first half-cycle it
    // is the running extreme; every later one is scanned ahead to its end once, at its start.
    double e = x[0];
    for (std::size_t i = 0; i < n; ++i)
    {
        if ((i + 1) % kStopPollSamples == 0 && ShouldStop()) return;
        const double v = x[i];
        if (v != 0.0)
        {
            if (e >= 0.0)
            {
                if (v < 0.0)
                {
                    double peak = 0.0;
                    for (std::size_t j = i; j < n && x[j] < 0.0; ++j)
                        peak = std::max(peak, -x[j]);
                    e = -peak;
                }
                else if (v > e)
                    e = v;
            }
            else
            {
                if (v > 0.0)
                {
                    double peak = 0.0;
                    for (std::size_t j = i; j < n && x[j] > 0.0; ++j)
                        peak = std::max(peak, x[j]);
                    e = peak;
                }
                else if (v < e)
                    e = v;
            }
        }

        const double g = 1.0 / std::abs(e);
        if (!std::isfinite(g) || e == 0.0)
        {
            out[i] = 0.0;
            continue;
        }
        // The morph curve is read upside down; its static value is not.
        const double m = morphStatic ? staticMorph : 1.0 - MorphState->CurveAt(i);
        const double s = amountStatic ? staticWeight : AmountWeight(AmountState->CurveAt(i));
        const double u = v * g;
        const double w = TableCopy.getSample(PhaseOf(u), m, -1, 0, true);
        out[i] = (u * (1.0 - s) + w * s) / g;
    }
}

void PelvonarDistortion::dsp::Process()
{
    Shape(mInL, mOutL);
    if (ShouldStop()) return ThreadStopAction();
    Shape(mInR, mOutR);
}

} // namespace ZADRIX
