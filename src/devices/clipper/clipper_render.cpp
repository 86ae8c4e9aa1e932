// The clipper's transfer curve and its render.

#include <algorithm>
#include <cmath>
#include <limits>

#include "devices/clipper/clipper_model.h"

namespace ZADRIX
{

namespace
{
// Dividing by this negative constant moves the knee's start below the ceiling, by s / sqrt(2).
constexpr double kInverseRootTwo = -1.4142135623730951; // the knee starts s / sqrt(2) below the ceiling
constexpr double kKneeEpsilon = 1e-12;
// A monotone cubic stays monotone while its scaled tangents lie within a circle of this radius.
constexpr double kMonotoneLimit = 3.0;
} // namespace

// Ceiling is 10^(dB/20), so -6 dB gives about 0.501. A NaN reads as 0 dB, and an overflow to
// +infinity is held at the largest float. Softness is percent over 100, held in 0..1.
PelvonarClipper::ClipperMath PelvonarClipper::ClipperMath::FromLaneValues(float ceilingDb, float ratioPercent,
                                                                          float softnessPercent) noexcept
{
    ClipperMath math;
    // A ceiling curve at 0 reads as -infinity dB: a ceiling of 0.
    math.Ceiling = std::isnan(ceilingDb) ? 1.0 : std::pow(10.0, static_cast<double>(ceilingDb) / 20.0);
    if (!std::isfinite(math.Ceiling)) math.Ceiling = std::numeric_limits<float>::max();
    math.Softness = std::isnan(softnessPercent) ? 0.0 : std::clamp(softnessPercent / 100.0, 0.0, 1.0);
    // Below 0 % the line above the knee would rise faster than the input.
    const double ratio = std::isnan(ratioPercent) ? 0.0 : std::max(static_cast<double>(ratioPercent), 0.0);
    // Ratio percent p gives N = 1 / (1 - p/100). So 0 % is 1:1 (the identity above the knee), 50 %
    // is 2:1, 75 % is 4:1, and 100 % or more is a flat line. A NaN or negative p counts as 0 %.
    math.Ratio =
        ratioPercent >= 100.0f ? std::numeric_limits<double>::infinity() : 1.0 / (1.0 - ratio / 100.0);
    return math;
}

// The curve is built for |x| and mirrored for negative x. Above m it is the line through (c, c)
// with slope g = 1/N, since o + g(a - m) = c + g(a - c). With c = 1, s = 0 and N infinite, l = m =
// o = 1, which is a hard clip at 1.
double PelvonarClipper::ClipperMath::GetClippingCurveY(double x) const noexcept
{
    const double c = Ceiling;
    const double s = Softness;
    const double g = Ratio >= std::numeric_limits<double>::infinity() ? 0.0 : 1.0 / Ratio;
    const double h = g == 0.0 ? 1.0 : std::sqrt(g * g + 1.0);
    double l = c + s / kInverseRootTwo;
    // Held in 0..c, so a small ceiling with a wide softness starts the knee at 0.
    l = l < 0.0 ? 0.0 : std::min(c, l);
    // h is the length of (1, g). With c = 1, s = 0.5 and g = 0 this gives l ≈ 0.646, m = 1.5 and o
    // = 1.
    const double m = c + s / h;
    const double o = g == 0.0 ? c : c + (s / h) * g;

    const double a = std::abs(x);
    double y;
    if (a <= l)
        y = a;
    else if (a >= m)
        y = g * (a - m) + o;
    else
    {
        // This branch runs only when l < a < m, so m - l is positive. The knee is a cubic from (l,
        // l), slope 1, to (m, o), slope g.
        const double t = (a - l) / (m - l);
        const double w = (m - l) + kKneeEpsilon;
        const double u = (o - l) / w;
        double m0 = 0.0, m1 = 0.0;
        // u is the knee's secant slope. An end tangent is kept only when it points the secant's
        // way; both are scaled down when their ratios to u lie beyond radius 3. In the example
        // above, u ≈ 0.414, and 2.414² < 9 leaves the tangents unchanged.
        if (std::abs(u) >= kKneeEpsilon)
        {
            m0 = 1.0 * u > 0.0 ? 1.0 : 0.0;
            m1 = g * u > 0.0 ? g : 0.0;
            const double alpha = m0 / u;
            const double beta = m1 / u;
            const double r2 = alpha * alpha + beta * beta;
            if (r2 > kMonotoneLimit * kMonotoneLimit)
            {
                const double k = kMonotoneLimit / std::sqrt(r2);
                m0 *= k;
                m1 *= k;
            }
        }
        const double t2 = t * t, t3 = t2 * t;
        y = (2.0 * t3 - 3.0 * t2 + 1.0) * l + (t3 - 2.0 * t2 + t) * w * m0 + (3.0 * t2 - 2.0 * t3) * o +
            (t3 - t2) * w * m1;
    }
    return x >= 0.0 ? y : -y;
}

void PelvonarClipper::dsp::Construct(PelvonarClipper* device)
{
    mSaveStateFunc = [this, device](PelvonarDevice*)
    {
        if (device) SaveState(*device);
    };
    ProcessThread = [this] { Process(); };
}

void PelvonarClipper::dsp::SaveState(PelvonarClipper& device)
{
    RecordLength = device.GetSignalLength();
    TailLength = mTailLength;
    // A lane with no snapshot keeps the pointer from the previous save.
    if (auto* state = LaneSnapshot(*this, kCeilingLane)) CeilingState = state;
    if (auto* state = LaneSnapshot(*this, kRatioLane)) RatioState = state;
    if (auto* state = LaneSnapshot(*this, kSoftnessLane)) SoftnessState = state;
}

void PelvonarClipper::dsp::Process()
{
    // Negative lengths count as 0. The signal is curved in place in mOutL and mOutR; resizing
    // keeps it and pads the tail with zeros.
    const std::size_t n = static_cast<std::size_t>(std::max(RecordLength, 0)) +
                          static_cast<std::size_t>(std::max(TailLength, 0));
    mOutL.resize(n, 0.0);
    mOutR.resize(n, 0.0);
    if (mOutL.empty()) return;

    // Static values stay within the lane's range, whatever a stored text held; the ceiling's
    // curve is its linear amplitude and may reach below the static range's floor.
    const double lowestCeiling = CeilingDbToLinear(kLowestCeilingDb);
    // No ceiling state reads as 0 dB. A static value is held between -30 dB (about 0.0316) and
    // 1.0, while a curve value is not clamped. A curve value of 0 becomes -infinity dB, and so a
    // ceiling of 0.
    auto ceilingDb = [&](std::size_t i) -> float
    {
        if (!CeilingState) return 0.0f;
        if (CeilingState->IsStatic())
            return static_cast<float>(
                CeilingLinearToDb(ClampLaneValue(CeilingState->Value, lowestCeiling, 1.0)));
        return static_cast<float>(CeilingLinearToDb(CeilingState->CurveAt(i)));
    };
    auto percent = [](const DeviceAutomation::State* state, std::size_t i, float fallback) -> float
    { return static_cast<float>(LaneValueAt(state, i, 0.0, 100.0, fallback)); };

    // When every lane is static the parameters are built once before the loop; otherwise they are
    // rebuilt at each sample.
    const bool varies = (CeilingState && !CeilingState->IsStatic()) ||
                        (RatioState && !RatioState->IsStatic()) ||
                        (SoftnessState && !SoftnessState->IsStatic());
    // The fallbacks, 100 % ratio and 0 % softness, describe a hard clip at the ceiling.
    ClipperMath math = ClipperMath::FromLaneValues(ceilingDb(0), percent(RatioState, 0, 100.0f),
                                                   percent(SoftnessState, 0, 0.0f));
    for (std::size_t i = 0; i < n; ++i)
    {
        if (varies)
            math = ClipperMath::FromLaneValues(ceilingDb(i), percent(RatioState, i, 100.0f),
                                               percent(SoftnessState, i, 0.0f));
        mOutL[i] = math.GetClippingCurveY(mOutL[i]);
        mOutR[i] = math.GetClippingCurveY(mOutR[i]);
        // A stop leaves the remaining samples as they were.
        if ((i + 1) % kStopPollSamples == 0 && ShouldStop())
        {
            ThreadStopAction();
            return;
        }
    }
}

} // namespace ZADRIX
